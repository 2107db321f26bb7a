// The frame of the race at its start as the player sees it (level, sky, the
// wheeled robot behind the start line, post-processing, four samples, HUD),
// checked where something is drawn after the 3-D scene: the start and finish
// lines, drawn into the scene with its depth, and the HUD chart, drawn with
// the frame's samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "G3D/GCamera.h"
#include "G3D/GImage.h"
#include "G3D/Rect2D.h"
#include "common/files.h"
#include "game.h"
#include "harness/game_match.h"
#include "vosk/hudui.h"
#include "vosk/vapp.h"
#include "vosk/world.h"

using G3D::Color3;
using G3D::GImage;
using G3D::Vector2;
using G3D::Vector3;

namespace {

// Frames run before a compared one: the bloom's carried-over share settles.
const int FRAMES_BEFORE_CAPTURE = 40;
// Points looked at along each line.
const int POINTS_PER_LINE = 200;
// A line shows at a point when a pixel at most this many rows above or below
// it is covered at least HALF_COVERED by the line's colour: a one-pixel line
// that runs between two rows covers half of each.
const int ROWS_AROUND = 2;
const float HALF_COVERED = 0.4f;
// The start line runs 20 units to each side of the robot, and the view
// takes in about 7 of its 40 units: at least this many of its points fall in
// the picture.
const int MIN_POINTS_IN_PICTURE = 20;
// At least this share of a line's points in the picture show it; the robot
// hides the middle of the start line.
const double SHOWN_SHARE = 0.6;
// Pixels just outside the HUD chart's outline that it covers in part.
const int MIN_BLENDED_EDGE_PIXELS = 20;

Color3 pixel(const GImage& im, int x, int y) {
    const unsigned char* p = im.byte() + 3 * (size_t(y) * size_t(im.width()) + size_t(x));
    return Color3(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f);
}

// The share (0..1) of a pixel that was drawn over in colour, from the pixel
// before (under) and after (over): over = share colour + (1 - share) under
// in every channel where colour and under differ. -1 when the channels
// disagree (something else was drawn there).
float coveredShare(const Color3& under, const Color3& over, const Color3& colour) {
    float lowest = 2, highest = -2;
    for (int c = 0; c < 3; ++c) {
        const float span = colour[c] - under[c];
        if (std::abs(span) < 0.2f) continue;
        const float share = (over[c] - under[c]) / span;
        lowest = std::min(lowest, share);
        highest = std::max(highest, share);
    }
    if (highest < lowest || highest - lowest > 0.2f) return -1;
    return 0.5f * (lowest + highest);
}

struct LineShown {
    int inPicture = 0;
    int shown = 0;
};

// How many of the line's points fall in the picture, and at how many of
// them a pixel nearby is covered at least half by the line's colour.
LineShown lookAlong(const GImage& without, const GImage& with, const G3D::GCamera& camera, const Vector3& a,
                    const Vector3& b, const Color3& colour) {
    const G3D::Rect2D viewport = G3D::Rect2D::xywh(0, 0, float(with.width()), float(with.height()));
    LineShown result;
    for (int i = 0; i <= POINTS_PER_LINE; ++i) {
        const Vector3 s = camera.project(a + (b - a) * (float(i) / POINTS_PER_LINE), viewport);
        const int x = int(std::floor(s.x));
        const int y = int(std::floor(s.y));
        if (s.z <= 0 || s.z >= 1 || x < 0 || x >= with.width() || y < ROWS_AROUND ||
            y >= with.height() - ROWS_AROUND) {
            continue;
        }
        ++result.inPicture;
        for (int dy = -ROWS_AROUND; dy <= ROWS_AROUND; ++dy) {
            if (coveredShare(pixel(without, x, y + dy), pixel(with, x, y + dy), colour) >= HALF_COVERED) {
                ++result.shown;
                break;
            }
        }
    }
    return result;
}

class RaceStartFrame : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        vosk::appRunner.setShowHUD(true);
        s_race = std::make_unique<harness::RaceStart>();
        for (int i = 0; i < FRAMES_BEFORE_CAPTURE; ++i) s_race->frame();
    }
    static void TearDownTestSuite() { s_race.reset(); }

    static inline std::unique_ptr<harness::RaceStart> s_race;
};

