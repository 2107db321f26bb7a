// Everything a level's triangle export fills, taken as the game's map
// entity takes it: what the level tests, the loader's fuzz target and the
// reader benchmark read a loaded level through.
#pragma once

#include "G3D/Array.h"
#include "G3D/Texture.h"
#include "G3D/Vector2.h"
#include "G3D/Vector3.h"
#include "vosk/q3map/bspmap.h"

namespace harness {

struct LevelTriangles {
    G3D::Array<G3D::Vector3> positions, normals;
    G3D::Array<int> indices, textureIndices, lightmapIndices, texCoordIndices;
    G3D::Array<G3D::Vector2> textureCoords, lightmapCoords;
    G3D::Array<G3D::TextureRef> textures, lightmaps;
};

inline LevelTriangles exportTriangles(const BSPMAP::Map& map) {
    LevelTriangles t;
    map.getTriangles(t.positions, t.normals, t.indices, t.textureCoords, t.textureIndices, t.lightmapCoords,
                     t.lightmapIndices, t.texCoordIndices, t.textures, t.lightmaps);
    return t;
}

}  // namespace harness
