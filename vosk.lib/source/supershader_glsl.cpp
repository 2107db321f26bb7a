// The GLSL path of SuperShader: one shader pair per class of alike materials,
// compiled from the "NonShadowedPass" and "ShadowMappedLightPass" files with
// a prelude of #define lines, and the argument lists filled before each draw.
// Also the PS20 arms of PosedArticulatedModel, which draw with these shaders.
#include <exception>

#include "G3D/Array.h"
#include "G3D/Color3uint8.h"
#include "G3D/Color4.h"
#include "G3D/Color4uint8.h"
#include "G3D/GImage.h"
#include "G3D/GLight.h"
#include "G3D/Lighting.h"
#include "G3D/Matrix4.h"
#include "G3D/RenderDevice.h"
#include "G3D/Table.h"
#include "G3D/Texture.h"
#include "G3D/debugAssert.h"
#include "G3D/fileutils.h"
#include "vosk/articulatedmodel/articulatedmodel.h"
#include "vosk/articulatedmodel/articulatedmodel_pose.h"
#include "vosk/articulatedmodel/supershader.h"

using namespace G3D;

namespace {

// Base names of the two shader pairs. The search folder is put in front and a suffix is added at
// the end, for example "data/" + "NonShadowedPass" + ".glsl.vrt".
const char* const NON_SHADOWED_PASS = "NonShadowedPass";
const char* const SHADOW_MAPPED_LIGHT_PASS = "ShadowMappedLightPass";
const char* const VERTEX_SUFFIX = ".glsl.vrt";
const char* const FRAGMENT_SUFFIX = ".glsl.frg";
// Size of the default textures, texels per side.
const int DEFAULT_TEXTURE_SIZE = 4;

// Materials with a compiled pair, entry i of pairs (compiled with entry i of
// preludes) serving entry i of materials.
class Cache {
public:
    // The three arrays are appended together only in getShaders and are never shrunk, so one index
    // always refers to the same entry in all three. Materials are stored by value so similarTo can
    // compare them later.
    Array<SuperShader::Material> materials;
    Array<std::string> preludes;
    Array<SuperShader::ShaderPair> pairs;
};

// A function-local static, built on first use and shared by every caller in the program.
Cache& cache() {
    static Cache c;
    return c;
}

// The default textures the shaders fall back on.
struct DefaultTextures {
    // The three fields stay null until makeDefaultTextures fills them.
    TextureRef white;
    TextureRef whiteCube;
    TextureRef normalMap;
};

DefaultTextures& defaults() {
    static DefaultTextures d;
    return d;
}

// Every texel gets the same colour, converted to 8 bits per channel, so white becomes 255 in each
// channel.
GImage filledRGB(const Color3& c) {
    GImage im(DEFAULT_TEXTURE_SIZE, DEFAULT_TEXTURE_SIZE, 3);
    const Color3uint8 texel(c);
    for (int y = 0; y < im.height(); ++y) {
        for (int x = 0; x < im.width(); ++x) {
            im.pixel3(x, y) = texel;
        }
    }
    return im;
}

// Each texture is built only while its field is null, so the function can be called before every
// use and costs nothing after the first call.
void makeDefaultTextures() {
    DefaultTextures& d = defaults();
    if (d.white.isNull()) {
        d.white = Texture::fromGImage("White", filledRGB(Color3::white()), TextureFormat::RGB8,
                                      Texture::DIM_2D);
    }
    if (d.whiteCube.isNull()) {
        d.whiteCube = Texture::fromGImage(
            "White", filledRGB(Color3::white()), TextureFormat::RGB8, Texture::DIM_CUBE_MAP,
            Texture::Settings(Texture::CLAMP, Texture::TRILINEAR_MIPMAP));
    }
    if (d.normalMap.isNull()) {
        // The flat normal (0, 0, 1) with height 0.
        GImage im(DEFAULT_TEXTURE_SIZE, DEFAULT_TEXTURE_SIZE, 4);
        const Color4uint8 texel(Color4(0.5f, 0.5f, 1.0f, 0.0f));
        for (int y = 0; y < im.height(); ++y) {
            for (int x = 0; x < im.width(); ++x) {
                im.pixel4(x, y) = texel;
            }
        }
        d.normalMap = Texture::fromGImage("Normal Map", im, TextureFormat::RGBA8, Texture::DIM_2D);
    }
}

// Exact comparison with no tolerance, so a constant of 0.999 is not treated as white and still
// gets its own constant line.
bool isExactlyWhite(const Color3& c) { return c.r == 1 && c.g == 1 && c.b == 1; }

// The prelude lines of one term: map line, and the constant line unless the
// map alone says it all (constant exactly white).
void addTermLines(const SuperShader::Material::Component& term, const char* mapLine,
                  const char* constantLine, std::string& prelude) {
    // A black term adds nothing, even if it has a map. For example, a diffuse term with a map and
    // constant (1,1,1) adds only DIFFUSEMAP, while the same map with constant 0.5 adds both
    // DIFFUSEMAP and DIFFUSECONSTANT.
    if (term.isBlack()) {
        return;
    }
    if (term.hasMap()) {
        prelude += mapLine;
        if (!isExactlyWhite(term.constant)) {
            prelude += constantLine;
        }
    } else {
        prelude += constantLine;
    }
}

bool bumpMapped(const SuperShader::Material& material) {
    // Both conditions are needed. A map with scale 0 gets no NORMALBUMPMAP line and no bump
    // arguments, even though Material::similarTo counts it as bump-mapped.
    return material.bumpMapScale != 0 && material.normalBumpMap.notNull();
}

// Raises each channel to at least 1, so (0.5, 0.5, 0.5) becomes (1, 1, 1) and (60, 60, 60) stays
// the same. Only the non-shadowed pass uses this; the shadow-mapped pass passes the raw constant.
Color3 maxWithOne(const Color3& c) {
    return Color3(c.r > 1 ? c.r : 1.0f, c.g > 1 ? c.g : 1.0f, c.b > 1 ? c.b : 1.0f);
}

// Takes clip space [-1, 1] to texture space [0, 1]; the depth row stops a
// little short of 0.5 so that a surface does not shadow itself.
const Matrix4& shadowBias() {
    static const Matrix4 bias(0.5f, 0, 0, 0.5f,
                              0, 0.5f, 0, 0.5f,
                              0, 0, 0.5f, 0.497f,
                              0, 0, 0, 1);
    return bias;
}

}  // namespace

