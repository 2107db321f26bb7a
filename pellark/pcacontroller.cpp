/*
 * Drives the humanoid from points in a two-component pose plane. The constructor and reload read a
 * channel table and a basis, and projectMotion turns each motion row into a latent point and fits
 * a bounding box around those points. screenToLatent and latentToScreen map between that box and
 * the window. Each input phase, applyPoint maps the mouse into the box, reconstructFrame rebuilds
 * a channel row, frameToPose turns the row into a pose, and latentMotion wraps the poses into the
 * humanoid's current motion. onGraphics draws the path through the same box, so projectMotion must
 * have run before any mapping or drawing.
 */
#include "pcacontroller.h"

#include <cmath>

#include "G3D/Color4.h"
#include "G3D/GWindow.h"
#include "G3D/Matrix3.h"
#include "G3D/RenderDevice.h"
#include "G3D/UserInput.h"
#include "G3D/debugAssert.h"
#include "G3D/g3dmath.h"
#include "gamewindow.h"

using namespace G3D;
using vosk::Humanoid;

PCAController::PCAController(const vosk::HumanoidRef& humanoid)
    : window(nullptr),
      maxX(PCASettings::boxStartMax),
      minX(PCASettings::boxStartMin),
      maxY(PCASettings::boxStartMax),
      minY(PCASettings::boxStartMin),
      _character(humanoid) {
    const std::string basisFile = PCASettings::basisFile;
    motionFile = PCASettings::motionFile;
    motion.reset(loadMotionData(motionFile));
    basis.reset(loadBasis(basisFile));
    projectMotion();
    window = gameWindow;
}

PCAController::~PCAController() {}

void PCAController::reload(std::string basisFile, std::string motionFileName) {
    std::unique_ptr<Matrix<double>> newMotion(loadMotionData(motionFileName));
    std::unique_ptr<Matrix<double>> newBasis(loadBasis(basisFile));
    // projectMotion appends to path rather than replacing it, so the old path is cleared here.
    // This happens only after both new files have loaded.
    path.clear();
    motionFile = motionFileName;
    motion = std::move(newMotion);
    basis = std::move(newBasis);
    projectMotion();
}

void PCAController::onUserInput(UserInput& ui) {
    const Vector2 mouse = ui.mouseXY();
    // Without a window the size comes from the game's globals. The mouse position is truncated to
    // whole pixels.
    const int width = window ? window->width() : gameWindowWidth();
    const int height = window ? window->height() : gameWindowHeight();
    applyPoint(static_cast<int>(mouse.x), static_cast<int>(mouse.y), width, height);
}

void PCAController::projectMotion() {
    // The box restarts from the settings' start box and only grows, so it always contains that box
    // even for a short or empty path.
    maxX = PCASettings::boxStartMax;
    maxY = PCASettings::boxStartMax;
    minX = PCASettings::boxStartMin;
    minY = PCASettings::boxStartMin;

    const Matrix<double>& b = *basis;
    const Matrix<double>& m = *motion;
    for (int f = 0; f < m.numRows(); ++f) {
        double x = 0;
        double y = 0;
        // Each point is the dot product of the frame's raw channel row with basis row 0 (x) and
        // basis row 1 (y).
        for (int c = 0; c < PCASettings::channels; ++c) {
            x += b[0][c] * m[f][c];
            y += b[1][c] * m[f][c];
        }
        path.append(Vector2(static_cast<float>(x), static_cast<float>(y)));
    }
    for (int i = 0; i < path.size(); ++i) {
        const Vector2& p = path[i];
        if (p.x > maxX) maxX = p.x;
        if (p.x < minX) minX = p.x;
        if (p.y > maxY) maxY = p.y;
        if (p.y < minY) minY = p.y;
    }
}

Matrix<double> PCAController::reconstructFrame(double x, double y) const {
    const Matrix<double>& b = *basis;
    Matrix<double> newPose(1, PCASettings::channels);
    for (int j = 0; j < PCASettings::channels; ++j) {
        // Row 2 is the mean and row 3 holds the two scales. For example, mean 10, scale0 0.5,
        // component0 value 1, x = 2 and y = 0 give 10 + 0.5 * 1 * 2 = 11.
        newPose[0][j] = b[2][j] + b[3][0] * b[0][j] * x + b[3][1] * b[1][j] * y;
    }
    return newPose;
}

