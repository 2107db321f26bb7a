// SegmentedCrawlerController: the crawler on the mouse. The window around its
// centre is cut into four sectors, one per leg; while the mouse is outside
// the dead zone, the leg of its sector strides. Draws the ring and the sector
// borders as an overlay.
#pragma once

#include <vector>

#include "G3D/Vector2.h"
#include "crawlercontroller.h"

class SegmentedCrawlerController : public CrawlerController {
public:
    // One sector's reaction to the mouse.
    class Segment {
    public:
        virtual ~Segment() {}
        virtual void activate(G3D::UserInput& ui) = 0;
    };

    // Starts one action of the controller, and no second one while the first
    // is still running (busyTime seconds of the task clock), so a mouse
    // resting in a sector, also while the game is paused, keeps at most one
    // stride of that leg queued.
    class CrawlerSegment : public Segment {
    public:
        // controller is not owned.
        CrawlerSegment(CrawlerController* controller, Action action, float busyTime);
        // Ignores the input; calls the action (virtually) unless it is running.
        void activate(G3D::UserInput& ui) override;
        // True from the action's start until busyTime has passed.
        bool isRunning() const { return running; }

        CrawlerController* controller;
        Action action;
        float busyTime;

    private:
        void finished() { running = false; }
        bool running = false;
    };

    explicit SegmentedCrawlerController(const CrawlerCharacterRef& crawler);
    // Deletes the segments.
    ~SegmentedCrawlerController() override;

    // The base's task step.
    void onSimulation(double rdt, double sdt, double idt) override;
    // Activates the segment under the mouse, if any; no button is needed.
    void onUserInput(G3D::UserInput& ui) override;
    // The ring of radius deadZoneRadius around the window centre and the four
    // sector borders, green, in window pixels (needs a GL context).
    void onGraphics(G3D::RenderDevice* rd) override;

    // The segment under the mouse in the application's window, or null in the
    // dead zone.
    Segment* segmentAt(G3D::UserInput& ui);
    // The sector index (0 above right, 1 above left, 2 below left, 3 below
    // right; y grows downwards) of mouse in a window of width x height
    // pixels, or -1 in the dead zone.
    int sectorAt(const G3D::Vector2& mouse, int width, int height) const;

    int segmentCount;
    // Pixels.
    float deadZoneRadius;
    // Radians, single precision.
    float segmentAngle;
    // Owned; index = sector number.
    std::vector<Segment*> segments;
};
