/*
 * Implements the FMOD system calls only by counting them in one shared CallCounts record. init
 * also keeps its last arguments, and every call returns FMOD_OK. live rises in System_Create and
 * falls in release, so unreleased systems show up; resetCallCounts clears everything.
 */
#include "fmod/fmod.hpp"

namespace FMOD {

namespace {
CallCounts& counts() {
    static CallCounts c;
    return c;
}
}  // namespace

const CallCounts& callCounts() { return counts(); }

void resetCallCounts() { counts() = CallCounts(); }

FMOD_RESULT System_Create(System** system) {
    ++counts().create;
    ++counts().live;
    if (system) *system = new System();
    return FMOD_OK;
}

FMOD_RESULT System::init(int maxChannels, FMOD_INITFLAGS flags, void* extraDriverData) {
    CallCounts& c = counts();
    ++c.init;
    c.lastInitChannels = maxChannels;
    c.lastInitFlags = flags;
    c.lastInitExtraDriverData = extraDriverData;
    m_maxChannels = maxChannels;
    m_initialised = true;
    return FMOD_OK;
}

FMOD_RESULT System::close() {
    ++counts().close;
    m_initialised = false;
    return FMOD_OK;
}

FMOD_RESULT System::release() {
    ++counts().release;
    --counts().live;
    // The object is gone after this line; callers must drop their pointer.
    delete this;
    return FMOD_OK;
}

}  // namespace FMOD
