// TextureManager: loads each texture once per file and settings.
#pragma once

#include <map>
#include <string>

#include "G3D/Texture.h"

namespace G3D {

class TextureManager {
public:
    TextureManager() {}

    // The texture of filename with these settings, loaded on first use and
    // shared afterwards. Throws GImage::Error when the file cannot be loaded
    // (nothing is cached then).
    TextureRef loadTexture(const std::string& filename,
                           const TextureFormat* desiredFormat = TextureFormat::AUTO,
                           Texture::WrapMode wrap = Texture::TILE,
                           Texture::InterpolateMode interpolate = Texture::TRILINEAR_MIPMAP,
                           Texture::Dimension dimension = Texture::DIM_2D, double brighten = 1.0);

    // Number of cached textures.
    int size() const { return static_cast<int>(m_cache.size()); }
    // Forgets every cached texture.
    void clear() { m_cache.clear(); }

private:
    std::map<std::string, TextureRef> m_cache;
};

}  // namespace G3D
