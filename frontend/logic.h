// What lapdeck decides without a window: the argument list from the user's
// choices, the child's command line, the verdict on a finished run and the
// size of the output window. Plain functions, so the tests can call them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace deck {

// The choices of the main window as one value.
struct Choices {
    std::string replay;  // full path, empty when none is chosen
    std::string carset;  // full path, empty when none is chosen
    bool formatText = true;
    bool formatSemikv = false;
    bool cstAuto = true;
    bool toFile = false;
};

// A file dialog gives its full file name, empty when it was closed without a
// choice; either way it replaces the earlier choice.
void chooseReplay(Choices& choices, const std::string& fileName);
// A carset chosen from the dialog (or none) also switches the carset search
// off, so a named carset and the search never go out together.
void chooseCarset(Choices& choices, const std::string& fileName);
// The user clicked "auto CST"; whatever the box now says, the named carset is
// forgotten.
void clickCstAuto(Choices& choices);

// lapsift's arguments, one element each; paths are left as they are, the
// command line does the quoting.
std::vector<std::string> buildArguments(const Choices& choices);

// One argument quoted so that CommandLineToArgvW and the C runtime give it
// back unchanged: left alone when it has no blank, tab or quote, otherwise in
// double quotes with the backslashes before a quote (or before the closing
// quote) doubled and inner quotes escaped.
std::string quoteArgument(const std::string& arg);

// The program path in double quotes (a Windows path holds no quote), then the
// arguments, each quoted and preceded by one blank.
std::string buildCommandLine(const std::string& program, const std::vector<std::string>& args);

// Last component of a path (either separator), and everything before the
// last separator ("C:\" keeps its separator).
std::string fileNamePart(const std::string& path);
std::string folderPart(const std::string& path);
std::string joinPath(const std::string& folder, const std::string& name);

inline constexpr const char* pipeErrorText = "error: StdoutRd CreatePipe";
inline constexpr const char* inheritErrorText = "error: Stdout SetHandleInformation";
inline constexpr const char* errorCaption = "Error";
inline constexpr const char* execErrorCaption = "Exec Error";
inline constexpr const char* outputCaption = "Command Output";
inline constexpr unsigned waitLimitMs = 1000;

// How a run of the child ended.
enum class RunEnd {
    pipeFailed,   // no pipe, so no child was started
    startFailed,  // CreateProcessW refused
    timedOut,     // still running waitLimitMs after its output closed
    waitFailed,   // the wait itself failed
    noExitCode,   // GetExitCodeProcess failed
    exited,       // ended with exitCode
};

struct RunResult {
    RunEnd end = RunEnd::exited;
    std::string systemText;   // the system's reason when the start failed
    std::string output;       // everything the child wrote, in order
    std::int32_t exitCode = 0;
};

// What the window does with a run's end.
struct Verdict {
    std::optional<std::string> status;  // new status bar text; none keeps the old
    std::optional<std::string> boxCaption;
    std::string boxText;
    // The box is shown first and the status set once it is closed; otherwise
    // the status comes first.
    bool statusAfterBox = false;
    bool showOutput = false;  // open an output window with the output
    bool success = false;
};

std::string startedStatus(int startResult);
Verdict judge(const std::string& program, const RunResult& result);

struct ClientSize {
    int width = 0;
    int height = 0;
};

// The output window's client area from the full-screen client size and the
// scroll bar sizes: 700 x 900 where the screen has room, else the screen less
// a scroll bar.
ClientSize outputClientSize(int fullScreenWidth, int fullScreenHeight, int vScrollWidth,
                            int hScrollHeight);

}  // namespace deck
