// The few operating-system services lapsift needs. One implementation per
// platform (posix.cpp, win32.cpp); the build picks one. Everything here takes
// and returns UTF-8 text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <source_location>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// A failure of a system call; what() is the system's own reason, trimmed.
// Callers wrap it with the file or step it concerns; should one reach main
// unwrapped, step() and where() still tell what failed.
class SystemError : public std::runtime_error {
public:
    explicit SystemError(const std::string& reason,
                         std::source_location where = std::source_location::current())
        : std::runtime_error(reason), where_(where) {}
    SystemError(const std::string& reason, std::string step,
                std::source_location where = std::source_location::current())
        : std::runtime_error(reason), step_(std::move(step)), where_(where) {}
    // What the system was asked for ("" when the raiser did not say).
    const std::string& step() const { return step_; }
    const std::source_location& where() const { return where_; }

private:
    std::string step_;
    std::source_location where_;
};

// Made once at start-up, before anything is written: on POSIX, a write past
// the file-size limit (ulimit -f) fails with "File too large" instead of
// ending the process without a word.
void initProcess();

// The process's arguments as UTF-8, element 0 the program path as typed.
std::vector<std::string> arguments(int argc, char** argv);

// Last path component of the program path: drive, directories and trailing
// separators removed, the extension kept.
std::string programBaseName(std::string_view argv0);

// Attributes of a path. ok is false when the system cannot give them; reason
// then holds the system's text.
struct Attributes {
    bool ok = false;
    bool directory = false;
    // A plain file: no directory, FIFO, socket or device, which could block a
    // reader or never end.
    bool regular = false;
    // What the path names, for a message: "a regular file", "a FIFO", ...
    std::string kind;
    std::string reason;

    // Why a path that is no regular file is not read.
    std::string notRegular() const;
};
Attributes attributes(const std::string& path);

// Why something of that kind ("a FIFO", ...) is not read.
inline std::string notRegularText(const std::string& kind) { return "it is " + kind + ", not a regular file"; }
inline std::string Attributes::notRegular() const { return notRegularText(kind); }

// Code-page conversion by Windows code-page number; 0 is the system's ANSI
// code page, 65001 UTF-8. Throws SystemError with the system's reason. Off
// Windows only these two are converted, 0 as Windows-1252; any other code
// page is such a failure.
std::string codePageToUtf8(std::string_view bytes, std::uint32_t codePage);
std::string utf8ToCodePage(std::string_view utf8, std::uint32_t codePage);

std::uint32_t consoleOutputCodePage();
std::uint32_t consoleInputCodePage();
bool isTerminal(std::FILE* stream);
// Switches the echo of console input; false when the console refuses.
bool setConsoleEcho(bool on);
// Makes the console's screen buffer at least 100 columns by 200 rows.
void widenConsoleBuffer();
// The system's text for the last error of this thread, trimmed.
std::string lastErrorText();

std::string currentDirectory();
char pathSeparator();

// Absolute forms of a path against the current directory. The carset search
// joins without looking at the directory's end; the output-file message does
// not double a separator that the directory already ends in. On Windows a
// name with a root but no drive takes the root of the directory: its drive,
// or the server and share of a network folder. Throws SystemError when the
// current directory is needed and cannot be read.
enum class AbsoluteRule { search, output };
std::string absolutePath(const std::string& path, AbsoluteRule rule);
// The same rule against a given directory, which is only looked at when the
// name needs it.
std::string absolutePathIn(std::string_view directory, const std::string& path, AbsoluteRule rule);

// True when the file system holds an entry under the name, whatever it is:
// a file, a directory, or a symbolic link, also one whose target is missing.
bool entryExists(const std::string& path);

// True when both names reach one existing file (same file identity).
bool sameFile(const std::string& a, const std::string& b);

// fopen with a UTF-8 name. Throws SystemError.
std::FILE* openFile(const std::string& path, const char* mode);

// Offset of the last byte c in text, or npos. Uses the C library's search
// where it has one: many bytes a step instead of one.
std::size_t findLastByte(std::string_view text, char c);

// The whole file as bytes, read to its end whatever size it claims. Refuses
// anything but a regular file without waiting on it, and a file of more than
// maxBytes as soon as it claims or gives more. Throws SystemError, also when
// a read fails halfway.
std::string readWholeFile(const std::string& path, std::size_t maxBytes);

// Why a file of more than maxBytes is not read.
inline std::string tooLargeText(std::size_t maxBytes) {
    constexpr std::size_t mib = std::size_t{1} << 20;
    return "the file is too large: more than " +
           (maxBytes % mib == 0 ? std::to_string(maxBytes / mib) + " MiB" : std::to_string(maxBytes) + " bytes");
}

struct DirEntry {
    std::string name;
    bool directory = false;
};
// One level of a directory, without "." and "..", in the system's order.
// Throws SystemError when the directory cannot be listed.
std::vector<DirEntry> listDirectory(const std::string& path);

// Where a folder written for Windows lies on this system. On Windows it is
// the folder itself. Elsewhere a folder that begins with a drive letter lies
// on that drive of the wine prefix the game runs in: C:/x is
// $WINEPREFIX/drive_c/x, or ~/.wine/drive_c/x without WINEPREFIX; empty when
// neither variable says where that is. Any other folder stays as it is.
std::string windowsFolder(const std::string& folder);

// A read-only image of a whole regular file at one address until the object
// ends. Bytes are taken from the file when first viewed, so a part never
// viewed costs nothing, and a file that another program shortens meanwhile
// gives a failure, not a fault. Throws SystemError: for anything but a
// regular file (refused without waiting on it), an empty file, and a read
// that fails or finds the file cut short.
class FileImage {
public:
    FileImage();
    explicit FileImage(const std::string& path);
    ~FileImage();
    FileImage(FileImage&& other) noexcept;
    FileImage& operator=(FileImage&& other) noexcept;

    std::size_t size() const;
    bool isOpen() const;
    // Bytes from..to of the file; from <= to <= size().
    std::span<const unsigned char> view(std::size_t from, std::size_t to) const;
    void close();

private:
    struct State;  // the implementation's own
    std::unique_ptr<State> state_;
};

}  // namespace platform
