// The frame of a running soccer match (level, sky, both robots, ball, goals,
// post-processing, four samples) against a reference picture of the same
// frame: drawing may get faster, the picture must stay the same.
//
// VELMARIN_WRITE_SOCCER_REFERENCE=<file.png> writes the frame instead of
// comparing it (for a deliberate change of what the game draws).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "G3D/GImage.h"
#include "common/files.h"
#include "harness/game_match.h"
#include "vosk/vapp.h"

namespace {

// Frames run before the compared one: the robots have landed and the bloom's
// carried-over share has settled.
const int FRAMES_BEFORE_CAPTURE = 40;
// A pixel differs when a channel is off by more than this (0..255).
const int CHANNEL_TOLERANCE = 12;
// At most this share of pixels may differ (edges that the rasteriser's
// rounding moves by a sample), and the mean channel difference stays below
// MEAN_TOLERANCE levels.
const double DIFFERING_SHARE = 0.005;
const double MEAN_TOLERANCE = 1.0;

struct Difference {
    double differingShare = 1;
    double meanChannel = 255;
};

Difference compare(const G3D::GImage& a, const G3D::GImage& b) {
    Difference d;
    if (a.width() != b.width() || a.height() != b.height() || a.channels() != 3 || b.channels() != 3) return d;
    const size_t n = size_t(a.width()) * size_t(a.height());
    size_t differing = 0;
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        bool off = false;
        for (int c = 0; c < 3; ++c) {
            const int delta = std::abs(int(a.byte()[3 * i + c]) - int(b.byte()[3 * i + c]));
            sum += delta;
            off = off || delta > CHANNEL_TOLERANCE;
        }
        differing += off ? 1 : 0;
    }
    d.differingShare = double(differing) / double(n);
    d.meanChannel = sum / double(3 * n);
    return d;
}

}  // namespace

TEST(SoccerFrame, MatchesTheReferencePicture) {
    // The HUD's frame-rate figure and pie chart show measured times; the
    // compared picture leaves the HUD out.
    vosk::appRunner.setShowHUD(false);
    harness::SoccerMatch match;
    for (int i = 0; i < FRAMES_BEFORE_CAPTURE; ++i) match.frame();
    const G3D::GImage& frame = match.capturedFrame();
    ASSERT_EQ(1024, frame.width());
    ASSERT_EQ(768, frame.height());

    if (const char* out = std::getenv("VELMARIN_WRITE_SOCCER_REFERENCE")) {
        frame.save(out);
        GTEST_SKIP() << "reference written to " << out;
    }
    const G3D::GImage reference(std::string(VELMARIN_SOURCE_DIR) + "/tests/game/data/soccer_frame.png");
    const Difference d = compare(frame, reference);
    if (d.differingShare > DIFFERING_SHARE || d.meanChannel > MEAN_TOLERANCE) {
        const std::string actual = testsupport::keptPicturePath("soccer_frame_actual.png");
        frame.save(actual);
        ADD_FAILURE() << "the soccer frame differs from the reference: " << 100 * d.differingShare
                      << " % of pixels, mean channel difference " << d.meanChannel << " (picture in " << actual
                      << ")";
    }
}
