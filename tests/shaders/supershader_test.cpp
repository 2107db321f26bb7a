// The GLSL material path without a window: the prelude that says which
// terms a shader computes, the shader cache and folder search, the source
// cache, the argument lists, and the profile switch that reaches the path.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "G3D/GLight.h"
#include "G3D/Lighting.h"
#include "G3D/Matrix4.h"
#include "G3D/Texture.h"
#include "G3D/debugAssert.h"
#include "common/assertionrecorder.h"
#include "common/oversizefiles.h"
#include "harness/scratch_folder.h"
#include "vosk/articulatedmodel/articulatedmodel.h"
#include "vosk/articulatedmodel/supershader.h"

using namespace G3D;
// Alias so the tests below can write Material for the supershader's material type.
typedef SuperShader::Material Material;

namespace {

// Any map will do here: the tests only check whether a term has a map, and that the same texture
// reference reappears in the argument list.
TextureRef someTexture() { return Texture::createEmpty("t", 4, 4); }

using testsupport::AssertionRecorder;

// Runs in a fresh temporary folder and returns to the old one afterwards.
class TemporaryFolder {
public:
    // Records the current folder, creates a scratch folder and moves into it; if the move fails,
    // path is cleared so each test's ASSERT_FALSE(folder.path.empty()) stops before files are
    // written into the wrong folder.
    TemporaryFolder() {
        char buf[4096];
        // getcwd returns buf on success and null on failure; on failure "." is kept, so the
        // destructor's chdir leaves the folder where it is.
        old = getcwd(buf, sizeof(buf)) ? buf : ".";
        path = harness::makeScratchFolder("velmarin-shaders");
        if (chdir(path.c_str()) != 0) path.clear();
    }
    // Going back matters because later tests expect to run in the install folder, where the shader
    // search finds the shader files; a destructor cannot fail the test, so a failed chdir is only
    // printed.
    ~TemporaryFolder() {
        if (chdir(old.c_str()) != 0) std::perror("chdir");
    }
    // Paths are taken relative to the current folder; the temporary stream is flushed and closed
    // at the end of the statement, so a read on the next line sees the text. Write errors go
    // unreported.
    static void write(const std::string& file, const std::string& text) { std::ofstream(file) << text; }
    std::string old;
    std::string path;
};

// Returns null for a name that was never set, which the tests use to check that a term sent
// nothing.
const Shader::ArgList::Arg* find(const Shader::ArgList& args, const std::string& name) {
    auto it = args.args().find(name);
    return it == args.args().end() ? nullptr : &it->second;
}

// A missing argument yields (-999, -999, -999), a value no expectation uses, so the EXPECT fails
// with a readable value instead of dereferencing null.
Vector3 vec3Of(const Shader::ArgList& args, const std::string& name) {
    const Shader::ArgList::Arg* a = find(args, name);
    return a ? Vector3(a->v[0], a->v[1], a->v[2]) : Vector3(-999, -999, -999);
}

// Same as vec3Of but with four floats, as needed for lightPosition, whose fourth component tells a
// direction (0) from a point (1).
Vector4 vec4Of(const Shader::ArgList& args, const std::string& name) {
    const Shader::ArgList::Arg* a = find(args, name);
    return a ? Vector4(a->v[0], a->v[1], a->v[2], a->v[3]) : Vector4(-999, -999, -999, -999);
}

// The default material has constant diffuse, specular and exponent terms (see the default prelude
// case), so blacking out these three gives an empty prelude, a base to which each case adds one
// term.
Material blackMaterial() {
    Material m;
    m.diffuse = Color3::black();
    m.specular = Color3::black();
    m.specularExponent = Color3::black();
    return m;
}

}  // namespace

// ---------------------------------------------------------------- prelude

