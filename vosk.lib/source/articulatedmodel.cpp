#include "vosk/articulatedmodel/articulatedmodel.h"

#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "G3D/GApp.h"
#include "G3D/IFSModel.h"
#include "G3D/Log.h"
#include "G3D/LogTally.h"
#include "G3D/Matrix3.h"
#include "G3D/Texture.h"
#include "G3D/TextureManager.h"
#include "G3D/fileutils.h"
#include "G3D/stringutils.h"
#include "vosk/articulatedmodel/load3ds.h"

using namespace G3D;

namespace {

// The render path; written by every profile() query.
int graphicsProfile = ArticulatedModel::UNKNOWN;
// What profile() answers; only tests change it (forceProfile).
ArticulatedModel::GraphicsProfile selectedProfile = ArticulatedModel::FIXED_FUNCTION;

// Bytes the vertex buffers of one part hold, per element.
const size_t POSITION_BYTES = sizeof(Vector3);
const size_t NORMAL_BYTES = sizeof(Vector3);
const size_t TANGENT_BYTES = sizeof(Vector3);
const size_t TEXCOORD_BYTES = sizeof(Vector2);
// Slack for the alignment of four buffers in one area.
const size_t AREA_SLACK_BYTES = 24;

// The folder part of a file name: up to and including the last '/' or '\\',
// else up to and including a ':', else empty.
std::string folderOf(const std::string& filename) {
    const size_t slash = filename.find_last_of("/\\");
    if (slash != std::string::npos) {
        return filename.substr(0, slash + 1);
    }
    const size_t colon = filename.find(':');
    if (colon != std::string::npos) {
        return filename.substr(0, colon + 1);
    }
    return "";
}

// What a 3DS material's texture map gives its triangle lists: the texture,
// or what is logged or reported for each list that misses it.
struct MaterialTexture {
    TextureRef texture;
    std::string logLine;
    std::string warning;
};

// The texture decoded from each file a model's maps name, by device and
// inode, so that one file spelt in many ways ("./a.png", "a.png") is
// decoded once; null for a file that could not be decoded.
typedef std::map<FileIdentity, TextureRef> LoadedFiles;

// Finds and loads a 3DS texture map's file. The caller asks once per map
// name, for every list of every material naming it.
MaterialTexture textureOfMap(const std::string& mapName, const std::string& folder, TextureManager& textures,
                             LoadedFiles& loadedFiles) {
    MaterialTexture result;
    std::string textureName = mapName;
    if (endsWith(toUpper(textureName), "GIF")) {
        // GIF is not read: a PNG of the same name stands in.
        textureName = textureName.substr(0, textureName.size() - 3) + "png";
    }
    std::string reason;
    FileLookup found = lookUpFile(textureName, reason);
    if (found == FileLookup::MISSING) {
        const FileLookup besideModel = lookUpFile(folder + textureName, reason);
        if (besideModel != FileLookup::MISSING) {
            textureName = folder + textureName;
            found = besideModel;
        }
    }
    // The folder is ours; the name after it comes from the file.
    const std::string shownName = messageText(textureName, folder.size() + MESSAGE_TEXT_LIMIT);
    if (found == FileLookup::FOUND) {
        FileIdentity id;
        const bool known = fileIdentity(textureName, id);
        const auto loaded = known ? loadedFiles.find(id) : loadedFiles.end();
        if (loaded != loadedFiles.end()) {
            result.texture = loaded->second;
        } else {
            try {
                result.texture = textures.loadTexture(textureName, TextureFormat::AUTO, Texture::TILE,
                                                      Texture::TRILINEAR_MIPMAP, Texture::DIM_2D, 1.0);
            } catch (const std::exception&) {
                // An unreadable image is treated like a missing one.
            }
            if (known) {
                loadedFiles[id] = result.texture;
            }
        }
        if (result.texture.notNull()) {
            return result;
        }
    }
    if (found == FileLookup::UNREACHABLE) {
        // There, but out of reach: the model goes on without it.
        result.warning = "Cannot load the model texture: " + fileRefusalText(reason, shownName) +
                         "; the model is drawn without it";
    } else {
        result.logLine = format("Could not load texture '%s'", shownName.c_str());
    }
    return result;
}

}  // namespace

// ---------------------------------------------------------------- profile

ArticulatedModel::GraphicsProfile ArticulatedModel::profile() {
    graphicsProfile = selectedProfile;
    return selectedProfile;
}

void ArticulatedModel::forceProfile(GraphicsProfile p) { selectedProfile = p; }

std::string ArticulatedModel::profileToString(int p) {
    switch (p) {
    case UNKNOWN:
        return "Unknown";
    case FIXED_FUNCTION:
        return "Fixed Function";
    case PS14:
        return "PS 1.4";
    case PS20:
        return "PS 2.0";
    default:
        return "Error!";
    }
}

// ---------------------------------------------------------------- construction

ArticulatedModel::ArticulatedModel() {}

ArticulatedModel::Part::Part() : parent(-1) {}

ArticulatedModel::Part::TriList::TriList() : twoSided(false) {}

ArticulatedModelRef ArticulatedModel::createEmpty() { return ArticulatedModelRef(new ArticulatedModel()); }

