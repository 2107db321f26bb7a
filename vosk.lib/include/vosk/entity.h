// Entity: the engine's articulated rigid body, the unit the World inserts,
// steps, collides, draws and removes.
//
// An entity is a tree of named parts (Entity::Part) that carry collision
// geometry and drawn models, named joints between two parts or between a
// part and the static world ("World"), and named servos that drive those
// joints. It is built completely while outside the World; World::insertEntity
// then creates its ODE bodies, geoms and joints and places it. Adding parts,
// geometry or joints to an inserted entity is an assertion failure; drawn
// models and servos may be added at any time.
//
// Frames: part frames are world frames of each part's origin; shapes, models,
// joint anchors and axes are given in part space. ODE bodies sit at the
// centre of mass (the part's "mass frame"). Units: seconds, radians, world
// units.
#pragma once

#include <string>

#include <ode/ode.h>

#include "G3D/Array.h"
#include "G3D/CoordinateFrame.h"
#include "G3D/ReferenceCount.h"
#include "G3D/Vector3.h"
#include "vosk/namedarray.h"

namespace G3D {
class RenderDevice;
class Shape;
typedef ReferenceCountedPointer<Shape> ShapeRef;
class PosedModel;
typedef ReferenceCountedPointer<PosedModel> PosedModelRef;
class MD2Model;
typedef ReferenceCountedPointer<MD2Model> MD2ModelRef;
class Texture;
typedef ReferenceCountedPointer<Texture> TextureRef;
}  // namespace G3D

class ArticulatedModel;
typedef G3D::ReferenceCountedPointer<ArticulatedModel> ArticulatedModelRef;

namespace vosk {

class Entity;
class GraphicsData;
class Q3MapModel;
typedef G3D::ReferenceCountedPointer<Entity> EntityRef;
typedef G3D::ReferenceCountedPointer<Q3MapModel> Q3MapModelRef;

// name when it is not empty; otherwise typeName followed by one process-wide
// counter shared by every kind ("Camera0", "Crate1", ...), starting at 0.
std::string makeUniqueName(const std::string& typeName, const std::string& name);

class Entity : public G3D::ReferenceCountedObject {
public:
    class Part;
    class Joint;
    class Servo;
    class SliderServo;

    // Fetches the World (creating it when needed) and makes the root part.
    // secondFlag is stored and read by nothing.
    Entity(const std::string& name, const std::string& rootPartName, bool isSimulated,
           bool secondFlag, bool isGround);

    // Deletes parts, joints and servos. The entity must have left the World
    // (its ODE objects destroyed) before its last reference goes.
    virtual ~Entity();

    // ---- Hooks (in this order; the defaults do nothing unless stated) -------

    // Stores the flag; nothing reads it.
    virtual void setFlag(bool f);
    // "Entity".
    virtual const std::string& typeName() const;
    // Asked by World::raycast for a hit on one of this entity's parts that is
    // nearer than the best so far; set veto to ignore the hit.
    virtual void vetoRayHit(const std::string& partName, const G3D::Vector3& hitPoint,
                            const G3D::Vector3& direction, bool& veto);
    // Asked once per colliding pair of geoms per step with the first contact
    // point (world space); each flag arrives false. other is this entity when
    // two of its own parts touch. vetoEvent: no onContact to me;
    // vetoOtherEvent: none to the other; vetoConstraint: my body is left out of
    // the contact joints; vetoOtherConstraint: the other's body is.
    virtual void vetoContact(const std::string& partName, const EntityRef& other,
                             const std::string& otherPartName, const G3D::Vector3& position,
                             bool& vetoEvent, bool& vetoOtherEvent, bool& vetoConstraint,
                             bool& vetoOtherConstraint);
    // A contact that neither side vetoed for this entity.
    virtual void onContact(const std::string& partName, const EntityRef& other,
                           const std::string& otherPartName, const G3D::Vector3& position);
    // Once per frame from World::logic.
    virtual void onLogic();
    // Before each physics step of dt seconds.
    virtual void onBeforeSimulation(double dt);
    // After each physics step (after read-back and removals), and with 0 from
    // every setFrame.
    virtual void onAfterSimulation(double dt);

