// libFuzzer target: the IFS and PLY2 readers on arbitrary bytes. The first
// byte picks the format; a corrupt file must throw IFSModel::Error, nothing
// else.
#include <cstddef>
#include <cstdint>

#include "G3D/IFSModel.h"
#include "common/fuzz_target.h"

int fuzzOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const char* name = (data[0] & 1) ? "fuzz.ply2" : "fuzz.ifs";
    std::string modelName;
    G3D::Array<int> index;
    G3D::Array<G3D::Vector3> vertex;
    G3D::Array<G3D::Vector2> texCoord;
    try {
        G3D::IFSModel::loadFromMemory(name, data + 1, G3D::int64(size - 1), modelName, index, vertex,
                                      texCoord);
    } catch (const G3D::IFSModel::Error&) {
        return 0;
    }
    // A model that loads names only vertices it has.
    for (int i : index) {
        if (i < 0 || i >= vertex.size()) __builtin_trap();
    }
    if (!texCoord.empty() && texCoord.size() != vertex.size()) __builtin_trap();
    return 0;
}