ArticulatedModelRef ArticulatedModel::fromFile(const std::string& filename, const CoordinateFrame& xform) {
    ArticulatedModelRef model(new ArticulatedModel());
    const std::string lower = toLower(filename);
    if (endsWith(lower, ".3ds")) {
        if (!model->init3DS(filename, xform)) {
            model->partArray.clear();
            model->partNameToIndex.clear();
        }
    } else if (endsWith(lower, ".ifs") || endsWith(lower, ".ply2")) {
        model->initIFS(filename, xform);
    }
    model->updateAll();
    return model;
}

ArticulatedModelRef ArticulatedModel::fromFile(const std::string& filename, const Vector3& scale) {
    return fromFile(filename, CoordinateFrame(Matrix3::fromDiagonal(scale), Vector3::zero()));
}

ArticulatedModelRef ArticulatedModel::fromFile(const std::string& filename, float scale) {
    return fromFile(filename, Vector3(scale, scale, scale));
}

void ArticulatedModel::initIFS(const std::string& filename, const CoordinateFrame& xform) {
    Array<int> indexArray;
    Array<Vector3> vertexArray;
    Array<Vector2> texCoordArray;
    IFSModel::load(filename, name, indexArray, vertexArray, texCoordArray);

    for (int v = 0; v < vertexArray.size(); ++v) {
        vertexArray[v] = xform.pointToWorldSpace(vertexArray[v]);
    }

    Part& part = partArray.next();
    part.cframe = CoordinateFrame();
    part.name = "root";
    part.parent = -1;
    part.geometry.vertexArray = vertexArray;
    part.texCoordArray = texCoordArray;

    Part::TriList& triList = part.triListArray.next();
    triList.indexArray = indexArray;
    triList.computeBounds(part);
}

bool ArticulatedModel::init3DS(const std::string& filename, const CoordinateFrame& xform) {
    Load3DS load;
    if (!load.load(filename)) {
        Log::common()->printf("Could not read 3DS file '%s': %s\n", filename.c_str(),
                              load.errorMessage().c_str());
        return false;
    }

    // One texture per file name and settings within this model.
    TextureManager textures;
    const std::string folder = folderOf(filename);
    // Each texture map file name's outcome, and each material's.
    std::unordered_map<std::string, MaterialTexture> mapTextures;
    LoadedFiles loadedFiles;
    std::vector<const MaterialTexture*> materialTextures(size_t(load.materialArray.size()), nullptr);
    const auto textureOfMaterial = [&](int materialIndex, const std::string& mapName) {
        const MaterialTexture*& texture = materialTextures[size_t(materialIndex)];
        if (texture == nullptr) {
            auto known = mapTextures.find(mapName);
            if (known == mapTextures.end()) {
                known = mapTextures.emplace(mapName, textureOfMap(mapName, folder, textures, loadedFiles)).first;
            }
            texture = &known->second;
        }
        return texture;
    };
    // Lines that many material groups would repeat: one of each, with a count.
    LogTally logLines;
    LogTally warnings;
    // Object name -> the last suffix count a part of that name took. The
    // names taken only grow, so the next free suffix is past it.
    std::unordered_map<std::string, int> lastSuffix;

    partArray.resize(load.objectArray.size());
    for (int p = 0; p < load.objectArray.size(); ++p) {
        const Load3DS::Object& object = load.objectArray[p];
        Part& part = partArray[p];

        part.geometry.vertexArray = object.vertexArray;

        std::string partName = object.name;
        if (partNameToIndex.containsKey(partName)) {
            int& count = lastSuffix[object.name];
            do {
                ++count;
                partName = object.name + format("_#%d", count);
            } while (partNameToIndex.containsKey(partName));
        }

        part.cframe = CoordinateFrame::fromMatrix4(object.keyframe);
        // Only the rotation of xform reaches the part frame; its translation
        // is already in the vertices below.
        part.cframe.translation = xform.rotation * part.cframe.translation;

        part.name = partName;
        partNameToIndex.set(partName, p);
        part.parent = -1;

        if (part.hasGeometry()) {
            debugAssertM(part.geometry.normalArray.size() == 0,
                         "part.geometry.normalArray.size() == 0");
            const CoordinateFrame toPart = part.cframe.inverse();
            for (int v = 0; v < part.geometry.vertexArray.size(); ++v) {
                part.geometry.vertexArray[v] =
                    toPart.pointToWorldSpace(xform.pointToWorldSpace(part.geometry.vertexArray[v]));
            }
        }

        part.texCoordArray = object.texCoordArray;

        if (object.faceMatArray.size() > 0) {
            for (int g = 0; g < object.faceMatArray.size(); ++g) {
                const Load3DS::FaceMat& group = object.faceMatArray[g];
                Part::TriList& triList = part.triListArray.next();
                for (int i = 0; i < group.faceIndexArray.size(); ++i) {
                    const int f = group.faceIndexArray[i];
                    triList.indexArray.append(object.indexArray[3 * f], object.indexArray[3 * f + 1],
                                              object.indexArray[3 * f + 2]);
                }

                int materialIndex = -1;
                if (load.materialNameToIndex.get(group.materialName, materialIndex)) {
                    const Load3DS::Material& material = load.materialArray[materialIndex];
                    const std::string& mapName = material.texture1Map.filename;
                    if (mapName != "") {
                        const MaterialTexture* texture = textureOfMaterial(materialIndex, mapName);
                        triList.material.diffuse.map = texture->texture;
                        if (!texture->logLine.empty()) {
                            logLines.add(texture->logLine, texture->logLine);
                        }
                        if (!texture->warning.empty()) {
                            warnings.add(texture->warning, texture->warning);
                        }
                    }
                    triList.material.diffuse.constant = material.diffuse;
                    triList.twoSided = material.twoSided;
                } else {
                    const std::string line =
                        format("Referenced unknown material '%s'", messageText(group.materialName).c_str());
                    logLines.add(line, line);
                }
                triList.computeBounds(part);
            }
        } else {
            Part::TriList& triList = part.triListArray.next();
            triList.indexArray = object.indexArray;
            triList.computeBounds(part);
        }
    }
    logLines.writeEach([](const std::string& line) { Log::common()->printf("%s\n", line.c_str()); });
    warnings.writeEach([](const std::string& line) { GApp::reportWarning(line); });
    return true;
}

