// The costliest 3DS model files of a chosen size: what the 3DS reader's cost
// rows, its fuzz seeds and the reader cost benchmark are made of. Each is a
// well-formed chunk tree (a main chunk 0x4D4D) exactly bytes long; a byte
// count the records do not fill goes to a chunk the reader skips.
#pragma once

#include <cstddef>
#include <string>

namespace harness {

// Fewest bytes the files below are made in (the missing-texture file: this
// many besides its material); a smaller size gives the fewest.
constexpr size_t WORST_3DS_MIN_BYTES = 64;

// Named objects with an empty name and nothing else (7 bytes each), then
// keyframer node headers (14 bytes each) naming "-", which no object has. A
// reader that finds a node's object by a search over the objects pays the
// objects times the headers: half of the bytes go to objects, at most
// maxObjects of them (a reader's limit for the size), the rest to headers.
std::string unmatchedKeyframeNames3DS(size_t bytes, size_t maxObjects);

// Material chunks without contents (6 bytes each) filling the file: a reader
// that gives each the whole default state of a material pays that per 6
// bytes.
std::string emptyMaterials3DS(size_t bytes);

// Named-object chunks with an empty name and nothing else (7 bytes each)
// filling the file.
std::string emptyObjects3DS(size_t bytes);

// Mesh version chunks of the unsupported version 2 (8 bytes each) filling the
// file: one log line each for a reader that logs every one.
std::string meshVersionChunks3DS(size_t bytes);

// One object of one vertex, then texture-coordinate chunks of count 0 (8
// bytes each), which do not match its vertex count: one warning each for a
// reader that logs every one.
std::string texCoordCountMismatches3DS(size_t bytes);

// Objects of three vertices and up to 65535 faces each, every face in a
// face-material group of its own under the material
// "no-such-material-here", which the file does not define: 40 bytes a face
// and its group. A model built from the file meets the unknown name once per
// group.
std::string unknownMaterialGroups3DS(size_t bytes);

// A material "the-texture-is-absent" whose texture map is
// "no-such-texture-file.png", which is nowhere, then objects as above whose
// faces are each grouped under that material. A model built from the file
// looks for the texture once per group.
std::string missingTextureGroups3DS(size_t bytes);

// Objects of up to 65535 vertices and faces, whose faces (a, b, c) are chosen
// so that the edges a-b, as the key a * 2^32 + b, fall in one bucket of a
// hash table of integers under their standard hash (the integer itself),
// sized one bucket per index. A model built from the file finds each face's
// neighbours through such a table: with that hash it pays the square of the
// faces of each object.
std::string collidingEdgeKeys3DS(size_t bytes);

// Objects named "a" and nothing else (8 bytes each), at most maxObjects of
// them: a model built from the file names its parts a, a_#1, a_#2, ...; a
// conversion that tries every earlier suffix for each part pays the square
// of the count.
std::string sameNameObjects3DS(size_t bytes, size_t maxObjects);

}  // namespace harness
