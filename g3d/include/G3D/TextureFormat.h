// TextureFormat: the storage formats of textures.
//
// Formats are shared constants compared by address (TextureFormat::RGB8 etc.
// are pointers). AUTO means "follow the image": 3 channels give RGB8,
// 4 give RGBA8 (decoded grey images are already expanded to RGB).
#pragma once

namespace G3D {

class TextureFormat {
public:
    // Channels stored per texel (0 for AUTO).
    int numComponents;
    // Bits per texel as stored.
    int packedBitsPerTexel;
    // OpenGL internal format (0 for AUTO).
    unsigned int openGLFormat;
    // OpenGL format and type of the client data for an upload.
    unsigned int openGLBaseFormat;
    bool opaque;
    bool isDepth;
    const char* name;

    static const TextureFormat* AUTO;
    static const TextureFormat* RGB8;
    static const TextureFormat* RGBA8;
    static const TextureFormat* L8;
    static const TextureFormat* A8;
    static const TextureFormat* DEPTH24;

    // RGB8 for 3 channels, RGBA8 for 4, L8 for 1, RGBA8 for 2 (grey+alpha
    // is expanded); null otherwise.
    static const TextureFormat* fromChannels(int channels);
};

}  // namespace G3D
