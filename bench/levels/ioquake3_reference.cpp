/*
 * Drives the reference script as a child program in a work folder made once at construction.
 * Record writes the views to views.txt, runs the script's record mode and maps its exit code to a
 * Status. Eyes, play and screenshot only use files that recording left in the folder, so record
 * must succeed first.
 */
#include "ioquake3_reference.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <initializer_list>

#include "harness/run_program.h"
#include "harness/scratch_folder.h"

using namespace harness;

namespace {

// The reference script's command line: mode, the work folder, then args.
std::vector<std::string> script(const std::string& mode, const std::string& folder,
                                std::initializer_list<std::string> args) {
    std::vector<std::string> command = {IOQUAKE3_REFERENCE, mode, folder};
    command.insert(command.end(), args);
    return command;
}

}  // namespace

Ioquake3Reference::Ioquake3Reference() : m_folder(harness::makeScratchFolder("levels-reference")) {}

Ioquake3Reference::Status Ioquake3Reference::record(const std::string& level, const std::vector<View>& views) {
    const std::string viewsFile = m_folder + "/views.txt";
    {
        // The inner scope closes the file, flushing it before the script reads it.
        std::ofstream out(viewsFile);
        for (const View& v : views) {
            // One line per view, such as "stand spawn 15 x y z yaw"; a run view lists four numbers
            // per place.
            out << (v.run ? "run " : "stand ") << v.name << ' ' << v.seconds;
            for (const QuakeEye& p : v.places) {
                out << ' ' << p.position.x << ' ' << p.position.y << ' ' << p.position.z << ' ' << p.yaw;
            }
            out << '\n';
        }
    }
    const int status = runProgram(script("record", m_folder, {level, viewsFile}));
    // Exit 0 is RECORDED and exit 2 ABSENT; any other code, or death by a signal, is FAILED.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return Status::RECORDED;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2) return Status::ABSENT;
    return Status::FAILED;
}

std::vector<QuakeEye> Ioquake3Reference::eyes(const std::string& view) const {
    return readDemoEyes(m_folder + "/" + view + ".states");
}

bool Ioquake3Reference::play(const std::string& view, Timing& timing) const {
    std::string printed;
    const int status = runProgramReading(script("play", m_folder, {view}), printed);
    // Output such as "250.3 300" fills fps and frames; success also needs exit 0 and both values
    // positive.
    const bool read = std::sscanf(printed.c_str(), "%lf %d", &timing.fps, &timing.frames) == 2;
    return read && WIFEXITED(status) && WEXITSTATUS(status) == 0 && timing.fps > 0 && timing.frames > 0;
}

std::string Ioquake3Reference::screenshot(const std::string& view) const {
    return m_folder + "/home/baseoa/screenshots/" + view + ".jpg";
}
