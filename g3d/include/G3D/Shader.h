// Shader: a GLSL program (vertex and pixel stage) with its argument list.
//
// GLSL 1.10 of the compatibility profile (no #version needed; gl_TexCoord[0]
// and gl_FragColor are available). An empty vertex source means the
// fixed-function vertex stage. Held through ShaderRef.
//
// Choices: a compile or link failure writes the info log to the log, raises a
// debug assertion naming the shader and leaves a shader whose ok() is false,
// which binds as no shader; without a context fromStrings gives such a shader
// (no GL calls). Arguments the program does not declare are ignored silently.
// Texture arguments take texture units 0, 1, ... in the order they were
// first set.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "G3D/Color3.h"
#include "G3D/Color4.h"
#include "G3D/Matrix4.h"
#include "G3D/ReferenceCount.h"
#include "G3D/Texture.h"
#include "G3D/Vector2.h"
#include "G3D/Vector3.h"
#include "G3D/Vector4.h"

namespace G3D {

class Shader;
typedef ReferenceCountedPointer<Shader> ShaderRef;

class Shader : public ReferenceCountedObject {
public:
    // Named uniform values applied when the shader is bound.
    class ArgList {
    public:
        enum Kind { FLOAT, VECTOR2, VECTOR3, VECTOR4, MATRIX4, TEXTURE };
        struct Arg {
            Kind kind = FLOAT;
            float v[16] = {0};
            TextureRef texture;
            // Texture unit of a texture argument.
            int unit = -1;
        };

        void set(const std::string& name, float v);
        void set(const std::string& name, double v) { set(name, static_cast<float>(v)); }
        void set(const std::string& name, const Vector2& v);
        void set(const std::string& name, const Vector3& v);
        void set(const std::string& name, const Vector4& v);
        void set(const std::string& name, const Color3& v);
        void set(const std::string& name, const Color4& v);
        void set(const std::string& name, const Matrix4& m);
        void set(const std::string& name, const TextureRef& t);
        void clear();

        bool contains(const std::string& name) const { return m_args.count(name) != 0; }
        const std::map<std::string, Arg>& args() const { return m_args; }
        // Incremented by every set, so a bound shader sees changes.
        int version() const { return m_version; }

    private:
        Arg& slot(const std::string& name, Kind kind);
        std::map<std::string, Arg> m_args;
        int m_nextUnit = 0;
        int m_version = 0;
    };

    // Builds a program; an empty source means the fixed-function stage.
    static ShaderRef fromStrings(const std::string& vertexSource, const std::string& pixelSource);
    // The same with names for the messages.
    static ShaderRef fromStrings(const std::string& vertexName, const std::string& vertexSource,
                                 const std::string& pixelName, const std::string& pixelSource);

    ~Shader();

    // False when the program could not be built (or there was no context).
    bool ok() const { return m_ok; }
    // The compile and link messages (empty when all went well).
    const std::string& messages() const { return m_messages; }
    const std::string& name() const { return m_name; }
    // GL program name; 0 when not ok.
    unsigned int openGLProgram() const { return m_program; }

    // The arguments given to the program when it is bound.
    ArgList args;

    // Loads args into the bound program and binds the texture arguments
    // (used by RenderDevice; the program must be current). Returns true when
    // a texture argument is a screen copy (invertY).
    bool applyArgs();

private:
    Shader() {}

    std::string m_name;
    bool m_ok = false;
    std::string m_messages;
    unsigned int m_program = 0;
    unsigned int m_vertex = 0;
    unsigned int m_pixel = 0;
    // Context the program belongs to (GLCaps::contextGeneration).
    unsigned int m_context = 0;
};

}  // namespace G3D
