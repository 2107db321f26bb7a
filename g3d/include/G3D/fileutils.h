// File helpers: opening files (one rule for every reader and writer),
// existence, whole-file reads, the list of files used by this run (for the
// log's "Files Used" list) and the message box.
#pragma once

#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "G3D/Array.h"
#include "G3D/platform.h"

namespace G3D {

// How every refusal of a file reads: "<reason>: \"<filename>\"", e.g.
// File not found: "a.txt".
std::string fileRefusalText(const std::string& reason, const std::string& filename);

// Thrown when a file the layer was asked to read cannot be opened or read,
// whatever the cause: the reason says which (see openFile).
class FileNotFound : public std::runtime_error {
public:
    // what() is fileRefusalText(reason, filename).
    explicit FileNotFound(const std::string& filename,
                          const std::string& reason = "File not found");
    const std::string& filename() const { return m_filename; }
    // The cause alone, for messages that name the file their own way:
    // "File not found", "Permission denied", "Not a regular file",
    // "File larger than 520 MB", ...
    const std::string& reason() const { return m_reason; }

private:
    std::string m_filename;
    std::string m_reason;
};

// Thrown instead of reading a file larger than its reader takes: the size is
// checked before any byte is read. what() is
// "File larger than <limit>: \"<filename>\"", e.g. "File larger than 2 GB: ...";
// the limit is said in GB or MB where it is a whole number of them.
class FileTooLarge : public FileNotFound {
public:
    FileTooLarge(const std::string& filename, int64 maxBytes);
    int64 maxBytes() const { return m_maxBytes; }

private:
    int64 m_maxBytes;
};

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

// True when path names an existing file or folder (choice: folders count),
// relative to the working folder; case-sensitive as the file system is.
bool fileExists(const std::string& path);

// The whole file as a string (binary-safe) and records it as used.
// Throws FileNotFound, with openFile's reason, when it cannot be opened or
// read, and FileTooLarge, without reading, when it holds more than maxBytes.
std::string readWholeFile(const std::string& path, int64 maxBytes = std::numeric_limits<int64>::max());
// The same as bytes, read once into place (for readers that keep them).
std::vector<uint8> readWholeFileBytes(const std::string& path,
                                      int64 maxBytes = std::numeric_limits<int64>::max());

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
