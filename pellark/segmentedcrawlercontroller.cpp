#include "segmentedcrawlercontroller.h"

#include <cmath>

#include "G3D/Color4.h"
#include "G3D/RenderDevice.h"
#include "G3D/UserInput.h"
#include "G3D/g3dmath.h"
#include "gamewindow.h"
#include "robotsettings.h"

using namespace G3D;
using namespace RobotSettings;

SegmentedCrawlerController::CrawlerSegment::CrawlerSegment(CrawlerController* c, Action a, float t)
    : controller(c), action(a), busyTime(t) {}

void SegmentedCrawlerController::CrawlerSegment::activate(UserInput& /*ui*/) {
    if (running) return;
    (controller->*action)();
    running = true;
    // Scheduled after the action's own tasks, so it runs after the last of
    // them when both fall due in one step.
    controller->schedule(new MethodInvocationTask<CrawlerSegment>(busyTime, this, &CrawlerSegment::finished));
}

SegmentedCrawlerController::SegmentedCrawlerController(const CrawlerCharacterRef& crawler)
    : CrawlerController(crawler),
      segmentCount(crawlerSegmentCount),
      deadZoneRadius(crawlerDeadZoneRadius),
      segmentAngle(static_cast<float>(toRadians(360.0f / crawlerSegmentCount))) {
    // A stride is over when its push has run, 3d after its start.
    const float strideTime = 3 * legActionDelay;
    segments.push_back(new CrawlerSegment(this, &CrawlerController::strideFrontRightA, strideTime));
    segments.push_back(new CrawlerSegment(this, &CrawlerController::strideFrontLeftA, strideTime));
    segments.push_back(new CrawlerSegment(this, &CrawlerController::strideBackLeftA, strideTime));
    segments.push_back(new CrawlerSegment(this, &CrawlerController::strideBackRightA, strideTime));
}

SegmentedCrawlerController::~SegmentedCrawlerController() {
    // The segments' pending "finished" tasks die unrun with the base.
    for (Segment* s : segments) delete s;
}

void SegmentedCrawlerController::onSimulation(double rdt, double sdt, double idt) {
    CrawlerController::onSimulation(rdt, sdt, idt);
}

int SegmentedCrawlerController::sectorAt(const Vector2& mouse, int width, int height) const {
    const int cx = width / 2;
    const int cy = height / 2;
    const float dx = mouse.x - static_cast<float>(cx);
    const float dy = mouse.y - static_cast<float>(cy);
    if (std::sqrt(dx * dx + dy * dy) <= deadZoneRadius) return -1;
    // The angle and the quotient in double precision with the single-precision
    // constants: straight right of the centre then gives 3 and straight below 2.
    const double angle = std::atan2(static_cast<double>(dy), static_cast<double>(-dx)) + static_cast<float>(pi());
    int index = static_cast<int>(angle / static_cast<double>(segmentAngle));
    // In single precision the quotient can reach the sector count; keep the
    // index inside the table whatever the rounding.
    if (index < 0) index = 0;
    if (index > segmentCount - 1) index = segmentCount - 1;
    return index;
}

SegmentedCrawlerController::Segment* SegmentedCrawlerController::segmentAt(UserInput& ui) {
    const int index = sectorAt(ui.mouseXY(), gameWindowWidth(), gameWindowHeight());
    if (index < 0 || index >= static_cast<int>(segments.size())) return nullptr;
    return segments[static_cast<size_t>(index)];
}

void SegmentedCrawlerController::onUserInput(UserInput& ui) {
    Segment* s = segmentAt(ui);
    if (s) s->activate(ui);
}

void SegmentedCrawlerController::onGraphics(RenderDevice* rd) {
    const float cx = static_cast<float>(gameWindowWidth() / 2);
    const float cy = static_cast<float>(gameWindowHeight() / 2);
    const Vector2 center(cx, cy);
    const Color4 green(0, 1, 0, 1);

    rd->push2D();
    rd->setColor(green);
    rd->setPointSize(overlayPointSize);
    rd->setLineWidth(overlayLineWidth);
    rd->beginPrimitive(RenderDevice::LINE_STRIP);
    for (int i = 0; i <= ringSegments; ++i) {
        const double a = twoPi() * i / ringSegments;
        rd->sendVertex(center + deadZoneRadius * Vector2(static_cast<float>(std::cos(a)),
                                                         static_cast<float>(std::sin(a))));
    }
    rd->endPrimitive();

    // The sector borders, in the same state as the ring.
    rd->beginPrimitive(RenderDevice::LINES);
    for (int i = 0; i < segmentCount; ++i) {
        const double a = twoPi() * i / segmentCount;
        const Vector2 dir(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)));
        rd->sendVertex(center + deadZoneRadius * dir);
        rd->sendVertex(center + 2 * cx * dir);
    }
    rd->endPrimitive();
    rd->pop2D();
}
