/*
 * Maps ten keys onto the crawler's leg actions. A key going down starts a step. Releasing a step
 * key runs the push of the other phase of the same leg. The two high-swing keys have no release
 * action.
 */
#include "directcrawlercontroller.h"

#include "G3D/UserInput.h"

// Example: 'j' down runs stepFrontLeftA, and 'j' up runs pushFrontLeftB.
const DirectCrawlerController::KeyBinding DirectCrawlerController::keyBindings[10] = {
    {'j', &CrawlerController::stepFrontLeftA, &CrawlerController::pushFrontLeftB},
    {'h', &CrawlerController::stepFrontLeftB, &CrawlerController::pushFrontLeftA},
    {'i', &CrawlerController::highSwingFrontLeft, nullptr},
    {'k', &CrawlerController::stepFrontRightA, &CrawlerController::pushFrontRightB},
    {'l', &CrawlerController::stepFrontRightB, &CrawlerController::pushFrontRightA},
    {'o', &CrawlerController::highSwingFrontRight, nullptr},
    {'n', &CrawlerController::stepBackLeftA, &CrawlerController::pushBackLeftB},
    {'b', &CrawlerController::stepBackLeftB, &CrawlerController::pushBackLeftA},
    {'m', &CrawlerController::stepBackRightA, &CrawlerController::pushBackRightB},
    {',', &CrawlerController::stepBackRightB, &CrawlerController::pushBackRightA},
};

DirectCrawlerController::DirectCrawlerController(const CrawlerCharacterRef& crawler)
    : CrawlerController(crawler) {}

DirectCrawlerController::~DirectCrawlerController() {}

void DirectCrawlerController::onSimulation(double rdt, double sdt, double idt) {
    CrawlerController::onSimulation(rdt, sdt, idt);
}

void DirectCrawlerController::onUserInput(G3D::UserInput& ui) {
    for (const KeyBinding& b : keyBindings) {
        // Because of the else-if, a key that both goes down and comes up in one frame runs only
        // its down action.
        if (ui.keyPressed(b.key)) {
            (this->*b.onDown)();
        } else if (ui.keyReleased(b.key) && b.onUp) {
            (this->*b.onUp)();
        }
    }
}
