// Load3DS: reads a 3DS model file (chunked binary, main chunk 0x4D4D) into
// plain records: mesh objects, named materials and one keyframe matrix per
// object. Only what the articulated-model conversion needs is interpreted;
// every other chunk is skipped. Chunk traces go to debugPrintf.
//
// Vectors are turned from the file's axes (x, y, z) into ours as (-x, z, y),
// y up.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include "G3D/Array.h"
#include "G3D/Color3.h"
#include "G3D/IFSModel.h"
#include "G3D/LogTally.h"
#include "G3D/Matrix3.h"
#include "G3D/Matrix4.h"
#include "G3D/Table.h"
#include "G3D/Vector2.h"
#include "G3D/Vector3.h"
#include "G3D/platform.h"

namespace G3D {
class BinaryInput;
}

class Load3DS {
public:
    enum { MAIN3DS = 0x4D4D };

    // Largest 3DS file read, 49 MB. Counts are uint16 per object, but a file
    // may hold any number of objects: a model is held to the mesh limits of
    // G3D::IFSModel, at 20 bytes a vertex (position, texture coordinate) and
    // 14 a triangle (face, material group entry, smoothing group), and 1 MB
    // for chunk headers, names, materials and keyframes.
    static constexpr G3D::int64 MAX_FILE_BYTES = 20 * G3D::int64(G3D::IFSModel::MAX_VERTICES) +
                                                 14 * G3D::int64(G3D::IFSModel::MAX_TRIANGLES) +
                                                 (G3D::int64(1) << 20);

    // The records a file makes are held to its size, since an empty chunk of
    // 6 bytes would otherwise make a record of hundreds. Each object or
    // material counts OBJECT_OR_MATERIAL_BYTES, each material name or
    // face-material group NAME_OR_GROUP_BYTES; together they may come to the
    // file's size plus RECORD_ALLOWANCE_BYTES. Choice: a real object is a
    // mesh (a triangle with its vertex list is 74 bytes, a cube over 250)
    // and a real material has colours besides its name, so real files stay
    // far below: they average kilobytes a record.
    static constexpr G3D::int64 OBJECT_OR_MATERIAL_BYTES = 128;
    static constexpr G3D::int64 NAME_OR_GROUP_BYTES = 32;
    static constexpr G3D::int64 RECORD_ALLOWANCE_BYTES = 8192;
    // An object's face-material groups may name its faces this many times
    // over in all: each face a group names becomes a triangle of the model
    // built from it, so a face named again and again would serve many times.
    // Choice: a real file names each face in one group at most.
    static constexpr int MAX_GROUP_NAMINGS_PER_FACE = 4;

    // A texture map of a material.
    class Map {
    public:
        std::string filename;
        G3D::Vector2 scale = G3D::Vector2(1, 1);
        G3D::Vector2 offset = G3D::Vector2(0, 0);
        // The mapping flags word (not used).
        int tiling = 0;
    };

    class Material {
    public:
        std::string name;
        bool twoSided = false;
        // Choice: white when the material has no diffuse chunk.
        G3D::Color3 diffuse = G3D::Color3(1, 1, 1);
        G3D::Color3 specular = G3D::Color3(0, 0, 0);
        // Percentages as read (not used); 0 when absent.
        float shininess = 0;
        float shininessStrength = 0;
        float transparency = 0;
        // Its file name becomes the diffuse texture.
        Map texture1Map;
        Map texture2Map;
    };

    // Faces of one object drawn with one material.
    class FaceMat {
    public:
        // Face numbers into the object's faces (three indices each).
        G3D::Array<int> faceIndexArray;
        std::string materialName;
    };

    class Object {
    public:
        G3D::Array<G3D::Vector3> vertexArray;
        // One per vertex, or empty.
        G3D::Array<G3D::Vector2> texCoordArray;
        // Three vertex indices per face.
        G3D::Array<int> indexArray;
        std::string name;
        // Keyframer parent and node numbers (not used); -1 when not given.
        int hierarchy = -1;
        int nodeID = -1;
        // From the local-frame chunk (not used).
        G3D::Matrix4 localMatrix = G3D::Matrix4::zero();
        // Placement of the object, from its keyframer node.
        G3D::Matrix4 keyframe = G3D::Matrix4::identity();
        G3D::Array<FaceMat> faceMatArray;
    };