// ---------------------------------------------------------------- shader choice

void SuperShader::createShaders(const Material& material, ShaderRef& nonShadowedShader,
                                ShaderRef& shadowMappedShader) {
    // The pair is fetched first and then the default textures are made, so the later configure
    // calls can bind them.
    const ShaderPair pair = getShaders(material);
    nonShadowedShader = pair.nonShadowedShader;
    shadowMappedShader = pair.shadowMappedShader;
    makeDefaultTextures();
}

SuperShader::ShaderPair SuperShader::getShaders(const Material& material) {
    Cache& c = cache();
    // The prelude is rebuilt on every call, including cache hits, because the cache test compares
    // it.
    const std::string prelude = getPrelude(material);

    for (int i = 0; i < c.materials.size(); ++i) {
        // The prelude decides what a program computes, so alike materials
        // whose preludes differ (a mapped term with and without a constant,
        // a bump map with scale 0) get programs of their own.
        if (c.materials[i].similarTo(material) && c.preludes[i] == prelude) {
            // A matching entry whose shadow-mapped shader is null ends the search. A new pair is
            // then compiled and appended after it.
            if (c.pairs[i].shadowMappedShader.notNull()) {
                return c.pairs[i];
            }
            break;
        }
    }

    // The folder is searched again on every cache miss.
    const std::string folder = findShaderFolder();
    ShaderPair pair;
    pair.nonShadowedShader = loadShader(folder + NON_SHADOWED_PASS, prelude);
    pair.shadowMappedShader = loadShader(folder + SHADOW_MAPPED_LIGHT_PASS, prelude);
    // The initial value is set once when the pair is compiled. The ArgList belongs to the shader,
    // so every material that shares this pair sees the same value.
    pair.nonShadowedShader->args.set("backside", 1.0f);
    pair.shadowMappedShader->args.set("backside", 1.0f);

    c.materials.append(material);
    c.preludes.append(prelude);
    c.pairs.append(pair);
    return pair;
}

