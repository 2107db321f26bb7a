/*
 * Caches file textures by every load parameter, so repeated requests share one TextureRef.
 */
#include "G3D/TextureManager.h"

#include <sstream>

namespace G3D {

TextureRef TextureManager::loadTexture(const std::string& filename, const TextureFormat* desiredFormat,
                                       Texture::WrapMode wrap, Texture::InterpolateMode interpolate,
                                       Texture::Dimension dimension, double brighten) {
    // The filename and each setting make the key, and a null format is keyed as AUTO, the same as
    // AUTO itself; the same file with any other setting loads separately.
    std::ostringstream key;
    key << filename << '\n' << (desiredFormat ? desiredFormat->name : "AUTO") << ' ' << int(wrap) << ' '
        << int(interpolate) << ' ' << int(dimension) << ' ' << brighten;
    auto it = m_cache.find(key.str());
    if (it != m_cache.end()) return it->second;
    TextureRef t = Texture::fromFile(filename, desiredFormat, wrap, interpolate, dimension, brighten);
    m_cache[key.str()] = t;
    return t;
}

}  // namespace G3D
