// Q3Map: the level as a static entity. It draws the level through its map
// model and collides through one triangle mesh made of every light-mapped
// face of the level, and passes the level's entity records, brush models and
// start position on to the game modes.
#pragma once

#include <string>

#include "G3D/Array.h"
#include "G3D/Vector3.h"
#include "vosk/entity.h"
#include "vosk/q3map/bspmap.h"
#include "vosk/q3mapmodel.h"

namespace vosk {

class Q3Map : public Entity {
public:
    // A new level entity named name, from directory + "maps/" + fileName.
    static EntityRef create(const std::string& name, const std::string& directory, const std::string& fileName);

    // Builds the entity (root part "Root", not simulated, not ground), its map
    // model and, when the level has light-mapped faces, its triangle mesh
    // (density 2000). A level that fails to load leaves an entity with no
    // geometry, no records and its start at the origin; loadError then
    // says why.
    Q3Map(const std::string& name, const std::string& directory, const std::string& fileName);
    ~Q3Map() override;

    // The level's entity records (empty when it failed to load).
    const G3D::Array<BSPMAP::MapEntity>& mapEntities() const;
    // The level's brush models 1 and up, bounds in world units.
    const G3D::Array<BSPMAP::Model>& mapModels() const;
    // The last player start of the level; the origin without one.
    G3D::Vector3 startPosition() const;

    const Q3MapModelRef& mapModel() const { return m_mapModel; }
    // Why the level failed to load, naming the file; empty when it loaded.
    const std::string& loadError() const { return m_mapModel->loadError(); }

private:
    Q3MapModelRef m_mapModel;
};

}  // namespace vosk
