// MultisampleBuffer: an offscreen multisampled frame buffer (colour and
// depth-stencil renderbuffers) that the render device draws a frame into
// when the window itself is single-sampled, and the blits that take its
// pictures back out. Needs the context that made it to be current.
#pragma once

namespace G3D {

class MultisampleBuffer {
public:
    MultisampleBuffer() {}
    ~MultisampleBuffer();

    MultisampleBuffer(const MultisampleBuffer&) = delete;
    MultisampleBuffer& operator=(const MultisampleBuffer&) = delete;

    // (Re)makes the buffer at this size when it differs, and binds it for
    // drawing and reading. False when the context cannot make it complete
    // (then the window's frame buffer stays bound).
    bool bind(int width, int height, int samples);

    // Whether the buffer exists (the last bind succeeded).
    bool valid() const { return m_framebuffer != 0; }

    // Resolves the colour of the rectangle (GL window coordinates) into the
    // window's back buffer at the same place. Leaves the window's frame
    // buffer bound.
    void resolveColorToWindow(int x, int y, int width, int height);

    // The depth of one sample of the pixel (GL window coordinates), through a
    // one-pixel single-sampled depth buffer. Leaves the bindings as they were.
    float readDepth(int x, int y);

private:
    void release();

    unsigned int m_framebuffer = 0;
    unsigned int m_color = 0;
    unsigned int m_depthStencil = 0;
    // One-pixel depth target for readDepth.
    unsigned int m_depthProbeFramebuffer = 0;
    unsigned int m_depthProbe = 0;
    int m_width = 0;
    int m_height = 0;
    int m_samples = 0;
    // The context generation the names belong to.
    unsigned int m_context = 0;
};

}  // namespace G3D
