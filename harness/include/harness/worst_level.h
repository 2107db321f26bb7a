// The costliest Quake 3 level files a reader can be given, made at a chosen
// size: records that a level lets serve many times (a range of mesh
// vertices, a grid of patch control points, a range of faces, a texture
// file, an odd entity record) and version-30 visibility rows that make no
// progress. Each returns the whole file, about bytes long: never shorter
// than the fixed part of its level, padded with an unread lump to bytes
// when its records do not fill them exactly.
#pragma once

#include <cstddef>
#include <string>

namespace harness {

// Light-mapped faces that all draw one range of mesh vertices (one
// triangle, repeated): every face exports every triangle of the range.
// Half the bytes beyond the level's fixed part are face records, half mesh
// vertices. With lightMapOverRecords the light map's lump lies over the
// whole file (its bytes serve as the header, faces and mesh vertices too),
// so the file needs no 48 KB of its own for it: at least 49,152 bytes, the
// smallest file whose faces can be exported.
std::string levelSharingOneMeshRange(size_t bytes, bool lightMapOverRecords = false);

// Patch faces that all lie on one square grid of control points: each face
// makes every piece of the grid. The grid and the face count make the most
// pieces the bytes allow, up to the 65,536 pieces levels were always held
// to (so that they are made rather than refused by that cap). With
// facesInsideVertices the face records lie inside the vertex lump (their
// bytes serve as control points too), which makes about four times the
// pieces of the same bytes.
std::string levelSharingOnePatchGrid(size_t bytes, bool facesInsideVertices = false);

// Leaves (48 bytes each) that all list one range of leaf faces (4 bytes
// each, all naming one face): every frame walks the range once for each
// visible leaf. Leaves and leaf faces share the bytes evenly.
std::string levelWithLeavesSharingOneFaceRange(size_t bytes);

// The game's soccer level with brush models added (40 bytes each), each
// covering every face of the level.
std::string soccerLevelWithOverlappingBrushModels(size_t bytes);

// The game's soccer level with texture records added (72 bytes each), all
// naming textureName ("textures/field", or one no file has).
std::string soccerLevelWithTextureRecords(size_t bytes, const std::string& textureName);

// The game's soccer level with score records added to its entity text, each
// without an origin and naming a brush model the level does not have, so
// that none makes a goal.
std::string soccerLevelWithGoallessScoreRecords(size_t bytes);

// A version-30 level whose leaves (44 bytes each) all read their
// visibility row from the start of a lump of zero runs of length 0, which
// ends with one real row. Leaves and lump share the bytes evenly, up to the
// 16,384 leaves whose table fits the loader's cap.
std::string version30LevelWithZeroLengthRuns(size_t bytes);

}  // namespace harness
