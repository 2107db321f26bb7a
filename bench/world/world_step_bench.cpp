// Cost of one World::simulate(1/120) for 1, 8 and 32 hinged chains of boxes
// dropped on the ground, next to the same bodies, geoms and joints built
// directly in ODE and stepped the same way (collision with contacts, quick
// step, damping); prints our overhead on top of ODE as a ratio.
//
// Usage: world_step_bench [repetitions]   (default 5; the smoke run uses 1)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <ode/ode.h>

#include "G3D/Shape.h"
#include "G3D/g3dmath.h"
#include "vosk/entity.h"
#include "vosk/odehelper.h"
#include "vosk/world.h"
#include "vosk/settings.h"

using namespace G3D;
using namespace vosk;

namespace {

// Five boxes per chain gives the bodies column of the output: 5, 40 and 160 for 1, 8 and 32
// chains.
const int kLinks = 5;           // boxes per chain
const float kLink = 1.0f;       // box side along the chain
const float kGap = 0.2f;        // between boxes
// Chain c lies at z = -24 + 1.5c, so chain 31 sits at z = 22.5. Each box is 0.5 deep, so
// neighbouring chains are 1.0 apart and do not touch.
const float kSpacing = 1.5f;    // between chains
const double kDt = 1.0 / 120;
// Both timing functions divide their total time by this count, so they return seconds per step.
const int kSteps = 240;         // two seconds: the drop and the settling

typedef std::chrono::steady_clock Clock;

Vector3 linkCenter(int chain, int link) {
    // Links are 1.2 apart along x, and every chain starts at x = -3. For example, chain 2, link 3
    // is at (0.6, 1, -21). The boxes are 0.5 tall, so their undersides start 0.75 above the ground
    // at y = 0 and they fall.
    return Vector3(-3 + link * (kLink + kGap), 1.0f, -24 + chain * kSpacing);
}

// ---- Through the engine --------------------------------------------------------

double timeWorld(int chains) {
    // The world comes from World::instance() and is released by World::destroyInstance() after
    // timing. Each call from main therefore sets up the ground and chains again.
    World* world = World::instance();
    world->setGravity(Vector3(0, -9.8f, 0));
    EntityRef ground = new Entity("ground", "root", false, false, true);
    ground->addGeometry("root", new PlaneShape(Plane(Vector3(0, 1, 0), Vector3::zero())), 1);
    world->insertEntity(ground, CoordinateFrame());
    for (int c = 0; c < chains; ++c) {
        char name[32];
        std::snprintf(name, sizeof(name), "chain%d", c);
        EntityRef e = new Entity(name, "l0", true, true, false);
        const Vector3 base = linkCenter(c, 0);
        for (int l = 0; l < kLinks; ++l) {
            char part[8], parent[8];
            std::snprintf(part, sizeof(part), "l%d", l);
            // For l = 0 this writes "l-1", but that name is read only when l > 0.
            std::snprintf(parent, sizeof(parent), "l%d", l - 1);
            // Each part is placed 1.2 along x from its parent, the same spacing timeRaw uses.
            if (l > 0) e->addPart(part, parent, CoordinateFrame(Vector3(kLink + kGap, 0, 0)));
            // The corners give a 1 x 0.5 x 0.5 box, the same size as the geoms built in timeRaw.
            e->addGeometry(part, new BoxShape(Box(Vector3(-0.5f, -0.25f, -0.25f), Vector3(0.5f, 0.25f, 0.25f))), 1);
            if (l > 0) {
                // The hinge turns about z. Its anchor is 0.6 along x, halfway between parent and
                // part, with limits -1 and 1, matching the anchor and stops set on the ODE side.
                e->addHingeJoint(std::string("j") + part, parent, part, Vector3::unitZ(),
                                 Vector3((kLink + kGap) / 2, 0, 0), -1, 1, 0, 0.1f);
            }
        }
        world->insertEntity(e, CoordinateFrame(base));
    }
    // The clock starts after setup, so only the stepping is measured.
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < kSteps; ++i) world->simulate(kDt);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    World::destroyInstance();
    return seconds / kSteps;
}

// ---- Raw ODE -----------------------------------------------------------------------

struct Raw {
    dWorldID world;
    dSpaceID space;
    dJointGroupID contacts;
    std::vector<dBodyID> bodies;
};

// This is the near callback for dSpaceCollide. A pair on the same body is skipped, and that
// includes two static geoms, whose bodies are both null. Hinged neighbours are skipped through
// dAreConnectedExcluding. Every other pair gets up to maxContactsPerPair contacts with plain
// friction.
void rawNear(void* data, dGeomID o1, dGeomID o2) {
    Raw* raw = static_cast<Raw*>(data);
    dBodyID b1 = dGeomGetBody(o1), b2 = dGeomGetBody(o2);
    if (b1 == b2) return;
    if (b1 && b2 && dAreConnectedExcluding(b1, b2, dJointTypeContact)) return;
    dContact contact[WorldSettings::maxContactsPerPair] = {};
    // dCollide fills the geom member of each dContact, striding sizeof(dContact) through the
    // array.
    const int n = dCollide(o1, o2, WorldSettings::maxContactsPerPair, &contact[0].geom, sizeof(dContact));
    for (int i = 0; i < n; ++i) {
        contact[i].surface.mode = 0;
        contact[i].surface.mu = WorldSettings::contactFriction;
        dJointID j = dJointCreateContact(raw->world, raw->contacts, &contact[i]);
        dJointAttach(j, b1, b2);
    }
}

