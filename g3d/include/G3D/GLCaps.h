// GLCaps: what the current OpenGL context supports.
//
// Choice: with no current context every extension test answers false and the
// counts are 0, so code that picks a drawing path (post-processing, the
// reflection term) takes its simplest path when run without a window.
#pragma once

#include <string>

namespace G3D {

class GLCaps {
public:
    // True when an OpenGL context is current on this thread. GL-backed
    // objects (textures, vertex areas, shaders) do their GL work only then.
    static bool hasContext();

    // Number of the current context: every window opened gets a new one, and
    // 0 means none. GL objects remember it and skip their deletes in another
    // context (whose names would mean other objects).
    static unsigned int contextGeneration();
    // Called by GWindow when it makes a new context current.
    static void newContextCreated();

    // True when the current context lists the extension ext. Choice:
    // "GL_EXT_texture_cube_map" also answers true when the context is GL 1.3
    // or later or lists "GL_ARB_texture_cube_map".
    static bool supports(const std::string& ext);

    // Fixed-function texture units (GL_MAX_TEXTURE_UNITS); 0 without a context.
    static int numTextureUnits();

    // GL_RENDERER, GL_VENDOR and GL_VERSION; "" without a context.
    static std::string renderer();
    static std::string vendor();
    static std::string glVersion();

    // Major and minor GL version of the context; 0 without one.
    static int glMajorVersion();
    static int glMinorVersion();
};

}  // namespace G3D
