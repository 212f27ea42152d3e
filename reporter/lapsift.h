// The command-line driver of lapsift.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// What one pass over the arguments found. A name that is nullopt after the
// scan was left pending by a trailing "--cst" or "-o" and counts as empty.
struct ArgScan {
    enum class Stop { none, help, version, invalidOption };
    Stop stop = Stop::none;
    std::string invalidArg;
    std::optional<std::string> replayFile;
    std::optional<std::string> cstName = std::string();
    std::optional<std::string> outFile = std::string();
};

// Writes the defaults of flags.
void setDefaultFlags();
// Scans args[1..] once, filling flags, options and the conversion mode of
// conOut and conErr; stops at "--help", "--version" or an invalid option.
ArgScan scanArguments(const std::vector<std::string>& args);
// The replay name with its extension replaced by ".txt".
std::string sameNameOutput(const std::string& replayFile);

void printUsage(const std::string& argv0);
void printVersion(const std::string& argv0);

// Opens the replay, makes the report and writes it to outFile (the console
// when empty); returns the exit code.
int makeReport(const std::string& replayFile, const std::string& outFile);
// Writes the report of a failure that nothing caught on standard error.
void reportFailure(const std::string& kind, const std::string& where, const std::string& message);
// Runs body; a failure that leaves it is reported on standard error, naming
// its kind, where it was raised and what failed, and gives exit code 1. An
// ExitException gives "Error: " and its message, and its own exit code.
int runGuarded(const std::function<int()>& body);

// The whole run; returns the exit code (some outcomes end the process).
int runLapsift(const std::vector<std::string>& args);