TEST(SuperShaderPrelude, SaysWhichTermsAreConstantTexturedOrAbsent) {
    // The label is printed on failure; the expected prelude must match byte for byte, including
    // the order of the defines.
    struct Case {
        const char* what;
        Material material;
        std::string prelude;
    };
    std::vector<Case> cases;

    cases.push_back({"default", Material(),
                     "#define DIFFUSECONSTANT\n#define SPECULARCONSTANT\n#define SPECULAREXPONENTCONSTANT\n"});
    cases.push_back({"all black", blackMaterial(), ""});

    Material whiteMapped = blackMaterial();
    whiteMapped.diffuse = someTexture();
    // A white constant times a map is just the map, so only DIFFUSEMAP is defined and the constant
    // is left out.
    cases.push_back({"white diffuse with a texture", whiteMapped, "#define DIFFUSEMAP\n"});

    Material tinted = whiteMapped;
    tinted.diffuse.constant = Color3(1, 0, 0);
    // A non-white constant must scale the map, so DIFFUSECONSTANT follows DIFFUSEMAP.
    cases.push_back({"red diffuse with a texture", tinted, "#define DIFFUSEMAP\n#define DIFFUSECONSTANT\n"});

    Material blackMapped = blackMaterial();
    blackMapped.emit = Color3::black();
    blackMapped.emit.map = someTexture();
    // A black constant wipes out any map, so the emit term is absent even though it has a texture.
    cases.push_back({"black term with a texture", blackMapped, ""});

    Material mirror = blackMaterial();
    mirror.reflect = Color3::white();
    // A white reflect constant gets REFLECTWHITE as well, unlike the white diffuse above, which
    // defined nothing for its constant.
    cases.push_back({"white reflect", mirror, "#define REFLECTCONSTANT\n#define REFLECTWHITE\n"});

    Material mappedMirror = blackMaterial();
    mappedMirror.reflect = someTexture();
    cases.push_back({"white reflect with a texture", mappedMirror, "#define REFLECTMAP\n"});

    // Expected order: diffuse, specular, exponent, emit, reflect, then bump; within a term the map
    // comes before the constant. The specular term has only a map, so its constant is left out as
    // for diffuse.
    Material everything;
    everything.diffuse = Color3(0.5f, 0.5f, 0.5f);
    everything.specular = someTexture();
    everything.specularExponent = someTexture();
    everything.specularExponent.constant = Color3(20, 20, 20);
    everything.emit = Color3(0.1f, 0, 0);
    everything.reflect = Color3(0.5f, 0.5f, 0.5f);
    everything.transmit = Color3(0.5f, 0.5f, 0.5f);
    everything.normalBumpMap = someTexture();
    everything.bumpMapScale = 0.5f;
    cases.push_back({"every term, in order; transmit adds nothing", everything,
                     "#define DIFFUSECONSTANT\n#define SPECULARMAP\n#define SPECULAREXPONENTMAP\n"
                     "#define SPECULAREXPONENTCONSTANT\n#define EMITCONSTANT\n#define REFLECTCONSTANT\n"
                     "#define NORMALBUMPMAP\n"});

    Material flatBump = blackMaterial();
    flatBump.normalBumpMap = someTexture();
    flatBump.bumpMapScale = 0;
    // A scale of 0 makes the bump map do nothing, so NORMALBUMPMAP is left out although the map
    // exists.
    cases.push_back({"bump map with scale 0", flatBump, ""});

    for (const Case& c : cases) {
        EXPECT_EQ(SuperShader::getPrelude(c.material), c.prelude) << c.what;
    }
}

// ---------------------------------------------------------------- arguments

