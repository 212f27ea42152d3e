// Win32 side of the platform layer.
#include <windows.h>
#include <shellapi.h>
#include <io.h>

#include <cstring>
#include <cwctype>

#include "platform.h"

namespace platform {

namespace {

// The first call only asks for the length in UTF-16 units, the second fills a string of that size:
// the two bytes of "é" give n = 1. Empty text returns early because the system call refuses a
// length of 0. With flags 0, invalid UTF-8 turns into U+FFFD instead of failing.
std::wstring widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// Mirrors widen. The length is passed explicitly, so no terminating null is counted in n or ends
// up in the result.
std::string narrow(std::wstring_view wide) {
    if (wide.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

// The system allocates the message, so it must be given back with LocalFree once copied.
// FORMAT_MESSAGE_IGNORE_INSERTS is needed because no arguments are passed for placeholders such as
// %1.
std::string errorText(DWORD code) {
    wchar_t* text = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                             reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring msg = n != 0 && text != nullptr ? std::wstring(text, n) : std::wstring();
    if (text != nullptr) LocalFree(text);
    // System messages end in a line break. "Access is denied." with CR and LF has 19 characters,
    // and e moves from 19 to 17. A text of nothing but white space leaves b == e, and the number
    // is reported instead.
    std::size_t b = 0, e = msg.size();
    while (b < e && std::iswspace(msg[b])) ++b;
    while (e > b && std::iswspace(msg[e - 1])) --e;
    std::string out = narrow(msg.substr(b, e - b));
    if (out.empty()) out = "system error " + std::to_string(code);
    return out;
}

// Call this directly after the failing system call, since another call may replace the thread's
// last error. The default for where is evaluated at the call, so it names the caller's line and
// not this one.
[[noreturn]] void fail(std::string step = {}, std::source_location where = std::source_location::current()) {
    throw SystemError(errorText(GetLastError()), std::move(step), where);
}

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// A handle closed when it goes.
class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    // INVALID_HANDLE_VALUE marks "owns nothing", the value CreateFileW gives on failure.
    // CreateFileMappingW fails with null instead, so a mapping handle does not fit this class.
    ~Handle() {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }
    Handle(Handle&& other) noexcept : h_(other.release()) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    // Passes ownership to the caller, who must close the handle. The destructor then finds the
    // marker and does nothing, which also keeps a move from closing a handle twice.
    HANDLE release() {
        HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return h;
    }

private:
    HANDLE h_;
};

// Opens a file for reading and refuses what is not on a disk: a pipe or a
// device could block the reader or never end.
Handle openRegular(const std::string& path) {
    // Sharing only reads keeps other programs from opening the file for writing or deletion while
    // the handle is open; FileImage relies on this. It also means the open fails if a writer
    // already has the file. A directory fails here too, as FILE_FLAG_BACKUP_SEMANTICS is not
    // given.
    Handle h(CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h.get() == INVALID_HANDLE_VALUE) fail();
    // The type is taken from the open handle, so what is tested is what will be read.
    const DWORD type = GetFileType(h.get());
    if (type != FILE_TYPE_DISK)
        throw SystemError(notRegularText(type == FILE_TYPE_CHAR   ? "a character device"
                                         : type == FILE_TYPE_PIPE ? "a pipe"
                                                                  : "a special file"));
    return h;
}

}  // namespace

// Windows has no file-size signal.
void initProcess() {}

// The parameters go unused: the arguments are taken from the wide command line, so names outside
// the ANSI code page survive. If it cannot be split, the result is empty, without even the program
// path.
std::vector<std::string> arguments(int, char**) {
    int count = 0;
    wchar_t** list = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    if (list == nullptr) return args;
    for (int i = 0; i < count; ++i) args.push_back(narrow(list[i]));
    // The list and its strings are one block, freed by one call.
    LocalFree(list);
    return args;
}

std::string programBaseName(std::string_view argv0) {
    while (!argv0.empty() && (argv0.back() == '/' || argv0.back() == '\\')) argv0.remove_suffix(1);
    // The colon counts as a cut as well, so "C:lapsift.exe" gives "lapsift.exe".
    auto cut = argv0.find_last_of("/\\:");
    return std::string(cut == std::string_view::npos ? argv0 : argv0.substr(cut + 1));
}

Attributes attributes(const std::string& path) {
    Attributes a;
    DWORD attr = GetFileAttributesW(widen(path).c_str());
    if (attr == INVALID_FILE_ATTRIBUTES) {
        a.reason = errorText(GetLastError());
        return a;
    }
    a.ok = true;
    a.directory = (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool device = (attr & FILE_ATTRIBUTE_DEVICE) != 0;
    // Regular means neither directory nor device. The kind below tests in the same order, so the
    // flags and the text agree.
    a.regular = !a.directory && !device;
    a.kind = a.directory ? "a directory" : device ? "a device" : "a regular file";
    return a;
}

// Goes by way of UTF-16, as Windows has no direct conversion between two byte encodings. Empty
// input must return first, because a result of 0 is read as failure below.
std::string codePageToUtf8(std::string_view bytes, std::uint32_t codePage) {
    if (bytes.empty()) return {};
    int n = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (n == 0) fail();
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    if (MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n) != n)
        fail();
    return narrow(wide);
}

// A character that the code page lacks becomes its default character or a near match; this is no
// failure.
std::string utf8ToCodePage(std::string_view utf8, std::uint32_t codePage) {
    std::wstring wide = widen(utf8);
    if (wide.empty()) return {};
    int n = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                nullptr, nullptr);
    if (n == 0) fail();
    std::string out(static_cast<std::size_t>(n), '\0');
    if (WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                            nullptr, nullptr) != n)
        fail();
    return out;
}

