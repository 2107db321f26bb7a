#include "harness/scratch_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace harness {

namespace {

namespace fs = std::filesystem;

// Gives the owner back every permission on folder and the folders below it
// (not through links): a folder a test locked can then be emptied by any
// user, as root could empty it anyway.
void reopen(const fs::path& folder) {
    std::error_code error;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, error);
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code unknown;
        if (fs::is_directory(it->symlink_status(unknown))) reopen(it->path());
    }
}

}  // namespace

std::string makeScratchFolder(const std::string& prefix) {
    struct Folders {
        pid_t owner = ::getpid();
        std::vector<std::string> paths;
        ~Folders() {
            if (::getpid() != owner) return;
            std::error_code ignored;
            for (const std::string& p : paths) {
                reopen(p);
                fs::remove_all(p, ignored);
            }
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
