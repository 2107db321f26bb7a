// World rendering: the scene through the chosen camera, the debug view and
// the scene's lighting.
#include "vosk/world_render.h"

#include <algorithm>

#include "G3D/AABox.h"
#include "G3D/Color4.h"
#include "G3D/Draw.h"
#include "G3D/GCamera.h"
#include "G3D/GLight.h"
#include "G3D/Lighting.h"
#include "G3D/LightingParameters.h"
#include "G3D/PosedModel.h"
#include "G3D/RenderDevice.h"
#include "G3D/Sky.h"
#include "G3D/debugAssert.h"
#include "G3D/g3dmath.h"
#include "vosk/postprocess.h"
#include "vosk/q3map.h"
#include "vosk/world.h"

using namespace G3D;

namespace vosk {

// Renders the World each frame. initLighting builds the lighting and sky parameters, and render
// works on copies of them (or on versions the post-process pass adjusts), poses the entities whose
// render pass is enabled, splits them into opaque and transparent, clears the view and draws the
// sky, then draws either the normal scene or the debug view. The debug view loads lights into the
// device through applyLighting, draws the recorded contact points and then calls renderDebug,
// which orders physics entities with sortByDepth. render needs gcamera set and sets recordContacts
// true only in the debug view.
void applyLighting(RenderDevice* rd, const LightingRef& lighting) {
    if (lighting.isNull()) {
        return;
    }
    rd->setAmbientLightColor(Color4(lighting->ambientTop, 1.0f));
    // A split ambient puts a directional light in slot 0 whose colour is bottom minus top, so its
    // components can be negative.
    if (lighting->ambientBottom != lighting->ambientTop) {
        rd->setLight(0, GLight::directional(Vector3(0, -1, 0),
                                            lighting->ambientBottom - lighting->ambientTop, false));
    }
    // Slot 0 is kept for that ambient light even when unused, so array lights go in slots 1 onward
    // and any past MAX_LIGHTS - 1 are dropped; for example, with 8 slots and 10 lights only the
    // first 7 are set.
    const int n = std::min(RenderDevice::MAX_LIGHTS - 1, lighting->lightArray.size());
    for (int i = 0; i < n; ++i) {
        rd->setLight(i + 1, lighting->lightArray[i]);
    }
}

void World::initLighting() {
    lighting = Lighting::create();
    debugAssert(lighting.notNull());
    // skyAmbient is overwritten with white right after construction, so the environment map is lit
    // unscaled when a sky exists and turned black without one.
    skyParameters = LightingParameters(WorldRenderSettings::lightingTime, true,
                                       WorldRenderSettings::lightingLatitude);
    skyParameters.skyAmbient = Color3::white();
    if (sky.notNull()) {
        lighting->environmentMap = sky->getEnvironmentMap();
        lighting->environmentMapColor = skyParameters.skyAmbient;
    } else {
        lighting->environmentMapColor = Color3::black();
    }
    // ambientTop is a bluish tint scaled by the sky's diffuseAmbient, while ambientBottom stays a
    // fixed 0.4 grey.
    lighting->ambientTop = Color3(0.6f, 0.6f, 1.0f) * skyParameters.diffuseAmbient;
    lighting->ambientBottom = Color3::white() * 0.4f;
    lighting->emissiveScale = skyParameters.emissiveScale;
    lighting->lightArray.clear();
    lighting->shadowedLightArray.clear();
    // The sun takes its colour from the sky parameters with blue cut to 0.9, but its position is
    // fixed to the normalised (0,1,1) with w 0, which marks a directional light.
    GLight L = skyParameters.directionalLight();
    L.color = L.color * Color3(1, 1, 0.9f);
    L.position = Vector4(Vector3(0, 1, 1).direction(), 0);
    lighting->shadowedLightArray.append(L);
}

void World::render(RenderDevice* rd) {
    debugAssertM(gcamera, "Set a camera before rendering");
    if (gcamera == nullptr) {
        return;
    }
    rd->setProjectionAndCameraMatrix(*gcamera);

    // Copies: the post-processing pass may dim them, and the light lists
    // are rearranged below.
    LightingRef L;
    LightingParameters sp = skyParameters;
    if (postProcess) {
        L = postProcess->adjustLighting(lighting);
        sp = postProcess->adjustSkyParameters(skyParameters);
    } else if (lighting.notNull()) {
        // With neither a post-process pass nor lighting, L stays null, so no lights are applied
        // and the clear colour falls back to black.
        L = Lighting::create(*lighting);
    }

    Array<PosedModelRef> posedModels;
    for (int i = 0; i < entities.size(); ++i) {
        // The level entity is not ground (only its mesh collides), so it is
        // told apart by its class.
        const bool isLevel = entities[i]->isGround() || dynamic_cast<const Q3Map*>(entities[i].pointer());
        // Level entities obey renderPasses.level and all others obey renderPasses.entities;
        // skipped entities are never posed.
        if (isLevel ? renderPasses.level : renderPasses.entities) {
            entities[i]->pose(posedModels);
        }
    }
    Array<PosedModelRef> opaque;
    Array<PosedModelRef> transparent;
    PosedModel::sort(posedModels, gcamera->coordinateFrame().lookVector(), opaque, transparent);

    // No shadow maps are drawn: the sun becomes an ordinary light.
    if (L.notNull() && L->shadowedLightArray.size() > 0) {
        L->lightArray.append(L->shadowedLightArray);
        L->shadowedLightArray.clear();
    }

    rd->setObjectToWorldMatrix(CoordinateFrame());
    opaqueCount = opaque.size();
    transparentCount = transparent.size();

    const bool drawSky = sky.notNull() && renderPasses.sky;
    // The clear colour is the mean of the two ambients; for example, a top of (0.6,0.6,1.0) and a
    // bottom of 0.4 grey give (0.5,0.5,0.7).
    const Color3 clearColor = L.notNull() ? (L->ambientTop + L->ambientBottom) * 0.5f : Color3::black();
    rd->setColorClearValue(Color4(clearColor, 1.0f));
    // Choice: the colour buffer is cleared too, so a view without a sky shows
    // the ambient colour instead of the previous frame. The sky covers the
    // whole view by itself.
    rd->clear(!drawSky, true, true);

    if (drawSky) {
        sky->render(rd, sp);
    }

    rd->pushState();
    if (debugMode == RENDER_NORMAL) {
        recordContacts = false;
        for (int i = 0; i < opaque.size(); ++i) {
            opaque[i]->renderNonShadowed(rd, L);
        }
        for (int i = 0; i < transparent.size(); ++i) {
            transparent[i]->renderNonShadowed(rd, L);
        }
    } else if (debugMode == RENDER_DEBUG) {
        rd->enableLighting();
        applyLighting(rd, L);
        rd->setSpecularCoefficient(Color3(WorldRenderSettings::debugSpecular, WorldRenderSettings::debugSpecular,
                                          WorldRenderSettings::debugSpecular));
        rd->setShininess(WorldRenderSettings::debugShininess);
        Draw::axes(CoordinateFrame(), rd, Color4(Color3::red() * 0.6f, 1.0f),
                   Color4(Color3::green() * 0.8f, 1.0f), Color4(Color3::blue() * 0.8f, 1.0f), 1.0);
        recordContacts = true;
        const Vector3 h(WorldRenderSettings::contactBoxHalfSize, WorldRenderSettings::contactBoxHalfSize,
                        WorldRenderSettings::contactBoxHalfSize);
        for (int i = 0; i < contactPoints.size(); ++i) {
            Draw::box(AABox(contactPoints[i] - h, contactPoints[i] + h), rd, Color4(1, 0, 0, 1),
                      Color4(0, 0, 0, 1));
        }
        // Contact points are cleared after each debug frame, so only those gathered since the last
        // debug render are drawn.
        contactPoints.clear();
        renderDebug(rd);
        rd->disableLighting();
    } else {
        recordContacts = false;
    }
    rd->popState();

    if (postProcess) {
        postProcess->render(rd);
    }
    if (sky.notNull() && renderPasses.lensFlare) {
        sky->renderLensFlare(rd, sp);
    }
}

void World::renderDebug(RenderDevice* rd) {
    sortByDepth(rd->getCameraToWorldMatrix(), physics.physicsEntities);
    rd->pushState();
    rd->setPolygonOffset(0);
    // Entities that are not simulated are drawn first, then simulated ones, and each group keeps
    // the far-to-near order from sortByDepth.
    for (int i = 0; i < physics.physicsEntities.size(); ++i) {
        if (! physics.physicsEntities[i]->isSimulated()) {
            physics.physicsEntities[i]->debugRender(rd);
        }
    }
    for (int i = 0; i < physics.physicsEntities.size(); ++i) {
        if (physics.physicsEntities[i]->isSimulated()) {
            physics.physicsEntities[i]->debugRender(rd);
        }
    }
    rd->popState();
}

void World::sortByDepth(const CoordinateFrame& cameraFrame, Array<EntityRef>& array) {
    const Vector3 z = cameraFrame.lookVector();
    for (int i = 0; i < array.size(); ++i) {
        Entity* e = array[i].pointer();
        // Depth is the position along the look vector, so larger means farther; ground gets
        // infinity and the descending sort puts it first.
        e->depth = e->isGround() ? static_cast<float>(inf()) : e->frame().translation.dot(z);
    }
    array.sort([](const EntityRef& a, const EntityRef& b) { return a->depth > b->depth; });
}

}  // namespace vosk
