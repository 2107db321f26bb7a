// The application settings of tests that run a GApp (the game, the applets).
#pragma once

#include "G3D/GApp.h"
#include "harness/scratch_folder.h"

namespace testsupport {

// A window of width x height pixels (or, when headless, no window and no
// OpenGL), with no licence file, and the log in a scratch folder: nothing
// written into the folder the test runs in.
inline G3D::GApp::Settings appSettings(bool headless, int width, int height) {
    G3D::GApp::Settings s;
    s.headless = headless;
    s.window.width = width;
    s.window.height = height;
    s.writeLicenseFile = false;
    s.logFilename = harness::makeScratchFolder("app") + "/log.txt";
    return s;
}

}  // namespace testsupport