    // ---- Building (before insertion) ------------------------------------------

    // A new part under parentName ("" = the root) at parent frame x
    // relativeFrame. Names must be unique, non-empty and not "World".
    void addPart(const std::string& partName, const std::string& parentName,
                 const G3D::CoordinateFrame& relativeFrame);
    // Collision geometry for the part, the shape in part space; its mass is
    // the shape's volume times density.
    void addGeometry(const std::string& partName, const G3D::ShapeRef& shape, float density);

    // Drawn models, owned by the part, at offset relative to the part. Allowed
    // at any time.
    void addGraphics(const std::string& partName, const ArticulatedModelRef& model,
                     const G3D::CoordinateFrame& offset);
    void addGraphics(const std::string& partName, const G3D::MD2ModelRef& model0,
                     const G3D::TextureRef& texture0, const G3D::MD2ModelRef& model1,
                     const G3D::TextureRef& texture1, const G3D::CoordinateFrame& offset);
    void addGraphics(const std::string& partName, const Q3MapModelRef& mapModel,
                     const G3D::CoordinateFrame& offset);

    // Joints, anchors and axes in part1's frame (part1Name "World": identity),
    // limits in radians (slider: world units from the insertion position).
    // Only simulated entities get joints. Note the argument orders.
    void addHingeJoint(const std::string& jointName, const std::string& part1Name,
                       const std::string& part2Name, const G3D::Vector3& axis,
                       const G3D::Vector3& anchor, float loLimit, float hiLimit, float maxTorque,
                       float displaySize);
    void addUniversalJoint(const std::string& jointName, const std::string& part1Name,
                           const std::string& part2Name, const G3D::Vector3& axis1,
                           const G3D::Vector3& axis2, const G3D::Vector3& anchor, float maxTorque,
                           float loLimit1, float loLimit2, float hiLimit1, float hiLimit2,
                           float displaySize);
    // The three axes must be roughly orthogonal and right-handed. Both parts
    // must be real parts: the Euler motor measures body 1 against body 2.
    void addBallJoint(const std::string& jointName, const std::string& part1Name,
                      const std::string& part2Name, const G3D::Vector3& axis1,
                      const G3D::Vector3& axis2, const G3D::Vector3& axis3,
                      const G3D::Vector3& anchor, float maxTorque, float loLimitX, float loLimitY,
                      float loLimitZ, float hiLimitX, float hiLimitY, float hiLimitZ,
                      float displaySize);
    // Both parts must be real parts.
    void addSliderJoint(const std::string& jointName, const std::string& part1Name,
                        const std::string& part2Name, const G3D::Vector3& axis, float maxTorque,
                        float loLimit, float hiLimit, float displaySize);
    // The hinge motor's target velocity (radians per second), with no floor;
    // wakes the entity. Does nothing while the entity is outside the World.
    void setHingeVelocity(const std::string& jointName, float velocity);

    // A servo on the named joint, registered under the joint's name. Allowed
    // at any time.
    void addServo(const std::string& jointName, float rateGain, float errorGain);
    void addSliderServo(const std::string& jointName, float rateGain, float errorGain);

    // ---- Queries ------------------------------------------------------------------

    const std::string& name() const { return m_name; }
    bool isSimulated() const { return m_isSimulated; }
    // Asserts that a ground entity is not simulated.
    bool isGround() const;
    // Sum of the part masses (computed at insertion).
    float mass() const { return m_mass; }
    // At least one collision geometry was added.
    bool hasGeometry() const { return m_hasGeometry; }
    bool hasPart(const std::string& partName) const { return parts.containsKey(partName); }
    bool hasJoints() const { return joints.size() > 0; }

    // Lookups by name; a missing name asserts "No %s named '%s'." and yields null.
    Part* part(const std::string& partName);
    Joint* joint(const std::string& jointName);
    Servo* servo(const std::string& jointName);
    // The servo of a slider joint, checked: a servo of another kind asserts
    // and yields null.
    SliderServo* sliderServo(const std::string& jointName);

