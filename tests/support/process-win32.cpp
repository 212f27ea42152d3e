/*
 * Runs a child through CreateProcessW with inheritable handles to files in a temporary directory,
 * waits for it up to the time limit and reads the files back. Strings arrive as UTF-8 and are
 * widened to UTF-16 for the system calls, paths being put into Windows form first. Arguments have
 * to be joined into one quoted command line, and the environment into one block. TerminalStderr
 * instead gives this process a new console and reads the shown text back from its screen buffer.
 */
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <stdexcept>

#include "process.h"

namespace {

std::wstring widen(const std::string& s) {
    // MultiByteToWideChar treats a length of 0 as an error, so empty text returns early. Otherwise
    // the first call measures and the second fills.
    if (s.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

// A path from the build (POSIX form under wine) as Windows sees it.
std::string windowsPath(std::string p) {
    // "/tmp/a" becomes "Z:\tmp\a", as wine maps the POSIX root to drive Z: by default.
    if (!p.empty() && p[0] == '/') p = "Z:" + p;
    for (char& c : p)
        if (c == '/') c = '\\';
    return p;
}

// Quotes one argument by the rules CommandLineToArgvW undoes.
std::wstring quote(const std::wstring& a) {
    // An empty argument needs its quotes, or it would vanish from the command line.
    if (!a.empty() && a.find_first_of(L" \t\"") == std::wstring::npos) return a;
    std::wstring q = L"\"";
    std::size_t slashes = 0;
    for (wchar_t c : a) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        // Backslashes are special only in front of a quote. One backslash and a quote inside the
        // argument become three backslashes and the quote; before other characters the run is
        // copied as it is.
        q.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        q += c;
    }
    // A run at the end is doubled, or its last backslash would escape the closing quote.
    q.append(slashes * 2, L'\\');
    q += L'"';
    return q;
}

HANDLE openInherited(const std::string& path, bool write) {
    // TRUE makes the handle inheritable; without it the child could not use the handle named in
    // its startup information.
    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
    HANDLE h = CreateFileW(widen(windowsPath(path)).c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, write ? CREATE_ALWAYS : OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
    return h;
}

// The parent's environment with the changes applied, as a block for
// CreateProcessW: "NAME=value" strings, each ending in a zero, then a zero.
std::wstring environmentBlock(const std::vector<std::string>& changes) {
    std::vector<std::wstring> vars;
    wchar_t* block = GetEnvironmentStringsW();
    // Steps from string to string over each terminating zero; an empty string marks the end of the
    // block.
    for (const wchar_t* v = block; *v; v += wcslen(v) + 1) vars.emplace_back(v);
    FreeEnvironmentStringsW(block);
    for (const auto& change : changes) {
        const std::wstring c = widen(change);
        const std::wstring name = c.substr(0, c.find(L'='));
        std::erase_if(vars, [&](const std::wstring& v) {
            // Variable names ignore case on Windows, so "PATH=x" replaces "Path=y". Testing for
            // "=" right after the name keeps PATHEXT from matching PATH.
            return v.size() > name.size() && v[name.size()] == L'=' &&
                   CompareStringOrdinal(v.data(), static_cast<int>(name.size()), name.data(),
                                        static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
        });
        if (c.find(L'=') != std::wstring::npos) vars.push_back(c);
    }
    std::wstring out;
    for (const auto& v : vars) {
        out += v;
        out += L'\0';
    }
    out += L'\0';
    return out;
}

// The screen buffer of this process's console, for reading and writing.
HANDLE openConsole() {
    return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

}  // namespace

RunResult runProgram(const std::string& exe, const std::vector<std::string>& args,
                     const RunOptions& options) {
    TempDir io;
    std::string in = io.write("stdin", options.stdinText);
    std::string out = io.file("stdout"), err = io.file("stderr");
    const bool collectOut = options.stdoutPath.empty() && !options.closeStdout;

    // No separate application name is passed below, so the system takes the program from the first
    // token. A path with blanks therefore depends on this quoting.
    std::wstring cmd = quote(widen(windowsPath(exe)));
    for (const auto& a : args) cmd += L" " + quote(widen(a));

    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = openInherited(in, false);
    si.hStdOutput = options.closeStdout ? nullptr
                                        : openInherited(collectOut ? out : options.stdoutPath, true);
    si.hStdError = openInherited(err, true);
    PROCESS_INFORMATION pi{};
    std::wstring dir = widen(windowsPath(options.workDir));
    std::wstring env = environmentBlock(options.env);
    // CreateProcessW may write into the command line, hence the mutable buffer. Handle inheritance
    // must be on for the three streams to reach the child, and the flag tells the system that the
    // block is UTF-16.
    BOOL ok = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                             env.data(), options.workDir.empty() ? nullptr : dir.c_str(), &si, &pi);
    // The child holds its own copies by now. Closing here, before the result is checked, covers
    // success and failure alike.
    CloseHandle(si.hStdInput);
    if (si.hStdOutput) CloseHandle(si.hStdOutput);
    CloseHandle(si.hStdError);
    if (!ok) throw std::runtime_error("cannot start " + exe);

    RunResult r;
    if (WaitForSingleObject(pi.hProcess, static_cast<DWORD>(options.timeoutMs)) != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 1);
        // TerminateProcess returns before the process is gone; this wait makes sure it has ended
        // before its files are read.
        WaitForSingleObject(pi.hProcess, INFINITE);
        r.timedOut = true;
    }
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);

    // Codes above the int range turn negative: 0xC0000005 becomes -1073741819. exitByte() still
    // gives 5.
    r.exitCode = static_cast<int>(code);
    if (collectOut) r.out = readFileBytes(out);
    r.err = readFileBytes(err);
    return r;
}

bool makeFifo(const std::string&) { return false; }

TerminalStderr::TerminalStderr(unsigned codePage) {
    // A process can have only one console, so the present one must go before a new one is
    // allocated.
    FreeConsole();
    if (!AllocConsole()) return;
    SetConsoleOutputCP(codePage);
    HANDLE console = openConsole();
    CONSOLE_SCREEN_BUFFER_INFO info;
    // Under wine a console without a display may take writes but show nothing.
    const int fd = console != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(console, &info)
                       ? _open_osfhandle(reinterpret_cast<intptr_t>(console), _O_BINARY)
                       : -1;
    if (fd < 0) {
        // Without a descriptor the handle is still owned here. Once _open_osfhandle succeeds,
        // closing the descriptor closes the handle too.
        if (console != INVALID_HANDLE_VALUE) CloseHandle(console);
        FreeConsole();
        return;
    }
    std::fflush(stderr);
    saved_ = _dup(_fileno(stderr));
    _dup2(fd, _fileno(stderr));
    // The duplicate on stderr keeps the console open.
    _close(fd);
}

TerminalStderr::~TerminalStderr() {
    if (!ok()) return;
    std::fflush(stderr);
    // Standard error is put back before the console is given up.
    _dup2(saved_, _fileno(stderr));
    _close(saved_);
    FreeConsole();
}

std::string TerminalStderr::shown() {
    std::fflush(stderr);
    HANDLE console = openConsole();
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (console == INVALID_HANDLE_VALUE) return {};
    std::wstring screen;
    if (GetConsoleScreenBufferInfo(console, &info)) {
        std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
        // Reads down to the cursor's row: "hi\n" leaves the cursor on row 1 and gives "hi\n"
        // again. A line wider than the buffer wraps and comes back as several rows. Nothing is
        // consumed, so a later call returns the earlier text too.
        for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
            DWORD n = 0;
            ReadConsoleOutputCharacterW(console, row.data(), static_cast<DWORD>(row.size()), COORD{0, y}, &n);
            std::wstring text = row.substr(0, n);
            // On a blank row the search yields npos, and adding 1 wraps to 0, so the whole row is
            // erased.
            text.erase(text.find_last_not_of(L' ') + 1);
            screen += text;
            if (y < info.dwCursorPosition.Y) screen += L'\n';
        }
    }
    CloseHandle(console);
    const UINT cp = GetConsoleOutputCP();
    // Measures first, then converts to the code page the console has for output; an empty screen
    // gives size 0 and an empty string.
    const int size = WideCharToMultiByte(cp, 0, screen.data(), static_cast<int>(screen.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(cp, 0, screen.data(), static_cast<int>(screen.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}