// Gives 0 when there is no console, which the conversions above take as the ANSI code page.
std::uint32_t consoleOutputCodePage() { return GetConsoleOutputCP(); }
std::uint32_t consoleInputCodePage() { return GetConsoleCP(); }

bool isTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

bool setConsoleEcho(bool on) {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    GetConsoleMode(in, &mode);
    if (on)
        mode |= ENABLE_ECHO_INPUT;
    else
        mode &= ~static_cast<DWORD>(ENABLE_ECHO_INPUT);
    // Input redirected from a file or pipe has no console mode to set, so this fails and the
    // caller gets false.
    return SetConsoleMode(in, mode) != 0;
}

void widenConsoleBuffer() {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info;
    // Output that is no console has no screen buffer, and nothing is done.
    if (!GetConsoleScreenBufferInfo(out, &info)) return;
    COORD largest = GetLargestConsoleWindowSize(out);
    COORD size = info.dwSize;
    if (size.X < 100) size.X = largest.X < 100 ? largest.X : 100;
    if (size.Y < 200) size.Y = largest.Y < 200 ? largest.Y : 200;
    SetConsoleScreenBufferSize(out, size);
}

std::string lastErrorText() { return errorText(GetLastError()); }

std::string currentDirectory() {
    // Asked with no buffer, the call counts the terminating null; on success with a buffer it does
    // not. For "C:\x" n is 5 and got is 4, so the resize drops the null. A got of n or more means
    // that the folder changed to a longer one between the calls.
    DWORD n = GetCurrentDirectoryW(0, nullptr);
    if (n == 0) fail("the working folder");
    std::wstring dir(n, L'\0');
    DWORD got = GetCurrentDirectoryW(n, dir.data());
    if (got == 0 || got >= n) fail("the working folder");
    dir.resize(got);
    return narrow(dir);
}

char pathSeparator() { return '\\'; }

