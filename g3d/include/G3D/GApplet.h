// GApplet: one mode of the application, driven frame by frame.
//
// run() = beginRun(); oneFrame() until app->endProgram or endApplet; endRun().
// One frame, in this order (each phase timed by the app's stopwatch):
//  1. now; rdt := now - previous frame's time;
//  2. events (userInputWatch): the UserInput begins the frame; each window
//     event goes to onEvent (a consumed event stops there); quit or window
//     close sets app->endProgram and endApplet; a resize sets the viewport;
//     keys and mouse go to the UserInput; Tab and Escape act only in the
//     app's debug mode. Then onUserInput(userInput);
//  3. onNetwork() (networkWatch);
//  4. simulation (simulationWatch): the debug controller moves with rdt
//     clamped to [0, 0.1] and the debug camera takes its frame; rate :=
//     simTimeRate(); onSimulation(rdt, rdt * rate, rate / desiredFrameRate());
//     the real, simulation and ideal clocks advance by those three;
//  5. onLogic() (logicWatch);
//  6. onWait(now - the end of the previous frame's wait, 1 / desiredFrameRate())
//     (waitWatch): the time since the last wait covers the previous frame's
//     graphics too, so the frames come 1 / desiredFrameRate() apart whenever
//     their work fits in that time (the first frame counts from the start of
//     the run). A wait that slept until it was due counts as ended when it
//     was due, so the sleep's own lateness does not lengthen the frames; a
//     wait that overslept by a whole frame, returned early (an unpaced
//     applet) or had no time left (the work did not fit) counts as ended now;
//  7. graphics (graphicsWatch, ticked at the start so its frame rate is the
//     application's): beginFrame, pushState, onGraphics, popState,
//     app->renderDebugInfo(), endFrame; the debug text is cleared.
#pragma once

#include "G3D/G3DGameUnits.h"
#include "G3D/GEvent.h"

namespace G3D {

class GApp;
class RenderDevice;
class UserInput;

class GApplet {
public:
    explicit GApplet(GApp* app);
    virtual ~GApplet();

    // Runs the applet until it or the program ends.
    void run();
    // The start of run(): clears endApplet, onInit(), attaches the debug
    // controller to the debug camera, starts the clocks at 0.
    void beginRun();
    // One frame (see above).
    void oneFrame();
    // The end of run(): onCleanup(), then the "Files Used" list to the log.
    virtual void endRun();

    void setDesiredFrameRate(float fps) { m_desiredFrameRate = fps > 0 ? fps : m_desiredFrameRate; }
    float desiredFrameRate() const { return m_desiredFrameRate; }
    // Simulation seconds per real second (0 pauses).
    void setSimTimeRate(double r) { m_simTimeRate = r; }
    double simTimeRate() const { return m_simTimeRate; }
    RealTime realTime() const { return m_realTime; }
    SimTime simTime() const { return m_simTime; }
    SimTime idealSimTime() const { return m_idealSimTime; }

    GApp* app;
    // Set to end this applet's run.
    bool endApplet = false;

    // Hooks, in slot order (public so a mode can run one phase itself).
    virtual void onInit() {}
    virtual void onCleanup() {}
    // Returns true when the event is consumed.
    virtual bool onEvent(const GEvent& event);
    virtual void onUserInput(UserInput* ui);
    virtual void onNetwork() {}
    virtual void onSimulation(RealTime rdt, SimTime sdt, SimTime idt);
    virtual void onLogic() {}
    // Sleeps max(0, desiredFrameDuration - t): t is the time spent since the
    // previous frame's wait ended (its graphics and this frame's phases).
    virtual void onWait(RealTime t, RealTime desiredFrameDuration);
    virtual void onGraphics(RenderDevice* rd);

private:
    // Largest real step the debug controller is given, seconds.
    static constexpr double MAX_CONTROLLER_STEP = 0.1;

    void processEvents();

    float m_desiredFrameRate = 60.0f;
    double m_simTimeRate = 1.0;
    RealTime m_realTime = 0;
    SimTime m_simTime = 0;
    SimTime m_idealSimTime = 0;
    RealTime m_lastTime = 0;
    // When the previous frame's wait ended; when it slept until it was due
    // (and less than a frame longer), when it was due to end.
    RealTime m_lastWaitEnd = 0;
};

}  // namespace G3D
