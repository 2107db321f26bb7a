/*
 * Owns an offscreen multisampled framebuffer with colour and depth-stencil renderbuffers, plus a
 * one-pixel depth framebuffer that readDepth makes on first use. bind rebuilds every name when the
 * context generation, size or sample count changes, then binds the framebuffer;
 * resolveColorToWindow and readDepth blit out of it. release deletes names only while their
 * context generation is current. It zeroes every field either way, so valid() turns false and the
 * next bind rebuilds.
 */
#include "MultisampleBuffer.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "G3D/GLCaps.h"

namespace G3D {

MultisampleBuffer::~MultisampleBuffer() { release(); }

void MultisampleBuffer::release() {
    // Names of a context that is gone went with it.
    if (m_context == GLCaps::contextGeneration() && GLCaps::hasContext()) {
        glDeleteFramebuffers(1, &m_framebuffer);
        glDeleteFramebuffers(1, &m_depthProbeFramebuffer);
        glDeleteRenderbuffers(1, &m_color);
        glDeleteRenderbuffers(1, &m_depthStencil);
        glDeleteRenderbuffers(1, &m_depthProbe);
    }
    m_framebuffer = m_color = m_depthStencil = m_depthProbeFramebuffer = m_depthProbe = 0;
    m_width = m_height = m_samples = 0;
}

bool MultisampleBuffer::bind(int width, int height, int samples) {
    if (width <= 0 || height <= 0) return false;
    // Any change rebuilds. Going from 800x600 to 1024x768, or to a new context generation, frees
    // the old names and makes fresh ones.
    if (m_context != GLCaps::contextGeneration() || width != m_width || height != m_height ||
        samples != m_samples) {
        release();
        // Recorded before any name is made, so a later release knows which context owns them.
        m_context = GLCaps::contextGeneration();
        glGenRenderbuffers(1, &m_color);
        glBindRenderbuffer(GL_RENDERBUFFER, m_color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
        glGenRenderbuffers(1, &m_depthStencil);
        glBindRenderbuffer(GL_RENDERBUFFER, m_depthStencil);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glGenFramebuffers(1, &m_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthStencil);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // The window's framebuffer is bound again before the result is acted on, so a failure
        // leaves it bound.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!complete) {
            release();
            return false;
        }
        // Stored only after success, so a failed size is tried again on the next bind.
        m_width = width;
        m_height = height;
        m_samples = samples;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    return true;
}

void MultisampleBuffer::resolveColorToWindow(int x, int y, int width, int height) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    glBlitFramebuffer(x, y, x + width, y + height, x, y, x + width, y + height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

float MultisampleBuffer::readDepth(int x, int y) {
    // Outside the buffer, or with no buffer at all, this returns 1.0, the far value that
    // RenderDevice::clear writes.
    if (m_framebuffer == 0 || x < 0 || y < 0 || x >= m_width || y >= m_height) return 1.0f;
    GLint read = 0, draw = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    // The probe survives between calls and is deleted in release, so it is made again after a
    // resize.
    if (m_depthProbeFramebuffer == 0) {
        glGenRenderbuffers(1, &m_depthProbe);
        glBindRenderbuffer(GL_RENDERBUFFER, m_depthProbe);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 1, 1);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glGenFramebuffers(1, &m_depthProbeFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_depthProbeFramebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthProbe);
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_depthProbeFramebuffer);
    // A depth blit out of a multisampled buffer must use GL_NEAREST. It copies into the
    // single-sampled probe, which glReadPixels can then read.
    glBlitFramebuffer(x, y, x + 1, y + 1, 0, 0, 1, 1, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_depthProbeFramebuffer);
    float depth = 1.0f;
    glReadPixels(0, 0, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw);
    return depth;
}

}  // namespace G3D
