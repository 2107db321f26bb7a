/*
 * Collects named shader arguments, turns a pair of GLSL sources into a linked OpenGL program and
 * uploads the collected arguments to that program. ArgList stores each value under its name with a
 * kind. It gives each texture name its own texture unit the first time the name is set as a
 * texture, and it bumps a version counter on every change. fromStrings compiles the vertex and
 * pixel stages, links only if every supplied stage compiled, and gathers compiler and linker logs
 * in m_messages. applyArgs walks the arguments, binding textures to their units and writing other
 * values through uniform locations looked up by name on each call.
 */
#include "G3D/Shader.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

#include "G3D/GLCaps.h"
#include "G3D/Log.h"
#include "G3D/debugAssert.h"

namespace G3D {

// ---------------------------------------------------------------- ArgList

Shader::ArgList::Arg& Shader::ArgList::slot(const std::string& name, Kind kind) {
    // Every set counts as a change, even one that repeats the same value. operator[] creates a
    // missing entry, so the first set of a name adds it.
    ++m_version;
    Arg& a = m_args[name];
    // A unit is handed out only while the name has none (negative), so setting the same texture
    // name again keeps its unit. Changing a name's kind also keeps any unit it already has.
    if (kind == TEXTURE && a.unit < 0) a.unit = m_nextUnit++;
    a.kind = kind;
    return a;
}

void Shader::ArgList::set(const std::string& name, float v) { slot(name, FLOAT).v[0] = v; }

void Shader::ArgList::set(const std::string& name, const Vector2& v) {
    Arg& a = slot(name, VECTOR2);
    a.v[0] = v.x;
    a.v[1] = v.y;
}

void Shader::ArgList::set(const std::string& name, const Vector3& v) {
    Arg& a = slot(name, VECTOR3);
    a.v[0] = v.x;
    a.v[1] = v.y;
    a.v[2] = v.z;
}

void Shader::ArgList::set(const std::string& name, const Vector4& v) {
    Arg& a = slot(name, VECTOR4);
    a.v[0] = v.x;
    a.v[1] = v.y;
    a.v[2] = v.z;
    a.v[3] = v.w;
}

void Shader::ArgList::set(const std::string& name, const Color3& c) { set(name, Vector3(c.r, c.g, c.b)); }
void Shader::ArgList::set(const std::string& name, const Color4& c) { set(name, Vector4(c.r, c.g, c.b, c.a)); }

void Shader::ArgList::set(const std::string& name, const Matrix4& m) {
    Arg& a = slot(name, MATRIX4);
    // Values are stored row by row (v[r*4+c] = m[r][c]); applyArgs passes GL_TRUE for transpose
    // because GL reads columns first.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) a.v[r * 4 + c] = m[r][c];
    }
}

void Shader::ArgList::set(const std::string& name, const TextureRef& t) { slot(name, TEXTURE).texture = t; }

void Shader::ArgList::clear() {
    m_args.clear();
    // Units restart at 0 because every texture entry is gone.
    m_nextUnit = 0;
    ++m_version;
}

// ---------------------------------------------------------------- Shader

namespace {

// The info log of a shader (glGetShaderiv, glGetShaderInfoLog) or program
// (glGetProgramiv, glGetProgramInfoLog) object; "" when it has none.
template <class GetIv, class GetLog>
std::string infoLog(GLuint object, GetIv getIv, GetLog getLog) {
    GLint n = 0;
    getIv(object, GL_INFO_LOG_LENGTH, &n);
    // The reported length counts the terminating NUL, so 1 or less means the log is empty.
    if (n <= 1) return "";
    std::string text(size_t(n), '\0');
    getLog(object, n, nullptr, &text[0]);
    // Trims at the first NUL so the terminator does not count in the string's size.
    text.resize(std::strlen(text.c_str()));
    return text;
}

// Compiles one stage; 0 and a message on failure.
GLuint compile(GLenum type, const std::string& name, const std::string& source, std::string& messages, bool& ok) {
    GLuint s = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint status = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &status);
    // ok is cleared on failure but never set back, so one flag gathers the result of every stage.
    if (!status) {
        messages += name + ": " + infoLog(s, glGetShaderiv, glGetShaderInfoLog) + "\n";
        ok = false;
    }
    return s;
}

}  // namespace