std::string SuperShader::getPrelude(const Material& material) {
    std::string prelude;
    // The terms are always emitted in the same fixed order, so the same material always gives the
    // same prelude string, which is what the cache compares.
    addTermLines(material.diffuse, "#define DIFFUSEMAP\n", "#define DIFFUSECONSTANT\n", prelude);
    addTermLines(material.specular, "#define SPECULARMAP\n", "#define SPECULARCONSTANT\n", prelude);
    addTermLines(material.specularExponent, "#define SPECULAREXPONENTMAP\n",
                 "#define SPECULAREXPONENTCONSTANT\n", prelude);
    addTermLines(material.emit, "#define EMITMAP\n", "#define EMITCONSTANT\n", prelude);
    addTermLines(material.reflect, "#define REFLECTMAP\n", "#define REFLECTCONSTANT\n", prelude);
    // This applies only to an exactly white, unmapped, non-black reflect term. Such a term has
    // already received REFLECTCONSTANT from addTermLines, so it gets both lines.
    if (!material.reflect.isBlack() && !material.reflect.hasMap() &&
        isExactlyWhite(material.reflect.constant)) {
        prelude += "#define REFLECTWHITE\n";
    }
    if (bumpMapped(material)) {
        prelude += "#define NORMALBUMPMAP\n";
    }
    return prelude;
}

std::string SuperShader::findShaderFolder() {
    // Only the vertex file of the shadow-mapped pass is probed. Its folder is assumed to hold the
    // other three files as well.
    const std::string probe = std::string(SHADOW_MAPPED_LIGHT_PASS) + VERTEX_SUFFIX;
    static const char* const folders[] = {"", "data/", "../"};
    // A probe there that cannot be reached still marks the folder: reading
    // the shaders then says why (readShaderSource).
    std::string reason;
    // Folders are tried in order: the working folder, then "data/", then "../". Each entry ends in
    // a slash or is empty, so it can be put straight in front of a file name.
    for (const char* folder : folders) {
        if (lookUpFile(folder + probe, reason) != FileLookup::MISSING) {
            return folder;
        }
    }
    debugAssertM(false, "Could not find shaders.");
    // With no folder found, the bare file names are used, which are relative to the working
    // folder.
    return "";
}

ShaderRef SuperShader::loadShader(const std::string& baseName, const std::string& prelude) {
    const std::string vertexFile = baseName + VERTEX_SUFFIX;
    const std::string fragmentFile = baseName + FRAGMENT_SUFFIX;
    std::string reason;
    // Only the vertex file is checked here. A missing fragment file shows up in readShaderSource,
    // which asserts and returns an empty string.
    debugAssertM(lookUpFile(vertexFile, reason) != FileLookup::MISSING, "Missing shader file " + vertexFile);
    // The prelude goes first so its #define lines come before all of the file's text.
    const std::string vertexSource = prelude + readShaderSource(vertexFile);
    const std::string fragmentSource = prelude + readShaderSource(fragmentFile);
    return Shader::fromStrings(vertexFile, vertexSource, fragmentFile, fragmentSource);
}

