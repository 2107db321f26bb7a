// The application settings of tests that run a GApp (the game, the applets).
#pragma once

#include "G3D/GApp.h"

namespace testsupport {

// A window of width x height pixels (or, when headless, no window and no
// OpenGL), with no licence file written into the test's folder.
inline G3D::GApp::Settings appSettings(bool headless, int width, int height) {
    G3D::GApp::Settings s;
    s.headless = headless;
    s.window.width = width;
    s.window.height = height;
    s.writeLicenseFile = false;
    return s;
}

}  // namespace testsupport
