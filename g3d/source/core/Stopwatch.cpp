/*
 * Measures frame rate from the gap between successive ticks and work time from each tick to the
 * following tock, smoothing both with moving averages seeded by their first sample; tick and tock
 * read the clock and forward to tickAt and tockAt.
 */
#include "G3D/Stopwatch.h"

#include "G3D/System.h"

namespace G3D {

void Stopwatch::tick() { tickAt(System::time()); }

void Stopwatch::tock() { tockAt(System::time()); }

void Stopwatch::tickAt(double now) {
    if (m_ticked) {
        const double frame = now - m_tickTime;
        // A zero or negative gap gives fps 0, which tockAt leaves out of the smoothed rate.
        m_fps = frame > 0.0 ? 1.0 / frame : 0.0;
    }
    m_tickTime = now;
    m_ticked = true;
}

void Stopwatch::tockAt(double now) {
    if (!m_ticked) return;
    m_elapsed = now - m_tickTime;
    if (!m_haveTock) {
        m_smoothElapsed = m_elapsed;
        m_haveTock = true;
    } else {
        // Moves a fraction SMOOTHING of the way toward the new sample.
        m_smoothElapsed += SMOOTHING * (m_elapsed - m_smoothElapsed);
    }
    if (m_fps > 0.0) {
        if (!m_haveSmoothFPS) {
            m_smoothFPS = m_fps;
            m_haveSmoothFPS = true;
        } else {
            m_smoothFPS += SMOOTHING * (m_fps - m_smoothFPS);
        }
    }
}

}  // namespace G3D
