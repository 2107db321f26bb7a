// The developer applets in a real window under Xvfb: each runs whole frames
// of G3D's loop (events, simulation, logic, graphics) without an assertion,
// and its picture is read back: the sky and the level through the debug
// camera, the crawler through its follow camera, the PCA controller's plot.
#include <cmath>
#include <cstdlib>

#include "G3D/GImage.h"
#include "G3D/RenderDevice.h"
#include "applet_fixture.h"
#include "common/files.h"
#include "common/gltest.h"
#include "pcacontroller.h"
#include "testapplet.h"
#include "testappletvarnit.h"
#include "vosk/camera.h"

using namespace G3D;
using namespace applettest;
using vosk::World;

namespace {


// Draws one graphics phase of the applet into the back buffer (left there
// for reading), then shows it.
template <class A>
class Picture {
public:
    explicit Picture(Harness<A>& h) : rd(h.game->renderDevice) {
        rd->beginFrame();
        rd->pushState();
        h.applet->onGraphics(rd);
        rd->popState();
    }
    ~Picture() { rd->endFrame(); }
    Color4 pixel(int x, int y) const { return rd->readPixel(x, y); }
    // True when a pixel within 5 pixels of p (inside the picture) passes test.
    template <class Test>
    bool anyNear(const Vector2& p, Test test) const {
        for (int y = int(p.y) - 5; y <= int(p.y) + 5; ++y)
            for (int x = int(p.x) - 5; x <= int(p.x) + 5; ++x)
                if (x >= 0 && y >= 0 && x < rd->width() && y < rd->height() && test(pixel(x, y))) return true;
        return false;
    }
    // Saved for a person to look at when VELMARIN_SAVE_FRAMES is set.
    void save(const char* name) const {
        if (std::getenv("VELMARIN_SAVE_FRAMES")) gltest::screenshot(rd).save(testsupport::keptPicturePath(name));
    }
    RenderDevice* rd;
};

// True when the sky's blue is there: blue clearly above red.
bool skyBlue(const Color4& c) { return c.b > 0.5f && c.b > c.r + 0.05f; }

template <class A>
bool opened(Harness<A>& h) {
    return h.game->renderDevice != nullptr && h.game->window() != nullptr;
}

}  // namespace

TEST(AppletsDrawing, CrawlerAppletRunsFramesAndDraws) {
    AssertionRecorder asserts;
    Harness<TestApplet> h(false);
    if (!opened(h)) FAIL() << "no OpenGL window";
    h.applet->beginRun();
    ASSERT_EQ(640, h.game->renderDevice->width());

    // G3D's own loop: F5 unpauses through the applet's engine keys.
    h.input({UserInput::GKEY_F5});
    for (int i = 0; i < 40; ++i) h.applet->oneFrame();
    World* w = World::instance();
    const Vector3 crawler = w->entity("Crawler")->frame().translation;
    EXPECT_TRUE(std::isfinite(crawler.y));
    EXPECT_LT(crawler.y, 2.0f) << "the simulation ran";

    {
        // Through the debug camera at the origin looking along -z: sky above
        // the horizon, the level's ground below it.
        Picture<TestApplet> p(h);
        EXPECT_TRUE(skyBlue(p.pixel(320, 20))) << gltest::describe(p.pixel(320, 20));
        const Color4 below = p.pixel(320, 470);
        EXPECT_FALSE(skyBlue(below)) << gltest::describe(below);
        EXPECT_GT(below.r + below.g + below.b, 0.05f) << gltest::describe(below);
        p.save("testapplet_debug.png");
    }

    // Debug camera off: the follow camera looks at the crawler, drawn in the
    // middle of the picture (not sky).
    h.game->debugController.setActive(false);
    for (int i = 0; i < 5; ++i) h.applet->oneFrame();
    {
        Picture<TestApplet> p(h);
        EXPECT_EQ(&w->camera()->g3dCamera, w->gcamera);
        const Vector3 s = w->gcamera->project(w->entity("Crawler")->frame().translation, p.rd->getViewport());
        EXPECT_NEAR(320, s.x, 40);
        const Color4 c = p.pixel(int(s.x), int(s.y));
        EXPECT_FALSE(skyBlue(c)) << gltest::describe(c);
        p.save("testapplet_follow.png");
    }
    EXPECT_TRUE(asserts.failures.empty()) << asserts.report();
}

TEST(AppletsDrawing, HumanoidAppletRunsFramesAndDrawsThePlot) {
    AssertionRecorder asserts;
    Harness<TestAppletVarnit> h(false);
    if (!opened(h)) FAIL() << "no OpenGL window";
    h.applet->beginRun();

    h.input({UserInput::GKEY_F5, 'o'});
    for (int i = 0; i < 30; ++i) h.applet->oneFrame();
    vosk::HumanoidRef tester = h.applet->humanoid;
    for (int i = 0; i < tester->parts.size(); ++i)
        EXPECT_TRUE(std::isfinite(tester->parts[i]->frame().translation.y)) << tester->parts[i]->name();

    PCAController* pca = h.applet->current();
    ASSERT_NE(nullptr, pca);
    ASSERT_GT(pca->path.size(), 2);
    Picture<TestAppletVarnit> p(h);
    // The plot's first point is green and its last red, drawn over the scene
    // (the path's lines may cover their centres).
    const Vector2 first = pca->latentToScreen(pca->path[0], p.rd->width(), p.rd->height());
    const Vector2 last = pca->latentToScreen(pca->path.last(), p.rd->width(), p.rd->height());
    EXPECT_TRUE(p.anyNear(first, [](const Color4& c) { return c.g > 0.6f && c.r < 0.4f && c.b < 0.4f; }))
        << first.x << ", " << first.y;
    EXPECT_TRUE(p.anyNear(last, [](const Color4& c) { return c.r > 0.6f && c.g < 0.4f && c.b < 0.4f; }))
        << last.x << ", " << last.y;
    p.save("testappletvarnit.png");
    EXPECT_TRUE(asserts.failures.empty()) << asserts.report();
}
