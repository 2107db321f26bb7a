// GApp: the application: window, render device, user input, log, debug font,
// debug camera and controller, and the per-phase stopwatches the applet loop
// fills.
//
// Construction order (choice): the log, then the licence file; SDL video, the
// OpenGL window; the RenderDevice; the UserInput; dataDir; the debug font
// (dataDir + name, then the name alone; null when neither loads); the debug
// camera at (0, 8, 25) looking at the origin with its controller inactive;
// the stopwatches and flags.
#pragma once

#include <functional>
#include <string>

#include "G3D/Array.h"
#include "G3D/G3DGameUnits.h"
#include "G3D/GCamera.h"
#include "G3D/GFont.h"
#include "G3D/GWindow.h"
#include "G3D/ManualCameraController.h"
#include "G3D/Stopwatch.h"

namespace G3D {

class RenderDevice;
class UserInput;

// What the application opens. Layer defaults, see the members.
class GAppSettings {
public:
    // Layer default 800 x 600, 1 sample, caption "G3D", not resizable.
    GWindowSettings window;
    // Kept for compatibility; no network device exists.
    bool useNetwork = true;
    // "<AUTO>": "./" when it holds the debug font (one that cannot be
    // reached counts: see lookUpFile), else "data/" when that does, else
    // "./". Always ends in "/".
    std::string dataDir = "<AUTO>";
    std::string debugFontName = "console-small.fnt";
    std::string logFilename = "log.txt";
    // Writes "g3d-license.txt" when that file is missing.
    bool writeLicenseFile = true;
    // Choice (ours): no window, render device or SDL at all; the applet loop
    // still runs (graphics gets a null render device). For tests of the
    // frame logic.
    bool headless = false;
};

class GApp {
public:
    typedef GAppSettings Settings;

    // Name of the licence file written next to the program's data.
    static const char* LICENSE_FILENAME;

    // Throws std::runtime_error when the window cannot be opened (no
    // display among them). A debug font that cannot be loaded leaves
    // debugFont null and says why in debugFontError.
    explicit GApp(const Settings& settings = Settings());

    // Reports a fault of the program's surroundings that ends it (a data
    // file that cannot be read, no display): "Error: " + message on stderr
    // and in the application log. Not an assertion: there is no program
    // error to debug.
    static void reportError(const std::string& message);
    // The same for a fault the program works around: "Warning: " + message.
    static void reportWarning(const std::string& message);

    // The application's body; run() calls it once. Empty here.
    virtual void main();
    // In debug mode Tab toggles the debug controller and Escape ends the
    // program when debugQuitOnEscape is set.
    virtual void setDebugMode(bool b);
    // Adds one line of on-screen debug text for this frame.
    virtual void debugPrintf(const char* fmt, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    // Draws the debug text and the rendering statistics when their flags
    // are on.
    virtual void renderDebugInfo();
    // Deletes the render device and the window and shuts SDL down.
    virtual ~GApp();

    GApp(const GApp&) = delete;
    GApp& operator=(const GApp&) = delete;

    // Calls main() once. A thrown const char* or std::string (a program
    // error) is written to the log and reported through the assertion
    // handler (expression "false", the thrown text as message); a thrown
    // std::exception (a file or the system refused) goes to reportError.
    // Either way the run then ends and endedWithError() is true.
    void run();
    // True when the last run() ended with an exception.
    bool endedWithError() const { return m_endedWithError; }

    bool debugMode() const { return m_debugMode; }
    GWindow* window() const { return m_window; }
    const Settings& settings() const { return m_settings; }

    // Takes the next window-system event; false when none is left (always
    // false without a window).
    bool pollEvent(GEvent& e);

    // Seconds on the frame clock: System::time, unless replaced (tests drive
    // the applet loop with a fake clock).
    RealTime now() const { return m_clock ? m_clock() : defaultNow(); }
    void setClock(std::function<RealTime()> clock) { m_clock = std::move(clock); }

    // Brings debugController and debugCamera together at the start of an
    // applet run: whichever of the two was moved since the last call gives
    // its frame to the other (the camera wins a tie).
    void attachDebugController();

    // Owned; null when headless.
    RenderDevice* renderDevice = nullptr;
    // Owned; never null.
    UserInput* userInput = nullptr;
    // Null when the font could not be loaded; debugFontError then names the
    // file and what is wrong: that it is in neither place only when it does
    // not exist; the system's reason (fileRefusalText) when it cannot be
    // reached; else the reader's refusal.
    GFontRef debugFont;
    std::string debugFontError;
    GCamera debugCamera;
    ManualCameraController debugController;

    bool debugShowText = true;
    bool debugShowRenderingStats = true;
    bool debugQuitOnEscape = true;

    // Folder of the data files, ending in "/".
    std::string dataDir;
    // Set to end every applet loop.
    bool endProgram = false;

    // Time of each phase of the applet frame (see GApplet).
    Stopwatch graphicsWatch;
    Stopwatch logicWatch;
    Stopwatch networkWatch;
    Stopwatch userInputWatch;
    Stopwatch simulationWatch;
    Stopwatch waitWatch;

    // This frame's on-screen debug lines (cleared after each frame).
    Array<std::string> debugText;

private:
    static RealTime defaultNow();
    void report(const std::string& message);

    Settings m_settings;
    GWindow* m_window = nullptr;
    bool m_debugMode = false;
    bool m_endedWithError = false;
    bool m_sdlStarted = false;
    std::function<RealTime()> m_clock;
    CoordinateFrame m_attachedFrame;
};

}  // namespace G3D
