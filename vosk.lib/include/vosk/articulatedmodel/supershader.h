// SuperShader::Material: the surface record of every triangle list of an
// articulated model. Six terms (each a constant colour optionally multiplied
// by a texture) plus an optional tangent-space normal map.
//
// A plain value type: copies share the textures by reference. The GLSL path
// that compiles shaders per material class is declared here too; the
// fixed-function profile this program runs with never reaches it.
#pragma once

#include "G3D/Color3.h"
#include "G3D/ReferenceCount.h"

namespace G3D {
class Texture;
typedef ReferenceCountedPointer<Texture> TextureRef;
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
};