    // World frame of the root part, or of the named part.
    const G3D::CoordinateFrame& frame() const;
    const G3D::CoordinateFrame& partFrame(const std::string& partName);
    // World-space linear velocity of the named part's centre of mass.
    const G3D::Vector3& linearVelocity(const std::string& partName);

    // ---- Motion (world space) ----------------------------------------------------------

    // Moves the root (and the whole tree) rigidly to frame. resetVelocity:
    // every moved part takes its parent's velocities (the root: rest). Ends
    // with onAfterSimulation(0).
    void setFrame(const G3D::CoordinateFrame& frame, bool resetVelocity);
    // Moves the named part and its subtree.
    void setFrame(const std::string& partName, const G3D::CoordinateFrame& frame, bool resetVelocity);
    // As setFrame, with frame relative to the part's parent (root: world).
    void setPartRelativeFrame(const std::string& partName, const G3D::CoordinateFrame& frame,
                              bool resetVelocity);
    void resetVelocity();
    void resetVelocity(const std::string& partName);
    void setLinearVelocity(const std::string& partName, const G3D::Vector3& velocity);
    void setAngularVelocity(const std::string& partName, const G3D::Vector3& velocity);
    // Force or torque for the coming step, at the part's centre of mass. Does
    // nothing for a zero vector, a static entity or one outside the World.
    void addForce(const std::string& partName, const G3D::Vector3& force);
    void addTorque(const std::string& partName, const G3D::Vector3& torque);

    // Stops roll and pitch spin of the root and torques it towards +y.
    void keepUpright(double dt, float gain);
    // Pushes the root up when the ground below the root-space point offset is
    // nearer than height.
    void hover(double dt, float height, const G3D::Vector3& offset, float gain);

    // ---- Called by the World --------------------------------------------------------

    // At insertion: bodies and geoms of every part, then the joints.
    void createGeometry();
    // Before each step: every servo's update (simulated entities only).
    void updateServos();
    // After each step: velocities scaled by (1 - amount) (simulated only).
    void damp(float amount);
    // After each step: frames and velocities read back; clears moved.
    void updateFromODE();
    // Clears the bodies' force and torque accumulators (a frame without a
    // physics step must not carry its pushes into the next one).
    void clearForceAccumulators();
    // Appends the posed models of every part (needs the entity inserted).
    void pose(G3D::Array<G3D::PosedModelRef>& posedModels);
    // Debug drawing: joints, then parts (needs a GL context).
    void debugRender(G3D::RenderDevice* rd);
    void renderLabels(G3D::RenderDevice* rd);
    // Wakes every body (simulated only), each with a fresh idle countdown.
    void enable();
    // At removal: geoms and bodies of every part, then the joints.
    void destroyGeometry();

    // ---- State ---------------------------------------------------------------------

    Part* rootPart = nullptr;
    // All parts (root first), joints and servos, in the order added. Owned.
    NamedArray<Part*> parts;
    NamedArray<Joint*> joints;
    NamedArray<Servo*> servos;
    // The World's collision space; read again at every insertion, so an
    // entity that outlived a World goes into the current one.
    dSpaceID space = 0;
    // Inserted into the World.
    bool inWorld = false;
    // The frame of a non-simulated entity was set since the last step (the
    // World then wakes bodies touching it).
    bool moved = false;
    // Distance along the camera's view, for the debug-drawing sort.
    float depth = 0;
    // Set by setFlag; nothing reads it.
    bool flag = true;

protected:
    std::string m_name;
    bool m_isSimulated;
    bool m_secondFlag;
    bool m_isGround;
    bool m_hasGeometry = false;
    float m_mass = 0;

private:
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    // The part named, with "World" meaning the static world (null).
    Part* jointPart(const std::string& partName);
    // False, with the assertion "Cannot add to an Entity that has been
    // inserted into the World.", once the entity is in the World: the add
    // operations then return and leave the entity as it was.
    bool buildingAllowed() const;
    // The two sides of a joint being added.
    struct JointSides {
        // False once the entity is in the World: the builder adds nothing.
        bool allowed;
        Part* part1;
        Part* part2;
    };
    // The opening every joint builder shares: checks that building is still
    // allowed (buildingAllowed), resolves both part names with jointPart and
    // asserts that at least one side (bothParts: each side) is a part.
    JointSides beginJoint(const std::string& part1Name, const std::string& part2Name, bool bothParts);
    // The common step of the setFrame family.
    void setPartFrame(Part* p, const G3D::CoordinateFrame& frame, bool resetVelocity);
};

// One rigid body of an entity.
class Entity::Part {
public:
    // One collision shape of a part and the ODE geom made from it.
    class Geometry {
    public:
        // shape in part space; mass in mass units (volume x density).
        Geometry(const G3D::ShapeRef& shape, float mass);