Humanoid::Pose PCAController::frameToPose(const Matrix<double>& row) const {
    Humanoid& h = *_character;
    const int n = h.idTable.size();

    // The row must hold exactly the skeleton's channels; a longer skeleton
    // would read past it (those channels then read 0).
    int channels = h.root.order.size();
    // Only ids 1..n that are present in idTable count, matching the order in which the loop below
    // reads channels.
    for (int id = 1; id <= n; ++id) {
        if (Humanoid::Bone* const* bone = h.idTable.getPointer(id)) channels += (*bone)->order.size();
    }
    debugAssertM(channels == row.numCols(),
                 "The skeleton has " + std::to_string(channels) + " channels; the pose row has " +
                     std::to_string(row.numCols()) + ".");

    Humanoid::Pose pose;
    int index = 0;
    // The row is consumed in order: root first, then bones by id. A missing id is skipped without
    // advancing index, so later bones read the following values.
    for (int id = 0; id <= n; ++id) {
        const Humanoid::Node* node = &h.root;
        if (id != 0) {
            Humanoid::Bone* const* bone = h.idTable.getPointer(id);
            debugAssertM(bone != nullptr, "_character->idTable.containsKey(id)");
            if (bone == nullptr) continue;
            node = *bone;
        }
        Matrix3 R = Matrix3::identity();
        Vector3 translation(0, 0, 0);
        // Channels compose by right multiplication in file order, so the order Z X Y gives Rz * Rx
        // * Ry. Rotation values are degrees and translation values are used as they are.
        for (int i = 0; i < node->order.size(); ++i) {
            const double value = index < row.numCols() ? row[0][index] : 0.0;
            ++index;
            const double radians = toRadians(value);
            switch (node->order[i]) {
            case vosk::CHANNEL_ROTATE_X:
                R = R * Matrix3::fromAxisAngle(Vector3(1, 0, 0), static_cast<float>(radians));
                break;
            case vosk::CHANNEL_ROTATE_Y:
                R = R * Matrix3::fromAxisAngle(Vector3(0, 1, 0), static_cast<float>(radians));
                // Only the root's Y rotation is recorded as yaw, in radians.
                if (id == 0) pose.yaw = radians;
                break;
            case vosk::CHANNEL_ROTATE_Z:
                R = R * Matrix3::fromAxisAngle(Vector3(0, 0, 1), static_cast<float>(radians));
                break;
            case vosk::CHANNEL_TRANSLATE_X:
                translation.x = static_cast<float>(value);
                break;
            case vosk::CHANNEL_TRANSLATE_Y:
                translation.y = static_cast<float>(value);
                break;
            case vosk::CHANNEL_TRANSLATE_Z:
                translation.z = static_cast<float>(value);
                break;
            default:
                debugAssertM(false, "ERROR: Invalid degree of freedom in BVH file");
                break;
            }
        }
        if (id == 0) {
            pose.root = CoordinateFrame(R, translation);
        } else {
            pose.rotations.set(node->name, R);
        }
    }
    return pose;
}

namespace {
// A window side in pixels, at least one pixel.
double windowSide(double side) {
    return side >= 1.0 ? side : 1.0;
}
}  // namespace

Vector2 PCAController::screenToLatent(const Vector2& s, double width, double height) const {
    // For example, with minX -2, maxX 2 and width 800, pixel 400 maps to 4 / 800 * 400 - 2 = 0.
    const double x = std::fabs(maxX - minX) / windowSide(width) * s.x + minX;
    const double y = std::fabs(maxY - minY) / windowSide(height) * s.y + minY;
    return Vector2(static_cast<float>(x), static_cast<float>(y));
}

Vector2 PCAController::latentToScreen(const Vector2& p, double width, double height) const {
    width = windowSide(width);
    height = windowSide(height);
    const double spanX = std::fabs(maxX - minX) / width;
    const double spanY = std::fabs(maxY - minY) / height;
    // A box of zero width (or height) has all its points in the middle.
    const double x = spanX > 0 ? (p.x - minX) / spanX : width / 2;
    const double y = spanY > 0 ? (p.y - minY) / spanY : height / 2;
    return Vector2(static_cast<float>(x), static_cast<float>(y));
}

Humanoid::MotionRef PCAController::latentMotion(const Array<Vector2>& points) const {
    // One frame per point, in order, with the frame time taken from the settings.
    Humanoid::MotionRef newMotion = new Humanoid::Motion();
    newMotion->skeletonName = _character->skeletonName;
    newMotion->frameTime = PCASettings::latentFrameTime;
    for (int i = 0; i < points.size(); ++i) {
        const Matrix<double> newPose = reconstructFrame(points[i].x, points[i].y);
        newMotion->frames.append(frameToPose(newPose));
    }
    return newMotion;
}

void PCAController::applyPoint(int x, int y, int width, int height) {
    const Vector2 projSpace =
        screenToLatent(Vector2(static_cast<float>(x), static_cast<float>(y)), width, height);
    Array<Vector2> points;
    points.append(projSpace);
    // Each call replaces the whole current motion with a single-pose motion.
    _character->currentMotion = latentMotion(points);
}

void PCAController::motionFromPath() {
    _character->currentMotion = latentMotion(path);
}

void PCAController::playMotionFile() {
    // This reads the file name last set by the constructor or by reload.
    Humanoid::MotionRef loaded = _character->loadMotion(motionFile);
    _character->setMotion(loaded, 0);
}

void PCAController::onGraphics(RenderDevice* rd) {
    // An empty path (a motion of no frames) has nothing to draw.
    if (path.size() == 0) return;
    const double w = rd->width();
    const double h = rd->height();
    const float a = PCASettings::plotAlpha;

    // push2D works in pixel coordinates with y down, matching latentToScreen. Each push is paired
    // with a pop below.
    rd->pushState();
    rd->push2D();
    rd->setPointSize(PCASettings::pointSize);
    rd->setLineWidth(PCASettings::lineWidth);

    const int n = path.size();
    rd->beginPrimitive(RenderDevice::POINTS);
    rd->setColor(Color4(0, 1, 0, a));
    // The first and last points are sent separately to colour them. With a single point it is
    // drawn twice, green then red, and the middle loop does nothing.
    rd->sendVertex(latentToScreen(path[0], w, h));
    rd->setColor(Color4(1, 0, 0, a));
    rd->sendVertex(latentToScreen(path[n - 1], w, h));
    rd->setColor(Color4(1, 1, 0, a));
    for (int i = 1; i < n - 1; ++i) rd->sendVertex(latentToScreen(path[i], w, h));
    rd->endPrimitive();

    rd->beginPrimitive(RenderDevice::LINES);
    rd->setColor(Color4(0, 0, 1, a));
    // n - 1 segments, each sent as its own pair of vertices, so every inner point is sent twice.
    for (int j = 0; j + 1 < n; ++j) {
        rd->sendVertex(latentToScreen(path[j], w, h));
        rd->sendVertex(latentToScreen(path[j + 1], w, h));
    }
    rd->endPrimitive();

    rd->pop2D();
    rd->popState();
}
