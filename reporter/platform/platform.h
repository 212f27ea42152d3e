// The few operating-system services lapsift needs. One implementation per
// platform (posix.cpp, win32.cpp); the build picks one. Everything here takes
// and returns UTF-8 text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <source_location>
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
    std::string reason;
};
Attributes attributes(const std::string& path);

// Code-page conversion by Windows code-page number; 0 is the system's ANSI
// code page, 65001 UTF-8. Throws SystemError with the system's reason.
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

// The whole file as bytes. Throws SystemError.
std::string readWholeFile(const std::string& path);

struct DirEntry {
    std::string name;
    bool directory = false;
};
// One level of a directory, without "." and "..", in the system's order.
// Throws SystemError when the directory cannot be listed.
std::vector<DirEntry> listDirectory(const std::string& path);

// A read-only view of a whole file that stays at one address until the object
// ends. Throws SystemError (an empty file cannot be mapped).
class MappedFile {
public:
    MappedFile() = default;
    explicit MappedFile(const std::string& path);
    ~MappedFile();
    MappedFile(MappedFile&& other) noexcept { take(other); }
    MappedFile& operator=(MappedFile&& other) noexcept {
        if (this != &other) {
            close();
            take(other);
        }
        return *this;
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool isOpen() const { return data_ != nullptr; }
    void close();

private:
    void take(MappedFile& other) {
        data_ = other.data_;
        size_ = other.size_;
        handle_ = other.handle_;
        other.data_ = nullptr;
        other.size_ = 0;
        other.handle_ = nullptr;
    }

    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    void* handle_ = nullptr; // implementation's own
};

}  // namespace platform
