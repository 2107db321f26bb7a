// File helpers: opening files (one rule for every reader and writer),
// existence, whole-file reads, the list of files used by this run (for the
// log's "Files Used" list) and the message box.
#pragma once

#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "G3D/Array.h"
#include "G3D/platform.h"

namespace G3D {

// How every refusal of a file reads, by readers and writers alike:
// "<reason>: \"<filename>\"", e.g. File not found: "a.txt".
// Everything that takes a refusal's two strings takes them in this order,
// the reason, then the file.
std::string fileRefusalText(const std::string& reason, const std::string& filename);

// Thrown when a file the layer was asked to read or write cannot be opened,
// read or written, whatever the cause: the reason says which (see openFile;
// a file larger than its reader takes gives tooLargeReason).
class FileRefused : public std::runtime_error {
public:
    // what() is fileRefusalText(reason, filename).
    FileRefused(const std::string& reason, const std::string& filename);
    const std::string& filename() const { return m_filename; }
    // The cause alone, for messages that name the file their own way:
    // "File not found", "Permission denied", "Not a regular file",
    // "File larger than 520 MB", ...
    const std::string& reason() const { return m_reason; }

private:
    std::string m_filename;
    std::string m_reason;
};

// The reason given for a file larger than maxBytes, refused before any byte
// is read: "File larger than <limit>", the limit said in GB or MB where it is
// a whole number of them ("File larger than 2 GB"), else in bytes.
std::string tooLargeReason(int64 maxBytes);

// The largest file a reader with 32-bit offsets, lengths or counters can take:
// 2 GB less one byte.
const int64 MAX_32_BIT_FILE_BYTES = std::numeric_limits<int32>::max();

// Every file the layer reads or writes is opened here, under one rule: it
// must be a regular file. The open never blocks (a FIFO without a writer or
// a reader, a device that waits), and anything else is refused before a
// byte is read or written. Refusals give one reason, the same for every
// reader and writer:
//   "File not found"       nothing there to read (a writer gets the system's
//                          "No such file or directory": its folder is missing)
//   "Is a directory"       a folder
//   "Not a regular file"   a FIFO, a device (/dev/zero, /dev/null), a socket
//   the system's reason    any other failed open: "Permission denied", ...
// Symbolic links are followed: a link is judged by what it leads to.
enum class FileAccess {
    READ,   // from the start
    WRITE,  // created (mode 0666 less the umask) or emptied
};

// The opened file as a stdio stream, which the caller closes with fclose;
// nullptr when refused, with reason set as above.
std::FILE* openFile(const std::string& path, FileAccess access, std::string& reason);

// What looking a file up by its name found.
enum class FileLookup {
    FOUND,        // a file or folder is there (choice: folders count)
    MISSING,      // nothing is there: the system says it does not exist
    UNREACHABLE,  // something on the way stops the look-up (see lookUpFile)
};

// The one way to ask whether a file is there before opening it. Looks path
// up (relative to the working folder; case-sensitive as the file system is;
// links followed, so a link to nothing is MISSING) without opening it.
// Choice: only what does not exist (the system's ENOENT, or an empty path)
// is MISSING; any other failure is UNREACHABLE, and reason is then the
// system's reason: "Permission denied" (a folder on the way that may not be
// searched), "Too many levels of symbolic links", "Not a directory", ...
// A message about it reads fileRefusalText(reason, path), as the file's own
// refusal by openFile would. reason is emptied otherwise.
FileLookup lookUpFile(const std::string& path, std::string& reason);

// Where looking path up stops, for a path that lookUpFile finds UNREACHABLE:
// the first place on the way that the look-up cannot get past, as the part
// of path that leads to it (spelt as in path, without a trailing '/'):
//   a folder that may not be searched (the file's own or any above it; "."
//   for the working folder, "/" for the root),
//   a file that is not a folder, standing where a folder should be,
//   a link that cannot be followed (one that loops, one into a folder that
//   may not be searched): the link itself, which is path when it is the
//   file's own.
// Files out of reach for one cause share one stop. For a path that is
// there: path itself; for one that is missing: its first missing part.
std::string lookUpStop(const std::string& path);

// The file path leads to, however it is spelt ("a/./b", "a//b", through a
// link): its device and inode. False when path cannot be looked up. A reader
// that loads each file once keys what it loaded by it, so that a file named
// in many ways is not read again for each.
typedef std::pair<uint64, uint64> FileIdentity;
bool fileIdentity(const std::string& path, FileIdentity& identity);

// The whole file as a string (binary-safe) and records it as used.
// Throws FileRefused, with openFile's reason, when it cannot be opened or
// read, and with tooLargeReason, without reading, when it holds more than
// maxBytes.
std::string readWholeFile(const std::string& path, int64 maxBytes = std::numeric_limits<int64>::max());
// The same as bytes, read once into place (for readers that keep them).
std::vector<uint8> readWholeFileBytes(const std::string& path,
                                      int64 maxBytes = std::numeric_limits<int64>::max());

// Writes size bytes as the whole file (created or emptied, see openFile).
// Throws FileRefused when it cannot: reason "Could not open the file for
// writing: " and openFile's reason, or "Could not write the file: " and the
// system's reason (a full disk: "No space left on device").
void writeWholeFile(const std::string& path, const void* data, size_t size);

// Records that path was opened through the layer. Each distinct path is kept
// once, in the order of its first use, exactly as given (no normalisation).
void recordFileUsed(const std::string& path);

// The distinct files recorded so far, in first-use order.
const Array<std::string>& filesUsed();

// Forgets every recorded file (for tests).
void clearFilesUsed();

// Shows text in a modal message box titled title; blocks until dismissed.
// Without a handler (no window layer linked or set up) it prints
// "<title>: <text>" to stderr.
void msgBox(const std::string& text, const std::string& title = "Error");

// The window layer installs its box here; nullptr restores the stderr fallback.
typedef void (*MessageBoxHandler)(const std::string& text, const std::string& title);
void setMessageBoxHandler(MessageBoxHandler handler);

}  // namespace G3D
