/*
 * Builds the stock entities: a flat ground, a textured crate and a ball, each pairing a drawn
 * model on its "Root" part with a collision shape and a density. The crate and ball models are
 * loaded on first use into function-local statics, given their material, and then shared by every
 * entity made afterwards. Each create allocates the entity, takes it into an EntityRef, then adds
 * graphics and geometry through the raw pointer and returns the reference.
 */
#include "vosk/stockentities.h"

#include "G3D/AABox.h"
#include "G3D/Box.h"
#include "G3D/Plane.h"
#include "G3D/Shape.h"
#include "G3D/Sphere.h"
#include "G3D/Texture.h"
#include "vosk/articulatedmodel/articulatedmodel.h"
#include "vosk/articulatedmodel/modelbuilders.h"

using namespace G3D;

namespace vosk {

namespace {

// Writes material into the first triangle list of the model's first part.
void setFirstMaterial(const ArticulatedModelRef& model, const SuperShader::Material& material) {
    // A model with no parts or no triangle lists keeps the material it was loaded with.
    if (model->partArray.size() > 0 && model->partArray[0].triListArray.size() > 0) {
        model->partArray[0].triListArray[0].material = material;
    }
}

// Only the first call loads the model and texture. Later calls return the same model, and the
// texture is also held in a static.
const ArticulatedModelRef& crateModel() {
    static ArticulatedModelRef model;
    static TextureRef texture;
    if (model.isNull()) {
        texture = Texture::fromFile("wood-crate.jpg", TextureFormat::AUTO, Texture::DIM_2D);
        model = ArticulatedModel::fromFile("uniform-crate.ifs", 1.0f);
        SuperShader::Material material;
        material.diffuse = SuperShader::Material::Component(texture);
        material.emit = Color3::black();
        material.specular = Color3(0.1f, 0.1f, 0.1f);
        material.specularExponent = Color3(80, 80, 80);
        material.transmit = Color3::black();
        material.reflect = Color3::black();
        setFirstMaterial(model, material);
        model->updateAll();
    }
    return model;
}

const ArticulatedModelRef& ballModel() {
    static ArticulatedModelRef model;
    if (model.isNull()) {
        // The radius passed here is the same one the SphereShape in Ball::create uses.
        model = ArticulatedModel::fromFile("sphere.ifs", StockEntitySettings::ballRadius);
        SuperShader::Material material;
        material.diffuse = Color3(0, 0.7f, 1);
        material.emit = Color3::black();
        material.specular = Color3(0.5f, 0.5f, 0.5f);
        material.specularExponent = Color3(40, 40, 40);
        material.transmit = Color3::black();
        material.reflect = Color3::black();
        setFirstMaterial(model, material);
        model->updateAll();
    }
    return model;
}

}  // namespace

// ---- GroundPlane ---------------------------------------------------------------------

GroundPlane::GroundPlane() : Entity("Ground", "Root", false, false, true) {}

GroundPlane::~GroundPlane() {}

EntityRef GroundPlane::create() {
    ArticulatedModelRef model = createGroundPlane("grid.png", StockEntitySettings::groundSize,
                                                  StockEntitySettings::groundTextureScale);
    GroundPlane* g = new GroundPlane();
    EntityRef ref(g);
    g->addGraphics("Root", model, CoordinateFrame());
    // The plane's normal is +y through the origin, so the ground is the surface y = 0.
    g->addGeometry("Root", new PlaneShape(Plane(Vector3(0, 1, 0), Vector3(0, 0, 0))),
                   StockEntitySettings::groundDensity);
    return ref;
}

// ---- Crate ------------------------------------------------------------------------------

Crate::Crate(const std::string& name) : Entity(name, "Root", true, true, false) {}

Crate::~Crate() {}

EntityRef Crate::create(const std::string& name) {
    const ArticulatedModelRef& model = crateModel();
    // Crates get names through makeUniqueName with a "Crate" prefix; balls keep the name given.
    Crate* c = new Crate(makeUniqueName("Crate", name));
    EntityRef ref(c);
    c->addGraphics("Root", model, CoordinateFrame());
    const float h = StockEntitySettings::crateSize / 2;
    Box box(Vector3(-h, -h, -h), Vector3(h, h, h));
    // Dividing the mass by the box volume makes the crate's mass come out as crateMass. For
    // example, with crateSize 2 the volume is 8, so the density is crateMass / 8.
    c->addGeometry("Root", new BoxShape(box), StockEntitySettings::crateMass / box.volume());
    return ref;
}

// ---- Ball -------------------------------------------------------------------------------

Ball::Ball(const std::string& name) : Entity(name, "Root", true, true, false) {}

Ball::~Ball() {}

EntityRef Ball::create(const std::string& name) {
    const ArticulatedModelRef& model = ballModel();
    Ball* b = new Ball(name);
    EntityRef ref(b);
    b->addGraphics("Root", model, CoordinateFrame());
    // The ball's density is fixed, so its mass follows from ballRadius.
    b->addGeometry("Root",
                   new SphereShape(Sphere(Vector3::zero(), StockEntitySettings::ballRadius)),
                   StockEntitySettings::ballDensity);
    return ref;
}

}  // namespace vosk
