/*
 * Builds goal volumes for the soccer mode. ScoreTrigger::create gives each goal the shared
 * translucent cube model and a solid box of goalSize centred on its position, then registers its
 * team and goal position with the applet. Each step, onBeforeSimulation clears the contact flag
 * and onContact sets it, scoring once per ball entry. onAfterSimulation adds up the time without
 * contact until leaveTime, then lets the goal score again. With a null applet nothing is
 * registered or scored.
 */
#include "triggers.h"

#include "G3D/Box.h"
#include "G3D/Color3.h"
#include "G3D/CoordinateFrame.h"
#include "G3D/Shape.h"
#include "soccerapplet.h"
#include "vosk/articulatedmodel/supershader.h"

using namespace G3D;

// (1, 8.5, 11.5) x 0.75 = (0.75, 6.375, 8.625): thin along x, tall along y and wide along z.
const Vector3 TriggerSettings::goalSize = Vector3(1.0f, 8.5f, 11.5f) * 0.75f;

namespace {

// The goal's material: translucent purple, slightly shiny.
SuperShader::Material goalMaterial() {
    SuperShader::Material m;
    m.diffuse = Color3::purple() / 2;
    m.emit = Color3::black();
    m.specular = Color3::white() * 0.1f;
    m.specularExponent = Color3::white() * 80;
    m.transmit = Color3::white() * 0.7f;
    m.reflect = Color3::black();
    return m;
}

}  // namespace

Trigger::Trigger(const BSPMAP::MapEntity& record, const Vector3& position, SoccerApplet* applet)
    : vosk::Entity(record.name, "Root", false, false, false),
      triggerName(record.name),
      position(position),
      applet(applet) {}

Trigger::~Trigger() {}

ArticulatedModelRef ScoreTrigger::sharedModel() {
    // Function-local static: the model is loaded on the first call and shared by every goal
    // afterwards.
    static ArticulatedModelRef model;
    if (model.isNull()) {
        model = ArticulatedModel::fromFile("cube.ifs", TriggerSettings::goalSize);
        // Only the first triangle list of the first part gets the goal material; a model without
        // parts or lists keeps its own.
        if (model->partArray.size() > 0 && model->partArray[0].triListArray.size() > 0) {
            model->partArray[0].triListArray[0].material = goalMaterial();
        }
        model->updateAll();
    }
    return model;
}

ScoreTrigger::ScoreTrigger(const BSPMAP::MapEntity& record, const Vector3& position, SoccerApplet* applet)
    : Trigger(record, position, applet) {}

ScoreTrigger::~ScoreTrigger() {}

vosk::EntityRef ScoreTrigger::create(const BSPMAP::MapEntity& record, SoccerApplet* applet) {
    return create(record, record.origin, applet);
}

vosk::EntityRef ScoreTrigger::create(const BSPMAP::MapEntity& record, const Vector3& position,
                                     SoccerApplet* applet) {
    ArticulatedModelRef model = sharedModel();
    ScoreTrigger* t = new ScoreTrigger(record, position, applet);
    vosk::EntityRef ref(t);
    t->addGraphics("Root", model, CoordinateFrame(position));
    // With goalSize (0.75, 6.375, 8.625), half is (0.375, 3.1875, 4.3125), so the box spans
    // position plus or minus that.
    const Vector3 half = TriggerSettings::goalSize / 2;
    t->addGeometry("Root", ShapeRef(new BoxShape(Box(position - half, position + half))),
                   TriggerSettings::goalDensity);
    if (applet) {
        // Both calls use the record's name; a second record with the same name sets its team's
        // score back to 0 and replaces the goal position.
        applet->addTeam(t->name());
        applet->setGoalPosition(t->triggerName, position);
    }
    return ref;
}

void ScoreTrigger::onBeforeSimulation(double dt) {
    // A zero-length step keeps the previous step's flag.
    if (dt > 0) {
        m_touchedThisStep = false;
    }
}

void ScoreTrigger::onContact(const std::string&, const vosk::EntityRef& other, const std::string&,
                             const Vector3&) {
    // Any entity whose name contains "Ball" (e.g. "Ball1") counts; all others are ignored.
    if (other.isNull() || other->name().find("Ball") == std::string::npos) {
        return;
    }
    m_touchedThisStep = true;
    m_timeWithoutBall = 0;
    // While the ball is still inside, a contact only refreshes the timer above, so there is no
    // second point.
    if (ballInside) {
        return;
    }
    ballInside = true;
    if (applet) {
        applet->addPoints(1, triggerName);
    }
}

void ScoreTrigger::onAfterSimulation(double dt) {
    // A contact this step has already set the timer to 0, and with no ball inside there is nothing
    // to time.
    if (dt <= 0 || m_touchedThisStep || !ballInside) {
        return;
    }
    m_timeWithoutBall += dt;
    // Seconds build up over consecutive steps without contact; any contact sets them back to 0.
    if (m_timeWithoutBall >= TriggerSettings::leaveTime) {
        ballInside = false;
    }
}
