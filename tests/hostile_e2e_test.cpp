// lapsift off the happy path: hostile inputs and failing surroundings. Each
// case must end by itself, with its exit code and a message that says what
// went wrong; none may crash, hang or report success while losing the report.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>

#include "cstbuilder.h"
#include "process.h"
#include "rpybuilder.h"
#include "testutil.h"

namespace {

struct RunSetup {
    std::vector<std::string> args;
    RunOptions options;
};

struct HostileCase {
    const char* name;
    // Prepares the files of the case in dir and says how to run lapsift.
    std::function<RunSetup(const TempDir& dir)> prepare;
    int exitCode;
    // Standard error must hold this text ("" takes any).
    std::string errPart;
    // Cases that need what only POSIX has (FIFOs, /proc, /dev/full).
    bool posixOnly = false;
};

// A replay that lapsift reads without complaint.
std::string goodReplay(const TempDir& dir) { return dir.write("race.rpy", rpyb::buildReplay(rpyb::smallReplay())); }

RunOptions stdoutTo(const std::string& path) {
    RunOptions o;
    o.stdoutPath = path;
    return o;
}

RunOptions stdoutClosed() {
    RunOptions o;
    o.closeStdout = true;
    return o;
}

bool onWindows() { return LAPSIFT_EXE[std::char_traits<char>::length(LAPSIFT_EXE) - 1] == 'e'; }

const HostileCase hostileCases[] = {
    {"missing replay",
     [](const TempDir& dir) { return RunSetup{{dir.file("none.rpy")}, {}}; },
     1, "Error: cannot read "},
    // A report that standard output does not take is a failure.
    {"report to a full standard output",
     [](const TempDir& dir) { return RunSetup{{goodReplay(dir)}, stdoutTo("/dev/full")}; },
     1, "Cannot write standard output: ", true},
    {"report to a closed standard output",
     [](const TempDir& dir) { return RunSetup{{goodReplay(dir)}, stdoutClosed()}; },
     1, "Cannot write standard output: "},
    {"usage to a full standard output",
     [](const TempDir&) { return RunSetup{{"--help"}, stdoutTo("/dev/full")}; },
     1, "Cannot write standard output: ", true},
    {"version to a closed standard output",
     [](const TempDir&) { return RunSetup{{"--version"}, stdoutClosed()}; },
     1, "Cannot write standard output: "},
    // A dangling link is a name under which something exists; no answer to
    // the question leaves it alone.
    {"dangling link as the output",
     [](const TempDir& dir) {
         std::filesystem::create_symlink(dir.file("gone.txt"), dir.file("link.txt"));
         return RunSetup{{goodReplay(dir), "-o", "link.txt"}, {}};
     },
     4, "Output file link.txt already exists. Overwrite ? (Y/N): ", true},
    // The named carset is refused as the output, before any question.
    {"carset named as the output",
     [](const TempDir& dir) {
         dir.write("mine.cst", cstb::buildCarset(cstb::carset1967()));
         return RunSetup{{"--cst", "mine.cst", "-o", "mine.cst", "--force", goodReplay(dir)}, {}};
     },
     1, "Error: output file mine.cst is the carset file itself"},
    {"carset under another name as the output",
     [](const TempDir& dir) {
         dir.write("mine.cst", cstb::buildCarset(cstb::carset1967()));
         RunOptions yes;
         yes.stdinText = "y\n";
         return RunSetup{{"--cst", "mine.cst", "-o", "./mine.cst", goodReplay(dir)}, yes};
     },
     1, "Error: output file ./mine.cst is the carset file itself"},
};

}  // namespace

class Hostile : public testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, EndsWithItsCodeAndMessage) {
    const HostileCase& c = GetParam();
    if (c.posixOnly && onWindows()) GTEST_SKIP() << "POSIX only";
    TempDir dir;
    RunSetup setup = c.prepare(dir);
    setup.options.timeoutMs = 20000;
    if (setup.options.workDir.empty()) setup.options.workDir = dir.path();
    const RunResult r = runProgram(LAPSIFT_EXE, setup.args, setup.options);
    ASSERT_FALSE(r.timedOut) << c.name << ": still running after 20 s";
    EXPECT_EQ(exitByte(r.exitCode), exitByte(c.exitCode)) << c.name << "\n" << r.err;
    EXPECT_NE(lf(r.err).find(c.errPart), std::string::npos) << c.name << "\n" << r.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, Hostile, testing::ValuesIn(hostileCases),
                         [](const testing::TestParamInfo<HostileCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });
