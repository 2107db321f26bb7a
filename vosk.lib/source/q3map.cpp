// The level entity.
#include "vosk/q3map.h"

#include "G3D/CoordinateFrame.h"
#include "G3D/Shape.h"

using namespace G3D;

namespace vosk {

namespace {

// Density of the level's triangle mesh (it has no body, so no mass follows).
const float MAP_DENSITY = 2000;

}  // namespace

// Returns the new level through an EntityRef, so the caller shares ownership of it from the start.
EntityRef Q3Map::create(const std::string& name, const std::string& directory, const std::string& fileName) {
    return EntityRef(new Q3Map(name, directory, fileName));
}

// Loads the level once, through Q3MapModel, and draws it on the "Root" part at the identity frame.
Q3Map::Q3Map(const std::string& name, const std::string& directory, const std::string& fileName)
    : Entity(name, "Root", false, false, false) {
    m_mapModel = Q3MapModel::create(directory, fileName);
    addGraphics("Root", m_mapModel, CoordinateFrame());

    const BSPMAP::Map* map = m_mapModel->map();
    // A failed load leaves the entity with graphics only and no collision geometry; the model's
    // loadError holds the reason.
    if (map == nullptr) return;
    Array<Vector3> positions, normals;
    Array<int> indices, textureIndices, lightmapIndices, texCoordIndexArray;
    Array<Vector2> textureCoords, lightmapCoords;
    Array<TextureRef> textures, lightmaps;
    // Of all the arrays getTriangles fills, only positions and indices reach the collision mesh.
    map->getTriangles(positions, normals, indices, textureCoords, textureIndices, lightmapCoords, lightmapIndices,
                      texCoordIndexArray, textures, lightmaps);
    // ODE cannot make a triangle mesh without triangles.
    if (indices.size() == 0) return;
    addGeometry("Root", ShapeRef(new MeshShape(positions, indices)), MAP_DENSITY);
}

Q3Map::~Q3Map() {}

// Returns a static empty array when the level did not load, so callers can iterate without
// checking first.
const Array<BSPMAP::MapEntity>& Q3Map::mapEntities() const {
    static const Array<BSPMAP::MapEntity> none;
    const BSPMAP::Map* map = m_mapModel->map();
    return map ? map->entityArray : none;
}

const Array<BSPMAP::Model>& Q3Map::mapModels() const {
    static const Array<BSPMAP::Model> none;
    const BSPMAP::Map* map = m_mapModel->map();
    return map ? map->models : none;
}

Vector3 Q3Map::startPosition() const {
    const BSPMAP::Map* map = m_mapModel->map();
    // The origin serves as the start position when no level is loaded.
    return map ? map->startPosition : Vector3::zero();
}

}  // namespace vosk