TEST(SuperShaderArgs, NonShadowedPassSendsPresentTermsAndTheFirstLight) {
    Material m;
    m.specularExponent = Color3(0.5f, 2, 0.25f);
    m.diffuse.map = someTexture();
    LightingRef lighting = Lighting::create();
    lighting->ambientTop = Color3(0.1f, 0.2f, 0.3f);
    lighting->ambientBottom = Color3(0.3f, 0.2f, 0.1f);
    Shader::ArgList args;
    // Lighting with no lights, so the first-light values below come from the no-light case.
    SuperShader::configureNonShadowedArgs(lighting, m, args);

    // Sent as white although the prelude, for a white constant with a map, would leave the
    // constant out.
    EXPECT_EQ(vec3Of(args, "diffuseConstant"), Vector3(1, 1, 1));
    ASSERT_NE(find(args, "diffuseMap"), nullptr);
    EXPECT_EQ(find(args, "diffuseMap")->texture, m.diffuse.map);
    // Specular is sent at its default of 0.25 on each channel, with no map.
    EXPECT_EQ(vec3Of(args, "specularConstant"), Vector3(0.25f, 0.25f, 0.25f));
    // Exponents below 1 are raised to 1 channel by channel.
    EXPECT_EQ(vec3Of(args, "specularExponentConstant"), Vector3(1, 2, 1));
    EXPECT_EQ(vec3Of(args, "ambientTop"), Vector3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(vec3Of(args, "ambientBottom"), Vector3(0.3f, 0.2f, 0.1f));
    // No lights: a black light from above.
    EXPECT_EQ(vec4Of(args, "lightPosition"), Vector4(0, 1, 0, 0));
    EXPECT_EQ(vec3Of(args, "lightColor"), Vector3(0, 0, 0));
    // Black terms send nothing.
    for (const char* absent : {"emitConstant", "emitMap", "reflectConstant", "environmentMap",
                               "environmentConstant", "specularMap", "specularExponentMap", "normalBumpMap",
                               "bumpMapScale"}) {
        EXPECT_EQ(find(args, absent), nullptr) << absent;
    }

    // Two point lights; only the first is sent, and as a point it keeps w = 1: (1, 2, 3) becomes
    // (1, 2, 3, 1).
    lighting->lightArray.append(GLight::point(Vector3(1, 2, 3), Color3(0.5f, 0.5f, 0)));
    lighting->lightArray.append(GLight::point(Vector3(9, 9, 9), Color3(1, 1, 1)));
    // The same ArgList is reused, so the second call must overwrite the no-light values set by the
    // first.
    SuperShader::configureNonShadowedArgs(lighting, m, args);
    EXPECT_EQ(vec4Of(args, "lightPosition"), Vector4(1, 2, 3, 1));
    EXPECT_EQ(vec3Of(args, "lightColor"), Vector3(0.5f, 0.5f, 0));
}

TEST(SuperShaderArgs, ReflectionWithoutAnEnvironmentMapUsesTheWhiteCube) {
    Material m = blackMaterial();
    m.reflect = Color3(0.5f, 0.5f, 0.5f);
    m.emit = someTexture();
    m.normalBumpMap = someTexture();
    m.bumpMapScale = 0.75f;
    LightingRef lighting = Lighting::create();
    // The reflect term needs an environment; this colour is sent as environmentConstant, and with
    // no map the shared white cube map fills in.
    lighting->environmentMapColor = Color3(0.25f, 0.5f, 1);
    Shader::ArgList args;
    SuperShader::configureNonShadowedArgs(lighting, m, args);

    EXPECT_EQ(vec3Of(args, "reflectConstant"), Vector3(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(vec3Of(args, "environmentConstant"), Vector3(0.25f, 0.5f, 1));
    ASSERT_NE(find(args, "environmentMap"), nullptr);
    const TextureRef cube = find(args, "environmentMap")->texture;
    ASSERT_TRUE(cube.notNull());
    EXPECT_EQ(cube, SuperShader::whiteCubeMap());
    EXPECT_EQ(cube->dimension(), Texture::DIM_CUBE_MAP);
    EXPECT_EQ(cube->name(), "White");
    // Emit has a map and a white constant, and still sends both.
    EXPECT_EQ(vec3Of(args, "emitConstant"), Vector3(1, 1, 1));
    EXPECT_EQ(find(args, "emitMap")->texture, m.emit.map);
    EXPECT_EQ(find(args, "normalBumpMap")->texture, m.normalBumpMap);
    EXPECT_EQ(find(args, "bumpMapScale")->v[0], 0.75f);
    // Black diffuse sends nothing in this pass, unlike the shadow-mapped pass tested further down.
    EXPECT_EQ(find(args, "diffuseConstant"), nullptr);

    // Once the lighting has a cube map of its own, it replaces the white cube in the same ArgList.
    lighting->environmentMap = Texture::createEmpty("sky", 4, 4, TextureFormat::RGB8, Texture::DIM_CUBE_MAP);
    SuperShader::configureNonShadowedArgs(lighting, m, args);
    EXPECT_EQ(find(args, "environmentMap")->texture, lighting->environmentMap);
}

TEST(SuperShaderArgs, ShadowMappedPassSendsTheLightAndTheShadowMapping) {
    Material m;
    m.specularExponent = Color3(0.5f, 0.5f, 0.5f);
    const GLight light = GLight::point(Vector3(0, 3, 4), Color3(1, 0.5f, 0.25f));
    const TextureRef shadowMap = Texture::createEmpty("shadow", 8, 8, TextureFormat::DEPTH24);
    const Matrix4 lightMatrix(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1);
    Shader::ArgList args;
    // The light, its matrix and the shadow map go in together with the material, one light per
    // call.
    SuperShader::configureShadowMappedArgs(light, lightMatrix, shadowMap, m, args);

    // The exponent goes as it is, and the white texture stands in for a map.
    EXPECT_EQ(vec3Of(args, "specularExponentConstant"), Vector3(0.5f, 0.5f, 0.5f));
    ASSERT_NE(find(args, "specularExponentMap"), nullptr);
    // whiteTexture is a shared 4x4 texture, so sampling it scales nothing and one program serves
    // materials with or without an exponent map.
    EXPECT_EQ(find(args, "specularExponentMap")->texture, SuperShader::whiteTexture());
    EXPECT_EQ(SuperShader::whiteTexture()->width(), 4);
    EXPECT_EQ(vec3Of(args, "diffuseConstant"), Vector3(1, 1, 1));
    EXPECT_EQ(vec3Of(args, "specularConstant"), Vector3(0.25f, 0.25f, 0.25f));
    EXPECT_EQ(find(args, "diffuseMap"), nullptr);
    // The light position becomes a direction.
    EXPECT_EQ(vec4Of(args, "lightPosition"), Vector4(0, 0.6f, 0.8f, 0));
    EXPECT_EQ(vec3Of(args, "lightColor"), Vector3(1, 0.5f, 0.25f));
    EXPECT_EQ(find(args, "shadowMap")->texture, shadowMap);
    // lightMVP = bias x light matrix.
    const Shader::ArgList::Arg* mvp = find(args, "lightMVP");
    ASSERT_NE(mvp, nullptr);
    // Read row by row, this is the bias times diag(2, 2, 2, 1): a column of the product is the
    // bias times the matching column of the light matrix, so the three 0.5 scales double to 1 and
    // the last column, the offsets, stays as it is.
    const float expected[16] = {1, 0, 0, 0.5f, 0, 1, 0, 0.5f, 0, 0, 1, 0.497f, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(mvp->v[i], expected[i]) << "element " << i;
    }
}

TEST(SuperShaderArgs, BlackDiffuseAndSpecularStillSendTheirConstantsToTheLightPass) {
    Material m = blackMaterial();
    m.diffuse.map = someTexture();
    Shader::ArgList args;
    // Default light, identity matrix and null shadow map: only the material's arguments are
    // checked here.
    SuperShader::configureShadowMappedArgs(GLight(), Matrix4(), TextureRef(), m, args);
    // In the light pass black constants are still sent, because the program reads them whether or
    // not the term matters.
    EXPECT_EQ(vec3Of(args, "diffuseConstant"), Vector3(0, 0, 0));
    EXPECT_EQ(vec3Of(args, "specularConstant"), Vector3(0, 0, 0));
    // A map is sent whenever there is one.
    EXPECT_NE(find(args, "diffuseMap"), nullptr);
}

// ---------------------------------------------------------------- files and caches

TEST(SuperShaderFiles, ShaderFolderIsSearchedInOrder) {
    // The tests run in the install folder, which holds the shader files.
    EXPECT_EQ(SuperShader::findShaderFolder(), "");

    // From an empty scratch folder the search fails; the recorder keeps the reported failure so
    // its text can be checked.
    TemporaryFolder folder;
    ASSERT_FALSE(folder.path.empty());
    {
        AssertionRecorder recorder;
        EXPECT_EQ(SuperShader::findShaderFolder(), "");
        EXPECT_TRUE(recorder.sawText("Could not find shaders."));
    }
    // The search looks for ShadowMappedLightPass.glsl.vrt; a file of any content counts.
    ASSERT_EQ(mkdir("data", 0700), 0);
    TemporaryFolder::write("data/ShadowMappedLightPass.glsl.vrt", "x");
    EXPECT_EQ(SuperShader::findShaderFolder(), "data/");
    // The working folder comes first.
    TemporaryFolder::write("ShadowMappedLightPass.glsl.vrt", "x");
    // An empty prefix means the current folder, so the match in the working folder is preferred
    // over data/.
    EXPECT_EQ(SuperShader::findShaderFolder(), "");
}

// The source cache is kept by path across calls and across tests, so each test uses a file name no
// other test reads.
TEST(SuperShaderFiles, SourcesAreReadOncePerRun) {
    TemporaryFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string file = folder.path + "/once.glsl.frg";
    TemporaryFolder::write(file, "first");
    EXPECT_EQ(SuperShader::readShaderSource(file), "first");
    TemporaryFolder::write(file, "second");
    EXPECT_EQ(SuperShader::readShaderSource(file), "first");

    AssertionRecorder recorder;
    // A missing file yields an empty string and a failure that names the file.
    EXPECT_EQ(SuperShader::readShaderSource(folder.path + "/missing.glsl.frg"), "");
    EXPECT_TRUE(recorder.sawText("missing.glsl.frg"));
    recorder.clear();
    // loadShader takes a base name and appends ".glsl.vrt" for the vertex source, so that is the
    // file it reports as missing.
    SuperShader::loadShader(folder.path + "/Nothing", "");
    EXPECT_TRUE(recorder.sawText("Nothing.glsl.vrt"));
}

TEST(SuperShaderFiles, SourcesLargerThanAnyShaderAreRefusedUnread) {
    TemporaryFolder folder;
    ASSERT_FALSE(folder.path.empty());
    // Sparse files reach these sizes without using the disk space; each size gets its own file
    // name, so the source cache cannot answer from an earlier size.
    for (long long size : testsupport::oversizesFor(SuperShader::MAX_SOURCE_BYTES)) {
        SCOPED_TRACE(std::to_string(size) + " bytes");
        const std::string file = testsupport::makeSparseFile(folder.path + "/huge" + std::to_string(size) + ".glsl.frg", size);
        AssertionRecorder recorder;
        std::string text = "unread";
        // Counts the bytes actually read during the call; staying under the slack shows the size
        // is checked before the contents are read.
        const long long read = testsupport::bytesReadWhile([&] { text = SuperShader::readShaderSource(file); });
        EXPECT_TRUE(text.empty()) << text.size() << " bytes read";
        // Exactly one failure is reported per oversized file, with the path given twice in the
        // message.
        ASSERT_EQ(recorder.failures.size(), 1u);
        EXPECT_EQ(recorder.failures[0].message,
                  "Could not read shader file " + file + ": File larger than 1 MB: \"" + file + "\"");
        EXPECT_LT(read, testsupport::UNREAD_SLACK_BYTES);
    }
    // A source of the largest size is read whole.
    const std::string atLimit = testsupport::makeSparseFile(folder.path + "/atlimit.glsl.frg", SuperShader::MAX_SOURCE_BYTES);
    EXPECT_EQ(SuperShader::readShaderSource(atLimit).size(), size_t(SuperShader::MAX_SOURCE_BYTES));
}

TEST(SuperShaderCache, AlikeMaterialsShareOnePair) {
    Material red;
    red.diffuse = Color3(1, 0, 0);
    Material blue;
    blue.diffuse = Color3(0, 0, 1);
    Material mapped;
    mapped.diffuse = someTexture();
    mapped.diffuse.constant = Color3(0.5f, 0.5f, 0.5f);

    // Red and blue differ only in the value of a constant, so they share one cached pair; mapped
    // has a diffuse map, so it gets its own.
    const SuperShader::ShaderPair a = SuperShader::getShaders(red);
    const SuperShader::ShaderPair b = SuperShader::getShaders(blue);
    const SuperShader::ShaderPair c = SuperShader::getShaders(mapped);
    ASSERT_TRUE(a.nonShadowedShader.notNull());
    ASSERT_TRUE(a.shadowMappedShader.notNull());
    EXPECT_EQ(a.nonShadowedShader, b.nonShadowedShader);
    EXPECT_EQ(a.shadowMappedShader, b.shadowMappedShader);
    EXPECT_NE(a.nonShadowedShader, c.nonShadowedShader);
    // The two passes of one pair are separate programs.
    EXPECT_NE(a.nonShadowedShader, a.shadowMappedShader);
    for (const ShaderRef& s : {a.nonShadowedShader, a.shadowMappedShader}) {
        // Each cached shader carries a "backside" argument set to 1.
        ASSERT_NE(find(s->args, "backside"), nullptr);
        EXPECT_EQ(find(s->args, "backside")->v[0], 1.0f);
    }
}

TEST(SuperShaderCache, AlikeMaterialsWithDifferentPreludesGetTheirOwnPair) {
    // Both have a mapped diffuse, so they are alike; only the second needs
    // its constant in the program.
    Material white;
    white.diffuse = someTexture();
    Material tinted = white;
    tinted.diffuse.constant = Color3(1, 0.5f, 0.5f);
    // similarTo holds, yet the preludes differ (DIFFUSEMAP alone against DIFFUSEMAP with
    // DIFFUSECONSTANT), so the cache must tell them apart by prelude as well.
    ASSERT_TRUE(white.similarTo(tinted));
    EXPECT_NE(SuperShader::getShaders(white).nonShadowedShader,
              SuperShader::getShaders(tinted).nonShadowedShader);
}

// ---------------------------------------------------------------- profile

class ForcedProfile : public ::testing::Test {
protected:
    // The profile is global state; resetting it after every test keeps PS20 from leaking into the
    // others, and the fixed-function test below checks the profile at its start.
    void TearDown() override { ArticulatedModel::forceProfile(ArticulatedModel::FIXED_FUNCTION); }

    // Builds a model with one part holding one triangle list with the given material; the shader
    // fields the tests check are read after updateAll.
    static ArticulatedModelRef triangle(const Material& material) {
        ArticulatedModelRef m = ArticulatedModel::createEmpty();
        ArticulatedModel::Part& p = m->partArray.next();
        p.geometry.vertexArray.append(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0));
        ArticulatedModel::Part::TriList& l = p.triListArray.next();
        l.indexArray.append(0, 1, 2);
        l.material = material;
        l.computeBounds(p);
        m->updateAll();
        return m;
    }
};

TEST_F(ForcedProfile, TheProgramRunsFixedFunctionWithoutShaders) {
    EXPECT_EQ(ArticulatedModel::profile(), ArticulatedModel::FIXED_FUNCTION);
    const ArticulatedModelRef m = triangle(Material());
    // Under the fixed-function profile both shader references of the list stay null.
    EXPECT_TRUE(m->partArray[0].triListArray[0].nonShadowedShader.isNull());
    EXPECT_TRUE(m->partArray[0].triListArray[0].shadowMappedShader.isNull());
}

TEST_F(ForcedProfile, PS20GivesEveryListTheShadersOfItsMaterial) {
    ArticulatedModel::forceProfile(ArticulatedModel::PS20);
    EXPECT_EQ(ArticulatedModel::profile(), ArticulatedModel::PS20);
    // Built after the switch to PS20, the list holds the same cached pair that getShaders returns
    // for an equal material.
    const ArticulatedModelRef m = triangle(Material());
    const ArticulatedModel::Part::TriList& list = m->partArray[0].triListArray[0];
    const SuperShader::ShaderPair pair = SuperShader::getShaders(Material());
    EXPECT_EQ(list.nonShadowedShader, pair.nonShadowedShader);
    EXPECT_EQ(list.shadowMappedShader, pair.shadowMappedShader);

    // A new material brings the shaders of its own class.
    Material glowing = blackMaterial();
    glowing.emit = Color3(1, 0, 0);
    // setMaterial must swap the list's shaders too: an emit-only material has a prelude different
    // from the default one, so its pair differs.
    m->setMaterial(glowing);
    EXPECT_EQ(m->partArray[0].triListArray[0].nonShadowedShader,
              SuperShader::getShaders(glowing).nonShadowedShader);
    EXPECT_NE(m->partArray[0].triListArray[0].nonShadowedShader, pair.nonShadowedShader);
}
