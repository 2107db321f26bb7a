/*
 * Reports the game window's pixel size, falling back to a settable headless size (1024 x 768 until
 * changed) while the global window pointer is null.
 */
#include "gamewindow.h"

#include "G3D/GWindow.h"

G3D::GWindow* gameWindow = nullptr;

namespace {
int headlessWidth = 1024;
int headlessHeight = 768;
}  // namespace

int gameWindowWidth() {
    return gameWindow ? gameWindow->width() : headlessWidth;
}

int gameWindowHeight() {
    return gameWindow ? gameWindow->height() : headlessHeight;
}

void setHeadlessWindowSize(int width, int height) {
    headlessWidth = width;
    headlessHeight = height;
}
