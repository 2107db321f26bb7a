// UserInput: the keyboard and mouse state of one frame, in G3D's key codes.
//
// Key codes are ints with SDL 1.2's numbering. Every layer names them with
// the GKEY_ values below, the one list of the program's key codes; a
// printable key is its lower-case ASCII character, written as a character
// literal ('p', ',') in the key tables.
//
// A frame runs beginEvents(), any number of events, endEvents(). "Pressed"
// and "released" mean "in this frame"; both can be true for one key in one
// frame. "Down" is the state at the end of the frame's events. Choice: key
// repeat events are ignored (a held key is pressed once).
#pragma once

#include <set>

#include "G3D/GEvent.h"
#include "G3D/Vector2.h"

namespace G3D {

class UserInput {
public:
    // The key codes that are not printable characters, in SDL 1.2's numbering.
    enum {
        GKEY_TAB = 9,
        GKEY_ESCAPE = 27,
        // Keypad digits 0-9 are GKEY_KP0 + digit.
        GKEY_KP0 = 256,
        GKEY_KP_PERIOD = 266,
        GKEY_KP_DIVIDE = 267,
        GKEY_KP_MULTIPLY = 268,
        GKEY_KP_MINUS = 269,
        GKEY_KP_PLUS = 270,
        GKEY_KP_ENTER = 271,
        GKEY_KP_EQUALS = 272,
        GKEY_UP = 273,
        GKEY_DOWN = 274,
        GKEY_RIGHT = 275,
        GKEY_LEFT = 276,
        GKEY_INSERT = 277,
        GKEY_HOME = 278,
        GKEY_END = 279,
        GKEY_PAGEUP = 280,
        GKEY_PAGEDOWN = 281,
        GKEY_F1 = 282,
        GKEY_F2,
        GKEY_F3,
        GKEY_F4,
        GKEY_F5,
        GKEY_F6,
        GKEY_F7,
        GKEY_F8,
        GKEY_F9,
        GKEY_F10,
        GKEY_F11,
        GKEY_F12,
        GKEY_F13,
        GKEY_F14,
        GKEY_F15,
        GKEY_NUMLOCK = 300,
        GKEY_CAPSLOCK = 301,
        GKEY_SCROLLLOCK = 302,
        GKEY_RSHIFT = 303,
        GKEY_LSHIFT = 304,
        GKEY_RCTRL = 305,
        GKEY_LCTRL = 306,
        GKEY_RALT = 307,
        GKEY_LALT = 308,
        GKEY_LEFT_MOUSE = 324,
        GKEY_MIDDLE_MOUSE = 325,
        GKEY_RIGHT_MOUSE = 326,
        GKEY_MOUSE_WHEEL_UP = 327,
        GKEY_MOUSE_WHEEL_DOWN = 328,
        GKEY_MOUSE_EXTRA_1 = 329,
        GKEY_MOUSE_EXTRA_2 = 330
    };
    // Returned by the mappings for keys this layer does not report.
    static constexpr int NO_KEY = -1;

    UserInput();

    // Maps an SDL2 keycode (SDL_Keycode) to a G3D key code, or NO_KEY.
    static int sdlKeyToG3D(int sdlKeycode);
    // Maps an SDL2 mouse button index (SDL_BUTTON_LEFT = 1 ...) to a G3D key
    // code, or NO_KEY.
    static int sdlMouseButtonToG3D(int sdlButton);

    // Starts a frame: forgets this frame's presses, releases and mouse motion.
    void beginEvents();
    // Feeds one SDL event; events that are not keys or mouse are ignored.
    void processEvent(const GEvent& event);
    // Ends the frame's events.
    void endEvents();

    // Direct feeding in G3D codes (what processEvent does after mapping).
    void pressKey(int code);
    void releaseKey(int code);
    // Mouse position in window pixels, origin top left, y down; the motion
    // since the last position is added to mouseDXY().
    void setMouseXY(const Vector2& position);
    // Adds relative motion for this frame (pixels) without moving mouseXY.
    void addMouseMotion(const Vector2& delta);

    // True when code went down in this frame.
    bool keyPressed(int code) const;
    // True when code went up in this frame.
    bool keyReleased(int code) const;
    // True when code is held at the end of this frame's events.
    bool keyDown(int code) const;
    // True when any key or button went down in this frame.
    bool anyKeyPressed() const { return !m_pressed.empty(); }

    // Mouse position in window pixels, origin top left, y down.
    Vector2 mouseXY() const { return m_mouse; }
    Vector2 getMouseXY() const { return m_mouse; }
    // Mouse motion in this frame, pixels.
    Vector2 mouseDXY() const { return m_mouseDelta; }

    // Arrow-key axes in [-1, 1]: Right and Up are positive. Choice: no
    // joystick is read.
    float getX() const;
    float getY() const;

private:
    std::set<int> m_down;
    std::set<int> m_pressed;
    std::set<int> m_released;
    Vector2 m_mouse;
    Vector2 m_mouseDelta;
};

}  // namespace G3D