namespace {

// Names shown as they are: a drive and a root, or (for the output name) a
// network name.
bool keepsItsName(const std::string& path, AbsoluteRule rule) {
    // Lengths are tested before characters, so a short name such as "C:" is simply not kept.
    std::wstring p = widen(path);
    if (p.size() >= 3 && std::iswalpha(p[0]) && p[1] == L':' && isSeparator(p[2])) return true;
    return rule == AbsoluteRule::output && p.size() >= 2 && isSeparator(p[0]) && isSeparator(p[1]);
}

// Looking at single bytes is enough in UTF-8, where the bytes of a multi-byte character are all
// 0x80 or above and cannot equal a separator. Without a further separator the result is the size
// of s.
std::size_t componentEnd(std::string_view s, std::size_t pos) {
    while (pos < s.size() && !isSeparator(s[pos])) ++pos;
    return pos;
}

// What a name that starts with a separator is taken against: the server and
// share of a network folder (also behind "\\?\UNC\"), else the drive.
std::string_view rootOf(std::string_view dir) {
    // Without two leading separators the root is the first two characters: "C:\games" gives "C:".
    if (dir.size() < 2 || !isSeparator(dir[0]) || !isSeparator(dir[1])) return dir.substr(0, 2);
    // parts counts the components still to pass. In "\\srv\share\sub" the first ends at 5 and the
    // second at 11, which gives "\\srv\share".
    std::size_t pos = 2;
    int parts = 2;
    if (dir.size() >= 4 && (dir[2] == '?' || dir[2] == '.') && isSeparator(dir[3])) {
        // Skips the "\\?\" prefix. For "\\?\C:\x" a single component remains, ending at 6, so the
        // root is "\\?\C:".
        pos = 4;
        const bool unc = dir.size() >= 8 && (dir[4] == 'U' || dir[4] == 'u') && (dir[5] == 'N' || dir[5] == 'n') &&
                         (dir[6] == 'C' || dir[6] == 'c') && isSeparator(dir[7]);
        if (unc)
            pos = 8;
        else
            parts = 1;  // a drive: \\?\C:
    }
    for (;;) {
        pos = componentEnd(dir, pos);
        // Also stops at the end of the text, so a folder with fewer components is returned whole.
        if (--parts == 0 || pos >= dir.size()) break;
        ++pos;
    }
    return dir.substr(0, pos);
}

}  // namespace

std::string absolutePathIn(std::string_view directory, const std::string& path, AbsoluteRule rule) {
    if (keepsItsName(path, rule)) return path;
    // A rooted name goes below the folder's root, any other below the folder.
    const bool rooted = !path.empty() && isSeparator(path[0]);
    // The root carries no trailing separator and a rooted name brings its own, so none is added:
    // "\out\r.txt" against "C:\games" gives "C:\out\r.txt".
    const std::string_view head = rooted ? rootOf(directory) : directory;
    const bool separator =
        !rooted && (rule == AbsoluteRule::search || directory.empty() || !isSeparator(directory.back()));
    // Made at its size: the search keeps one for every carset file, and a
    // string grown by appending may hold twice its length.
    std::string joined;
    joined.reserve(head.size() + (separator ? 1 : 0) + path.size());
    joined.append(head);
    if (separator) joined += '\\';
    joined += path;
    return joined;
}

std::string absolutePath(const std::string& path, AbsoluteRule rule) {
    // Tested here as well as in absolutePathIn, so that a name that is already complete never
    // needs the current directory, whose lookup can throw.
    if (keepsItsName(path, rule)) return path;
    // The folder is a temporary that lives until this statement ends, long enough for the views
    // that absolutePathIn takes of it.
    return absolutePathIn(currentDirectory(), path, rule);
}

bool entryExists(const std::string& path) {
    // A symbolic link or junction answers for itself, not for its target.
    return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool sameFile(const std::string& a, const std::string& b) {
    auto identity = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
        // Asking for no access and sharing everything lets the file be identified even while it is
        // open elsewhere. FILE_FLAG_BACKUP_SEMANTICS is what allows a directory to be opened.
        // Links are followed, so a link and its target count as one file.
        HANDLE h = CreateFileW(widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        bool ok = GetFileInformationByHandle(h, &info) != 0;
        CloseHandle(h);
        return ok;
    };
    BY_HANDLE_FILE_INFORMATION ia{}, ib{};
    // A file that is missing or cannot be identified is the same as no other, so the answer is
    // false and not an exception.
    if (!identity(a, ia) || !identity(b, ib)) return false;
    // The file index is unique only within one volume, hence the serial number too.
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
           ia.nFileIndexLow == ib.nFileIndexLow;
}

std::FILE* openFile(const std::string& path, const char* mode) {
    std::FILE* f = _wfopen(widen(path).c_str(), widen(mode).c_str());
    // The C runtime reports through errno, so fail(), which reads the system's last error, is not
    // used here.
    if (f == nullptr) throw SystemError(std::strerror(errno));
    return f;
}

// The C runtime has no backward search of its own.
std::size_t findLastByte(std::string_view text, char c) { return text.rfind(c); }

std::string readWholeFile(const std::string& path, std::size_t maxBytes) {
    const Handle h = openRegular(path);
    LARGE_INTEGER claimed{};
    if (!GetFileSizeEx(h.get(), &claimed)) fail();
    // Checked before the reserve below, so a huge claimed size is refused without allocating for
    // it.
    if (static_cast<std::uint64_t>(claimed.QuadPart) > maxBytes) throw SystemError(tooLargeText(maxBytes));
    std::string data;
    data.reserve(static_cast<std::size_t>(claimed.QuadPart));
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(h.get(), buffer, sizeof buffer, &got, nullptr)) fail();
        // A successful read of 0 bytes is the end of the file.
        if (got == 0) return data;
        // data never exceeds maxBytes, so the subtraction cannot wrap. With a limit of 100 and 90
        // bytes held, 10 more are accepted and 11 are refused.
        if (got > maxBytes - data.size()) throw SystemError(tooLargeText(maxBytes));
        data.append(buffer, got);
    }
}

