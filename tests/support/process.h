// Runs a program with given arguments and standard input, and collects what
// it wrote and how it ended. For end-to-end tests of the built binaries.
#pragma once

#include <string>
#include <vector>

struct RunResult {
    int exitCode = -1;  // as the system reports it (POSIX: 0..255, 128 + signal)
    bool timedOut = false;  // killed at the deadline; exitCode then means nothing
    std::string out;
    std::string err;
};

struct RunOptions {
    std::string stdinText;  // fed to standard input, then end of input
    std::string workDir;    // the program's working directory, when not empty
    // Standard output goes to this file (e.g. "/dev/full") instead of being
    // collected, when not empty.
    std::string stdoutPath;
    bool closeStdout = false;  // the program starts with standard output closed
    // "NAME=value" sets a variable for the program, "NAME" removes it.
    std::vector<std::string> env;
    // A program still running then is killed: a hang fails its test
    // instead of stalling the suite.
    int timeoutMs = 60000;
};

RunResult runProgram(const std::string& exe, const std::vector<std::string>& args,
                     const RunOptions& options);

inline RunResult runProgram(const std::string& exe, const std::vector<std::string>& args,
                            const std::string& stdinText = {}, const std::string& workDir = {}) {
    RunOptions run;
    run.stdinText = stdinText;
    run.workDir = workDir;
    return runProgram(exe, args, run);
}

// The low 8 bits of an exit code, which is what both platforms agree on.
inline int exitByte(int code) { return code & 0xFF; }

// A fresh, empty directory for one test; removed with its content at exit.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // path() joined with a name by "/".
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes bytes into a file below the directory and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;

private:
    std::string path_;
};

std::string readFileBytes(const std::string& path);

// Makes a FIFO (a named pipe) at path; false where the system has none.
bool makeFifo(const std::string& path);

// While it lives, this process's standard error is a terminal of its own: a
// pseudo-terminal on POSIX, a new console with the given output code page on
// Windows. Where none can be made, ok() is false and standard error is as
// it was.
class TerminalStderr {
public:
    explicit TerminalStderr(unsigned codePage);
    ~TerminalStderr();
    TerminalStderr(const TerminalStderr&) = delete;
    TerminalStderr& operator=(const TerminalStderr&) = delete;
    bool ok() const { return saved_ >= 0; }
    // What the terminal has shown so far, as bytes of its code page, without
    // carriage returns (a console's rows end in "\n", trailing blanks cut).
    std::string shown();

private:
    int saved_ = -1;  // the earlier standard error
    int terminal_ = -1;  // POSIX: the pseudo-terminal's master side
};
