/*
 * Turns the user's choices into a child's command line, and the end of a run into what the window
 * should show, without touching a window or the system. buildArguments makes the list,
 * buildCommandLine quotes it into one string, and judge maps the run's end to a status, a box and
 * flags. The path helpers work on the text of a path alone and do not look at the disk. Nothing is
 * kept between calls: the state is in the values passed in.
 */
#include "logic.h"

namespace deck {

void chooseReplay(Choices& choices, const std::string& fileName) { choices.replay = fileName; }

void chooseCarset(Choices& choices, const std::string& fileName) {
    choices.carset = fileName;
    choices.cstAuto = false;
}

void clickCstAuto(Choices& choices) { choices.carset.clear(); }

std::vector<std::string> buildArguments(const Choices& choices) {
    // lapsift must write plain UTF-8: that is what the pipe reader expects.
    std::vector<std::string> args{"--no-std-conv"};
    if (!choices.carset.empty()) {
        args.push_back("--cst");
        args.push_back(choices.carset);
    }
    if (!choices.replay.empty()) args.push_back(choices.replay);
    // formatText wins when both flags are set; with neither set, no format argument goes out.
    if (choices.formatText)
        args.push_back("--format=txt");
    else if (choices.formatSemikv)
        args.push_back("--format=semikv");
    if (choices.cstAuto) args.push_back("--cst-auto");
    if (choices.toFile) {
        // The child has no standard input to answer the overwrite question.
        args.push_back("-osame");
        args.push_back("--force");
    }
    return args;
}

std::string quoteArgument(const std::string& arg) {
    // An empty argument has to be quoted too, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
    std::string out = "\"";
    // Backslashes are held back until the next character shows whether they need doubling. In a\"b
    // the one counted backslash becomes three before the quote: two stand for the backslash and
    // one escapes the quote.
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += c;
    }
    // Backslashes before the closing quote would escape it.
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

std::string buildCommandLine(const std::string& program, const std::vector<std::string>& args) {
    std::string line = "\"" + program + "\"";
    for (const auto& arg : args) {
        line += ' ';
        line += quoteArgument(arg);
    }
    return line;
}

namespace {
std::size_t lastSeparator(const std::string& path) { return path.find_last_of("\\/"); }
}  // namespace

std::string fileNamePart(const std::string& path) {
    auto pos = lastSeparator(path);
    // A path that ends in a separator gives an empty name.
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

// C:\a\b.rpy gives C:\a. In C:\b.rpy the separator is at index 2 behind a colon, so the result is
// C:\, because C: alone would mean the drive's current folder.
std::string folderPart(const std::string& path) {
    auto pos = lastSeparator(path);
    if (pos == std::string::npos) return ".";
    // Keep the separator of a root ("C:\", "\").
    if (pos == 0 || (pos == 2 && path[1] == ':')) return path.substr(0, pos + 1);
    return path.substr(0, pos);
}

std::string joinPath(const std::string& folder, const std::string& name) {
    // No separator is added here: a leading one would point at the root.
    if (folder.empty()) return name;
    char last = folder.back();
    if (last == '\\' || last == '/') return folder + name;
    return folder + "\\" + name;
}

std::string startedStatus(int startResult) { return "exec successful: " + std::to_string(startResult); }

Verdict judge(const std::string& program, const RunResult& result) {
    Verdict v;
    switch (result.end) {
    // Nothing was started: the box tells why, then the status that the run
    // has ended.
    case RunEnd::pipeFailed:
        v.status = "exec error";
        v.boxCaption = errorCaption;
        v.boxText = pipeErrorText;
        v.statusAfterBox = true;
        break;
    case RunEnd::startFailed:
        v.status = "exec error";
        v.boxCaption = execErrorCaption;
        v.boxText = program + ": " + result.systemText;
        v.statusAfterBox = true;
        break;
    case RunEnd::timedOut:
        // No box and no output window are asked for, so what the child printed is not shown.
        v.status = "exec timeout (" + std::to_string(waitLimitMs) + "ms)";
        break;
    case RunEnd::waitFailed:
    case RunEnd::noExitCode:
        // Without an exit code nothing says the run worked: show what it
        // printed as a failure and keep the status of the start.
        v.boxCaption = outputCaption;
        v.boxText = result.output;
        break;
    case RunEnd::exited:
        v.status = "exec return: " + std::to_string(result.exitCode);
        if (result.exitCode != 0) {
            v.boxCaption = outputCaption;
            v.boxText = result.output;
        } else {
            // A run that printed nothing still counts as a success but opens no window.
            v.showOutput = !result.output.empty();
            v.success = true;
        }
        break;
    }
    return v;
}

ClientSize outputClientSize(int fullScreenWidth, int fullScreenHeight, int vScrollWidth,
                            int hScrollHeight) {
    // Equality counts as too small: with 17-pixel scroll bars a 1366 x 768 screen gives 700 x 751,
    // and a height of exactly 900 gives 883.
    ClientSize size{700, 900};
    if (fullScreenWidth <= size.width) size.width = fullScreenWidth - vScrollWidth;
    if (fullScreenHeight <= size.height) size.height = fullScreenHeight - hScrollHeight;
    return size;
}

}  // namespace deck