double timeRaw(int chains) {
    initODE();
    Raw raw;
    raw.world = dWorldCreate();
    raw.space = dHashSpaceCreate(0);
    raw.contacts = dJointGroupCreate(0);
    dWorldSetAutoDisableFlag(raw.world, 1);
    dWorldSetAutoDisableLinearThreshold(raw.world, WorldSettings::autoDisableLinearThreshold);
    dWorldSetAutoDisableAngularThreshold(raw.world, WorldSettings::autoDisableAngularThreshold);
    dWorldSetAutoDisableSteps(raw.world, WorldSettings::autoDisableSteps);
    dWorldSetAutoDisableTime(raw.world, WorldSettings::autoDisableTime);
    dWorldSetERP(raw.world, WorldSettings::errorReduction);
    dWorldSetCFM(raw.world, WorldSettings::constraintForceMixing);
    dWorldSetGravity(raw.world, 0, -9.8, 0);
    // The 50 x 50 x 10 box is turned a quarter turn about x, so its 10-unit side runs along y.
    // Centred at y = -5, its top face lies at y = 0, the height of the engine's ground plane. It
    // covers x and z from -25 to 25, enough for all 32 chains.
    dGeomID ground = dCreateBox(raw.space, 50, 50, 10);
    dMatrix3 R;
    dRFromAxisAndAngle(R, 1, 0, 0, -G3D::halfPi());
    dGeomSetRotation(ground, R);
    dGeomSetPosition(ground, 0, -5, 0);
    for (int c = 0; c < chains; ++c) {
        dBodyID previous = 0;
        for (int l = 0; l < kLinks; ++l) {
            // This is the same point as linkCenter(c, l): x = -3 + 1.2l.
            const Vector3 p = linkCenter(c, 0) + Vector3(l * (kLink + kGap), 0, 0);
            dBodyID b = dBodyCreate(raw.world);
            dMass m;
            dMassSetBoxTotal(&m, 0.25, 1, 0.5, 0.5);
            dBodySetMass(b, &m);
            dBodySetPosition(b, p.x, p.y, p.z);
            dBodySetAutoDisableDefaults(b);
            dBodySetAutoDisableFlag(b, 1);
            dGeomID g = dCreateBox(raw.space, 1, 0.5, 0.5);
            dGeomSetBody(g, b);
            if (previous) {
                dJointID j = dJointCreateHinge(raw.world, 0);
                dJointAttach(j, previous, b);
                dJointSetHingeAxis(j, 0, 0, 1);
                dJointSetHingeAnchor(j, p.x - (kLink + kGap) / 2, p.y, p.z);
                // FMax 0 leaves the hinge without motor force; only the stops act.
                dJointSetHingeParam(j, dParamFMax, 0);
                dJointSetHingeParam(j, dParamLoStop, -1);
                dJointSetHingeParam(j, dParamHiStop, 1);
            }
            raw.bodies.push_back(b);
            previous = b;
        }
    }
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < kSteps; ++i) {
        // Each step runs in this order: collide to build contacts, quick step, empty the contact
        // group, then damp. Without the emptying, contact joints from earlier steps would pile up
        // and act again.
        dSpaceCollide(raw.space, &raw, &rawNear);
        dWorldQuickStep(raw.world, kDt);
        dJointGroupEmpty(raw.contacts);
        for (dBodyID b : raw.bodies) dampVelocity(b, WorldSettings::damping);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    dJointGroupDestroy(raw.contacts);
    dSpaceDestroy(raw.space);
    dWorldDestroy(raw.world);
    // This pairs with initODE at the top of the function.
    closeODE();
    return seconds / kSteps;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // The copy is sorted, and index size/2 is taken. For 5 runs that is element 2; for an even
    // count it is the upper middle one. reps is at least 1, so v is never empty.
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // A non-numeric or non-positive argument gives atoi 0 or less, which std::max raises to 1.
    const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::printf("World::simulate(1/120) vs raw ODE, %d hinged boxes per chain, median of %d runs of %d steps\n",
                kLinks, reps, kSteps);
    std::printf("%8s %8s %16s %16s %8s\n", "chains", "bodies", "World us/step", "raw ODE us/step", "ratio");
    // Each repetition runs the engine and then raw ODE one after the other. A ratio above 1 means
    // World::simulate costs more per step than raw ODE.
    for (int chains : {1, 8, 32}) {
        std::vector<double> w, r;
        for (int i = 0; i < reps; ++i) {
            w.push_back(timeWorld(chains));
            r.push_back(timeRaw(chains));
        }
        const double wm = median(w) * 1e6, rm = median(r) * 1e6;
        std::printf("%8d %8d %16.1f %16.1f %8.2f\n", chains, chains * kLinks, wm, rm, wm / rm);
    }
    return 0;
}
