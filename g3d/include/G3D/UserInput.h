// UserInput: the keyboard and mouse state of one frame, in G3D's key codes.
//
// Key codes are ints with SDL 1.2's numbering, which the program's key tables
// use: Tab 9, Escape 27, printable keys as their lower-case ASCII code,
// keypad 0-9 256-265, keypad . / * - + Enter = 266-272, Up 273, Down 274,
// Right 275, Left 276, Insert 277, Home 278, End 279, PageUp 280,
// PageDown 281, F1-F15 282-296, NumLock 300, CapsLock 301, ScrollLock 302,
// RShift 303, LShift 304, RCtrl 305, LCtrl 306, RAlt 307, LAlt 308,
// mouse buttons left 324, middle 325, right 326, wheel up 327, wheel down 328,
// extra buttons 329 and 330.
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
    // Key codes that the layer itself uses.
    enum {
        GKEY_TAB = 9,
        GKEY_ESCAPE = 27,
        GKEY_UP = 273,
        GKEY_DOWN = 274,
        GKEY_RIGHT = 275,
        GKEY_LEFT = 276,
        GKEY_F1 = 282,
        GKEY_LEFT_MOUSE = 324,
        GKEY_MIDDLE_MOUSE = 325,
        GKEY_RIGHT_MOUSE = 326,
        GKEY_MOUSE_WHEEL_UP = 327,
        GKEY_MOUSE_WHEEL_DOWN = 328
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