std::vector<DirEntry> listDirectory(const std::string& path) {
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(widen(path + "\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) fail();
    std::vector<DirEntry> entries;
    do {
        std::string name = narrow(found.cFileName);
        // In a do-while loop, continue goes to the condition, so the next entry is still fetched.
        if (name == "." || name == "..") continue;
        entries.push_back({name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileW(h, &found));
    // A listing cut short would pass over files without a word.
    const DWORD err = GetLastError();
    FindClose(h);
    if (err != ERROR_NO_MORE_FILES) {
        SetLastError(err);
        fail();
    }
    return entries;
}

std::string windowsFolder(const std::string& folder) { return folder; }

// A file that is open cannot be shortened here: the whole file is mapped.
struct FileImage::State {
    // Each member starts at the value that means "not acquired", so a State that is only partly
    // filled can be destroyed at any point.
    HANDLE file = INVALID_HANDLE_VALUE;
    HANDLE mapping = nullptr;
    const unsigned char* data = nullptr;
    std::size_t size = 0;

    // Released in the reverse order of acquisition: view, mapping, file.
    ~State() {
        if (data != nullptr) UnmapViewOfFile(data);
        if (mapping != nullptr) CloseHandle(mapping);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
};

// These are defaulted here and not in the header because destroying the unique_ptr needs the
// complete State. An image that was moved from is closed.
FileImage::FileImage() = default;
FileImage::~FileImage() = default;
FileImage::FileImage(FileImage&& other) noexcept = default;
FileImage& FileImage::operator=(FileImage&& other) noexcept = default;

FileImage::FileImage(const std::string& path) {
    auto state = std::make_unique<State>();
    // From here the State owns the handle. If a later step throws, fail() has already taken the
    // reason before the State closes its handles.
    state->file = openRegular(path).release();
    DWORD high = 0;
    const DWORD low = GetFileSize(state->file, &high);
    // INVALID_FILE_SIZE is also a possible low half of a real size, so only the last error tells a
    // failure from a large file.
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) fail();
    // The two zeros take the file's current size as the mapping's size. An empty file cannot be
    // mapped and fails here.
    state->mapping = CreateFileMappingW(state->file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (state->mapping == nullptr) fail();
    void* view = MapViewOfFileEx(state->mapping, FILE_MAP_READ, 0, 0, 0, nullptr);
    if (view == nullptr) fail();
    state->data = static_cast<const unsigned char*>(view);
    // The cast must come before the shift, as a DWORD has only 32 bits. A high half of 1 and a low
    // half of 5 make 4294967301.
    state->size = (static_cast<std::size_t>(high) << 32) | low;
    state_ = std::move(state);
}

std::size_t FileImage::size() const { return state_ ? state_->size : 0; }

bool FileImage::isOpen() const { return state_ != nullptr; }

// The span points into the mapping and holds until close() or the end of the image; moving the
// image keeps it valid, since the State stays where it is. from == to gives an empty span, but a
// closed image throws even for that.
std::span<const unsigned char> FileImage::view(std::size_t from, std::size_t to) const {
    if (!state_ || from > to || to > state_->size) throw SystemError("bytes outside the file");
    return {state_->data + from, to - from};
}

// Destroys the State, which unmaps the file and ends every span handed out. Closing twice does
// nothing more.
void FileImage::close() { state_.reset(); }

}  // namespace platform
