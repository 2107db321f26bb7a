// Basic integer types, endianness and the version of this platform layer.
//
// The G3D namespace here is our own layer over SDL2, OpenGL, libpng, libjpeg
// and zlib. It offers the G3D 6.09 names and behaviours the engine and game
// rely on; where G3D leaves a behaviour open, the declaring header says which
// choice this layer made.
#pragma once

#include <cstddef>
#include <cstdint>

namespace G3D {

typedef std::int8_t   int8;
typedef std::uint8_t  uint8;
typedef std::int16_t  int16;
typedef std::uint16_t uint16;
typedef std::int32_t  int32;
typedef std::uint32_t uint32;
typedef std::int64_t  int64;
typedef std::uint64_t uint64;
typedef float         float32;
typedef double        float64;

enum G3DEndian { G3D_BIG_ENDIAN, G3D_LITTLE_ENDIAN };

}  // namespace G3D
