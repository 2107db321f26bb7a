/*
 * Answers questions about the OpenGL context current on this thread. Every query returns an empty
 * string, 0 or false when no context is current. newContextCreated bumps a generation counter, so
 * callers can tell one context from the next.
 */
#include "G3D/GLCaps.h"

#include <GL/gl.h>
#include <SDL2/SDL.h>

#include <cstdio>
#include <sstream>

namespace G3D {

namespace {
std::string glString(GLenum name) {
    if (!GLCaps::hasContext()) return "";
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "";
}

void version(int& major, int& minor) {
    major = minor = 0;
    std::string v = glString(GL_VERSION);
    // A version string that does not start with "major.minor" reads as 0.0. For example, "2.1
    // Mesa" gives 2 and 1.
    if (std::sscanf(v.c_str(), "%d.%d", &major, &minor) != 2) major = minor = 0;
}
}  // namespace

bool GLCaps::hasContext() {
    // SDL answers null before video is started and after it is shut down.
    return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GL_GetCurrentContext() != nullptr;
}

namespace {
unsigned int generation = 0;
}  // namespace

// The counter starts at 0 and grows with each context, so once one has been made the 0 returned
// without a context never equals a live generation.
unsigned int GLCaps::contextGeneration() { return hasContext() ? generation : 0; }

void GLCaps::newContextCreated() { ++generation; }

bool GLCaps::supports(const std::string& ext) {
    if (!hasContext() || ext.empty()) return false;
    // The list is split on whitespace and matched word by word, so a name that is only a prefix of
    // another does not match.
    std::istringstream list(glString(GL_EXTENSIONS));
    std::string word;
    bool cubeAlias = (ext == "GL_EXT_texture_cube_map");
    while (list >> word) {
        if (word == ext) return true;
        if (cubeAlias && word == "GL_ARB_texture_cube_map") return true;
    }
    // The cube map name is also granted through its ARB name or by core GL 1.3 and later: "1.2"
    // gives false, "2.0" gives true.
    if (cubeAlias) {
        int major, minor;
        version(major, minor);
        return major > 1 || (major == 1 && minor >= 3);
    }
    return false;
}

int GLCaps::numTextureUnits() {
    if (!hasContext()) return 0;
    GLint n = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &n);
    return n;
}

std::string GLCaps::renderer() { return glString(GL_RENDERER); }
std::string GLCaps::vendor() { return glString(GL_VENDOR); }
std::string GLCaps::glVersion() { return glString(GL_VERSION); }

int GLCaps::glMajorVersion() {
    int major, minor;
    version(major, minor);
    return major;
}

int GLCaps::glMinorVersion() {
    int major, minor;
    version(major, minor);
    return minor;
}

}  // namespace G3D
