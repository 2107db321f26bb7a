// Shared pieces of the World tests: a fresh World per test, an entity that
// records its hooks, and builders for simple bodies.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "G3D/Shape.h"
#include "assertrecorder.h"
#include "vosk/entity.h"
#include "vosk/world.h"

// Every test starts and ends with no World, so entities built by one test
// never meet another's. The recorder outlives the World, so assertions
// raised while the World is destroyed are seen too.
class WorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        vosk::World::destroyInstance();
        world = vosk::World::instance();
    }
    void TearDown() override {
        vosk::World::destroyInstance();
        // ODE reports through debugPrintf; a sound scene makes it say nothing.
        for (const std::string& t : rec.traces) {
            EXPECT_EQ(std::string::npos, t.find("ODE")) << t;
        }
    }

    // Steps the World n times by dt.
    void step(int n, double dt = 1.0 / 120) {
        for (int i = 0; i < n; ++i) world->simulate(dt);
    }

    AssertRecorder rec;
    vosk::World* world = nullptr;
};

// Records every hook call as "<name>:<hook>" into a shared log, and vetoes
// contacts and ray hits as its flags say.
class RecordingEntity : public vosk::Entity {
public:
    RecordingEntity(const std::string& name, std::vector<std::string>* log, bool simulated,
                    bool ground = false)
        : Entity(name, "root", simulated, simulated, ground), m_log(log) {}

    void vetoRayHit(const std::string& partName, const G3D::Vector3&, const G3D::Vector3&,
                    bool& veto) override {
        record("ray:" + partName);
        veto = vetoRays;
    }
    void vetoContact(const std::string&, const vosk::EntityRef&, const std::string&,
                     const G3D::Vector3&, bool& vetoEvent, bool& vetoOtherEvent,
                     bool& vetoConstraint, bool& vetoOtherConstraint) override {
        vetoEvent = vetoMyEvent;
        vetoOtherEvent = vetoTheirEvent;
        vetoConstraint = vetoMyConstraint;
        vetoOtherConstraint = vetoTheirConstraint;
    }
    void onContact(const std::string& partName, const vosk::EntityRef& other,
                   const std::string& otherPartName, const G3D::Vector3&) override {
        ++contacts;
        lastContact = partName + "/" + other->name() + "." + otherPartName;
    }
    void onLogic() override { record("logic"); }
    void onBeforeSimulation(double) override { record("before"); }
    void onAfterSimulation(double dt) override { record(dt == 0 ? "placed" : "after"); }

    bool vetoRays = false;
    bool vetoMyEvent = false;
    bool vetoTheirEvent = false;
    bool vetoMyConstraint = false;
    bool vetoTheirConstraint = false;
    int contacts = 0;
    std::string lastContact;

private:
    void record(const std::string& what) {
        if (m_log) m_log->push_back(name() + ":" + what);
    }
    std::vector<std::string>* m_log;
};

inline G3D::ShapeRef boxShape(const G3D::Vector3& center, const G3D::Vector3& extent) {
    return new G3D::BoxShape(G3D::Box(center - extent * 0.5f, center + extent * 0.5f));
}

inline G3D::ShapeRef sphereShape(const G3D::Vector3& center, float radius) {
    return new G3D::SphereShape(G3D::Sphere(center, radius));
}

// A one-part entity with a box of the given full extent centred on the root.
inline G3D::ReferenceCountedPointer<RecordingEntity> makeBox(const std::string& name, bool simulated,
                                                             const G3D::Vector3& extent = G3D::Vector3(1, 1, 1),
                                                             std::vector<std::string>* log = nullptr) {
    G3D::ReferenceCountedPointer<RecordingEntity> e = new RecordingEntity(name, log, simulated);
    e->addGeometry("root", boxShape(G3D::Vector3::zero(), extent), 1);
    return e;
}

// A static ground plane through the origin facing +y.
inline G3D::ReferenceCountedPointer<RecordingEntity> makeGround(const std::string& name,
                                                                std::vector<std::string>* log = nullptr) {
    G3D::ReferenceCountedPointer<RecordingEntity> e = new RecordingEntity(name, log, false, true);
    e->addGeometry("root", new G3D::PlaneShape(G3D::Plane(G3D::Vector3(0, 1, 0), G3D::Vector3::zero())), 1);
    return e;
}

inline void expectVectorNear(const G3D::Vector3& expected, const G3D::Vector3& actual, float tol,
                             const std::string& what = "") {
    EXPECT_NEAR(expected.x, actual.x, tol) << what;
    EXPECT_NEAR(expected.y, actual.y, tol) << what;
    EXPECT_NEAR(expected.z, actual.z, tol) << what;
}