std::string SuperShader::readShaderSource(const std::string& filename) {
    // Each file's text is read once for the life of the program and then shared by every
    // material's compile, since only the prelude differs between them.
    static Table<std::string, std::string> sources;
    std::string text;
    if (sources.get(filename, text)) {
        return text;
    }
    try {
        text = readWholeFile(filename, MAX_SOURCE_BYTES);
    } catch (const std::exception& e) {
        debugAssertM(false, "Could not read shader file " + filename + ": " + e.what());
        return "";
    }
    sources.set(filename, text);
    return text;
}

// ---------------------------------------------------------------- arguments

void SuperShader::configureNonShadowedArgs(const LightingRef& lighting, const Material& material,
                                           Shader::ArgList& args) {
    debugAssertM(lighting.notNull(), "The non-shadowed pass needs a lighting.");
    // Black terms set no arguments at all. A mapped term also binds its map, matching the MAP and
    // CONSTANT lines that getPrelude chose.
    if (!material.diffuse.isBlack()) {
        args.set("diffuseConstant", material.diffuse.constant);
        if (material.diffuse.hasMap()) {
            args.set("diffuseMap", material.diffuse.map);
        }
    }
    if (!material.specular.isBlack()) {
        args.set("specularConstant", material.specular.constant);
        if (material.specular.hasMap()) {
            args.set("specularMap", material.specular.map);
        }
    }
    // The exponent constant is set for every material, even a black one, after being raised to at
    // least 1 in each channel.
    args.set("specularExponentConstant", maxWithOne(material.specularExponent.constant));
    if (material.specularExponent.hasMap()) {
        args.set("specularExponentMap", material.specularExponent.map);
    }
    if (!material.reflect.isBlack()) {
        args.set("reflectConstant", material.reflect.constant);
        if (material.reflect.hasMap()) {
            args.set("reflectMap", material.reflect.map);
        }
    }
    if (!material.emit.isBlack()) {
        args.set("emitConstant", material.emit.constant);
        if (material.emit.hasMap()) {
            args.set("emitMap", material.emit.map);
        }
    }
    if (bumpMapped(material)) {
        args.set("normalBumpMap", material.normalBumpMap);
        args.set("bumpMapScale", material.bumpMapScale);
    }
    // With a null lighting, only the material arguments are set and every lighting argument is
    // left as it was.
    if (lighting.isNull()) {
        return;
    }
    args.set("ambientTop", lighting->ambientTop);
    args.set("ambientBottom", lighting->ambientBottom);
    // An empty light array gives a directional position (w = 0) pointing up with a black colour,
    // so the one light term adds nothing.
    if (lighting->lightArray.size() == 0) {
        args.set("lightPosition", Vector4(0, 1, 0, 0));
        args.set("lightColor", Color3::black());
    } else {
        args.set("lightPosition", lighting->lightArray[0].position);
        args.set("lightColor", lighting->lightArray[0].color);
    }
    // Environment arguments are set only for reflecting materials. When the lighting has no
    // environment map, the white cube map stands in for it.
    if (!material.reflect.isBlack()) {
        args.set("environmentConstant", lighting->environmentMapColor);
        if (lighting->environmentMap.notNull()) {
            args.set("environmentMap", lighting->environmentMap);
        } else {
            makeDefaultTextures();
            args.set("environmentMap", defaults().whiteCube);
        }
    }
}

void SuperShader::configureShadowMappedArgs(const GLight& light, const Matrix4& lightMatrix,
                                            const TextureRef& shadowMap, const Material& material,
                                            Shader::ArgList& args) {
    // Unlike the non-shadowed pass, the diffuse and specular constants are set even when they are
    // black, and an exponent map is always bound, falling back to the white texture.
    if (material.diffuse.hasMap()) {
        args.set("diffuseMap", material.diffuse.map);
    }
    args.set("diffuseConstant", material.diffuse.constant);
    if (material.specular.hasMap()) {
        args.set("specularMap", material.specular.map);
    }
    args.set("specularConstant", material.specular.constant);
    if (material.specularExponent.hasMap()) {
        args.set("specularExponentMap", material.specularExponent.map);
    } else {
        makeDefaultTextures();
        args.set("specularExponentMap", defaults().white);
    }
    args.set("specularExponentConstant", material.specularExponent.constant);
    if (bumpMapped(material)) {
        args.set("normalBumpMap", material.normalBumpMap);
        args.set("bumpMapScale", material.bumpMapScale);
    }
    // Only the direction of xyz is kept, with w = 0, so the light is always passed as a
    // directional light.
    args.set("lightPosition", Vector4(light.position.xyz().direction(), 0));
    args.set("lightColor", light.color);
    args.set("shadowMap", shadowMap);
    // The bias is applied after the light's matrix, turning its clip coordinates into shadow-map
    // texture coordinates and depth.
    args.set("lightMVP", shadowBias() * lightMatrix);
}

