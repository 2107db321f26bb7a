// SuperShader::Material: the surface record of every triangle list of an
// articulated model. Six terms (each a constant colour optionally multiplied
// by a texture) plus an optional tangent-space normal map.
//
// A plain value type: copies share the textures by reference. The GLSL path
// that compiles shaders per material class is declared here too; the
// fixed-function profile this program runs with never reaches it.
#pragma once

#include <string>

#include "G3D/Color3.h"
#include "G3D/ReferenceCount.h"
#include "G3D/Shader.h"

namespace G3D {
class GLight;
class Lighting;
class Matrix4;
class Texture;
typedef ReferenceCountedPointer<Texture> TextureRef;
typedef ReferenceCountedPointer<Lighting> LightingRef;
}  // namespace G3D

class SuperShader {
public:
    class Material {
    public:
        // One material term: constant, times map where a map is set.
        class Component {
        public:
            G3D::Color3 constant;
            G3D::TextureRef map;

            // Constant (1, 1, 1), no map.
            Component();
            // Constant (g, g, g), no map.
            Component(double g);
            // Constant c, no map.
            Component(const G3D::Color3& c);
            // Constant (1, 1, 1) with map t (shared, not copied).
            Component(const G3D::TextureRef& t);
            Component(const Component& other);
            Component& operator=(const Component& other);
            ~Component();

            // True when the constant is exactly (0, 0, 0). The map is not
            // consulted: a black term is skipped together with its texture.
            bool isBlack() const;
            // True when the constant is exactly (1, 1, 1) and there is no map.
            bool isWhite() const;
            bool hasMap() const;

            // The alikeness rule of similarTo for one term (see there).
            bool similarTo(const Component& other) const;
        };

        // Lit surface colour.
        Component diffuse;
        // Colour added without lighting.
        Component emit;
        // Highlight colour.
        Component specular;
        // Highlight sharpness per channel (fixed function uses the mean).
        Component specularExponent;
        // What lies behind is multiplied by this; not black = transparent.
        Component transmit;
        // Weight of the environment reflection.
        Component reflect;
        // Tangent-space normal map, used only with a non-zero bumpMapScale.
        G3D::TextureRef normalBumpMap;
        // Choice: starts at 0, which leaves the bump map off.
        float bumpMapScale;

        // White diffuse, specular 0.25, exponent 60, all other terms black,
        // no textures, bumpMapScale 0.
        Material();

        // True when the two materials can share one compiled shader: the six
        // terms pairwise alike (black with black; else white with white;
        // else both with a map or both without) and both with or both without
        // a normal bump map. Constants other than black and white and
        // bumpMapScale do not matter.
        bool similarTo(const Material& other) const;
    };

    // The two GLSL programs that draw one class of alike materials.
    class ShaderPair {
    public:
        // "NonShadowedPass": every term of the material in one pass.
        G3D::ShaderRef nonShadowedShader;
        // "ShadowMappedLightPass": one shadow-mapped light, added.
        G3D::ShaderRef shadowMappedShader;
    };

    // Fills the two shaders for material (the pair of its class, compiled on
    // first use) and makes the default textures the first time.
    static void createShaders(const Material& material, G3D::ShaderRef& nonShadowedShader,
                              G3D::ShaderRef& shadowMappedShader);

    // The pair of the first cached material alike to material, or a new one
    // compiled from the shader files with getPrelude(material); new pairs are
    // cached for the rest of the run. Both shaders get "backside" = 1.
    static ShaderPair getShaders(const Material& material);

    // The #define lines that tell the shader files which terms are constant,
    // textured or absent (transmit adds nothing).
    static std::string getPrelude(const Material& material);

    // One shader from baseName + ".glsl.vrt" and baseName + ".glsl.frg", each
    // preceded by prelude. A missing vertex file (nothing there) is a debug
    // assertion; one that cannot be reached fails in readShaderSource, with
    // the system's reason.
    static G3D::ShaderRef loadShader(const std::string& baseName, const std::string& prelude);

    // Largest shader source read, 1 MB: about 300 times the largest pass
    // source (NonShadowedPass.glsl.frg, 3.5 KB); GLSL text has no size field,
    // and each source is compiled once per material class while the game draws.
    static constexpr G3D::int64 MAX_SOURCE_BYTES = G3D::int64(1) << 20;

    // The text of filename, read once per run and cached. A file that cannot
    // be read, or is larger than MAX_SOURCE_BYTES (refused unread), gives ""
    // after a debug assertion naming it (not cached).
    static std::string readShaderSource(const std::string& filename);

    // The folder prefix of the shader files: "" when the working folder holds
    // them, else "data/", else "../" (a folder holds them when the probe file
    // is there, reachable or not: see G3D::lookUpFile); none found is the
    // debug assertion "Could not find shaders." and "".
    static std::string findShaderFolder();

    // The uniforms of the non-shadowed pass for lighting (which must not be
    // null) and material. Colours as Color3, the light position in world
    // space (w = 0: a direction towards the light).
    static void configureNonShadowedArgs(const G3D::LightingRef& lighting, const Material& material,
                                         G3D::Shader::ArgList& args);

    // The uniforms of the shadow-mapped light pass: light (world space),
    // lightMatrix (world to the light's clip space) and the light's depth
    // map; "lightMVP" maps world space to shadow-map texture space.
    static void configureShadowMappedArgs(const G3D::GLight& light, const G3D::Matrix4& lightMatrix,
                                          const G3D::TextureRef& shadowMap, const Material& material,
                                          G3D::Shader::ArgList& args);

    // The default textures (made by the first createShaders; null before):
    // 4 x 4 white 2-D, 4 x 4 white cube map, 4 x 4 flat normal map (alpha 0).
    static G3D::TextureRef whiteTexture();
    static G3D::TextureRef whiteCubeMap();
    static G3D::TextureRef normalMapTexture();
};
