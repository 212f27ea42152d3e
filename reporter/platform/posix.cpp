// POSIX side of the platform layer. The ANSI code page is Windows-1252 and the
// console speaks UTF-8.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform.h"
#include "utf8.h"

namespace platform {

namespace {

constexpr std::uint32_t ansiCodePage = 0;
constexpr std::uint32_t utf8CodePage = 65001;

// 0x80..0x9F of Windows-1252; the five holes map to the C1 control of the
// same number, as Windows does.
constexpr char32_t cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// What an invalid UTF-8 sequence gives for its first byte, as in the
// system's own conversions.
constexpr auto replacement = [](unsigned char) { return U'\uFFFD'; };

std::string sanitizeUtf8(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) utf8::append(out, utf8::next(s, i, replacement));
    return out;
}

// Only the code pages lapsift meets here are converted.
[[noreturn]] void notConverted(std::uint32_t codePage) {
    throw SystemError("code page " + std::to_string(codePage) +
                      " is not converted on this system (only 0 and 65001 are)");
}

std::string kindOf(mode_t mode) {
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "a special file";
}

// A descriptor closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Opens a regular file for reading. The open does not wait for a FIFO's
// writer, and what is no regular file is refused from the open descriptor,
// so nothing can be put in its place between a test and the open.
Descriptor openRegular(const std::string& path, struct stat& st) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) throw SystemError(std::strerror(errno));
    if (::fstat(fd.get(), &st) != 0) throw SystemError(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) throw SystemError(notRegularText(kindOf(st.st_mode)));
    return fd;
}

}  // namespace

void initProcess() { ::signal(SIGXFSZ, SIG_IGN); }

std::vector<std::string> arguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
}

std::string programBaseName(std::string_view argv0) {
    while (!argv0.empty() && (argv0.back() == '/' || argv0.back() == '\\')) argv0.remove_suffix(1);
    auto cut = argv0.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? argv0 : argv0.substr(cut + 1));
}

Attributes attributes(const std::string& path) {
    Attributes a;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        a.reason = std::strerror(errno);
        return a;
    }
    a.ok = true;
    a.directory = S_ISDIR(st.st_mode);
    a.regular = S_ISREG(st.st_mode);
    a.kind = kindOf(st.st_mode);
    return a;
}

std::string codePageToUtf8(std::string_view bytes, std::uint32_t codePage) {
    if (codePage == ansiCodePage) {
        // Room for the whole text at once: a carset's text can be large, and
        // a string that grows holds up to twice its size meanwhile.
        std::size_t length = bytes.size();
        for (unsigned char c : bytes) length += c < 0x80 ? 0 : c < 0xA0 && cp1252High[c - 0x80] >= 0x800 ? 2 : 1;
        std::string out;
        out.reserve(length);
        for (unsigned char c : bytes) {
            if (c >= 0x80 && c < 0xA0)
                utf8::append(out, cp1252High[c - 0x80]);
            else
                utf8::append(out, c);
        }
        return out;
    }
    if (codePage == utf8CodePage) return sanitizeUtf8(bytes);
    notConverted(codePage);
}

std::string utf8ToCodePage(std::string_view text, std::uint32_t codePage) {
    if (codePage == ansiCodePage) {
        std::string out;
        for (std::size_t i = 0; i < text.size();) {
            const char32_t cp = utf8::next(text, i, replacement);
            char byte = '?';  // the code page's default character
            if (cp < 0x80 || (cp >= 0xA0 && cp < 0x100)) {
                byte = static_cast<char>(cp);
            } else {
                for (int k = 0; k < 32; ++k)
                    if (cp1252High[k] == cp) byte = static_cast<char>(0x80 + k);
            }
            out += byte;
        }
        return out;
    }
    if (codePage == utf8CodePage) return sanitizeUtf8(text);
    notConverted(codePage);
}

std::uint32_t consoleOutputCodePage() { return utf8CodePage; }
std::uint32_t consoleInputCodePage() { return utf8CodePage; }

bool isTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) != 0; }

bool setConsoleEcho(bool on) {
    termios t{};
    if (::tcgetattr(STDIN_FILENO, &t) != 0) return false;
    if (on)
        t.c_lflag |= ECHO;
    else
        t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    return ::tcsetattr(STDIN_FILENO, TCSANOW, &t) == 0;
}

// A terminal's scroll-back is the terminal's own business here.
void widenConsoleBuffer() {}

std::string lastErrorText() { return std::strerror(errno); }

std::string currentDirectory() {
    std::string buf(4096, '\0');
    while (::getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE) throw SystemError(std::strerror(errno), "the working folder");
        buf.resize(buf.size() * 2);
    }
    return std::string(buf.c_str());
}

char pathSeparator() { return '/'; }

std::string absolutePathIn(std::string_view directory, const std::string& path, AbsoluteRule rule) {
    if (!path.empty() && path.front() == '/') return path;
    const bool slash = rule == AbsoluteRule::search || directory.empty() || directory.back() != '/';
    // Made at its size: the search keeps one for every carset file, and a
    // string grown by appending may hold twice its length.
    std::string joined;
    joined.reserve(directory.size() + (slash ? 1 : 0) + path.size());
    joined.append(directory);
    if (slash) joined += '/';
    joined += path;
    return joined;
}

std::string absolutePath(const std::string& path, AbsoluteRule rule) {
    if (!path.empty() && path.front() == '/') return path;
    return absolutePathIn(currentDirectory(), path, rule);
}

bool entryExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::FILE* openFile(const std::string& path, const char* mode) {
    std::FILE* f = std::fopen(path.c_str(), mode);
    if (f == nullptr) throw SystemError(std::strerror(errno));
    return f;
}

