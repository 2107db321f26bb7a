#include "G3D/UserInput.h"

#include <SDL2/SDL.h>

namespace G3D {

UserInput::UserInput() : m_mouse(0, 0), m_mouseDelta(0, 0) {}

int UserInput::sdlKeyToG3D(int k) {
    if (k >= 0 && k < 128) return k;
    if (k >= SDLK_F1 && k <= SDLK_F12) return 282 + (k - SDLK_F1);
    if (k >= SDLK_F13 && k <= SDLK_F15) return 294 + (k - SDLK_F13);
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return 257 + (k - SDLK_KP_1);
    switch (k) {
    case SDLK_KP_0: return 256;
    case SDLK_KP_PERIOD: return 266;
    case SDLK_KP_DIVIDE: return 267;
    case SDLK_KP_MULTIPLY: return 268;
    case SDLK_KP_MINUS: return 269;
    case SDLK_KP_PLUS: return 270;
    case SDLK_KP_ENTER: return 271;
    case SDLK_KP_EQUALS: return 272;
    case SDLK_UP: return 273;
    case SDLK_DOWN: return 274;
    case SDLK_RIGHT: return 275;
    case SDLK_LEFT: return 276;
    case SDLK_INSERT: return 277;
    case SDLK_HOME: return 278;
    case SDLK_END: return 279;
    case SDLK_PAGEUP: return 280;
    case SDLK_PAGEDOWN: return 281;
    case SDLK_NUMLOCKCLEAR: return 300;
    case SDLK_CAPSLOCK: return 301;
    case SDLK_SCROLLLOCK: return 302;
    case SDLK_RSHIFT: return 303;
    case SDLK_LSHIFT: return 304;
    case SDLK_RCTRL: return 305;
    case SDLK_LCTRL: return 306;
    case SDLK_RALT: return 307;
    case SDLK_LALT: return 308;
    default: return NO_KEY;
    }
}

int UserInput::sdlMouseButtonToG3D(int b) {
    switch (b) {
    case SDL_BUTTON_LEFT: return 324;
    case SDL_BUTTON_MIDDLE: return 325;
    case SDL_BUTTON_RIGHT: return 326;
    // SDL 1.2 numbered the wheel 4 and 5 and the extra buttons 6 and 7.
    case SDL_BUTTON_X1: return 329;
    case SDL_BUTTON_X2: return 330;
    default: return NO_KEY;
    }
}

void UserInput::beginEvents() {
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
    m_mouseDelta = m_mouseDelta + (position - m_mouse);
    m_mouse = position;
}

void UserInput::addMouseMotion(const Vector2& delta) { m_mouseDelta = m_mouseDelta + delta; }

void UserInput::processEvent(const GEvent& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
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
    return (keyDown(GKEY_RIGHT) ? 1.0f : 0.0f) - (keyDown(GKEY_LEFT) ? 1.0f : 0.0f);
}

float UserInput::getY() const {
    return (keyDown(GKEY_UP) ? 1.0f : 0.0f) - (keyDown(GKEY_DOWN) ? 1.0f : 0.0f);
}

}  // namespace G3D
