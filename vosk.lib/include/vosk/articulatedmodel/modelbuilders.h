// Builders of articulated models in code: the textured ground plane, the
// capped cylinder and the capsule of robot limbs, and four sample builders
// that nothing in the game calls.
#pragma once

#include <string>

#include "G3D/Color3.h"
#include "G3D/CoordinateFrame.h"
#include "G3D/Vector2.h"
#include "G3D/Vector3.h"
#include "vosk/articulatedmodel/articulatedmodel.h"
#include "vosk/articulatedmodel/supershader.h"

// A square plane in x-z of side size (world units) centred on the origin,
// facing +y, two-sided, one vertex per unit cell corner (ceil(size) cells per
// side), textured with textureFile repeating every textureScale cells. The
// log gets "Creating plane...", "1,\n", "2,\n", "3,\n", "done\n". Choices: a
// size <= 0 gives a part without vertices; a textureScale of 0 is taken as 1.
// A missing texture file throws (G3D::GImage::Error).
ArticulatedModelRef createGroundPlane(const std::string& textureFile, float size, float textureScale);

// Appends a capped cylinder (68 vertices, three triangle lists: side, cap 1,
// cap 2) to part. The ends are centred at center1 and center2 with elliptic
// radii radii1 and radii2, given in a local frame whose z runs along axis; the
// whole is then turned so that local z lies along axis (normalised). Each
// list gets a copy of material and its bounds (after the turn). A zero axis
// is a debug assertion and adds nothing. Call updateAll afterwards.
void addCylinder(const G3D::Vector3& center1, const G3D::Vector2& radii1, const G3D::Vector3& center2,
                 const G3D::Vector2& radii2, const G3D::Vector3& axis,
                 const SuperShader::Material& material, ArticulatedModel::Part& part);

// Appends a capsule: the capped cylinder of addCylinder between center1 and
// center2 with circular radii radius1 and radius2 (the same local frame and
// turn), each end closed outwards by a half sphere of its radius (two more
// triangle lists, 85 vertices each). What is drawn then has the outline of a
// capsule-shaped collision shape. A zero axis is a debug assertion and adds
// nothing. Call updateAll afterwards.
void addCapsule(const G3D::Vector3& center1, float radius1, const G3D::Vector3& center2, float radius2,
                const G3D::Vector3& axis, const SuperShader::Material& material, ArticulatedModel::Part& part);

// The textured space fighter from folder + "SpaceFighter01.3ds" with its
// "diffuse.jpg", "emit.jpg" and "specular.jpg" (folder is prefixed as is).
// A missing or unusable file is logged and gives an empty model.
ArticulatedModelRef createSpaceFighter(const std::string& folder);

// filename carried by cframe, its first triangle list in one plain colour.
// A missing or empty model is logged and gives an empty model.
ArticulatedModelRef createColoredModel(const std::string& filename, const G3D::Color3& color,
                                       const G3D::CoordinateFrame& cframe);

// "Stick Figure": 19 parts in a tree from the limb models "stickfigure/*.ifs",
// each drawn with material. A missing limb file is logged and gives an
// empty model.
ArticulatedModelRef createStickFigure(const SuperShader::Material& material);

// An orange, shiny, slightly reflective material.
SuperShader::Material createSampleMaterial();