    // Index of the object named by the latest keyframer node header, or -1.
    int currentObject;
    // Index of the material being read, or -1.
    int currentMaterial;
    G3D::Array<Object> objectArray;
    G3D::Array<Material> materialArray;
    // Material name -> index into materialArray (a later name wins).
    G3D::Table<std::string, int> materialNameToIndex;
    // Keyframer frame range (read, traced, not used).
    int startFrame;
    int endFrame;
    // Working transform of the object node being read.
    G3D::Matrix3 rotation;
    G3D::Vector3 scale;
    G3D::Vector3 translation;
    // The open file while load runs, else null.
    G3D::BinaryInput* b;
    int fileVersion;
    int meshVersion;

    Load3DS();

    // Reads filename. Returns false when the file cannot be read whole: it
    // is missing, larger than MAX_FILE_BYTES (refused unread), not a 3DS
    // file, a chunk length is below 6 or runs past its parent chunk or the
    // file, a read runs past its chunk, chunks nest implausibly deep, a
    // face, vertex or face-material index is out of range, its records come
    // to more than its size allows (see OBJECT_OR_MATERIAL_BYTES) or an
    // object's groups name its faces more than MAX_GROUP_NAMINGS_PER_FACE
    // times over. errorMessage() then says why; the arrays keep what was
    // read. What reading survives goes to the log when the read ends, each
    // kind of fault once, with the number of times it came up.
    bool load(const std::string& filename);

    // The same on a file's bytes in memory; sourceName names it in messages.
    bool load(const std::string& sourceName, const G3D::uint8* data, G3D::int64 length);

    // Why the last load failed ("" after a successful one).
    const std::string& errorMessage() const { return m_error; }

private:
    struct ChunkHeader {
        int id;
        G3D::int64 begin;
        G3D::int64 end;
    };

    bool loadFrom(G3D::BinaryInput& input);

    ChunkHeader readChunkHeader();
    void finishChunk(const ChunkHeader& chunk);
    // Runs handle for every sub-chunk of parent with the read limit set to
    // that sub-chunk; handle returns false for an id it does not know.
    void forEachSubChunk(const ChunkHeader& parent,
                         const std::function<bool(const ChunkHeader&)>& handle);
    void processMainChunk(const ChunkHeader& parent);
    void processObjectChunk(const ChunkHeader& parent, int objectIndex);
    void processMeshChunk(const ChunkHeader& parent, int objectIndex);
    void processMaterialChunk(const ChunkHeader& parent, int materialIndex);
    void processMapChunk(const ChunkHeader& parent, Map& map);
    G3D::Color3 readColor();
    float readPercent();
    void readKeyHeader();
    G3D::Vector3 readTrack();
    G3D::Matrix3 readRotationTrack();
    void checkIndices();
    // Counts a new record's bytes (see OBJECT_OR_MATERIAL_BYTES) against the
    // file's size; ends the read past it.
    void claimRecord(G3D::int64 bytes);

    // The kinds of fault that reading survives. Each is logged once per
    // read, with the number of times it came up.
    enum Oddity {
        BAD_FILE_VERSION,
        BAD_MESH_VERSION,
        VERTEX_LIST_TAIL,
        WRONG_COLOUR_CHUNK,
        WRONG_PERCENT_CHUNK,
        TRACK_KEY_COUNT,
        TEXCOORD_COUNT
    };
    // Notes a fault of that kind; line is its log line.
    void note(Oddity kind, const std::string& line);
    // The same, naming the file: "3DS file "name": what\n".
    void warn(Oddity kind, const std::string& what);
    void warnKeyCount(G3D::uint32 keys);
    // Writes each kind's first line to the log, and how often it came up.
    void logOddities();

    // Bounds-checked reads within the innermost chunk.
    void need(G3D::int64 bytes);
    G3D::uint16 readUInt16();
    G3D::int16 readInt16();
    G3D::uint32 readUInt32();
    G3D::int32 readInt32();
    float readFloat();
    G3D::uint8 readUInt8();
    std::string readString();
    G3D::Vector3 readVector();

    std::string m_sourceName;
    std::string m_error;
    // End of the innermost chunk being read.
    G3D::int64 m_limit;
    int m_depth;
    // Object name -> the first object of that name in objectArray, kept in
    // step with it: a keyframer node finds its object in constant time.
    std::unordered_map<std::string, int> m_objectByName;
    // What the records read so far count against the file's size.
    G3D::int64 m_recordBytes;

    // The faults reading survived, by kind, until the read ends.
    G3D::LogTally m_oddities;
};
