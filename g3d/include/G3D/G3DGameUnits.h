// Time units of the application frame, all in seconds as doubles.
#pragma once

namespace G3D {

// Wall-clock seconds (only differences are meaningful).
typedef double RealTime;
// Seconds of simulated time.
typedef double SimTime;
// Seconds of in-game time of day, counted from midnight.
typedef double GameTime;

enum AMPM { AM, PM };

// Seconds since midnight for a 12-hour clock time: 12 AM is midnight and
// 12 PM is noon, so toSeconds(10, 0, 0, AM) is 36000.
inline SimTime toSeconds(int hour, int minute, double seconds, AMPM ap) {
    int h = hour % 12;
    if (ap == PM) h += 12;
    return h * 3600.0 + minute * 60.0 + seconds;
}
inline SimTime toSeconds(int hour, int minute, AMPM ap) { return toSeconds(hour, minute, 0.0, ap); }

}  // namespace G3D
