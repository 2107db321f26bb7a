/*
 * Reads a 3DS-style chunked binary model, from a file or a memory buffer, into objectArray and
 * materialArray, logging oddities and storing any failure in m_error. load sets the source name
 * and calls loadFrom, which resets per-read state, reads the top chunk, walks its tree through
 * processMainChunk and the nested process functions, then runs checkIndices. Every read goes
 * through need against m_limit, which forEachSubChunk narrows to the chunk being handled and
 * widens again afterwards, so a bad length cannot pull bytes from a neighbouring chunk. The
 * keyframe chunks share state: KEYF_OBJHIERARCH picks currentObject, the track chunks fill
 * rotation, translation and scale, and KEYF_OBJDES combines them once its children are read.
 * claimRecord keeps a running cost of created records so that counts in a small file cannot demand
 * unbounded memory.
 */
#include "vosk/articulatedmodel/load3ds.h"

#include <cstring>
#include <stdexcept>

#include "G3D/BinaryInput.h"
#include "G3D/Log.h"
#include "G3D/debugAssert.h"
#include "G3D/fileutils.h"
#include "G3D/stringutils.h"

using namespace G3D;

namespace {

// Chunk ids the reader interprets.
enum ChunkId {
    // These are compared with the 16-bit id read by readChunkHeader; an id that no handler's
    // switch names makes forEachSubChunk skip the whole chunk.
    VERSION = 0x0002,
    COLOR_F = 0x0010,
    COLOR_24 = 0x0011,
    INT_PERCENTAGE = 0x0030,
    FLOAT_PERCENTAGE = 0x0031,
    MASTER_SCALE = 0x0100,
    BACKGROUND_COLOR = 0x1200,
    AMBIENT_LIGHT = 0x2100,
    EDIT3DS = 0x3D3D,
    MESH_VERSION = 0x3D3E,
    EDIT_CONFIG = 0x3E3D,
    EDIT_OBJECT = 0x4000,
    OBJ_TRIMESH = 0x4100,
    TRI_VERTEXL = 0x4110,
    TRI_FACEL1 = 0x4120,
    TRI_MATERIAL = 0x4130,
    TRI_TEXCOORDS = 0x4140,
    TRI_SMOOTH = 0x4150,
    TRI_LOCAL = 0x4160,
    VIEWPORT_LAYOUT = 0x7001,
    VIEWPORT_DATA = 0x7011,
    VIEWPORT_DATA_3 = 0x7012,
    VIEWPORT_SIZE = 0x7020,
    MAT_NAME = 0xA000,
    MAT_AMBIENT = 0xA010,
    MAT_DIFFUSE = 0xA020,
    MAT_SPECULAR = 0xA030,
    MAT_SHININESS = 0xA040,
    MAT_SHININESS_STRENGTH = 0xA041,
    MAT_TRANSPARENCY = 0xA050,
    MAT_TWO_SIDE = 0xA081,
    MAT_TEXTURE_MAP1 = 0xA200,
    MAT_MAP_FILENAME = 0xA300,
    MAT_MAP_TILING = 0xA351,
    MAT_MAP_USCALE = 0xA354,
    MAT_MAP_VSCALE = 0xA356,
    MAT_MAP_UOFFSET = 0xA358,
    MAT_MAP_VOFFSET = 0xA35A,
    MAT_TEXTURE_MAP2 = 0xA33A,
    EDIT_MATERIAL = 0xAFFF,
    KEYF3DS = 0xB000,
    KEYF_OBJDES = 0xB002,
    KEYF_SPOTLIGHT = 0xB007,
    KEYF_FRAMES = 0xB008,
    KEYF_OBJHIERARCH = 0xB010,
    KEYF_OBJPIVOT = 0xB013,
    POS_TRACK_TAG = 0xB020,
    ROT_TRACK_TAG = 0xB021,
    SCL_TRACK_TAG = 0xB022,
    KEYF_NODE_ID = 0xB030
};

// A 16-bit id plus a 32-bit length; the length includes these 6 bytes, so a header at byte 10 with
// length 20 has its body at bytes 16 to 30.
const int CHUNK_HEADER_BYTES = 6;

// Deeper nesting than any real file has; guards the recursion.
const int MAX_CHUNK_DEPTH = 64;

// A malformed file: ends the read.
class ReadFailure : public std::runtime_error {
public:
    // loadFrom prefixes the source name to these messages, but not to other exceptions.
    explicit ReadFailure(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace

// -1 marks no current object or material; identity rotation and unit scale are the neutral
// keyframe transform, and b stays null outside a read.
Load3DS::Load3DS()
    : currentObject(-1),
      currentMaterial(-1),
      startFrame(0),
      endFrame(0),
      rotation(Matrix3::identity()),
      scale(1, 1, 1),
      b(nullptr),
      fileVersion(0),
      meshVersion(0),
      m_limit(0),
      m_depth(0),
      m_recordBytes(0) {}

// m_sourceName is set before anything can throw, so every message can name the file; failures
// while opening land in m_error just like failures while reading.
bool Load3DS::load(const std::string& filename) {
    m_sourceName = filename;
    m_error.clear();
    try {
        BinaryInput input(filename, G3D_LITTLE_ENDIAN, false, MAX_FILE_BYTES);
        return loadFrom(input);
    } catch (const std::exception& e) {
        m_error = e.what();
        return false;
    }
}

// The same as the file overload, with the bytes taken from the caller's buffer.
bool Load3DS::load(const std::string& sourceName, const uint8* data, int64 length) {
    m_sourceName = sourceName;
    m_error.clear();
    try {
        BinaryInput input(data, length, G3D_LITTLE_ENDIAN, false, true);
        return loadFrom(input);
    } catch (const std::exception& e) {
        m_error = e.what();
        return false;
    }
}

// Per-read state is reset here, but objectArray and materialArray are not cleared, so a second
// load appends to what an earlier one read.
bool Load3DS::loadFrom(BinaryInput& input) {
    b = &input;
    rotation = Matrix3::identity();
    fileVersion = 0;
    meshVersion = 0;
    currentObject = -1;
    currentMaterial = -1;
    m_depth = 0;
    // Until the top chunk is known, its header is checked against the whole input.
    m_limit = input.getLength();
    m_recordBytes = 0;
    // Objects kept from an earlier read stay findable, as a search would find them.
    m_objectByName.clear();
    for (int i = 0; i < objectArray.size(); ++i) {
        // emplace leaves an existing entry in place, so for a repeated name the lowest index wins,
        // matching processObjectChunk.
        m_objectByName.emplace(objectArray[i].name, i);
    }
    m_oddities.clear();
    bool ok = true;
    try {
        const ChunkHeader chunk = readChunkHeader();
        if (chunk.id != MAIN3DS) {
            throw ReadFailure(format("not a 3DS file (first chunk 0x%x)", chunk.id));
        }
        // From here on, any bytes after the main chunk are outside every limit and are never read.
        m_limit = chunk.end;
        processMainChunk(chunk);
        // Within a mesh the face list may come before the vertex list, so indices are checked only
        // once the whole tree is in.
        checkIndices();
    } catch (const ReadFailure& e) {
        // Only ReadFailure gets the source name prefixed; other messages keep their own text.
        m_error = format("%s: %s", m_sourceName.c_str(), e.what());
        ok = false;
    } catch (const std::exception& e) {
        // BinaryInput::EndOfFile, or memory running out.
        m_error = e.what();
        ok = false;
    }
    // Runs on failure as well, so warnings gathered before a failure still reach the log.
    logOddities();
    // b pointed at the BinaryInput local to load, which is about to go out of scope.
    b = nullptr;
    return ok;
}

// ---------------------------------------------------------------- reading

void Load3DS::need(int64 bytes) {
    // m_limit is the end of the innermost chunk being handled; for example, at position 100 with a
    // limit of 102, readUInt32 throws instead of reading into the next chunk.
    if (b->getPosition() + bytes > m_limit) {
        throw ReadFailure(format("a read of %lld bytes at byte %lld runs past its chunk (ending at %lld)",
                                 (long long)bytes, (long long)b->getPosition(), (long long)m_limit));
    }
}

uint8 Load3DS::readUInt8() {
    need(1);
    return b->readUInt8();
}

uint16 Load3DS::readUInt16() {
    need(2);
    return b->readUInt16();
}

int16 Load3DS::readInt16() {
    need(2);
    return b->readInt16();
}

uint32 Load3DS::readUInt32() {
    need(4);
    return b->readUInt32();
}

int32 Load3DS::readInt32() {
    need(4);
    return b->readInt32();
}

float Load3DS::readFloat() {
    need(4);
    return b->readFloat32();
}

std::string Load3DS::readString() {
    const int64 pos = b->getPosition();
    const int64 n = m_limit - pos;
    // The NUL is searched for only up to the chunk end; if the position is already past the limit,
    // n is clamped to 0, nothing is found, and the read fails.
    const void* zero = std::memchr(b->getCArray() + pos, 0, size_t(n > 0 ? n : 0));
    if (zero == nullptr) {
        throw ReadFailure(format("a string at byte %lld is not terminated within its chunk",
                                 (long long)pos));
    }
    return b->readString();
}

Vector3 Load3DS::readVector() {
    const float x = readFloat();
    const float y = readFloat();
    const float z = readFloat();
    // Maps file axes to the model's axes: x is negated and y and z are swapped, so file (1, 2, 3)
    // becomes (-1, 3, 2).
    return Vector3(-x, z, y);
}

Load3DS::ChunkHeader Load3DS::readChunkHeader() {
    ChunkHeader chunk;
    chunk.begin = b->getPosition();
    chunk.id = readUInt16();
    const uint32 length = readUInt32();
    chunk.end = chunk.begin + int64(length);
    // Because a header is itself 6 bytes, a chunk of at least 6 advances forEachSubChunk's loop on
    // every pass; a smaller length is refused here with a clear message.
    if (length < uint32(CHUNK_HEADER_BYTES)) {
        throw ReadFailure(format("chunk 0x%x at byte %lld has length %u (below 6)", chunk.id,
                                 (long long)chunk.begin, unsigned(length)));
    }
    // m_limit here is the parent's end, which forEachSubChunk sets, or the file's length for the
    // top chunk.
    if (chunk.end > m_limit) {
        throw ReadFailure(format("chunk 0x%x at byte %lld (length %u) runs past its parent chunk "
                                 "or the file (ending at %lld)",
                                 chunk.id, (long long)chunk.begin, unsigned(length),
                                 (long long)m_limit));
    }
    return chunk;
}

// Handlers may leave bytes unread, and an unknown chunk reads none, so jumping to the end keeps
// the next header aligned.
void Load3DS::finishChunk(const ChunkHeader& chunk) {
    const int64 pos = b->getPosition();
    if (pos > chunk.end) {
        throw ReadFailure(format("chunk 0x%x was read past its end", chunk.id));
    }
    if (pos < chunk.end) {
        debugPrintf("Skipping %d bytes of chunk 0x%x\n", int(chunk.end - pos), chunk.id);
        b->setPosition(chunk.end);
    }
}

// ---------------------------------------------------------------- chunk loops

void Load3DS::forEachSubChunk(const ChunkHeader& parent,
                              const std::function<bool(const ChunkHeader&)>& handle) {
    // Handlers recurse through processMainChunk and the other process functions, so the depth is
    // bounded here; after a throw the count is not unwound, but loadFrom resets it to 0.
    if (++m_depth > MAX_CHUNK_DEPTH) {
        throw ReadFailure("chunks nest too deeply");
    }
    const int64 outerLimit = m_limit;
    while (b->getPosition() < parent.end) {
        // The next header is checked against the parent's end, not against whatever limit a
        // previous child left behind.
        m_limit = parent.end;
        const ChunkHeader chunk = readChunkHeader();
        // While the handler runs, its reads are confined to this chunk.
        m_limit = chunk.end;
        if (!handle(chunk)) {
            debugPrintf("Skipped unknown chunk 0x%x\n", chunk.id);
        }
        m_limit = parent.end;
        finishChunk(chunk);
    }
    // The caller's limit is restored, so a nested walk leaves its parent's handler reading under
    // the same bounds as before.
    m_limit = outerLimit;
    --m_depth;
}

// The same switch serves the main chunk and the bodies of EDIT3DS, KEYF3DS, KEYF_OBJDES and
// KEYF_FRAMES, so each id here is accepted at any of those levels.
void Load3DS::processMainChunk(const ChunkHeader& parent) {
    forEachSubChunk(parent, [&](const ChunkHeader& chunk) -> bool {
        switch (chunk.id) {
        case VERSION:
            fileVersion = readUInt16();
            // A version other than 3 is only warned about, and reading goes on.
            if (fileVersion != 3) {
                warn(BAD_FILE_VERSION, format("unsupported file version %d (chunk at byte %lld); reading on",
                                          fileVersion, (long long)chunk.begin));
            }
            return true;

        case MASTER_SCALE:
        case BACKGROUND_COLOR:
        case AMBIENT_LIGHT:
        case EDIT_CONFIG:
        case VIEWPORT_LAYOUT:
        case VIEWPORT_DATA:
        case VIEWPORT_DATA_3:
        case VIEWPORT_SIZE:
        case KEYF_SPOTLIGHT:
            // These chunks are skipped whole; finishChunk then finds nothing left to skip.
            b->setPosition(chunk.end);
            return true;

        case EDIT3DS:
        case KEYF3DS:
            processMainChunk(chunk);
            return true;

        case MESH_VERSION:
            meshVersion = readUInt16();
            if (meshVersion != 3) {
                // note, unlike warn, adds no source name to the message.
                note(BAD_MESH_VERSION, format("Unsupported 3DS mesh version (%d)\n", meshVersion));
            }
            return true;

        case EDIT_OBJECT:
            // The record is counted before the array grows, so an over-budget file fails before
            // allocating.
            claimRecord(OBJECT_OR_MATERIAL_BYTES);
            objectArray.next();
            processObjectChunk(chunk, objectArray.size() - 1);
            return true;

        case EDIT_MATERIAL:
            claimRecord(OBJECT_OR_MATERIAL_BYTES);
            materialArray.next();
            // MAT_NAME reads currentMaterial while this material is processed, so it is set only
            // for the duration of the call.
            currentMaterial = materialArray.size() - 1;
            processMaterialChunk(chunk, currentMaterial);
            currentMaterial = -1;
            return true;

        case KEYF_OBJDES:
            // Reset before the children are read, so a node with no tracks gets the identity
            // transform.
            rotation = Matrix3::identity();
            scale = Vector3(1, 1, 1);
            translation = Vector3(0, 0, 0);
            processMainChunk(chunk);
            // currentObject is chosen by a KEYF_OBJHIERARCH chunk; the tracks are children of this
            // chunk, so the matrix is built only after processMainChunk returns.
            if (currentObject != -1) {
                Matrix4 k(rotation, translation);
                for (int r = 0; r < 3; ++r) {
                    for (int c = 0; c < 3; ++c) {
                        // Scales column c by scale[c], giving rotation times diag(scale); with
                        // scale (2, 1, 1) only the first column doubles.
                        k[r][c] *= scale[c];
                    }
                }
                objectArray[currentObject].keyframe = k;
            }
            return true;

        case KEYF_FRAMES:
            // The two frame numbers come before any nested chunks, and processMainChunk continues
            // from the position after them.
            startFrame = readInt32();
            endFrame = readInt32();
            debugPrintf("\nStart frame = %d, end frame = %d\n\n", startFrame, endFrame);
            processMainChunk(chunk);
            return true;

        case KEYF_OBJHIERARCH: {
            const std::string objectName = readString();
            readUInt16();
            readUInt16();
            const int hierarchy = readUInt16();
            debugPrintf("\n\"%s\", %d\n\n", messageText(objectName).c_str(), hierarchy);
            currentObject = -1;
            // Nodes named "$$$DUMMY" and unknown names leave currentObject at -1, so the tracks
            // that follow are read but not stored.
            if (objectName != "$$$DUMMY") {
                const auto found = m_objectByName.find(objectName);
                if (found != m_objectByName.end()) {
                    currentObject = found->second;
                    objectArray[currentObject].hierarchy = hierarchy;
                }
            }
            return true;
        }

        case KEYF_OBJPIVOT: {
            // The pivot is read only for the debug print and is not stored.
            const Vector3 pivot = readVector();
            debugPrintf("pivot = %s\n", pivot.toString().c_str());
            return true;
        }

        case POS_TRACK_TAG:
            translation = readTrack();
            debugPrintf("translation = %s\n", translation.toString().c_str());
            return true;

        case ROT_TRACK_TAG:
            rotation = readRotationTrack();
            return true;

        case SCL_TRACK_TAG:
            scale = readTrack();
            // Undo the axis swap's sign, which a scale must not carry.
            scale.x = -scale.x;
            debugPrintf("scale = %s\n", scale.toString().c_str());
            return true;

        case KEYF_NODE_ID:
            if (currentObject != -1) {
                // With no current object, the id is not read, and finishChunk skips its bytes.
                objectArray[currentObject].nodeID = readInt16();
            }
            return true;

        default:
            return false;
        }
    });
}

void Load3DS::processObjectChunk(const ChunkHeader& parent, int objectIndex) {
    // The object's name comes before its subchunks in the chunk body.
    objectArray[objectIndex].name = readString();
    // The first object of a name keeps it.
    m_objectByName.emplace(objectArray[objectIndex].name, objectIndex);
    forEachSubChunk(parent, [&](const ChunkHeader& chunk) -> bool {
        if (chunk.id == OBJ_TRIMESH) {
            processMeshChunk(chunk, objectIndex);
            return true;
        }
        return false;
    });
}

// TRI_FACEL1 calls this again for its own subchunks, so the same handler serves both levels.
void Load3DS::processMeshChunk(const ChunkHeader& parent, int objectIndex) {
    forEachSubChunk(parent, [&](const ChunkHeader& chunk) -> bool {
        Object& object = objectArray[objectIndex];
        switch (chunk.id) {
        case TRI_VERTEXL: {
            const int n = readUInt16();
            // Checked before the resize, so a count the chunk cannot hold is refused before any
            // allocation; 1000 vertices need 12000 bytes.
            need(int64(n) * 12);
            object.vertexArray.resize(n);
            for (int i = 0; i < n; ++i) {
                object.vertexArray[i] = readVector();
            }
            // Extra bytes are only warned about; finishChunk skips them.
            if (b->getPosition() != chunk.end) {
                warn(VERTEX_LIST_TAIL, format("the vertex list at byte %lld has %lld bytes after its %d vertices",
                                              (long long)chunk.begin, (long long)(chunk.end - b->getPosition()), n));
            }
            return true;
        }

        case TRI_FACEL1: {
            const int n = readUInt16();
            // Each face is four uint16 values, three indices and the flags, which makes 8 bytes.
            need(int64(n) * 8);
            object.indexArray.resize(3 * n);
            for (int f = 0; f < n; ++f) {
                object.indexArray[3 * f] = readUInt16();
                object.indexArray[3 * f + 1] = readUInt16();
                object.indexArray[3 * f + 2] = readUInt16();
                readUInt16();  // edge flags
            }
            // Material groups and smoothing follow the face list inside this chunk.
            processMeshChunk(chunk, objectIndex);
            return true;
        }

        case TRI_MATERIAL: {
            // Each group costs NAME_OR_GROUP_BYTES toward the record budget, just as a material
            // name does.
            claimRecord(NAME_OR_GROUP_BYTES);
            FaceMat& group = objectArray[objectIndex].faceMatArray.next();
            group.materialName = readString();
            const int n = readUInt16();
            need(int64(n) * 2);
            group.faceIndexArray.resize(n);
            for (int i = 0; i < n; ++i) {
                group.faceIndexArray[i] = readUInt16();
            }
            return true;
        }

        case TRI_TEXCOORDS: {
            const int n = readUInt16();
            // The count is compared with the vertices read so far; on a mismatch the coordinates
            // are dropped and finishChunk skips them.
            if (n == object.vertexArray.size()) {
                need(int64(n) * 8);
                object.texCoordArray.resize(n);
                for (int i = 0; i < n; ++i) {
                    const float u = readFloat();
                    const float v = readFloat();
                    // v is flipped: a file v of 0.25 is stored as 0.75.
                    object.texCoordArray[i] = Vector2(u, 1.0f - v);
                }
            } else {
                note(TEXCOORD_COUNT, "WARNING: encountered bad number of vertices in TRIUV chunk.");
            }
            return true;
        }

        case TRI_SMOOTH:
            b->setPosition(chunk.end);
            return true;

        case TRI_LOCAL: {
            float m[12];
            for (int i = 0; i < 12; ++i) {
                m[i] = readFloat();
            }
            // The translation gets readVector's axis swap, giving (-m[9], m[11], m[10]); each file
            // triple of the 3×3 part becomes a column, with no swap.
            object.localMatrix = Matrix4(m[0], m[3], m[6], -m[9],
                                         m[1], m[4], m[7], m[11],
                                         m[2], m[5], m[8], m[10],
                                         0, 0, 0, 1);
            return true;
        }

        default:
            return false;
        }
    });
}

void Load3DS::processMaterialChunk(const ChunkHeader& parent, int materialIndex) {
    forEachSubChunk(parent, [&](const ChunkHeader& chunk) -> bool {
        Material& material = materialArray[materialIndex];
        switch (chunk.id) {
        case MAT_NAME:
            claimRecord(NAME_OR_GROUP_BYTES);
            material.name = readString();
            // currentMaterial is set by processMainChunk to the index being filled.
            materialNameToIndex.set(material.name, currentMaterial);
            return true;
        case MAT_AMBIENT:
            // Ambient colour is skipped whole.
            b->setPosition(chunk.end);
            return true;
        case MAT_DIFFUSE:
            material.diffuse = readColor();
            return true;
        case MAT_SPECULAR:
            material.specular = readColor();
            return true;
        case MAT_SHININESS:
            material.shininess = readPercent();
            return true;
        case MAT_SHININESS_STRENGTH:
            material.shininessStrength = readPercent();
            return true;
        case MAT_TRANSPARENCY:
            material.transparency = readPercent();
            return true;
        case MAT_TWO_SIDE:
            // The chunk's presence alone sets the flag; its body is not read.
            material.twoSided = true;
            return true;
        case MAT_TEXTURE_MAP1:
            processMapChunk(chunk, material.texture1Map);
            return true;
        case MAT_TEXTURE_MAP2:
            processMapChunk(chunk, material.texture2Map);
            return true;
        default:
            return false;
        }
    });
}

void Load3DS::processMapChunk(const ChunkHeader& parent, Map& map) {
    forEachSubChunk(parent, [&](const ChunkHeader& chunk) -> bool {
        switch (chunk.id) {
        case MAT_MAP_FILENAME:
            map.filename = readString();
            return true;
        case MAT_MAP_TILING:
            map.tiling = readUInt16();
            return true;
        case MAT_MAP_USCALE:
            map.scale.x = readFloat();
            return true;
        case MAT_MAP_VSCALE:
            map.scale.y = readFloat();
            return true;
        case MAT_MAP_UOFFSET:
            map.offset.x = readFloat();
            return true;
        case MAT_MAP_VOFFSET:
            map.offset.y = readFloat();
            return true;
        default:
            return false;
        }
    });
}

// ---------------------------------------------------------------- values

Color3 Load3DS::readColor() {
    // The colour is a nested chunk inside the property chunk: its header is checked against the
    // property's bounds, and its values against its own end.
    const int64 outerLimit = m_limit;
    const ChunkHeader chunk = readChunkHeader();
    m_limit = chunk.end;
    Color3 color(1, 1, 1);
    if (chunk.id == COLOR_F) {
        const float r = readFloat();
        const float g = readFloat();
        const float bl = readFloat();
        color = Color3(r, g, bl);
    } else if (chunk.id == COLOR_24) {
        // Each byte is scaled to 0..1, so 255 gives 1.0 and 128 gives about 0.502.
        const float r = readUInt8() / 255.0f;
        const float g = readUInt8() / 255.0f;
        const float bl = readUInt8() / 255.0f;
        color = Color3(r, g, bl);
    } else {
        warn(WRONG_COLOUR_CHUNK, format("expected a colour chunk at byte %lld, found chunk 0x%x; white is used",
                                        (long long)chunk.begin, chunk.id));
    }
    // The outer limit is restored before the position check, so the code that follows reads under
    // the property chunk's bounds again.
    m_limit = outerLimit;
    if (b->getPosition() > chunk.end) {
        throw ReadFailure(format("colour chunk 0x%x was read past its end", chunk.id));
    }
    b->setPosition(chunk.end);
    return color;
}

float Load3DS::readPercent() {
    const int64 outerLimit = m_limit;
    const ChunkHeader chunk = readChunkHeader();
    m_limit = chunk.end;
    float percent = 0;
    if (chunk.id == INT_PERCENTAGE) {
        // Divided by 65536, so 32768 gives 0.5; an unknown chunk id gives 0.
        percent = readUInt16() / 65536.0f;
    } else if (chunk.id == FLOAT_PERCENTAGE) {
        percent = readFloat();
    } else {
        warn(WRONG_PERCENT_CHUNK, format("expected a percent chunk at byte %lld, found chunk 0x%x; 0 is used",
                                         (long long)chunk.begin, chunk.id));
    }
    m_limit = outerLimit;
    if (b->getPosition() > chunk.end) {
        throw ReadFailure(format("percent chunk 0x%x was read past its end", chunk.id));
    }
    b->setPosition(chunk.end);
    return percent;
}

// Reads the frame number and flags, then one float for each of the five low flag bits that is set;
// flags 0b00101 read two floats.
void Load3DS::readKeyHeader() {
    readInt32();  // frame number
    const int flags = readUInt16();
    // Tension, continuity, bias, ease to, ease from: present per flag bit.
    for (int bit = 0; bit < 5; ++bit) {
        if (flags & (1 << bit)) {
            readFloat();
        }
    }
}

Vector3 Load3DS::readTrack() {
    readUInt16();  // flags
    readUInt32();
    readUInt32();
    // The count comes from the file; the loop below stays bounded because need fails once the keys
    // run past the chunk.
    const uint32 keys = readUInt32();
    if (keys != 1) warnKeyCount(keys);
    Vector3 v(0, 0, 0);
    // Every key is at least 18 bytes, so the chunk bounds the loop.
    for (uint32 k = 0; k < keys; ++k) {
        readKeyHeader();
        // Only the last key's value survives; zero keys return the zero vector.
        v = readVector();
    }
    return v;
}

Matrix3 Load3DS::readRotationTrack() {
    readUInt16();  // flags
    readUInt32();
    readUInt32();
    const uint32 keys = readUInt32();
    if (keys != 1) warnKeyCount(keys);
    float angle = 0;
    Vector3 axis(0, 0, 0);
    for (uint32 k = 0; k < keys; ++k) {
        readKeyHeader();
        angle = readFloat();
        // The axis goes through readVector's axis swap; the angle is taken as stored.
        axis = readVector();
    }
    // With no keys there is no angle or axis to use, so the rotation is the identity.
    if (keys == 0) {
        return Matrix3::identity();
    }
    debugPrintf("Axis = %s, angle = %g\n\n", axis.toString().c_str(), double(angle));
    return Matrix3::fromAxisAngle(axis, angle);
}

// Each line is stored under its Oddity number; logOddities writes them out at the end of loadFrom.
void Load3DS::note(Oddity kind, const std::string& line) { m_oddities.add(std::to_string(kind), line); }

// warn adds the source name, which note does not.
void Load3DS::warn(Oddity kind, const std::string& what) {
    note(kind, format("3DS file \"%s\": %s\n", m_sourceName.c_str(), what.c_str()));
}

void Load3DS::logOddities() {
    m_oddities.writeEach([](const std::string& line) { Log::common()->printf("%s", line.c_str()); });
}

// Each object or material adds OBJECT_OR_MATERIAL_BYTES and each name or group adds
// NAME_OR_GROUP_BYTES; the read fails once the total passes the file's length plus
// RECORD_ALLOWANCE_BYTES. The total restarts at 0 on every loadFrom.
void Load3DS::claimRecord(int64 bytes) {
    m_recordBytes += bytes;
    const int64 fileBytes = b->getLength();
    if (m_recordBytes > fileBytes + RECORD_ALLOWANCE_BYTES) {
        throw ReadFailure(format("at byte %lld: more objects, materials, material names and face-material groups "
                                 "than its %lld bytes allow (%lld bytes counted for each object or material, %lld "
                                 "for each name or group, with %lld to spare)",
                                 (long long)b->getPosition(), (long long)fileBytes,
                                 (long long)OBJECT_OR_MATERIAL_BYTES, (long long)NAME_OR_GROUP_BYTES,
                                 (long long)RECORD_ALLOWANCE_BYTES));
    }
}

void Load3DS::warnKeyCount(uint32 keys) {
    warn(TRACK_KEY_COUNT, format("a track before byte %lld has %u keys; only one frame of animation is read, the last "
                                 "key is used",
                                 (long long)b->getPosition(), unsigned(keys)));
}

// Vertex indices must name read vertices, group face indices must name faces, and texture
// coordinates, when present, must match the vertex count one to one.
void Load3DS::checkIndices() {
    for (int o = 0; o < objectArray.size(); ++o) {
        const Object& object = objectArray[o];
        const int numVertices = object.vertexArray.size();
        const int numFaces = object.indexArray.size() / 3;
        for (int i = 0; i < object.indexArray.size(); ++i) {
            // Indices come from readUInt16, so only the upper bound needs checking.
            if (object.indexArray[i] >= numVertices) {
                throw ReadFailure(format("object \"%s\": face %d names vertex %d of %d",
                                         messageText(object.name).c_str(), i / 3, object.indexArray[i],
                                         numVertices));
            }
        }
        int64 namings = 0;
        for (int g = 0; g < object.faceMatArray.size(); ++g) {
            const FaceMat& group = object.faceMatArray[g];
            namings += group.faceIndexArray.size();
            for (int i = 0; i < group.faceIndexArray.size(); ++i) {
                if (group.faceIndexArray[i] >= numFaces) {
                    throw ReadFailure(format("object \"%s\": material group \"%s\" names face %d of %d",
                                             messageText(object.name).c_str(),
                                             messageText(group.materialName).c_str(),
                                             group.faceIndexArray[i], numFaces));
                }
            }
        }
        // This caps the total across groups; with zero faces, any naming already fails at the
        // per-index check above.
        if (namings > int64(MAX_GROUP_NAMINGS_PER_FACE) * numFaces) {
            throw ReadFailure(format("object \"%s\": its material groups name faces %lld times, more than %d times "
                                     "its %d faces",
                                     messageText(object.name).c_str(), (long long)namings,
                                     MAX_GROUP_NAMINGS_PER_FACE, numFaces));
        }
        // An empty coordinate list is allowed; only a partial one is refused.
        if (!object.texCoordArray.empty() && object.texCoordArray.size() != numVertices) {
            throw ReadFailure(format("object \"%s\": %d texture coordinates for %d vertices",
                                     messageText(object.name).c_str(), object.texCoordArray.size(), numVertices));
        }
    }
}
