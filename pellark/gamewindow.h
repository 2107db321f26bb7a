// The application's window, shared with the robot controllers and menus that
// read its size.
#pragma once

namespace G3D {
class GWindow;
}  // namespace G3D

// Set by the game application's constructor and never cleared; null before
// (and in headless tools and tests). Not owned.
extern G3D::GWindow* gameWindow;

// The size of gameWindow in pixels. Choice: with no window (headless tools
// and tests) the size given to setHeadlessWindowSize, 1024 x 768 until then.
int gameWindowWidth();
int gameWindowHeight();

// The size reported while gameWindow is null (pixels).
void setHeadlessWindowSize(int width, int height);
