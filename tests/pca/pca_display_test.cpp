// Drawing of the PCA controller's plot and of the circle guide, read back
// from the frame buffer (run under Xvfb).
#include <gtest/gtest.h>

#include "G3D/GCamera.h"
#include "G3D/debugAssert.h"
#include "circleguide.h"
#include "common/gltest.h"
#include "pcacontroller.h"
#include "vosk/humanoid.h"
#include "vosk/world.h"

using namespace G3D;

namespace {

const Color3 GREEN(0, 1, 0);
const Color3 RED(1, 0, 0);
const Color3 YELLOW(1, 1, 0);
const Color3 BLUE(0, 0, 1);
const Color3 BLACK(0, 0, 0);

class PCADrawing : public gltest::GLTest {
protected:
    void TearDown() override {
        gltest::GLTest::TearDown();
        vosk::World::destroyInstance();
    }

    // A controller whose path is set by the test, over the box [0, 1] x [0, 1].
    static std::unique_ptr<PCAController> plot(const Array<Vector2>& points) {
        std::unique_ptr<PCAController> pca(
            new PCAController(vosk::Humanoid::create("pca", "mocap/archery.bvh", false)));
        pca->path = points;
        pca->minX = pca->minY = 0;
        pca->maxX = pca->maxY = 1;
        return pca;
    }
};

TEST_F(PCADrawing, PathIsDrawnOverTheWholeWindow) {
    // 256 x 256: (0.25, 0.25) -> (64, 64), (0.75, 0.25) -> (192, 64),
    // (0.75, 0.75) -> (192, 192); points 10 pixels wide, lines 5.
    Array<Vector2> points;
    points.append(Vector2(0.25f, 0.25f), Vector2(0.75f, 0.25f), Vector2(0.75f, 0.75f));
    std::unique_ptr<PCAController> pca = plot(points);
    const int depth = rd()->stateStackDepth();
    pca->onGraphics(rd());
    EXPECT_EQ(rd()->stateStackDepth(), depth);

    EXPECT_TRUE(gltest::pixelNear(rd(), 61, 67, GREEN));    // first point, beside its line
    EXPECT_TRUE(gltest::pixelNear(rd(), 196, 60, YELLOW));  // middle point
    EXPECT_TRUE(gltest::pixelNear(rd(), 196, 196, RED));    // last point
    EXPECT_TRUE(gltest::pixelNear(rd(), 128, 64, BLUE));    // first segment
    EXPECT_TRUE(gltest::pixelNear(rd(), 192, 128, BLUE));   // second segment
    EXPECT_TRUE(gltest::pixelNear(rd(), 128, 128, BLACK));
    EXPECT_TRUE(gltest::pixelNear(rd(), 64, 192, BLACK));
}

TEST_F(PCADrawing, OneFramePathIsOneRedPointAndNoLine) {
    Array<Vector2> points;
    points.append(Vector2(0.5f, 0.5f));
    std::unique_ptr<PCAController> pca = plot(points);
    pca->onGraphics(rd());
    EXPECT_TRUE(gltest::pixelNear(rd(), 128, 128, RED));
    EXPECT_TRUE(gltest::pixelNear(rd(), 140, 128, BLACK));

    // An empty path draws nothing.
    rd()->clear();
    pca->path.clear();
    pca->onGraphics(rd());
    EXPECT_TRUE(gltest::pixelNear(rd(), 128, 128, BLACK));
}

TEST_F(PCADrawing, CircleAndPointInWorldSpace) {
    GCamera camera;
    camera.setPosition(Vector3(0, 0, 10));
    camera.lookAt(Vector3(0, 0, 0));
    rd()->setProjectionAndCameraMatrix(camera);

    // A circle of radius 2 in the xy plane, seen face-on, its point at the top.
    CircleGuide guide(2, Vector3(0, 0, 1), nullptr, Vector3(0, 0, 0), 0, float(halfPi()));
    guide.render(rd());

    // Along the middle row the ring crosses at the same distance left and
    // right of the centre; straight up the middle column the red point sits
    // on the ring.
    const int mid = gltest::WINDOW_WIDTH / 2;
    int left = -1, right = -1;
    for (int x = 0; x < gltest::WINDOW_WIDTH; ++x) {
        const Color4 c = rd()->readPixel(x, mid);
        if (c.b > 0.3f && c.r < 0.1f) {
            if (left < 0) left = x;
            right = x;
        }
    }
    ASSERT_GE(left, 0);
    const int radius = mid - left;
    EXPECT_GT(radius, 10);
    EXPECT_NEAR(right - mid, radius, 2);
    int top = -1;
    for (int y = 0; y < mid; ++y) {
        const Color4 c = rd()->readPixel(mid, y);
        if (c.r > 0.3f && c.b < 0.1f) {
            top = y;
            break;
        }
    }
    ASSERT_GE(top, 0);
    // The point's sphere has a tenth of the circle's radius.
    EXPECT_NEAR(mid - top, radius * 1.1, 3);
    EXPECT_TRUE(gltest::pixelNear(rd(), mid, mid, BLACK));
}

}  // namespace
