// The PCA controller's file readers: the principal-component basis and the
// MOTION section of a BVH file. Kept apart from the controller so that the
// readers can be tested and fuzzed with the platform core alone.
#include <cmath>
#include <memory>
#include <vector>

#include "G3D/TextInput.h"
#include "pcacontroller.h"

using namespace G3D;

namespace {
TextInput::Options fileOptions() {
    TextInput::Options options;
    options.cppComments = false;
    options.otherCommentCharacter = '#';
    return options;
}
}  // namespace

TextInput* PCAController::openFile(const std::string& fileName) {
    return new TextInput(fileName, fileOptions());
}

TextInput* PCAController::openString(const std::string& text) {
    return new TextInput(TextInput::FROM_STRING, text, fileOptions());
}

Matrix<double>* PCAController::loadMotionData(const std::string& fileName) {
    std::unique_ptr<TextInput> input(openFile(fileName));
    return loadMotionData(*input);
}

Matrix<double>* PCAController::loadMotionData(TextInput& input) {
    // The HIERARCHY is skipped unread; a file without MOTION is unusable.
    for (;;) {
        const Token t = input.peek();
        if (t.type() == Token::END) {
            throw vosk::SkeletonFileError(input.filename(), t.line(), "expected a MOTION section");
        }
        if (t.type() == Token::SYMBOL && t.string() == "MOTION") break;
        input.read();
    }
    input.readSymbol("MOTION");
    input.readSymbol("Frames");
    input.readSymbol(":");
    const int countLine = input.peek().line();
    const double declared = input.readNumber();
    if (!(declared > -1.0) || !(declared < PCASettings::maxFrames + 1.0)) {
        throw vosk::SkeletonFileError(input.filename(), countLine,
                                      "expected a frame count from 0 to " +
                                          std::to_string(PCASettings::maxFrames));
    }
    const int frames = static_cast<int>(declared);
    input.readSymbol("Frame");
    input.readSymbol("Time");
    input.readSymbol(":");
    input.readNumber();

    // The values are gathered before the table is made, and only as they are
    // read, so a frame count that the file does not back with numbers fails
    // without allocating for it.
    std::vector<double> values;
    const size_t total = static_cast<size_t>(frames) * PCASettings::channels;
    for (size_t i = 0; i < total; ++i) values.push_back(input.readNumber());

    std::unique_ptr<Matrix<double>> data(new Matrix<double>(frames, PCASettings::channels));
    size_t k = 0;
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < PCASettings::channels; ++c) (*data)[f][c] = values[k++];
    return data.release();
}

Matrix<double>* PCAController::loadBasis(const std::string& fileName) {
    std::unique_ptr<TextInput> input(openFile(fileName));
    return loadBasis(*input);
}

Matrix<double>* PCAController::loadBasis(TextInput& input) {
    std::unique_ptr<Matrix<double>> data(new Matrix<double>(PCASettings::basisRows, PCASettings::channels));
    for (int r = 0; r < PCASettings::basisRows; ++r)
        for (int c = 0; c < PCASettings::channels; ++c) (*data)[r][c] = input.readNumber();
    return data.release();
}
