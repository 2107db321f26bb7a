/*
 * Converts between Quake map coordinates and world coordinates, builds cameras from Quake-style
 * eyes, lists a map's deathmatch spawns and resamples a recorded demo at a fixed step.
 * worldFromQuake maps (x, y, z) to (x, z, -y) scaled by MAP_SCALE, and quakeFromWorld undoes it
 * exactly. readDemoEyes parses every snapshot first, then walks the time line once, blending
 * neighbouring snapshots with between, which turns angles the short way through turnBetween.
 */
#include "harness/quake_eye.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "G3D/CoordinateFrame.h"
#include "G3D/g3dmath.h"
#include "vosk/q3map/bspmap.h"

namespace harness {

namespace {

// The number after `"key" "` in an entity's other lines; 0 when absent.
float entityNumber(const std::string& text, const std::string& key) {
    const size_t at = text.find("\"" + key + "\"");
    if (at == std::string::npos) return 0;
    // The search starts just past the quoted key: for `"angle" "90"` it finds the quote before 90,
    // and atof stops at the closing quote, giving 90.
    const size_t value = text.find('"', at + key.size() + 2);
    return value == std::string::npos ? 0 : static_cast<float>(std::atof(text.c_str() + value + 1));
}

struct Snapshot {
    double ms = 0;
    QuakeEye eye;
};

QuakeEye between(const QuakeEye& a, const QuakeEye& b, float t) {
    QuakeEye e;
    e.position = a.position + (b.position - a.position) * t;
    e.yaw = a.yaw + t * turnBetween(a.yaw, b.yaw);
    e.pitch = a.pitch + t * turnBetween(a.pitch, b.pitch);
    return e;
}

}  // namespace

float turnBetween(float fromDegrees, float toDegrees) {
    // fmod keeps the difference's sign, so the result is folded from (-360, 360) into [-180, 180]:
    // from 350 to 10 gives -340, then 20.
    const float turn = std::fmod(toDegrees - fromDegrees, 360.0f);
    return turn > 180 ? turn - 360 : (turn < -180 ? turn + 360 : turn);
}

G3D::Vector3 worldFromQuake(const G3D::Vector3& file) {
    return G3D::Vector3(file.x, file.z, -file.y) * BSPMAP::MAP_SCALE;
}

G3D::Vector3 quakeFromWorld(const G3D::Vector3& world) {
    return G3D::Vector3(world.x, -world.z, world.y) / BSPMAP::MAP_SCALE;
}

G3D::GCamera cameraAt(const QuakeEye& eye) {
    G3D::GCamera camera;
    camera.setFieldOfView(2 * std::atan(std::tan(G3D::toRadians(QUAKE_HORIZONTAL_FOV_DEGREES) / 2) / QUAKE_WINDOW_ASPECT));
    const float yaw = static_cast<float>(G3D::toRadians(eye.yaw));
    const float pitch = static_cast<float>(G3D::toRadians(eye.pitch));
    // Yaw turns about Quake's z axis from x, and a positive pitch looks down, hence -sin. The
    // direction also goes through worldFromQuake; its scaling only moves the target along the same
    // line.
    const G3D::Vector3 look(std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), -std::sin(pitch));
    const G3D::Vector3 at = worldFromQuake(eye.position);
    G3D::CoordinateFrame frame(at);
    frame.lookAt(at + worldFromQuake(look));
    camera.setCoordinateFrame(frame);
    return camera;
}

std::vector<QuakeEye> deathmatchSpawns(const BSPMAP::Map& map) {
    std::vector<QuakeEye> spawns;
    for (int i = 0; i < map.entityArray.size(); ++i) {
        const BSPMAP::MapEntity& e = map.entityArray[i];
        // A prefix test; the trailing space keeps longer class names that start the same way out.
        if (e.name.rfind("info_player_deathmatch ", 0) != 0) continue;
        const G3D::Vector3 q = quakeFromWorld(e.origin);
        QuakeEye spawn;
        // Origins come back in Quake units, rounded to whole units; pitch stays at its default.
        spawn.position = G3D::Vector3(std::round(q.x), std::round(q.y), std::round(q.z));
        spawn.yaw = entityNumber(e.otherText, "angle");
        spawns.push_back(spawn);
    }
    return spawns;
}

std::vector<QuakeEye> readDemoEyes(const std::string& file) {
    std::ifstream in(file);
    std::vector<Snapshot> snapshots;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Snapshot s;
        float viewHeight = 0;
        // One line without all seven numbers empties the whole demo.
        if (!(fields >> s.ms >> s.eye.position.x >> s.eye.position.y >> s.eye.position.z >> s.eye.pitch >>
              s.eye.yaw >> viewHeight)) {
            return {};
        }
        s.eye.position.z += viewHeight;
        snapshots.push_back(s);
    }
    std::vector<QuakeEye> eyes;
    if (snapshots.empty()) return eyes;
    size_t next = 0;
    // Samples run from the first to the last snapshot's time. next only moves forward and stops at
    // the last snapshot at the latest, since no sample passes its time.
    for (double ms = snapshots.front().ms; ms <= snapshots.back().ms; ms += QUAKE_DEMO_STEP_MS) {
        while (snapshots[next].ms < ms) ++next;
        // Otherwise the two snapshots around ms are blended: a at 0 ms, b at 40 ms and ms of 10
        // give t = 0.25.
        if (snapshots[next].ms == ms || next == 0) {
            eyes.push_back(snapshots[next].eye);
        } else {
            const Snapshot& a = snapshots[next - 1];
            const Snapshot& b = snapshots[next];
            eyes.push_back(between(a.eye, b.eye, static_cast<float>((ms - a.ms) / (b.ms - a.ms))));
        }
    }
    return eyes;
}

}  // namespace harness
