// A child process with known behaviour for lapdeck's runner tests and its
// window smoke test. The first argument picks what it does:
//   exit N [TEXT]   write TEXT, end with exit code N
//   big BYTES       write BYTES bytes of numbered lines, blocks alternating
//                   between standard output and standard error
//   linger MS [EVENT]
//                   close both outputs, then live on for MS milliseconds, or
//                   until the event of that name is set
//   args ...        write each following argument on a line of its own
//   cwd             write the working directory
//   --no-std-conv   stand in for lapsift: a small report when a .rpy is
//                   named, otherwise an error and exit code 1
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "big_pattern.h"

namespace {

std::string utf8(const wchar_t* wide) {
    int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, wide, -1, s.data(), n, nullptr, nullptr);
    return s;
}

void put(DWORD which, const std::string& bytes) {
    HANDLE h = GetStdHandle(which);
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD n = 0;
        if (!WriteFile(h, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &n, nullptr)) return;
        done += n;
    }
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** wargv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(utf8(wargv[i]));
    if (args.empty()) return 99;
    const std::string& mode = args[0];

    if (mode == "exit") {
        if (args.size() > 2) put(STD_OUTPUT_HANDLE, args[2]);
        ExitProcess(static_cast<UINT>(std::stol(args.at(1))));
    }
    if (mode == "big") {
        std::string all = bigPattern(std::stoul(args.at(1)));
        const std::size_t block = 4096;
        for (std::size_t at = 0, k = 0; at < all.size(); at += block, ++k)
            put(k % 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE, all.substr(at, block));
        return 0;
    }
    if (mode == "linger") {
        put(STD_OUTPUT_HANDLE, "going quiet\n");
        CloseHandle(GetStdHandle(STD_OUTPUT_HANDLE));
        CloseHandle(GetStdHandle(STD_ERROR_HANDLE));
        const DWORD ms = static_cast<DWORD>(std::stoul(args.at(1)));
        HANDLE release = args.size() > 2 ? OpenEventW(SYNCHRONIZE, FALSE, wargv[3]) : nullptr;
        if (release != nullptr)
            WaitForSingleObject(release, ms);
        else
            Sleep(ms);
        return 0;
    }
    if (mode == "args") {
        for (std::size_t i = 1; i < args.size(); ++i) put(STD_OUTPUT_HANDLE, args[i] + "\n");
        return 0;
    }
    if (mode == "cwd") {
        wchar_t dir[MAX_PATH * 4];
        GetCurrentDirectoryW(MAX_PATH * 4, dir);
        put(STD_OUTPUT_HANDLE, utf8(dir));
        return 0;
    }
    if (mode == "--no-std-conv") {
        std::string replay;
        for (const auto& a : args)
            if (a.size() > 4 && a.substr(a.size() - 4) == ".rpy") replay = a;
        if (replay.empty()) {
            put(STD_ERROR_HANDLE, "Error: no replay file given\r\n");
            return 1;
        }
        std::string report = "Replay Info\r\n===========\r\nFile: " + replay + "\r\nArguments:";
        for (const auto& a : args) report += " [" + a + "]";
        report += "\r\n\r\nPos  No  Driver               Time\r\n";
        for (int i = 1; i <= 40; ++i) {
            char line[64];
            std::snprintf(line, sizeof line, "%3d  %2d  Driver %-13d 1:%02d.%03d\r\n", i, i + 2, i, 20 + i, 37 * i % 1000);
            report += line;
        }
        put(STD_OUTPUT_HANDLE, report);
        return 0;
    }
    return 98;
}
