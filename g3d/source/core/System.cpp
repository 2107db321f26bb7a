#include "G3D/System.h"

#include <chrono>
#include <thread>

namespace G3D {

double System::time() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void System::sleep(double seconds) {
    // NaN fails the comparison and returns too.
    if (!(seconds > 0.0)) return;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace G3D