// ---------------------------------------------------------------- updates

void ArticulatedModel::updateAll() {
    for (int p = 0; p < partArray.size(); ++p) {
        Part& part = partArray[p];
        part.rebuildIndexArray();
        part.computeNormalsAndTangents();
        part.updateVAR();
        part.updateShaders();
    }
}

void ArticulatedModel::setMaterial(const SuperShader::Material& material) {
    for (int p = 0; p < partArray.size(); ++p) {
        Part& part = partArray[p];
        for (int t = 0; t < part.triListArray.size(); ++t) {
            part.triListArray[t].material = material;
        }
        part.updateShaders();
    }
}

bool ArticulatedModel::Part::hasGeometry() const { return geometry.vertexArray.size() > 0; }

void ArticulatedModel::Part::rebuildIndexArray() {
    indexArray.clear();
    for (int t = 0; t < triListArray.size(); ++t) {
        indexArray.append(triListArray[t].indexArray);
    }
}

void ArticulatedModel::Part::computeNormalsAndTangents() {
    Array<MeshAlg::Face> faceArray;
    Array<MeshAlg::Edge> edgeArray;
    Array<MeshAlg::Vertex> vertexArray;
    Array<Vector3> faceNormalArray;
    MeshAlg::computeAdjacency(geometry.vertexArray, indexArray, faceArray, edgeArray, vertexArray);
    MeshAlg::computeNormals(geometry.vertexArray, faceArray, vertexArray, geometry.normalArray,
                            faceNormalArray);
    if (texCoordArray.size() > 0) {
        Array<Vector3> binormalArray;
        MeshAlg::computeTangentSpaceBasis(geometry.vertexArray, texCoordArray, geometry.normalArray,
                                          faceArray, tangentArray, binormalArray);
    }
}

void ArticulatedModel::Part::updateVAR() {
    if (!hasGeometry()) {
        return;
    }
    const size_t V = POSITION_BYTES * size_t(geometry.vertexArray.size());
    const size_t T = TEXCOORD_BYTES * size_t(texCoordArray.size());
    const size_t G = TANGENT_BYTES * size_t(tangentArray.size());
    const size_t N = NORMAL_BYTES * size_t(geometry.normalArray.size());

    const bool fits = pointVAR.valid() && normalVAR.valid() && pointVAR.maxSize() >= V &&
                      normalVAR.maxSize() >= N && (G == 0 || tangentVAR.maxSize() >= G) &&
                      (T == 0 || texCoord0VAR.maxSize() >= T);
    if (fits) {
        pointVAR.update(geometry.vertexArray);
        normalVAR.update(geometry.normalArray);
        if (T > 0) {
            texCoord0VAR.update(texCoordArray);
        }
        if (G > 0) {
            tangentVAR.update(tangentArray);
        }
        return;
    }

    VARAreaRef area = VARArea::create(T + V + N + G + AREA_SLACK_BYTES, VARArea::WRITE_ONCE);
    pointVAR = VAR(geometry.vertexArray, area);
    normalVAR = VAR(geometry.normalArray, area);
    tangentVAR = VAR(tangentArray, area);
    texCoord0VAR = VAR(texCoordArray, area);
}

void ArticulatedModel::Part::updateShaders() {
    // Shaders are compiled per list only under the PS20 (GLSL) profile, which
    // the program never selects: the fixed-function lists keep null shaders.
    if (ArticulatedModel::profile() != ArticulatedModel::PS20) {
        return;
    }
    for (int t = 0; t < triListArray.size(); ++t) {
        TriList& list = triListArray[t];
        SuperShader::createShaders(list.material, list.nonShadowedShader, list.shadowMappedShader);
    }
}

void ArticulatedModel::Part::TriList::computeBounds(const Part& parentPart) {
    MeshAlg::computeBounds(parentPart.geometry.vertexArray, indexArray, box, sphere);
}
