// Fuzz target: the PCA controller's readers, the basis and the MOTION section,
// each on the same text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "G3D/TextInput.h"
#include "common/fuzz_target.h"
#include "pcacontroller.h"

int fuzzOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        std::unique_ptr<G3D::TextInput> in(PCAController::openString(text));
        std::unique_ptr<Matrix<double>> basis(PCAController::loadBasis(*in));
    } catch (const std::runtime_error&) {
    }
    try {
        std::unique_ptr<G3D::TextInput> in(PCAController::openString(text));
        std::unique_ptr<Matrix<double>> motion(PCAController::loadMotionData(*in));
        if (motion->numCols() != 84) __builtin_trap();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
