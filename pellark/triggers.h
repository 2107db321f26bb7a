// Triggers: entities made from records of the level's entity list. A
// ScoreTrigger is a goal volume: a solid, translucent purple box that gives
// its team (named after the record) a point when a ball touches it.
#pragma once

#include <string>

#include "G3D/Vector3.h"
#include "vosk/articulatedmodel/articulatedmodel.h"
#include "vosk/entity.h"
#include "vosk/q3map/bspmap.h"
#include "gamesettings.h"

class SoccerApplet;

class Trigger : public vosk::Entity {
public:
    ~Trigger() override;
    void onContact(const std::string& partName, const vosk::EntityRef& other, const std::string& otherPartName,
                   const G3D::Vector3& position) override = 0;

    std::string triggerName;
    // The record's origin (world units).
    G3D::Vector3 position;
    SoccerApplet* applet;

protected:
    // An entity named after the record, one part "Root", not simulated, not
    // ground.
    Trigger(const BSPMAP::MapEntity& record, const G3D::Vector3& position, SoccerApplet* applet);
};

class ScoreTrigger : public Trigger {
public:
    // A fully built goal volume at position (not yet in the World); its team
    // is added to applet's scores.
    static vosk::EntityRef create(const BSPMAP::MapEntity& record, SoccerApplet* applet);
    // As above, standing at position instead of the record's origin (for a
    // record that has no origin of its own).
    static vosk::EntityRef create(const BSPMAP::MapEntity& record, const G3D::Vector3& position,
                                  SoccerApplet* applet);
    ~ScoreTrigger() override;

    // A ball's first contact scores one point for the team; it scores again
    // only after the ball has left (leaveTime of steps without contact).
    void onContact(const std::string& partName, const vosk::EntityRef& other, const std::string& otherPartName,
                   const G3D::Vector3& position) override;
    void onBeforeSimulation(double dt) override;
    void onAfterSimulation(double dt) override;

    // The goal model shared by every goal volume (loaded on first use).
    static ArticulatedModelRef sharedModel();

    // A ball touches the volume (it has not left since it scored).
    bool ballInside = false;

private:
    ScoreTrigger(const BSPMAP::MapEntity& record, const G3D::Vector3& position, SoccerApplet* applet);
    bool m_touchedThisStep = false;
    // Simulated seconds since a ball last touched the volume.
    double m_timeWithoutBall = 0;
};