ShaderRef Shader::fromStrings(const std::string& vertexSource, const std::string& pixelSource) {
    return fromStrings("vertex shader", vertexSource, "pixel shader", pixelSource);
}

ShaderRef Shader::fromStrings(const std::string& vertexName, const std::string& vertexSource,
                              const std::string& pixelName, const std::string& pixelSource) {
    Shader* s = new Shader();
    // The Shader is wrapped at once so the reference owns it on every return path, including the
    // no-context one.
    ShaderRef ref(s);
    s->m_name = vertexName + " + " + pixelName;
    if (!GLCaps::hasContext()) {
        s->m_messages = "No OpenGL context";
        return ref;
    }
    bool ok = true;
    // The destructor uses this to tell whether the GL handles still belong to the live context.
    s->m_context = GLCaps::contextGeneration();
    s->m_program = glCreateProgram();
    // An empty source skips that stage, and the program links with only the other stage.
    if (!vertexSource.empty()) {
        s->m_vertex = compile(GL_VERTEX_SHADER, vertexName, vertexSource, s->m_messages, ok);
        glAttachShader(s->m_program, s->m_vertex);
    }
    if (!pixelSource.empty()) {
        s->m_pixel = compile(GL_FRAGMENT_SHADER, pixelName, pixelSource, s->m_messages, ok);
        glAttachShader(s->m_program, s->m_pixel);
    }
    // Linking is tried only when every supplied stage compiled, so link errors are not added on
    // top of compile errors.
    if (ok) {
        glLinkProgram(s->m_program);
        GLint status = 0;
        glGetProgramiv(s->m_program, GL_LINK_STATUS, &status);
        if (!status) {
            s->m_messages +=
                s->m_name + " (link): " + infoLog(s->m_program, glGetProgramiv, glGetProgramInfoLog) + "\n";
            ok = false;
        }
    }
    s->m_ok = ok;
    if (!ok) {
        Log::common()->printf("Shader %s failed:\n%s", s->m_name.c_str(), s->m_messages.c_str());
        debugAssertM(false, "Shader " + s->m_name + " did not compile or link: " + s->m_messages);
    }
    return ref;
}

Shader::~Shader() {
    // Zero means no GL objects were made. A different generation means the context was replaced
    // and these handles mean nothing in it.
    if (m_context == 0 || m_context != GLCaps::contextGeneration()) return;
    if (m_vertex) glDeleteShader(m_vertex);
    if (m_pixel) glDeleteShader(m_pixel);
    if (m_program) glDeleteProgram(m_program);
}

// glUniform calls write to the program currently in use, so m_program must be bound when this
// runs. Returns true when any bound texture reports invertY.
bool Shader::applyArgs() {
    bool flip = false;
    if (!m_ok) return false;
    for (const auto& kv : args.args()) {
        GLint loc = glGetUniformLocation(m_program, kv.first.c_str());
        const ArgList::Arg& a = kv.second;
        if (a.kind == ArgList::TEXTURE) {
            // Bind even when the uniform is unused, so units stay predictable.
            glActiveTexture(GL_TEXTURE0 + a.unit);
            if (a.texture.notNull()) {
                glBindTexture(a.texture->openGLTextureTarget(), a.texture->openGLID());
                if (a.texture->invertY()) flip = true;
            } else {
                // A null texture leaves its unit with nothing bound on the 2D target.
                glBindTexture(GL_TEXTURE_2D, 0);
            }
            if (loc >= 0) glUniform1i(loc, a.unit);
            continue;
        }
        // Non-texture arguments that the program does not use (location -1) are skipped.
        if (loc < 0) continue;
        switch (a.kind) {
        case ArgList::FLOAT: glUniform1f(loc, a.v[0]); break;
        case ArgList::VECTOR2: glUniform2f(loc, a.v[0], a.v[1]); break;
        case ArgList::VECTOR3: glUniform3f(loc, a.v[0], a.v[1], a.v[2]); break;
        case ArgList::VECTOR4: glUniform4f(loc, a.v[0], a.v[1], a.v[2], a.v[3]); break;
        case ArgList::MATRIX4: glUniformMatrix4fv(loc, 1, GL_TRUE, a.v); break;
        default: break;
        }
    }
    // Leaves unit 0 active so later texture calls do not land on the unit of the last argument.
    glActiveTexture(GL_TEXTURE0);
    return flip;
}

}  // namespace G3D
