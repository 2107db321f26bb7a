// Drawing of entities: posed models for the renderer, debug shapes and labels.
// Kept apart from the simulation sources so headless programs never need it.
#include "vosk/entity.h"

#include "G3D/Color4.h"
#include "G3D/Shape.h"
#include "G3D/debugAssert.h"
#include "vosk/graphicsdata.h"
#include "vosk/odehelper.h"

using namespace G3D;

namespace vosk {

void Entity::pose(Array<PosedModelRef>& posedModels) {
    // Each part appends its models posed at its own frame.
    debugAssertM(inWorld, "Must insert Entitys into the World after construction.");
    for (int i = 0; i < parts.size(); ++i) {
        parts[i]->pose(posedModels);
    }
}

void Entity::debugRender(RenderDevice* rd) {
    // Joint markers are drawn before the part shapes.
    for (int i = 0; i < joints.size(); ++i) {
        joints[i]->debugRender(rd);
    }
    for (int i = 0; i < parts.size(); ++i) {
        parts[i]->debugRender(rd);
    }
}

void Entity::renderLabels(RenderDevice* rd) {
    for (int i = 0; i < parts.size(); ++i) {
        parts[i]->renderLabels(rd);
    }
}

void Entity::Part::pose(Array<PosedModelRef>& posedModels) {
    for (int i = 0; i < m_graphicsArray.size(); ++i) {
        m_graphicsArray[i]->pose(posedModels, m_frame);
    }
}

void Entity::Part::renderLabels(RenderDevice* rd) {
    for (int i = 0; i < m_graphicsArray.size(); ++i) {
        m_graphicsArray[i]->renderLabels(rd, m_frame);
    }
}

void Entity::Part::debugRender(RenderDevice* rd) {
    // Grey marks a static part. Translucent yellow marks a simulated part whose body is awake.
    // Translucent blue marks one that is asleep or has no body.
    Color4 color(0.8f, 0.8f, 0.8f, 1.0f);
    if (entity->isSimulated()) {
        if (body != 0 && dBodyIsEnabled(body)) {
            color = Color4(0.75f, 0.75f, 0.3f, 0.6f);
        } else {
            color = Color4(0.5f, 0.5f, 0.68f, 0.7f);
        }
    }
    const Color4 wire(0, 0, 0, 0.5f);
    for (int i = 0; i < m_physicsArray.size(); ++i) {
        // Shapes are stored relative to the part, so they are drawn at the part frame, not at the
        // mass frame.
        m_physicsArray[i].g3dGeometry->render(rd, m_frame, color, wire);
    }
}

void Entity::Joint::debugRender(RenderDevice* rd) {
    // A joint without an ODE ID is skipped in release builds.
    debugAssertM(ID != 0, "Can't render a Joint before inserting it into the world.");
    if (ID == 0) {
        return;
    }
    const Color4 solid(1, 0, 0, 1);
    const Color4 wire(0, 0, 0, 1);
    const float half = displaySize / 2;
    // Anchors and axes are read in world space, so the markers are drawn with an identity frame.
    const CoordinateFrame identity;

    switch (dJointGetType(ID)) {
    case dJointTypeBall: {
        Vector3 a;
        getBallAnchor(ID, a);
        // A ball joint is drawn as a sphere of diameter displaySize at its anchor.
        SphereShape(Sphere(a, half)).render(rd, identity, solid, wire);
        break;
    }
    case dJointTypeHinge: {
        Vector3 a, ax;
        getHingeAnchor(ID, a);
        getHingeAxis(ID, ax);
        // A hinge is drawn as a capsule of length displaySize along its axis, with radius
        // displaySize/8. A universal joint gets one capsule per axis.
        CapsuleShape(Capsule(a - ax * half, a + ax * half, displaySize / 8)).render(rd, identity, solid, wire);
        break;
    }
    case dJointTypeUniversal: {
        Vector3 a, ax1, ax2;
        getUniversalAnchor(ID, a);
        getUniversalAxes(ID, ax1, ax2);
        CapsuleShape(Capsule(a - ax1 * half, a + ax1 * half, displaySize / 8)).render(rd, identity, solid, wire);
        CapsuleShape(Capsule(a - ax2 * half, a + ax2 * half, displaySize / 8)).render(rd, identity, solid, wire);
        break;
    }
    case dJointTypeSlider:
        // Sliders draw nothing and print this line on every call.
        debugPrintf("Not rendering slider axis....implement me.\n");
        break;
    default:
        debugAssert(false);
        break;
    }
}

}  // namespace vosk
