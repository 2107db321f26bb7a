/*
 * Turns SDL events into per-frame key and mouse state. Each frame calls beginEvents, which clears
 * the pressed and released sets and the mouse delta, then processEvent for each event.
 * processEvent maps SDL key and button codes to G3D codes and updates those sets, the held-key set
 * and the mouse position. Queries then read the sets. Mouse buttons and wheel notches share the
 * key sets with keyboard keys, and getX and getY turn the arrow keys into a -1, 0 or 1 axis.
 */
#include "G3D/UserInput.h"

#include <SDL2/SDL.h>

namespace G3D {

UserInput::UserInput() : m_mouse(0, 0), m_mouseDelta(0, 0) {}

int UserInput::sdlKeyToG3D(int k) {
    // Codes below 128 pass through unchanged; the ranges below map by offset, so SDLK_F3 gives
    // GKEY_F1 + 2 and SDLK_KP_5 gives GKEY_KP0 + 5.
    if (k >= 0 && k < 128) return k;
    if (k >= SDLK_F1 && k <= SDLK_F12) return GKEY_F1 + (k - SDLK_F1);
    if (k >= SDLK_F13 && k <= SDLK_F15) return GKEY_F13 + (k - SDLK_F13);
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return GKEY_KP0 + 1 + (k - SDLK_KP_1);
    switch (k) {
    case SDLK_KP_0: return GKEY_KP0;
    case SDLK_KP_PERIOD: return GKEY_KP_PERIOD;
    case SDLK_KP_DIVIDE: return GKEY_KP_DIVIDE;
    case SDLK_KP_MULTIPLY: return GKEY_KP_MULTIPLY;
    case SDLK_KP_MINUS: return GKEY_KP_MINUS;
    case SDLK_KP_PLUS: return GKEY_KP_PLUS;
    case SDLK_KP_ENTER: return GKEY_KP_ENTER;
    case SDLK_KP_EQUALS: return GKEY_KP_EQUALS;
    case SDLK_UP: return GKEY_UP;
    case SDLK_DOWN: return GKEY_DOWN;
    case SDLK_RIGHT: return GKEY_RIGHT;
    case SDLK_LEFT: return GKEY_LEFT;
    case SDLK_INSERT: return GKEY_INSERT;
    case SDLK_HOME: return GKEY_HOME;
    case SDLK_END: return GKEY_END;
    case SDLK_PAGEUP: return GKEY_PAGEUP;
    case SDLK_PAGEDOWN: return GKEY_PAGEDOWN;
    case SDLK_NUMLOCKCLEAR: return GKEY_NUMLOCK;
    case SDLK_CAPSLOCK: return GKEY_CAPSLOCK;
    case SDLK_SCROLLLOCK: return GKEY_SCROLLLOCK;
    case SDLK_RSHIFT: return GKEY_RSHIFT;
    case SDLK_LSHIFT: return GKEY_LSHIFT;
    case SDLK_RCTRL: return GKEY_RCTRL;
    case SDLK_LCTRL: return GKEY_LCTRL;
    case SDLK_RALT: return GKEY_RALT;
    case SDLK_LALT: return GKEY_LALT;
    // Unmapped keys give NO_KEY, which pressKey and releaseKey ignore.
    default: return NO_KEY;
    }
}

int UserInput::sdlMouseButtonToG3D(int b) {
    switch (b) {
    case SDL_BUTTON_LEFT: return GKEY_LEFT_MOUSE;
    case SDL_BUTTON_MIDDLE: return GKEY_MIDDLE_MOUSE;
    case SDL_BUTTON_RIGHT: return GKEY_RIGHT_MOUSE;
    // SDL 1.2 numbered the wheel 4 and 5 and the extra buttons 6 and 7.
    case SDL_BUTTON_X1: return GKEY_MOUSE_EXTRA_1;
    case SDL_BUTTON_X2: return GKEY_MOUSE_EXTRA_2;
    default: return NO_KEY;
    }
}

void UserInput::beginEvents() {
    // Only the per-frame sets reset; m_down keeps a key held across frames until its release
    // arrives.
    m_pressed.clear();
    m_released.clear();
    m_mouseDelta = Vector2(0, 0);
}

void UserInput::endEvents() {}

void UserInput::pressKey(int code) {
    if (code == NO_KEY) return;
    m_pressed.insert(code);
    m_down.insert(code);
}

void UserInput::releaseKey(int code) {
    if (code == NO_KEY) return;
    m_released.insert(code);
    m_down.erase(code);
}

void UserInput::setMouseXY(const Vector2& position) {
    // The delta accumulates every move within the frame, so moving from x 10 to 14 and then to 12
    // gives 2.
    m_mouseDelta = m_mouseDelta + (position - m_mouse);
    m_mouse = position;
}

void UserInput::addMouseMotion(const Vector2& delta) { m_mouseDelta = m_mouseDelta + delta; }

void UserInput::processEvent(const GEvent& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
        // Auto-repeat events are dropped, so a held key counts as pressed only in the frame it
        // went down.
        if (e.key.repeat) return;
        pressKey(sdlKeyToG3D(e.key.keysym.sym));
        break;
    case SDL_KEYUP:
        releaseKey(sdlKeyToG3D(e.key.keysym.sym));
        break;
    case SDL_MOUSEMOTION:
        // Relative motion comes from the event so it is right even when the
        // first position of the run is unknown.
        m_mouse = Vector2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        addMouseMotion(Vector2(static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel)));
        break;
    case SDL_MOUSEBUTTONDOWN:
        m_mouse = Vector2(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        pressKey(sdlMouseButtonToG3D(e.button.button));
        break;
    case SDL_MOUSEBUTTONUP:
        m_mouse = Vector2(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        releaseKey(sdlMouseButtonToG3D(e.button.button));
        break;
    case SDL_MOUSEWHEEL:
        // The wheel has no "up" event: a notch is a press and a release.
        if (e.wheel.y != 0) {
            int code = e.wheel.y > 0 ? GKEY_MOUSE_WHEEL_UP : GKEY_MOUSE_WHEEL_DOWN;
            pressKey(code);
            releaseKey(code);
        }
        break;
    default:
        break;
    }
}

bool UserInput::keyPressed(int code) const { return m_pressed.count(code) != 0; }
bool UserInput::keyReleased(int code) const { return m_released.count(code) != 0; }
bool UserInput::keyDown(int code) const { return m_down.count(code) != 0; }

float UserInput::getX() const {
    // Right minus left, so holding both gives 0.
    return (keyDown(GKEY_RIGHT) ? 1.0f : 0.0f) - (keyDown(GKEY_LEFT) ? 1.0f : 0.0f);
}

float UserInput::getY() const {
    return (keyDown(GKEY_UP) ? 1.0f : 0.0f) - (keyDown(GKEY_DOWN) ? 1.0f : 0.0f);
}

}  // namespace G3D