// The three getters return null until makeDefaultTextures has run, which createShaders and the
// configure calls do.
TextureRef SuperShader::whiteTexture() { return defaults().white; }

TextureRef SuperShader::whiteCubeMap() { return defaults().whiteCube; }

TextureRef SuperShader::normalMapTexture() { return defaults().normalMap; }

// ---------------------------------------------------------------- PS20 arms

namespace {

// The shaders work in world space; the device's modelview is camera^-1 x
// object-to-world, so they get the camera frame to undo the camera.
void setCameraArg(RenderDevice* rd, const ShaderRef& shader) {
    // Read from the device on each draw, so the camera must be set on the device before the model
    // is rendered.
    const CoordinateFrame c = rd->getCameraToWorldMatrix();
    shader->args.set("cameraToWorldMatrix", Matrix4(c.rotation, c.translation));
}

}  // namespace

bool PosedArticulatedModel::renderPS20NonShadowedOpaqueTerms(RenderDevice* rd,
                                                             const LightingRef& lighting) const {
    const ArticulatedModel::Part::TriList& list = triList();
    const SuperShader::Material& material = list.material;
    // A tri-list with all four terms black draws nothing. A false return tells the caller nothing
    // was sent, and true means geometry was drawn.
    if (material.emit.isBlack() && material.reflect.isBlack() && material.specular.isBlack() &&
        material.diffuse.isBlack()) {
        return false;
    }
    const ShaderRef& shader = list.nonShadowedShader;
    if (shader.isNull()) {
        debugAssertM(false, "No non-shadowed shader: updateShaders has not run under PS 2.0.");
        return false;
    }
    // The order matters: the arguments and camera are set before setShader binds the shader, and
    // then the geometry is sent with it.
    SuperShader::configureNonShadowedArgs(lighting, material, shader->args);
    setCameraArg(rd, shader);
    rd->setShader(shader);
    sendGeometry(rd);
    return true;
}

void PosedArticulatedModel::renderPS20ShadowMappedLightPass(RenderDevice* rd, const GLight& light,
                                                            const Matrix4& lightMVP,
                                                            const TextureRef& shadowMap) const {
    const ArticulatedModel::Part::TriList& list = triList();
    const SuperShader::Material& material = list.material;
    // This pass only adds diffuse and specular light, so a material with neither is skipped. Its
    // emit and reflect come from the non-shadowed pass.
    if (material.specular.isBlack() && material.diffuse.isBlack()) {
        return;
    }
    const ShaderRef& shader = list.shadowMappedShader;
    if (shader.isNull()) {
        debugAssertM(false, "No shadow-mapped shader: updateShaders has not run under PS 2.0.");
        return;
    }
    // Additive blending with ONE, ONE adds this light onto what is already drawn, so each shadowed
    // light pass accumulates. The blend state is not reset on return.
    rd->setBlendFunc(RenderDevice::BLEND_ONE, RenderDevice::BLEND_ONE, RenderDevice::BLENDEQ_ADD);
    SuperShader::configureShadowMappedArgs(light, lightMVP, shadowMap, material, shader->args);
    setCameraArg(rd, shader);
    rd->setShader(shader);
    sendGeometry(rd);
}
