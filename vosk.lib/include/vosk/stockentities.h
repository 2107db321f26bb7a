// Stock entities: ready-made one-part entities of the engine.
//
//  - GroundPlane: a static, textured 50 x 50 ground ("Ground") whose top
//    surface is the plane y = 0 of its frame;
//  - Crate: a dynamic wooden unit box of mass 80;
//  - Ball: a dynamic ball of radius 0.4 and density 11.
//
// Each factory returns an entity that is built but not inserted: the caller
// inserts it into the World at the frame it chooses. The crate and ball
// models (and the crate texture) are loaded once, by the first factory call,
// and shared by every crate or ball until the process ends.
#pragma once

#include <string>

#include "vosk/entity.h"
#include "vosk/settings.h"

namespace vosk {

class GroundPlane : public Entity {
public:
    // A new ground plane named "Ground", with its own model made from
    // "grid.png".
    static EntityRef create();
    ~GroundPlane() override;

private:
    GroundPlane();
};

class Crate : public Entity {
public:
    // A new crate; an empty name becomes "Crate" and the shared counter.
    static EntityRef create(const std::string& name);
    ~Crate() override;

private:
    explicit Crate(const std::string& name);
};

class Ball : public Entity {
public:
    // A new ball with exactly the given name (an empty name stays empty).
    static EntityRef create(const std::string& name);
    ~Ball() override;

private:
    explicit Ball(const std::string& name);
};

}  // namespace vosk