        // shapeFrame := the shape's frame relative to the mass frame.
        void computeShapeFrame(const G3D::Vector3& centerOfMass);
        // Makes the ODE geom in space, attached to body (simulated) or placed
        // at massFrame x shapeFrame (static).
        void createGeom(dBodyID body, const G3D::CoordinateFrame& partFrame,
                        const G3D::CoordinateFrame& massFrame, const G3D::Vector3& centerOfMass,
                        dWorldID world, dSpaceID space, Part* part, bool isSimulated);
        // An offset shape: wrapped in a geom transform on a body, or placed.
        void wrapOffset(const G3D::CoordinateFrame& massFrame, dWorldID world, dSpaceID space,
                        bool isSimulated, Part* part);
        // Places a static geom at massFrame x shapeFrame.
        void placeStatic(const G3D::CoordinateFrame& massFrame);
        // Destroys the geom (with a wrapped inner geom) and trimesh data.
        void destroyGeom();

        dTriMeshDataID triMeshData = 0;
        dGeomID odeGeometry = 0;
        dMass odeMass;
        G3D::ShapeRef g3dGeometry;
        G3D::CoordinateFrame shapeFrame;
        float mass = 0;
    };

    Part(const std::string& name, Entity* entity);
    // Deletes the part's graphics; never touches ODE objects.
    ~Part();

    const std::string& name() const { return m_name; }
    // World frame of the part origin.
    const G3D::CoordinateFrame& frame() const { return m_frame; }
    void getFrame(G3D::CoordinateFrame& f) const { f = m_frame; }
    // World space; linear is the centre of mass's velocity.
    const G3D::Vector3& linearVelocity() const { return m_linearVelocity; }
    const G3D::Vector3& angularVelocity() const { return m_angularVelocity; }
    float mass() const { return m_mass; }
    // Part space.
    const G3D::Vector3& centerOfMass() const { return m_centerOfMass; }

    // Exactly one geometry record, a plane.
    bool isPlane() const;
    void addRelativeGeometry(const G3D::ShapeRef& shape, float density);
    // Part rotation at the centre of mass (where the body sits).
    G3D::CoordinateFrame massFrame() const;

    void setFrame(const G3D::CoordinateFrame& frame, bool resetVelocity);
    // setFrame(change x frame) on this part and every part below it.
    void applyFrameChange(const G3D::CoordinateFrame& change, bool resetVelocity);
    // Linear velocity := the parent's (root: zero), angular := zero; the
    // subtree takes its parents' velocities.
    void resetVelocity();

    // Only with a body: stored, set on the body, the subtree woken.
    void setLinearVelocity(const G3D::Vector3& v);
    void setAngularVelocity(const G3D::Vector3& w);
    // Only with a body and a non-zero vector (world space, centre of mass).
    // A push wakes every body of the entity.
    void addForce(const G3D::Vector3& f);
    void addTorque(const G3D::Vector3& t);
    // Body space; also for a zero vector; only with a body.
    void addRelativeTorque(const G3D::Vector3& t);
    // Wakes the body and those below it (a part without body stops it).
    void enable();
    void damp(float amount);

    void pose(G3D::Array<G3D::PosedModelRef>& posedModels);
    void renderLabels(G3D::RenderDevice* rd);
    void debugRender(G3D::RenderDevice* rd);

    void createGeometry();
    void updateFromODE();
    void destroyGeometry();
    void clearForceAccumulators();

