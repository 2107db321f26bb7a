// DirectCrawlerController: the crawler on the keyboard. Ten keys, each with
// an action when it goes down and (for the steps) one when it goes up.
#pragma once

#include "crawlercontroller.h"

class DirectCrawlerController : public CrawlerController {
public:
    // One key of the scheme; onUp is null when releasing does nothing.
    struct KeyBinding {
        int key;
        Action onDown;
        Action onUp;
    };
    // In the order the keys are tested each frame.
    static const KeyBinding keyBindings[10];

    explicit DirectCrawlerController(const CrawlerCharacterRef& crawler);
    ~DirectCrawlerController() override;

    // The base's task step.
    void onSimulation(double rdt, double sdt, double idt) override;
    // For each key in table order: its down action if it went down in this
    // frame, otherwise its up action if it went up in this frame.
    void onUserInput(G3D::UserInput& ui) override;
};
