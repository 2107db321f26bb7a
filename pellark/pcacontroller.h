// PCAController: drives a motion-capture humanoid from a point in a
// two-dimensional pose space. A principal-component basis of humanoid poses
// (two components over the skeleton's 84 channel values, a mean frame and the
// components' scales) is read from a text file, and a BVH motion is read as a
// table of channel rows. Every motion frame is projected onto the components,
// which gives a path in the latent plane; the controller draws the path over
// the whole window and, every input phase, maps the mouse into the latent
// plane, rebuilds a channel row from the basis and makes a one-pose motion of
// it the humanoid's current motion, which the humanoid's playback follows.
#pragma once

#include <memory>
#include <string>

#include "G3D/Array.h"
#include "G3D/Vector2.h"
#include "charactercontroller.h"
#include "matrix.h"
#include "vosk/humanoid.h"
#include "robotsettings.h"

namespace G3D {
class GWindow;
class TextInput;
}  // namespace G3D

class PCAController : public CharacterController {
public:
    // Reads the motion (PCASettings::motionFile) and the basis
    // (PCASettings::basisFile), projects the motion and takes gameWindow.
    // Keeps a reference to humanoid. A file that cannot be read throws
    // (G3D::TextInput errors, vosk::SkeletonFileError) out of the constructor.
    explicit PCAController(const vosk::HumanoidRef& humanoid);
    ~PCAController() override;

    // Reads both files again and projects the motion anew. Both files are read
    // before anything is replaced, so a file that throws leaves the
    // controller as it was.
    void reload(std::string basisFile, std::string motionFile);

    // Maps the mouse (whole pixels) over the window to a pose, every call.
    void onUserInput(G3D::UserInput& ui) override;

    // Draws the projected motion over the whole render target: the first
    // point green, the last red, the others yellow, joined by blue lines.
    void onGraphics(G3D::RenderDevice* rd) override;

    // Maps the window point (x, y) (pixels, origin top left, y down) of a
    // width x height window into the latent plane, rebuilds the pose there
    // and makes a one-pose motion of it the humanoid's current motion.
    void applyPoint(int x, int y, int width, int height);

    // Loads the motion file as a motion of the humanoid and plays it from
    // frame 0.
    void playMotionFile();

    // Makes a motion with one pose per path point, in path order, the
    // humanoid's current motion.
    void motionFromPath();

    // ---- Steps, public for the tests ---------------------------------------

    // Reads the MOTION section of a BVH file: one row of CHANNELS values per
    // frame. Throws TextInput errors for a missing header word or a token that
    // is not a number, and vosk::SkeletonFileError for a file without MOTION
    // or a frame count below 0 or above PCASettings::maxFrames. The caller
    // owns the result.
    static Matrix<double>* loadMotionData(const std::string& fileName);
    static Matrix<double>* loadMotionData(G3D::TextInput& input);

    // Reads the BASIS_ROWS x CHANNELS basis (the first 336 numbers; the rest
    // of the file is ignored). Throws TextInput errors. The caller owns it.
    static Matrix<double>* loadBasis(const std::string& fileName);
    static Matrix<double>* loadBasis(G3D::TextInput& input);

    // A tokenizer with the options of both files ('#' comments, no "//"
    // comments) over a file or over text in memory. The caller owns it.
    static G3D::TextInput* openFile(const std::string& fileName);
    static G3D::TextInput* openString(const std::string& text);

    // Fills path with each motion row's (component 0, component 1) dot
    // products and sets the bounding box of the path.
    void projectMotion();

    // The 1 x CHANNELS row at latent point (x, y): mean + scale0 x x x
    // component 0 + scale1 x y x component 1.
    Matrix<double> reconstructFrame(double x, double y) const;

    // Turns a row laid out as the root's channels followed by the channels of
    // bones 1, 2, ... N (degrees, translations) into a pose. A skeleton whose
    // channels do not number CHANNELS asserts; channels beyond the row read 0.
    vosk::Humanoid::Pose frameToPose(const Matrix<double>& row) const;

    // The path's bounding box stretched over a width x height window (pixels,
    // y down): minX at the left edge, minY at the top. A box of zero width or
    // height maps to the middle of the window, and a window side below one
    // pixel counts as one pixel.
    G3D::Vector2 latentToScreen(const G3D::Vector2& point, double width, double height) const;
    G3D::Vector2 screenToLatent(const G3D::Vector2& point, double width, double height) const;

    // The projected motion, one point per motion frame.
    G3D::Array<G3D::Vector2> path;
    // BASIS_ROWS x CHANNELS: components 0 and 1, the mean frame, the scales.
    std::unique_ptr<Matrix<double>> basis;
    // One row of CHANNELS values per motion frame.
    std::unique_ptr<Matrix<double>> motion;
    std::string motionFile;
    // The application's window (not owned; null in headless use, where
    // onUserInput takes the size from gameWindowWidth/Height).
    G3D::GWindow* window;
    // Bounding box of path.
    double maxX;
    double minX;
    double maxY;
    double minY;

private:
    vosk::HumanoidRef _character;

    // A new motion for the humanoid's skeleton with one pose per latent point.
    vosk::Humanoid::MotionRef latentMotion(const G3D::Array<G3D::Vector2>& points) const;
};
