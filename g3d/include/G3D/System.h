// Time and sleeping.
#pragma once

namespace G3D {

class System {
public:
    // Seconds on a monotonic (steady) clock as a double. Choice: the origin is
    // arbitrary; only differences between two calls are meaningful.
    static double time();

    // Blocks the calling thread for about the given number of seconds;
    // zero or negative returns at once.
    static void sleep(double seconds);
};

}  // namespace G3D
