// A silent stand-in for the FMOD Ex C++ interface: the program creates,
// initialises, closes and releases one sound system and never plays anything.
//
// No audio device is opened and SDL's audio subsystem is never started. Every
// call succeeds and is counted, so tests can check the sound system's life
// cycle (see FMOD::callCounts).
#pragma once

typedef int FMOD_RESULT;
typedef unsigned int FMOD_INITFLAGS;
static const FMOD_RESULT FMOD_OK = 0;
static const FMOD_INITFLAGS FMOD_INIT_NORMAL = 0;

namespace FMOD {

class System;

// Creates a sound system object; *system receives it (release() frees it).
FMOD_RESULT System_Create(System** system);

class System {
public:
    // Prepares the system for maxChannels voices. Plays nothing.
    FMOD_RESULT init(int maxChannels, FMOD_INITFLAGS flags, void* extraDriverData);
    // Ends what init started.
    FMOD_RESULT close();
    // Frees the object made by System_Create; the pointer is dangling afterwards.
    FMOD_RESULT release();

    int maxChannels() const { return m_maxChannels; }
    bool initialised() const { return m_initialised; }

private:
    friend FMOD_RESULT System_Create(System** system);
    System() {}
    ~System() {}

    int m_maxChannels = 0;
    bool m_initialised = false;
};

// Counts of the calls made since the program started (or since
// resetCallCounts), with the arguments of the last init.
struct CallCounts {
    int create = 0;
    int init = 0;
    int close = 0;
    int release = 0;
    int lastInitChannels = 0;
    FMOD_INITFLAGS lastInitFlags = 0;
    void* lastInitExtraDriverData = nullptr;
    // Systems created and not yet released.
    int live = 0;
};
const CallCounts& callCounts();
void resetCallCounts();

}  // namespace FMOD
