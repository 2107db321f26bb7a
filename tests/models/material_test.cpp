// SuperShader::Material: defaults, black and white terms, and the alikeness
// rule that decides which materials share a compiled shader.
#include <gtest/gtest.h>

#include "G3D/Texture.h"
#include "vosk/articulatedmodel/supershader.h"

using namespace G3D;
typedef SuperShader::Material Material;
typedef SuperShader::Material::Component Component;

namespace {

// Each call makes a new 4x4 texture, so two calls give distinct maps; later tests use this to show
// that similarity looks at whether a map is present, not which one.
TextureRef someTexture() { return Texture::createEmpty("t", 4, 4); }

}  // namespace

TEST(Material, DefaultIsWhiteDiffuseWithDimHighlights) {
    const Material m;
    EXPECT_EQ(m.diffuse.constant, Color3(1, 1, 1));
    EXPECT_EQ(m.specular.constant, Color3(0.25f, 0.25f, 0.25f));
    EXPECT_EQ(m.specularExponent.constant, Color3(60, 60, 60));
    EXPECT_TRUE(m.emit.isBlack());
    EXPECT_TRUE(m.transmit.isBlack());
    EXPECT_TRUE(m.reflect.isBlack());
    // None of the six colour terms starts with a map, so a default material needs no texture
    // lookups.
    for (const Component* c : {&m.diffuse, &m.emit, &m.specular, &m.specularExponent, &m.transmit, &m.reflect}) {
        EXPECT_FALSE(c->hasMap());
    }
    EXPECT_TRUE(m.normalBumpMap.isNull());
    EXPECT_EQ(m.bumpMapScale, 0.0f);
}

TEST(Material, ComponentConstructors) {
    EXPECT_EQ(Component(0.5).constant, Color3(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(Component(Color3(1, 0, 0)).constant, Color3(1, 0, 0));
    const TextureRef t = someTexture();
    const Component textured(t);
    // A component built from a texture alone gets a white constant.
    EXPECT_EQ(textured.constant, Color3(1, 1, 1));
    EXPECT_EQ(textured.map, t);
}

// A black constant makes a component black even when a map is set. White needs both a white
// constant and no map. Both checks compare exactly: 0.999 in one channel is not white, and 1e-7 is
// not black.
TEST(Material, BlackIgnoresTheMapButWhiteNeedsNone) {
    Component c(Color3::black());
    c.map = someTexture();
    EXPECT_TRUE(c.isBlack());
    Component w(Color3::white());
    EXPECT_TRUE(w.isWhite());
    w.map = someTexture();
    EXPECT_FALSE(w.isWhite());
    EXPECT_FALSE(Component(Color3(1, 1, 0.999f)).isWhite());
    EXPECT_FALSE(Component(Color3(0, 0, 1e-7f)).isBlack());
}

TEST(Material, CopiesShareTextures) {
    Material a;
    a.diffuse.map = someTexture();
    a.bumpMapScale = 0.25f;
    // Both copy construction and assignment give handles to the same texture, and the source keeps
    // its own.
    Material b = a;
    EXPECT_EQ(b.diffuse.map, a.diffuse.map);
    EXPECT_EQ(b.bumpMapScale, 0.25f);
    Material c;
    c = a;
    EXPECT_EQ(c.diffuse.map, a.diffuse.map);
    EXPECT_TRUE(a.diffuse.map.notNull());
}

TEST(Material, SimilarityRuleTable) {
    const TextureRef t = someTexture();
    Component red(Color3(1, 0, 0)), blue(Color3(0, 0, 1)), redMapped(Color3(1, 0, 0)),
        black(0.0), blackMapped(0.0), white(1.0), whiteMapped(t);
    redMapped.map = t;
    blackMapped.map = t;
    struct Case {
        const char* what;
        Component a, b;
        bool alike;
    } cases[] = {
        {"two constants", red, blue, true},
        {"map against none", redMapped, red, false},
        {"two maps", redMapped, redMapped, true},
        {"black with black (map ignored)", black, blackMapped, true},
        {"black against colour", black, red, false},
        {"colour against black", red, black, false},
        {"white with white", white, white, true},
        {"white against textured white", white, whiteMapped, false},
        {"colour against white", red, white, false},
        {"textured white against textured colour", whiteMapped, redMapped, true},
    };
    // Only emit differs between the two materials, and every other term keeps its default, so each
    // row tests the emit pair alone. Two plain constants are alike, but black or white on one side
    // must be matched on the other, and maps must match by presence.
    for (const Case& c : cases) {
        Material a, b;
        a.emit = c.a;
        b.emit = c.b;
        EXPECT_EQ(a.similarTo(b), c.alike) << c.what;
    }
}

// The scale changes nothing, but adding a normal bump map to one side does. Two different bump
// textures still count as alike.
TEST(Material, BumpMapPresenceCountsButItsScaleDoesNot) {
    Material a, b;
    b.bumpMapScale = 3;
    EXPECT_TRUE(a.similarTo(b));
    b.normalBumpMap = someTexture();
    EXPECT_FALSE(a.similarTo(b));
    a.normalBumpMap = someTexture();
    EXPECT_TRUE(a.similarTo(b));
}

TEST(Material, EveryTermTakesPart) {
    Component Material::*terms[] = {&Material::diffuse, &Material::emit, &Material::specular,
                                    &Material::specularExponent, &Material::transmit, &Material::reflect};
    // The 0.5 grey is neither black nor white, so for each of the six terms the map on one side is
    // the only difference.
    for (Component Material::*term : terms) {
        Material a, b;
        (a.*term).map = someTexture();
        (a.*term).constant = Color3(0.5f, 0.5f, 0.5f);
        (b.*term).constant = Color3(0.5f, 0.5f, 0.5f);
        EXPECT_FALSE(a.similarTo(b));
    }
}
