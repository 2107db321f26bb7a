/*
 * Runs an applet's frame loop on top of a GApp: run calls beginRun, repeats oneFrame until either
 * app->endProgram or endApplet is set, then calls endRun. Each frame measures the real time since
 * the last frame, drains events, then calls the hooks in a fixed order (input, network,
 * simulation, logic, wait, graphics), timing each stage with one of the app's stopwatches.
 * m_lastTime and m_lastWaitEnd carry timing from one frame to the next, and the real, simulated
 * and ideal clocks add up across frames. The default hooks do nothing or little, and subclasses
 * override them.
 */
#include "G3D/GApplet.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "G3D/GApp.h"
#include "G3D/Log.h"
#include "G3D/Rect2D.h"
#include "G3D/RenderDevice.h"
#include "G3D/System.h"
#include "G3D/UserInput.h"

namespace G3D {

GApplet::GApplet(GApp* a) : app(a) {}

GApplet::~GApplet() {}

bool GApplet::onEvent(const GEvent&) { return false; }

void GApplet::onUserInput(UserInput*) {}

void GApplet::onSimulation(RealTime, SimTime, SimTime) {}

void GApplet::onWait(RealTime t, RealTime desiredFrameDuration) {
    // t is the time since the previous wait ended. For example, at 60 frames per second (0.0167 s)
    // with t = 0.010 it sleeps about 0.0067 s; a frame that overran sleeps 0.
    System::sleep(std::max(0.0, desiredFrameDuration - t));
}

void GApplet::onGraphics(RenderDevice* rd) {
    // oneFrame passes null when the app has no render device.
    if (!rd) return;
    rd->setColorClearValue(Color4(0.1f, 0.5f, 1.0f, 1.0f));
    rd->clear();
}

void GApplet::run() {
    beginRun();
    while (!app->endProgram && !endApplet) oneFrame();
    endRun();
}

void GApplet::beginRun() {
    // Cleared so that run can be called again after an earlier run was ended by a close.
    endApplet = false;
    onInit();
    app->attachDebugController();
    // Seeds both timers so the first frame measures from here rather than from zero.
    m_lastTime = app->now();
    m_lastWaitEnd = m_lastTime;
    m_realTime = m_simTime = m_idealSimTime = 0;
}

void GApplet::endRun() {
    onCleanup();
    Log::common()->printFilesUsed();
}

void GApplet::processEvents() {
    UserInput* ui = app->userInput;
    ui->beginEvents();
    GEvent e;
    while (app->pollEvent(e)) {
        // An event the applet consumes skips the built-in handling below and never reaches
        // UserInput.
        if (onEvent(e)) continue;
        switch (e.type) {
        // A quit, like a window close, stops both the applet and the program and is not forwarded
        // to UserInput.
        case SDL_QUIT:
            app->endProgram = true;
            endApplet = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                app->endProgram = true;
                endApplet = true;
            } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && app->renderDevice) {
                // Resets the viewport to the whole new drawable size.
                app->renderDevice->setViewport(Rect2D::xywh(0, 0, float(app->renderDevice->width()),
                                                            float(app->renderDevice->height())));
            }
            break;
        case SDL_KEYDOWN:
            // Auto-repeat is ignored so that holding Tab toggles the debug controller only once;
            // the key still reaches UserInput below.
            if (app->debugMode() && !e.key.repeat) {
                if (e.key.keysym.sym == SDLK_TAB) {
                    app->debugController.setActive(!app->debugController.active());
                } else if (e.key.keysym.sym == SDLK_ESCAPE && app->debugQuitOnEscape) {
                    // Only endProgram is set, but run's loop tests it too, so the applet stops as
                    // well.
                    app->endProgram = true;
                }
            }
            ui->processEvent(e);
            break;
        default:
            ui->processEvent(e);
            break;
        }
    }
    ui->endEvents();
}

void GApplet::oneFrame() {
    // 1
    RealTime now = app->now();
    RealTime rdt = now - m_lastTime;
    m_lastTime = now;

    // 2
    app->userInputWatch.tickAt(app->now());
    processEvents();
    onUserInput(app->userInput);
    app->userInputWatch.tockAt(app->now());

    // 3
    app->networkWatch.tickAt(app->now());
    onNetwork();
    app->networkWatch.tockAt(app->now());

    // 4
    app->simulationWatch.tickAt(app->now());
    // The step is clamped to [0, MAX_CONTROLLER_STEP] so a long stall cannot move the debug camera
    // by a huge jump.
    app->debugController.doSimulation(std::max(0.0, std::min(MAX_CONTROLLER_STEP, rdt)), *app->userInput);
    app->debugCamera.setCoordinateFrame(app->debugController.getCoordinateFrame());
    double rate = simTimeRate();
    SimTime sdt = rdt * rate;
    // idt does not depend on the measured frame time: at rate 1 and 60 frames per second it is
    // 1/60 each frame, even if rdt was 0.05.
    SimTime idt = rate / desiredFrameRate();
    onSimulation(rdt, sdt, idt);
    m_realTime += rdt;
    m_simTime += sdt;
    m_idealSimTime += idt;
    app->simulationWatch.tockAt(app->now());

    // 5
    app->logicWatch.tickAt(app->now());
    onLogic();
    app->logicWatch.tockAt(app->now());

    // 6
    const RealTime frameDuration = 1.0 / desiredFrameRate();
    const RealTime waitDue = m_lastWaitEnd + frameDuration;
    const RealTime waitStart = app->now();
    app->waitWatch.tickAt(waitStart);
    // For example, with frameDuration 0.0167, m_lastWaitEnd 1.0000 and a wait that ends at 1.0170,
    // waitDue is 1.0167, so the next frame counts from 1.0167.
    onWait(waitStart - m_lastWaitEnd, frameDuration);
    const RealTime waitEnd = app->now();
    app->waitWatch.tockAt(waitEnd);
    // A sleep ends a little after it was due. The next frame counts from
    // when this wait was due to end, so that lateness does not add up frame
    // after frame (unless the wait overslept by a whole frame). A frame whose
    // work did not fit, or whose wait returned before it was due (an unpaced
    // applet), counts from now: counting from the due time would put the
    // count ahead of the clock.
    const bool sleptUntilDue = waitStart < waitDue && waitEnd >= waitDue;
    m_lastWaitEnd = (sleptUntilDue && waitEnd - waitDue < frameDuration) ? waitDue : waitEnd;

    // 7
    app->graphicsWatch.tickAt(app->now());
    RenderDevice* rd = app->renderDevice;
    // The frame is only begun and ended when a device exists; onGraphics is still called with
    // null.
    if (rd) {
        rd->beginFrame();
        // The push/pop pair keeps state set in onGraphics from reaching renderDebugInfo.
        rd->pushState();
    }
    onGraphics(rd);
    if (rd) {
        rd->popState();
        app->renderDebugInfo();
        rd->endFrame();
    }
    // Debug text is dropped after each frame, so it must be added again every frame to stay on
    // screen.
    app->debugText.fastClear();
    app->graphicsWatch.tockAt(app->now());
}

}  // namespace G3D