    Entity* entity;
    G3D::Array<GraphicsData*> m_graphicsArray;
    Part* parent = nullptr;
    G3D::Array<Part*> children;
    G3D::Vector3 m_angularVelocity;
    G3D::Vector3 m_linearVelocity;
    G3D::CoordinateFrame m_frame;
    G3D::Vector3 m_centerOfMass;
    float m_mass = 0;
    dMass m_odeMass;
    dBodyID body = 0;
    G3D::Array<Geometry> m_physicsArray;

private:
    Part(const Part&) = delete;
    Part& operator=(const Part&) = delete;

    void computeMass();
    // Before a push: false without a body; otherwise wakes the whole entity
    // with fresh idle countdowns.
    bool wakeForPush();
    // Depth first: every part below takes its own parent's velocities.
    void copyVelocityToChildren();

    std::string m_name;
};

// A joint between two parts of an entity, or a part and the static world.
class Entity::Joint {
public:
    enum Type { BALL = 0, HINGE = 1, UNIVERSAL = 2, SLIDER = 3 };

    Joint(const std::string& name, Type jointType, Part* part1, Part* part2,
          const G3D::Vector3& anchor, float maxTorque, const G3D::Vector3& loLimit,
          const G3D::Vector3& hiLimit, const G3D::Vector3& axis1, const G3D::Vector3& axis2,
          float displaySize);
    // Asserts that the ODE joint is gone.
    ~Joint();

    // 3, 1, 2, 1 for ball, hinge, universal, slider.
    int numAxes() const;
    // Angle (radians; slider: position) of an axis; 0 outside the World.
    float angle(int axisNum) const;
    // Its rate per second (a ball joint reports 0); 0 outside the World.
    float angleRate(int axisNum) const;
    // Rotational joints: the motor's target velocity (radians per second);
    // slider: a force for the coming step, none while both bodies sleep.
    // Never below 0.1 in magnitude. Does nothing outside the World.
    void actuate(int axisNum, float value);
    // Neither side has an awake body.
    bool asleep() const;
    // Wakes every body of the entity the joint belongs to: ODE wakes no body
    // for a motor command or a slider force.
    void wakeEntity();
    // Force limit of the joint's motors (ODE objects only).
    void setMaxTorque(float value);
    // A ball joint's motor axis in world space.
    G3D::Vector3 axis(int axisNum) const;
    // The world anchor as ODE reports it (ball, hinge, universal joints);
    // zero outside the World and for sliders.
    G3D::Vector3 anchor() const;

    void createGeometry();
    void destroyGeometry();
    void debugRender(G3D::RenderDevice* rd);

    std::string name;
    Type jointType;
    Part* part1;
    Part* part2;
    // In part1's frame at building time.
    G3D::Vector3 m_anchor;
    G3D::Vector3 axis1;
    G3D::Vector3 axis2;
    // Per axis: x first, y second, z third axis.
    G3D::Vector3 loLimit;
    G3D::Vector3 hiLimit;
    float maxTorque;
    float displaySize;
    dJointID ID = 0;
    dJointID motorID = 0;

private:
    Joint(const Joint&) = delete;
    Joint& operator=(const Joint&) = delete;
};

// Drives a rotational joint towards per-axis goal angles every step.
class Entity::Servo {
public:
    Servo(Joint* joint, float rateGain, float errorGain);
    virtual ~Servo() {}

    // Activates the servo and wakes the entity. A component equal to -inf
    // keeps that axis's goal; +inf stops driving the axis; other values
    // become the goal (radians).
    void setGoal(const G3D::Vector3& goal);
    // Before each step: commands rateGain x (angle change since the last
    // step) + errorGain x (angle - goal) as the motor's target velocity.
    virtual void update();

    Joint* joint;
    G3D::Vector3 goal;
    float rateGain;
    float errorGain;
    G3D::Vector3 lastAngle;
    G3D::Vector3 rate;
    bool active = false;
};

// Drives a slider towards a goal position with a force every step.
class Entity::SliderServo : public Entity::Servo {
public:
    SliderServo(Joint* joint, float rateGain, float errorGain);

    using Servo::setGoal;
    // Activates the servo and wakes the entity; goal clamped to the
    // slider's limits.
    void setGoal(float goal);
    // Applies -(rateGain x rate + errorGain x (position - goal)) along the slider.
    void update() override;

    float sliderGoal;
};

}  // namespace vosk
