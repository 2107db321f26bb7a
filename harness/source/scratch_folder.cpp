#include "harness/scratch_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace harness {

std::string makeScratchFolder(const std::string& prefix) {
    struct Folders {
        pid_t owner = ::getpid();
        std::vector<std::string> paths;
        ~Folders() {
            if (::getpid() != owner) return;
            std::error_code ignored;
            for (const std::string& p : paths) std::filesystem::remove_all(p, ignored);
        }
    };
    static Folders folders;
    std::string pattern = "/tmp/" + prefix + "_XXXXXX";
    const char* dir = ::mkdtemp(&pattern[0]);
    if (!dir) std::abort();
    folders.paths.push_back(dir);
    return dir;
}

}  // namespace harness