std::size_t findLastByte(std::string_view text, char c) {
    const void* found = ::memrchr(text.data(), static_cast<unsigned char>(c), text.size());
    return found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data())
                            : std::string_view::npos;
}

std::string readWholeFile(const std::string& path, std::size_t maxBytes) {
    struct stat st {};
    const Descriptor fd = openRegular(path, st);
    const auto claimed = static_cast<std::uintmax_t>(std::max<off_t>(st.st_size, 0));
    if (claimed > maxBytes) throw SystemError(tooLargeText(maxBytes));
    std::string data;
    // The size is a hint only: the files of /proc claim none.
    data.reserve(static_cast<std::size_t>(claimed));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw SystemError(std::strerror(errno));
        if (n == 0) return data;
        if (static_cast<std::size_t>(n) > maxBytes - data.size()) throw SystemError(tooLargeText(maxBytes));
        data.append(buffer, static_cast<std::size_t>(n));
    }
}

std::vector<DirEntry> listDirectory(const std::string& path) {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) throw SystemError(std::strerror(errno));
    std::vector<DirEntry> entries;
    // readdir ends a listing and fails alike, but for errno; the lookups
    // between its calls may set errno themselves.
    int err = 0;
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (e == nullptr) {
            err = errno;
            break;
        }
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        entries.push_back({name, attributes(path + "/" + name).directory});
    }
    ::closedir(dir);
    // A listing cut short would pass over files without a word.
    if (err != 0) throw SystemError(std::strerror(err));
    return entries;
}

std::string windowsFolder(const std::string& folder) {
    const bool drive = folder.size() >= 3 && std::isalpha(static_cast<unsigned char>(folder[0])) &&
                       folder[1] == ':' && (folder[2] == '/' || folder[2] == '\\');
    if (!drive) return folder;
    std::string prefix;
    if (const char* wine = std::getenv("WINEPREFIX"); wine != nullptr && *wine != '\0')
        prefix = wine;
    else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        prefix = std::string(home) + "/.wine";
    else
        return {};
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(folder[0])));
    return prefix + "/drive_" + letter + folder.substr(2);
}

// The image is a reservation that no byte of the file has reached yet; a block
// becomes readable when it is first read in. A block that the file no longer
// fills (it was cut short) is not counted as in: a later view that needs more
// of it reads it again.
struct FileImage::State {
    int fd = -1;
    std::size_t size = 0;
    std::size_t block = 0;
    unsigned char* base = nullptr;
    std::size_t reserved = 0;
    std::vector<bool> loaded;  // per block

    ~State() {
        if (base != nullptr) ::munmap(base, reserved);
        if (fd >= 0) ::close(fd);
    }

    // Reads in blocks first..last - 1, of which the file must give at least
    // the bytes up to need.
    void readIn(std::size_t first, std::size_t last, std::size_t need) {
        unsigned char* at = base + first * block;
        const std::size_t length = (last - first) * block;
        if (::mprotect(at, length, PROT_READ | PROT_WRITE) != 0) throw SystemError(std::strerror(errno));
        const std::size_t begin = first * block;
        const std::size_t end = std::min(last * block, size);
        std::size_t got = begin;
        int err = 0;
        while (got < end) {
            const ssize_t n = ::pread(fd, base + got, end - got, static_cast<off_t>(got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) err = errno;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        // Views handed out earlier may lie in these blocks: they stay readable.
        ::mprotect(at, length, PROT_READ);
        const std::size_t whole = got == end ? last : got / block;
        std::fill(loaded.begin() + static_cast<std::ptrdiff_t>(first),
                  loaded.begin() + static_cast<std::ptrdiff_t>(std::max(first, whole)), true);
        if (got < need)
            throw SystemError(err != 0 ? std::strerror(err) : "the file was cut short while it was being read");
    }
};

FileImage::FileImage() = default;
FileImage::~FileImage() = default;
FileImage::FileImage(FileImage&& other) noexcept = default;
FileImage& FileImage::operator=(FileImage&& other) noexcept = default;

FileImage::FileImage(const std::string& path) {
    struct stat st {};
    Descriptor fd = openRegular(path, st);
    if (st.st_size == 0) throw SystemError("The file is empty and cannot be mapped.");
    auto state = std::make_unique<State>();
    state->size = static_cast<std::size_t>(st.st_size);
    state->block = std::max<std::size_t>(65536, static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)));
    const std::size_t blocks = (state->size + state->block - 1) / state->block;
    void* p = ::mmap(nullptr, blocks * state->block, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS,
                     -1, 0);
    if (p == MAP_FAILED) throw SystemError(std::strerror(errno));
    state->base = static_cast<unsigned char*>(p);
    state->reserved = blocks * state->block;
    state->loaded.assign(blocks, false);
    state->fd = fd.release();
    state_ = std::move(state);
}

std::size_t FileImage::size() const { return state_ ? state_->size : 0; }

bool FileImage::isOpen() const { return state_ != nullptr; }

std::span<const unsigned char> FileImage::view(std::size_t from, std::size_t to) const {
    if (!state_ || from > to || to > state_->size) throw SystemError("bytes outside the file");
    if (from < to) {
        const std::size_t last = (to - 1) / state_->block + 1;
        for (std::size_t b = from / state_->block; b < last;) {
            if (state_->loaded[b]) {
                ++b;
                continue;
            }
            std::size_t e = b + 1;
            while (e < last && !state_->loaded[e]) ++e;
            state_->readIn(b, e, std::min(to, e * state_->block));
            b = e;
        }
    }
    return {state_->base + from, to - from};
}

void FileImage::close() { state_.reset(); }

}  // namespace platform
