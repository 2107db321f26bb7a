// GEvent: one window-system event as the application frame hands it to an
// applet's onEvent. Choice: it is SDL2's event union itself (see SDL_events.h
// for its fields); include <SDL2/SDL_events.h> to read one.
#pragma once

union SDL_Event;

namespace G3D {

typedef union ::SDL_Event GEvent;

}  // namespace G3D
