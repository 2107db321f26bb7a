/*
 * Loads the archery humanoid two units up and, for each hip joint and axis, sets a 0.3 servo goal
 * on that axis alone, simulates two seconds, prints the three joint angles, then zeroes the goal
 * and settles two seconds more.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include "G3D/debugAssert.h"
#include "humanoidcharacter.h"
#include "vosk/world.h"
using namespace G3D; using namespace vosk;
TEST(Probe, Goal) {
    HumanoidCharacterRef h = HumanoidCharacter::create("p", "mocap/archery.bvh", true, true);
    World::instance()->insertEntity(h, CoordinateFrame(Vector3(0, 3, 0)));
    for (const char* jn : {"PelvisLeftHip", "PelvisRightHip"}) for (int axis = 0; axis < 3; ++axis) {
      Vector3 g(0,0,0); g[axis] = 0.3f;
      h->servo(jn)->setGoal(g);
      // 240 steps of 1/120 second are two seconds of world time.
      for (int i = 0; i < 240; ++i) World::instance()->simulate(1.0/120);
      Entity::Joint* j = h->joint(jn);
      printf("%s goal axis %d -> angles %.3f %.3f %.3f\n", jn, axis, j->angle(0), j->angle(1), j->angle(2));
      h->servo(jn)->setGoal(Vector3(0,0,0));
      for (int i = 0; i < 240; ++i) World::instance()->simulate(1.0/120);
    }
    // The world is a shared instance, so it is destroyed to leave no entity behind for later
    // tests.
    World::destroyInstance();
}
