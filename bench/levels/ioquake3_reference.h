// ioquake3 as the level benchmark's reference, driven through
// ioquake3_reference.sh: it records a demo of each view in a work folder of
// its own, tells where ioquake3's eye was in every 50 ms of each demo, and
// times the demos' playback (timedemo: one frame per 50 ms of demo time).
#pragma once

#include <string>
#include <vector>

#include "harness/quake_eye.h"

class Ioquake3Reference {
public:
    enum class Status { RECORDED, ABSENT, FAILED };

    // What ioquake3 is asked to show.
    struct View {
        std::string name;  // one word
        // False: the eye stands still at places[0] for `seconds`. True: the
        // player runs forward from each of `places` (player origins, as a
        // spawn point gives them) in turn, for `seconds` from each.
        bool run = false;
        double seconds = 0;
        std::vector<harness::QuakeEye> places;
    };

    struct Timing {
        double fps = 0;
        int frames = 0;
    };

    // Makes the work folder, removed with the demos when the program exits.
    Ioquake3Reference();

    // Records every view's demo on the level (its file name without ".bsp").
    // ABSENT when ioquake3 or OpenArena is not installed; FAILED (with a line
    // on standard error) when the script failed.
    Status record(const std::string& level, const std::vector<View>& views);

    // ioquake3's eye every 50 ms of the view's demo, from its snapshots;
    // empty when they could not be read.
    std::vector<harness::QuakeEye> eyes(const std::string& view) const;

    // Plays the view's demo once with timedemo; false when that failed.
    bool play(const std::string& view, Timing& timing) const;

    // The screenshot (JPEG) ioquake3 took at a standing view before recording.
    std::string screenshot(const std::string& view) const;

private:
    std::string m_folder;
};
