// Runs a program with given arguments and standard input, and collects what
// it wrote and how it ended. For end-to-end tests of the built binaries.
#pragma once

#include <string>
#include <vector>

struct RunResult {
    int exitCode = -1;  // as the system reports it (POSIX: 0..255)
    std::string out;
    std::string err;
};

// stdinText is fed to the program's standard input (then end of input).
// workDir, when not empty, is the program's working directory.
RunResult runProgram(const std::string& exe, const std::vector<std::string>& args,
                     const std::string& stdinText = {}, const std::string& workDir = {});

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