TEST_F(RaceStartFrame, ShowsTheGreenStartLineAndTheRedFinishLine) {
    RaceApplet& race = *s_race->applet;
    ASSERT_TRUE(race.racing);
    ASSERT_TRUE(s_race->game->paused());
    const GImage with = s_race->capturedFrame();
    const G3D::GCamera& camera = *vosk::World::instance()->gcamera;

    struct Line {
        const char* name;
        Vector3* a;
        Vector3* b;
        Color3 colour;
    };
    const Line lines[] = {
        {"start line (green)", &race.startLineStart, &race.startLineEnd, Color3(0, 1, 0)},
        {"finish line (red)", &race.finishLineStart, &race.finishLineEnd, Color3(1, 0, 0)},
    };
    // The same still frame with both lines moved behind the camera.
    auto moveLines = [&](const Vector3& by) {
        for (const Line& line : lines) {
            *line.a += by;
            *line.b += by;
        }
    };
    const Vector3 behindTheCamera(-1000, 0, 0);
    moveLines(behindTheCamera);
    const GImage without = s_race->capturedFrame();
    moveLines(-behindTheCamera);

    bool allShown = true;
    for (const Line& line : lines) {
        const LineShown seen = lookAlong(without, with, camera, *line.a, *line.b, line.colour);
        // Seen from the start, both lines cross the whole picture.
        EXPECT_GE(seen.inPicture, MIN_POINTS_IN_PICTURE) << line.name;
        EXPECT_GE(seen.shown, SHOWN_SHARE * seen.inPicture)
            << line.name << ": shown at " << seen.shown << " of " << seen.inPicture << " points";
        allShown = allShown && seen.shown >= SHOWN_SHARE * seen.inPicture;
    }
    // The robot stands on the start line: the scene's depth hides the line's
    // middle behind it.
    const Vector3 middle = (*lines[0].a + *lines[0].b) * 0.5f;
    const Vector3 feet = camera.project(middle, G3D::Rect2D::xywh(0, 0, float(with.width()), float(with.height())));
    for (int dy = -ROWS_AROUND; dy <= ROWS_AROUND; ++dy) {
        const int x = int(feet.x), y = int(feet.y) + dy;
        EXPECT_LT(coveredShare(pixel(without, x, y), pixel(with, x, y), lines[0].colour), HALF_COVERED)
            << "the start line shows through the robot at (" << x << ", " << y << ")";
    }
    if (!allShown) with.save(testsupport::keptPicturePath("race_frame_actual.png"));
}

TEST_F(RaceStartFrame, TheHudChartsOutlineIsSmoothed) {
    // The same still frame without and with the HUD. Just outside the
    // chart's circle only its black outline reaches: there a pixel is the
    // background darkened by the share of it the outline covers. With one
    // sample per pixel every share is 0 or 1.
    vosk::appRunner.setShowHUD(false);
    const GImage without = s_race->capturedFrame();
    vosk::appRunner.setShowHUD(true);
    const GImage with = s_race->capturedFrame();

    // Pixels whose centre lies half a pixel to one and a half pixels outside
    // the outline, away from the legend's rows beside the chart.
    const vosk::HUDUI& hud = s_race->game->hudui;
    const Vector2 centre = hud.panel.center();
    const float radius = vosk::HUDUI::PANEL_SIZE;
    int blends = 0;
    int looked = 0;
    for (int y = int(centre.y - radius) - 2; y <= int(centre.y + radius) + 2; ++y) {
        for (int x = int(centre.x - radius) - 2; x <= int(centre.x + radius) + 2; ++x) {
            const Vector2 p(x + 0.5f, y + 0.5f);
            const float d = (p - centre).length();
            if (d < radius + 0.5f || d > radius + 1.5f || std::abs(p.y - centre.y) < 0.4f * radius) continue;
            ++looked;
            const float share = coveredShare(pixel(without, x, y), pixel(with, x, y), Color3::black());
            if (share > 0.15f && share < 0.85f) ++blends;
        }
    }
    ASSERT_GT(looked, 100);
    EXPECT_GE(blends, MIN_BLENDED_EDGE_PIXELS) << "of " << looked << " pixels just outside the chart's outline";
    if (blends < MIN_BLENDED_EDGE_PIXELS) with.save(testsupport::keptPicturePath("race_frame_hud_actual.png"));
}

}  // namespace
