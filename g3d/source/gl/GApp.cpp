#include "G3D/GApp.h"

#include <SDL2/SDL.h>

#include <cstdarg>
#include <cstdio>
#include <stdexcept>

#include "G3D/Draw.h"
#include "G3D/GLCaps.h"
#include "G3D/Log.h"
#include "G3D/Rect2D.h"
#include "G3D/RenderDevice.h"
#include "G3D/System.h"
#include "G3D/UserInput.h"
#include "G3D/Texture.h"
#include "G3D/VARArea.h"
#include "G3D/debugAssert.h"
#include "G3D/fileutils.h"

namespace G3D {

namespace {

const char* const LICENSE_TEXT =
    "This program is built on Velmarin's platform layer, which was written for\n"
    "this game in the style of the G3D library's interface. It uses SDL2,\n"
    "OpenGL, libpng, libjpeg and zlib under their own licences.\n"
    "\n"
    "The platform layer is part of the game and is distributed with it under\n"
    "the game's terms. It is provided as is, without warranty of any kind.\n";

// Where the debug camera starts: it shows the soccer field, the race lines
// and the menu background.
const Vector3 INITIAL_DEBUG_CAMERA_POSITION(0, 8, 25);

// Size and placement of the on-screen debug text, pixels.
const double DEBUG_TEXT_SIZE = 12;
const float DEBUG_TEXT_MARGIN = 5;

// Choice: only a missing licence file is written. One that is there but
// cannot be reached is left as it is, and one that cannot be written is
// left out, both silently: the program needs neither.
void writeLicense() {
    std::string reason;
    if (lookUpFile(GApp::LICENSE_FILENAME, reason) != FileLookup::MISSING) return;
    if (std::FILE* f = openFile(GApp::LICENSE_FILENAME, FileAccess::WRITE, reason)) {
        std::fputs(LICENSE_TEXT, f);
        std::fclose(f);
    }
}

// True when folder holds fileName, reachable or not (choice: a font that is
// there but cannot be reached is still the one meant; loading it says why).
bool holds(const std::string& folder, const std::string& fileName) {
    std::string reason;
    return lookUpFile(folder + fileName, reason) != FileLookup::MISSING;
}

std::string resolveDataDir(const std::string& given, const std::string& fontName) {
    std::string dir = given;
    if (dir == "<AUTO>") {
        if (holds("./", fontName)) {
            dir = "./";
        } else if (holds("data/", fontName)) {
            dir = "data/";
        } else {
            dir = "./";
        }
    }
    if (dir.empty()) dir = "./";
    if (dir.back() != '/') dir += "/";
    return dir;
}

}  // namespace

const char* GApp::LICENSE_FILENAME = "g3d-license.txt";

RealTime GApp::defaultNow() { return System::time(); }

GApp::GApp(const Settings& settings) : m_settings(settings) {
    Log::setCommonFile(settings.logFilename);
    if (settings.writeLicenseFile) writeLicense();

    if (!settings.headless) {
        m_sdlStarted = GWindow::startVideo();
        try {
            m_window = GWindow::create(settings.window);
        } catch (...) {
            if (m_sdlStarted) SDL_Quit();
            throw;
        }
        renderDevice = new RenderDevice(m_window);
        Log::common()->printf("Renderer: %s\nVendor: %s\nOpenGL: %s\n", GLCaps::renderer().c_str(),
                              GLCaps::vendor().c_str(), GLCaps::glVersion().c_str());
    }
    userInput = new UserInput();

    dataDir = resolveDataDir(settings.dataDir, settings.debugFontName);

    const std::string candidates[2] = {dataDir + settings.debugFontName, settings.debugFontName};
    debugFontError = "The debug font \"" + settings.debugFontName + "\" is neither in \"" + dataDir +
                     "\" nor in the working folder";
    for (const std::string& name : candidates) {
        // Only a font that does not exist is passed over as missing; one that
        // is there but cannot be reached is refused by the reader, with the
        // system's reason.
        std::string reason;
        if (lookUpFile(name, reason) == FileLookup::MISSING) continue;
        try {
            debugFont = GFont::fromFile(name);
            debugFontError.clear();
            break;
        } catch (const std::exception& e) {
            debugFontError = e.what();
        }
    }

    CoordinateFrame start(INITIAL_DEBUG_CAMERA_POSITION);
    start.lookAt(Vector3(0, 0, 0));
    debugCamera.setCoordinateFrame(start);
    debugController.setCoordinateFrame(start);
    debugController.setActive(false);
    m_attachedFrame = debugCamera.getCoordinateFrame();
}

GApp::~GApp() {
    delete userInput;
    userInput = nullptr;
    delete renderDevice;
    renderDevice = nullptr;
    // Deleting the window deletes the context: GL-backed objects released
    // later skip their GL calls.
    delete m_window;
    m_window = nullptr;
    if (m_sdlStarted) SDL_Quit();
}

void GApp::main() {}

void GApp::setDebugMode(bool b) { m_debugMode = b; }

void GApp::debugPrintf(const char* fmt, ...) {
    char buf[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof(buf), fmt, args);
    va_end(args);
    debugText.append(buf);
}

void GApp::renderDebugInfo() {
    if (!renderDevice || debugFont.isNull() || (!debugShowText && !debugShowRenderingStats)) return;
    RenderDevice* rd = renderDevice;
    rd->push2D();
    Vector2 pos(DEBUG_TEXT_MARGIN, DEBUG_TEXT_MARGIN);
    const Color4 color(1, 1, 1, 1), outline(0, 0, 0, 1);
    if (debugShowRenderingStats) {
        char line[256];
        std::snprintf(line, sizeof(line), "%d fps  %d tris  %.1f MB textures  %.1f MB VAR",
                      int(graphicsWatch.smoothFPS() + 0.5), rd->getTrianglesPerFrame(),
                      Texture::sizeOfAllTexturesInMemory() / 1e6, VARArea::sizeOfAllVARAreasInMemory() / 1e6);
        pos.y += debugFont->draw2D(rd, line, pos, DEBUG_TEXT_SIZE, color, outline).y;
        pos.y += debugFont->draw2D(rd, rd->getCardDescription(), pos, DEBUG_TEXT_SIZE, color, outline).y;
    }
    if (debugShowText) {
        for (const std::string& s : debugText) pos.y += debugFont->draw2D(rd, s, pos, DEBUG_TEXT_SIZE, color, outline).y;
    }
    rd->pop2D();
}

bool GApp::pollEvent(GEvent& e) { return m_window && m_window->pollEvent(e); }

void GApp::attachDebugController() {
    CoordinateFrame cam = debugCamera.getCoordinateFrame();
    if (cam != m_attachedFrame) {
        debugController.setCoordinateFrame(cam);
    } else {
        debugCamera.setCoordinateFrame(debugController.getCoordinateFrame());
    }
    m_attachedFrame = debugCamera.getCoordinateFrame();
}

void GApp::report(const std::string& message) {
    m_endedWithError = true;
    Log::common()->printf("Uncaught exception: %s\n", message.c_str());
    bool ignoreAlways = false;
    _internal::handleAssertion("false", message, __FILE__, __LINE__, &ignoreAlways);
}

void GApp::reportError(const std::string& message) {
    std::fprintf(stderr, "Error: %s\n", message.c_str());
    std::fflush(stderr);
    Log::common()->printf("Error: %s\n", message.c_str());
}

void GApp::reportWarning(const std::string& message) {
    std::fprintf(stderr, "Warning: %s\n", message.c_str());
    std::fflush(stderr);
    Log::common()->printf("Warning: %s\n", message.c_str());
}

void GApp::run() {
    m_endedWithError = false;
    try {
        main();
    } catch (const char* s) {
        report(s ? s : "(null)");
    } catch (const std::string& s) {
        report(s);
    } catch (const std::exception& e) {
        m_endedWithError = true;
        reportError(e.what());
    }
}

}  // namespace G3D
