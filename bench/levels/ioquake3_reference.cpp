#include "ioquake3_reference.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "harness/scratch_folder.h"

using namespace harness;

namespace {

std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string script(const std::string& mode, const std::string& folder) {
    return quoted(IOQUAKE3_REFERENCE) + " " + mode + " " + quoted(folder);
}

}  // namespace

Ioquake3Reference::Ioquake3Reference() : m_folder(harness::makeScratchFolder("levels-reference")) {}

Ioquake3Reference::Status Ioquake3Reference::record(const std::string& level, const std::vector<View>& views) {
    const std::string viewsFile = m_folder + "/views.txt";
    {
        std::ofstream out(viewsFile);
        for (const View& v : views) {
            out << (v.run ? "run " : "stand ") << v.name << ' ' << v.seconds;
            for (const QuakeEye& p : v.places) {
                out << ' ' << p.position.x << ' ' << p.position.y << ' ' << p.position.z << ' ' << p.yaw;
            }
            out << '\n';
        }
    }
    const int status = std::system((script("record", m_folder) + " " + quoted(level) + " " + quoted(viewsFile)).c_str());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return Status::RECORDED;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2) return Status::ABSENT;
    return Status::FAILED;
}

std::vector<QuakeEye> Ioquake3Reference::eyes(const std::string& view) const {
    return readDemoEyes(m_folder + "/" + view + ".states");
}

bool Ioquake3Reference::play(const std::string& view, Timing& timing) const {
    FILE* out = popen((script("play", m_folder) + " " + quoted(view)).c_str(), "r");
    if (!out) return false;
    const bool read = std::fscanf(out, "%lf %d", &timing.fps, &timing.frames) == 2;
    const int status = pclose(out);
    return read && WIFEXITED(status) && WEXITSTATUS(status) == 0 && timing.fps > 0 && timing.frames > 0;
}

std::string Ioquake3Reference::screenshot(const std::string& view) const {
    return m_folder + "/home/baseoa/screenshots/" + view + ".jpg";
}
