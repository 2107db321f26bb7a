// Every reader and writer of the layer opens its file the same way: anything
// but a regular file is refused at once (a FIFO never blocks the open), and
// every refusal gives the same reason for the same cause.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "G3D/BinaryInput.h"
#include "G3D/BinaryOutput.h"
#include "G3D/GImage.h"
#include "G3D/Log.h"
#include "G3D/TextInput.h"
#include "G3D/fileutils.h"
#include "common/files.h"
#include "common/specialfiles.h"
#include "harness/scratch_folder.h"

using namespace G3D;
using testsupport::inChildProcess;

namespace {

// A limit that ends a read of an endless device quickly, should one start.
const int64 LIMIT = 1 << 20;

// A file that cannot be read or written, and the reason given for it.
struct Case {
    std::string what;
    std::string path;
    std::string reason;
};

struct Reader {
    const char* name;
    // The refusal's what(), or "read" when the file was read.
    std::function<std::string(const std::string&)> read;
};

template <class Read>
std::function<std::string(const std::string&)> refusal(Read read) {
    return [read](const std::string& path) -> std::string {
        try {
            read(path);
            return "read";
        } catch (const FileRefused& e) {
            if (e.filename() != path) return "names another file: " + e.filename();
            return e.what();
        }
    };
}

const Reader readers[] = {
    {"readWholeFile", refusal([](const std::string& p) { readWholeFile(p, LIMIT); })},
    {"readWholeFileBytes", refusal([](const std::string& p) { readWholeFileBytes(p, LIMIT); })},
    {"BinaryInput", refusal([](const std::string& p) { BinaryInput b(p, G3D_LITTLE_ENDIAN, false, LIMIT); })},
    {"TextInput", refusal([](const std::string& p) { TextInput t(p); })},
    // An image names the file its own way: the reason is the same.
    {"GImage", [](const std::string& p) -> std::string {
         try {
             GImage image(p);
             return "read";
         } catch (const GImage::Error& e) {
             return e.reason + ": \"" + e.filename + "\"";
         }
     }},
};

TEST(FileOpen, EveryReaderRefusesWhatItCannotReadWithTheSameReasonAtOnce) {
    const std::string dir = harness::makeScratchFolder("g3d_core_test");
    ASSERT_EQ(::symlink("/dev/zero", (dir + "/zero-link").c_str()), 0);
    ASSERT_EQ(::symlink((dir + "/none").c_str(), (dir + "/dangling-link").c_str()), 0);
    const Case cases[] = {
        {"missing", dir + "/none", "File not found"},
        {"a link to nothing", dir + "/dangling-link", "File not found"},
        {"a folder", dir, "Is a directory"},
        // Nobody writes to it: an open that waits for a writer waits for ever.
        {"a FIFO", testsupport::makeFifo(dir + "/fifo"), "Not a regular file"},
        {"a socket", testsupport::makeSocket(dir + "/socket"), "Not a regular file"},
        {"an endless device", "/dev/zero", "Not a regular file"},
        {"an empty device", "/dev/null", "Not a regular file"},
        {"a link to a device", dir + "/zero-link", "Not a regular file"},
        // Also as root: the child runs without the permission override.
        {"mode 000", testsupport::makeLockedFile(dir + "/locked"), "Permission denied"},
    };
    for (const Case& c : cases) {
        for (const Reader& r : readers) {
            SCOPED_TRACE(c.what + std::string(", ") + r.name);
            EXPECT_EQ(inChildProcess([&] { return r.read(c.path); }), c.reason + ": \"" + c.path + "\"");
        }
    }
    // Nothing refused was recorded as used.
    clearFilesUsed();
    EXPECT_EQ(inChildProcess([&] {
                  for (const Case& c : cases) readers[0].read(c.path);
                  return std::to_string(filesUsed().size());
              }),
              "0");
}

std::string named(FileLookup found) {
    switch (found) {
        case FileLookup::FOUND: return "FOUND";
        case FileLookup::MISSING: return "MISSING";
        case FileLookup::UNREACHABLE: return "UNREACHABLE";
    }
    return "?";
}

TEST(FileLookUp, OnlyWhatDoesNotExistIsMissingElseTheSystemsReasonAsTheOpenGivesIt) {
    const std::string dir = harness::makeScratchFolder("g3d_core_test");
    testsupport::writeFile(dir + "/file", std::string("x"));
    ASSERT_EQ(::mkdir((dir + "/locked").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir + "/locked/sub").c_str(), 0755), 0);
    testsupport::writeFile(dir + "/locked/file", std::string("x"));
    ASSERT_EQ(::chmod((dir + "/locked").c_str(), 0), 0);
    ASSERT_EQ(::symlink("loop", (dir + "/loop").c_str()), 0);
    ASSERT_EQ(::symlink((dir + "/none").c_str(), (dir + "/dangling-link").c_str()), 0);
    ASSERT_EQ(::symlink((dir + "/locked/file").c_str(), (dir + "/into-locked").c_str()), 0);
    ASSERT_EQ(::symlink((dir + "/locked").c_str(), (dir + "/to-locked").c_str()), 0);
    const struct {
        std::string what;
        std::string path;
        FileLookup found;
        std::string reason;
        std::string stop;  // where the look-up stops
    } cases[] = {
        {"a file", dir + "/file", FileLookup::FOUND, "", dir + "/file"},
        {"a folder", dir, FileLookup::FOUND, "", dir},
        // Looked up, not opened: its own mode does not count.
        {"a file of mode 000", testsupport::makeLockedFile(dir + "/mode000"), FileLookup::FOUND, "", dir + "/mode000"},
        {"nothing", dir + "/none/below", FileLookup::MISSING, "", dir + "/none"},
        {"an empty name", "", FileLookup::MISSING, "", ""},
        {"a link to nothing", dir + "/dangling-link", FileLookup::MISSING, "", dir + "/dangling-link"},
        {"in a folder that may not be searched", dir + "/locked/file", FileLookup::UNREACHABLE, "Permission denied",
         dir + "/locked"},
        // Whether it exists cannot be told.
        {"nothing in a folder that may not be searched", dir + "/locked/none", FileLookup::UNREACHABLE,
         "Permission denied", dir + "/locked"},
        {"deeper below a folder that may not be searched", dir + "/locked/sub/file", FileLookup::UNREACHABLE,
         "Permission denied", dir + "/locked"},
        {"below a link to a folder that may not be searched", dir + "//to-locked/file", FileLookup::UNREACHABLE,
         "Permission denied", dir + "//to-locked"},
        {"a link into a folder that may not be searched", dir + "/into-locked", FileLookup::UNREACHABLE,
         "Permission denied", dir + "/into-locked"},
        {"a link to itself", dir + "/loop", FileLookup::UNREACHABLE, "Too many levels of symbolic links",
         dir + "/loop"},
        {"below a link to itself", dir + "/loop/below", FileLookup::UNREACHABLE, "Too many levels of symbolic links",
         dir + "/loop"},
        {"below a file", dir + "/file/below/deeper", FileLookup::UNREACHABLE, "Not a directory", dir + "/file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // What the look-up says, where it stops, and for a file out of reach
        // whether the refusal of reading it reads the same.
        const std::string said = inChildProcess([&] {
            std::string reason = "left over";
            const FileLookup found = lookUpFile(c.path, reason);
            std::string text = named(found) + " [" + reason + "] stops at " + lookUpStop(c.path);
            if (found == FileLookup::UNREACHABLE) {
                try {
                    readWholeFile(c.path);
                } catch (const FileRefused& e) {
                    if (e.what() != fileRefusalText(reason, c.path)) text += "; reading says " + std::string(e.what());
                }
            }
            return text;
        });
        EXPECT_EQ(said, named(c.found) + " [" + c.reason + "] stops at " + c.stop);
    }
    ::chmod((dir + "/locked").c_str(), 0755);
}

TEST(FileOpen, ALinkToARegularFileIsRead) {
    const std::string dir = harness::makeScratchFolder("g3d_core_test");
    testsupport::writeFile(dir + "/text", std::string("linked"));
    ASSERT_EQ(::symlink((dir + "/text").c_str(), (dir + "/link").c_str()), 0);
    EXPECT_EQ(readWholeFile(dir + "/link"), "linked");
}

struct Writer {
    const char* name;
    // What the writer says when it cannot write path ("" when it wrote).
    std::function<std::string(const std::string&)> write;
    // What it says for reason.
    std::function<std::string(const std::string&, const std::string&)> expected;
};

const Writer writers[] = {
    {"Log",
     [](const std::string& p) {
         ::testing::internal::CaptureStderr();
         {
             Log log(p);
             log.printf("first %d\n", 1);
             log.println("second");
         }
         return ::testing::internal::GetCapturedStderr();
     },
     [](const std::string& p, const std::string& reason) {
         return "Warning: Cannot write the log file: " + reason + ": \"" + p + "\"\n";
     }},
    {"BinaryOutput",
     [](const std::string& p) -> std::string {
         try {
             BinaryOutput out(p, G3D_LITTLE_ENDIAN);
             out.writeInt32(7);
             out.commit();
             return "";
         } catch (const FileRefused& e) {
             if (e.filename() != p) return "names another file: " + e.filename();
             return e.what();
         }
     },
     [](const std::string& p, const std::string& reason) {
         return "Could not open the file for writing: " + reason + ": \"" + p + "\"";
     }},
    {"GImage::save",
     [](const std::string& p) -> std::string {
         try {
             GImage(2, 2, 3).save(p);
             return "";
         } catch (const GImage::Error& e) {
             return e.what();
         }
     },
     [](const std::string& p, const std::string& reason) {
         return "Could not open the file for writing: " + reason + ": \"" + p + "\"";
     }},
};

TEST(FileOpen, EveryWriterRefusesWhatItCannotWriteWithTheSameReasonAtOnce) {
    const std::string dir = harness::makeScratchFolder("g3d_core_test");
    const Case cases[] = {
        {"in a missing folder", dir + "/absent/file", "No such file or directory"},
        {"a folder", dir, "Is a directory"},
        // Nobody reads from it: an open that waits for a reader waits for ever.
        {"a FIFO", testsupport::makeFifo(dir + "/fifo"), "Not a regular file"},
        {"a device", "/dev/full", "Not a regular file"},
        {"mode 000", testsupport::makeLockedFile(dir + "/locked"), "Permission denied"},
    };
    for (const Case& c : cases) {
        for (const Writer& w : writers) {
            SCOPED_TRACE(c.what + std::string(", ") + w.name);
            EXPECT_EQ(inChildProcess([&] { return w.write(c.path); }), w.expected(c.path, c.reason));
        }
    }
    // Left as it was: still of mode 000, and its byte unchanged.
    struct stat locked {};
    ASSERT_EQ(::stat((dir + "/locked").c_str(), &locked), 0);
    EXPECT_EQ(locked.st_mode & 07777, 0u) << "a refused file keeps its mode";
    EXPECT_EQ(testsupport::readFile(testsupport::unlockFile(dir + "/locked")), "x")
        << "a refused file is left as it was";
}

TEST(FileOpen, AWholeFileWriterThatRunsOutOfRoomSaysWhy) {
    // A full disk, as a file size limit of 0: the open works, the bytes do not
    // go out (buffered, they fail when the file is closed).
    const std::string file = harness::makeScratchFolder("g3d_core_test") + "/out.bin";
    for (const Writer& w : writers) {
        if (std::string(w.name) == "Log") continue;  // a warning instead: the next test
        SCOPED_TRACE(w.name);
        const std::string said = inChildProcess([&] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{0, 0};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            return w.write(file);
        });
        EXPECT_EQ(said, "Could not write the file: File too large: \"" + file + "\"");
    }
}

TEST(FileOpen, ALogThatCannotBeWrittenToTheEndWarnsOnce) {
    // A full disk, as a file size limit: the open works, the writes fail.
    const std::string log = harness::makeScratchFolder("g3d_core_test") + "/log.txt";
    const std::string warning = inChildProcess([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        // Room for the captured warning, not for the log's lines.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::testing::internal::CaptureStderr();
        {
            Log out(log);
            out.println(std::string(5000, 'a'));
            out.println(std::string(5000, 'b'));
        }
        return ::testing::internal::GetCapturedStderr();
    });
    EXPECT_EQ(warning, "Warning: Cannot write the log file: File too large: \"" + log + "\"\n");
}

}  // namespace
