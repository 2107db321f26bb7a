// Stopwatch: times one phase of a frame (tick ... tock) and the frame rate
// (time between successive ticks), raw and smoothed.
//
// Choice: the smoothed values are an exponential average with weight 0.1 for
// the newest frame. They are 0 until the first tock (callers dividing by a
// sum of smoothed times must guard against zero); the first measured value
// starts the average.
#pragma once

namespace G3D {

class Stopwatch {
public:
    // Weight of the newest frame in the smoothed values.
    static constexpr double SMOOTHING = 0.1;

    Stopwatch() {}

    // Marks the start of the timed interval (and of a frame for FPS).
    void tick();
    // Marks the end of the timed interval begun by the last tick and updates
    // the smoothed values. A tock without a tick is ignored.
    void tock();

    // tick and tock at an explicit time in seconds (System::time's clock);
    // for tests and replays.
    void tickAt(double now);
    void tockAt(double now);

    // Seconds between the last tick and the following tock.
    double elapsedTime() const { return m_elapsed; }
    double smoothElapsedTime() const { return m_smoothElapsed; }

    // 1 / seconds between the last two ticks; 0 until two ticks happened.
    double FPS() const { return m_fps; }
    double smoothFPS() const { return m_smoothFPS; }

private:
    double m_tickTime = 0.0;
    bool m_ticked = false;
    bool m_haveTock = false;
    double m_elapsed = 0.0;
    double m_smoothElapsed = 0.0;
    double m_fps = 0.0;
    double m_smoothFPS = 0.0;
    bool m_haveSmoothFPS = false;
};

}  // namespace G3D
