/*
 * Defines the fixed format descriptors as file-static objects and exposes them through the class's
 * pointers, so formats are compared by pointer, as Texture does with AUTO; fromChannels maps a
 * channel count to one of them.
 */
#include "G3D/TextureFormat.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace G3D {

namespace {
const TextureFormat autoFormat = {0, 0, 0, 0, true, false, "AUTO"};
const TextureFormat rgb8 = {3, 24, GL_RGB8, GL_RGB, true, false, "RGB8"};
const TextureFormat rgba8 = {4, 32, GL_RGBA8, GL_RGBA, false, false, "RGBA8"};
const TextureFormat l8 = {1, 8, GL_LUMINANCE8, GL_LUMINANCE, true, false, "L8"};
const TextureFormat a8 = {1, 8, GL_ALPHA8, GL_ALPHA, false, false, "A8"};
const TextureFormat depth24 = {1, 32, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, true, true, "DEPTH24"};
}  // namespace

const TextureFormat* TextureFormat::AUTO = &autoFormat;
const TextureFormat* TextureFormat::RGB8 = &rgb8;
const TextureFormat* TextureFormat::RGBA8 = &rgba8;
const TextureFormat* TextureFormat::L8 = &l8;
const TextureFormat* TextureFormat::A8 = &a8;
const TextureFormat* TextureFormat::DEPTH24 = &depth24;

const TextureFormat* TextureFormat::fromChannels(int channels) {
    switch (channels) {
    case 1: return L8;
    // Two channels give RGBA8 because luminance-alpha sources are expanded to RGBA on upload;
    // counts outside 1 to 4 give null.
    case 2: return RGBA8;
    case 3: return RGB8;
    case 4: return RGBA8;
    default: return nullptr;
    }
}

}  // namespace G3D
