// Small textures for tests that need one where only its identity matters.
#pragma once

#include "G3D/Texture.h"
#include "G3D/TextureFormat.h"

namespace testsupport {

// A 1 x 1 black texture named name.
inline G3D::TextureRef namedTexture(const char* name) {
    const G3D::uint8 texel[3] = {0, 0, 0};
    return G3D::Texture::fromMemory(name, texel, G3D::TextureFormat::RGB8, 1, 1);
}

}  // namespace testsupport
