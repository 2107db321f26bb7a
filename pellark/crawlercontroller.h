// CrawlerController: the common base of the crawler's control schemes. It
// turns the crawler's eight servos into four legs and offers the leg actions
// (steps, pushes, strides, high swings) as timed sequences of delayed calls;
// the schemes only decide which action starts when.
#pragma once

#include "G3D/ReferenceCount.h"
#include "charactercontroller.h"
#include "vosk/entity.h"


class CrawlerCharacter;
typedef G3D::ReferenceCountedPointer<CrawlerCharacter> CrawlerCharacterRef;

class CrawlerController : public CharacterController {
public:
    // One leg: its hip and knee servos and its poses (radians).
    class LegController {
    public:
        // upper and lower belong to the crawler, which outlives the leg.
        LegController(vosk::Entity::Servo* upper, vosk::Entity::Servo* lower, float liftUpperAngle, float liftLowerAngle,
                      float plantUpperAngle, float plantLowerAngle, float swingAngleA, float swingAngleB);

        // Raises the leg: hip about the forward axis and knee to the lift angles.
        void lift();
        // Puts the leg down: hip about the forward axis and knee to the plant angles.
        void plant();
        // Swings the hip about the vertical axis to swing angle A or B.
        void swingA();
        void swingB();
        // Hip goals (a about the vertical, b about the forward axis), knee goal c.
        void setAngles(float a, float b, float c);

        vosk::Entity::Servo* upper;
        vosk::Entity::Servo* lower;
        float liftUpperAngle;
        float liftLowerAngle;
        float plantUpperAngle;
        float plantLowerAngle;
        float swingAngleA;
        float swingAngleB;
    };

    // Looks up the crawler's eight servos and sets the start pose (front legs
    // swing A, back legs swing B, all planted).
    explicit CrawlerController(const CrawlerCharacterRef& crawler);
    ~CrawlerController() override;

    // The leg actions. A step lifts the leg at once, swings it after d and
    // plants it after 2d; a push plants and swings at once; a stride is a step
    // followed by the opposite push after 3d; a high swing raises a front leg
    // high and brings it back to swing A and plant after 2d and 3d (d = 0.075 s).
    virtual void highSwingFrontLeft();
    virtual void highSwingFrontRight();
    virtual void stepFrontLeftA();
    virtual void stepFrontLeftB();
    virtual void pushFrontLeftA();
    virtual void pushFrontLeftB();
    virtual void strideFrontLeftA();
    virtual void strideFrontLeftB();
    virtual void stepFrontRightA();
    virtual void stepFrontRightB();
    virtual void pushFrontRightA();
    virtual void pushFrontRightB();
    virtual void strideFrontRightA();
    virtual void strideFrontRightB();
    virtual void stepBackLeftA();
    virtual void stepBackLeftB();
    virtual void pushBackLeftA();
    virtual void pushBackLeftB();
    virtual void strideBackLeftA();
    virtual void strideBackLeftB();
    virtual void stepBackRightA();
    virtual void stepBackRightB();
    virtual void pushBackRightA();
    virtual void pushBackRightB();
    virtual void strideBackRightA();
    virtual void strideBackRightB();

    const CrawlerCharacterRef& character() const { return crawler; }

    // A leg operation and a leg action, as the delayed calls hold them.
    typedef void (LegController::*LegMethod)();
    typedef void (CrawlerController::*Action)();

protected:

    // The shared shapes of the actions on one leg.
    void step(LegController* leg, LegMethod swing);
    void push(LegController* leg, LegMethod swing);
    void stride(Action stepAction, Action pushAction);
    void highSwing(LegController* leg);
    void scheduleLeg(float delay, LegController* leg, LegMethod method);
    void scheduleAction(float delay, Action action);

    CrawlerCharacterRef crawler;
    LegController* frontLeft = nullptr;
    LegController* frontRight = nullptr;
    LegController* backLeft = nullptr;
    LegController* backRight = nullptr;
};
