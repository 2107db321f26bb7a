// Velmarin: robots of simulated parts race ("Velmarin race") or play soccer
// ("Velmarin", or any other first argument) on a Quake 3 level. Run from the
// folder that holds the data files, or from the repository root, where the
// program moves to "build/install".
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

#include "G3D/GApp.h"
#include "G3D/debugAssert.h"
#include "G3D/fileutils.h"
#include "game.h"
#include "vosk/vapp.h"

int main(int argc, char** argv) {
    G3D::GApp::Settings settings;
    settings.window.width = 1024;
    settings.window.height = 768;
    settings.window.fsaaSamples = 4;
    settings.useNetwork = false;

    std::string reason;
    if (G3D::lookUpFile("grid.png", reason) == G3D::FileLookup::MISSING) {
        if (chdir("build/install") != 0) {
            // Stay where we are; the check below reports it.
        }
    }

    char cwd[1024] = {0};
    if (getcwd(cwd, sizeof(cwd)) == nullptr) {
        cwd[0] = '\0';
    }
    // A folder without the data is the user's setup, not a programming
    // error: say which folder was searched last and fail. A grid.png there
    // that cannot be reached (a folder that may not be searched) is not
    // missing: the system's reason, naming it in that folder.
    switch (G3D::lookUpFile("grid.png", reason)) {
        case G3D::FileLookup::FOUND:
            break;
        case G3D::FileLookup::MISSING:
            G3D::GApp::reportError(std::string("Velmarin cannot find its data files. (") + cwd + ")");
            return 1;
        case G3D::FileLookup::UNREACHABLE:
            G3D::GApp::reportError(G3D::fileRefusalText(reason, cwd[0] ? std::string(cwd) + "/grid.png" : "grid.png"));
            return 1;
    }
    G3D::debugPrintf("cwd = %s\n", cwd);

    vosk::appRunner.setShowHUD(true);
    Game* game = nullptr;
    try {
        game = new Game(argc, argv, settings);
    } catch (const std::exception& e) {
        // No display, or a file the application needs before its run.
        G3D::GApp::reportError(e.what());
        return 1;
    }
    vosk::appRunner.run(game);
    // A message thrown during the run ended it: report failure to the caller.
    return Game::lastRunFailed ? 1 : 0;
}
