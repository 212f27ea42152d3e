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

// A replay whose car directory is "gp1967".
std::string replay(const TempDir& dir) { return dir.write("r.rpy", rpyb::buildReplay(rpyb::smallReplay())); }

// A carset with a section nested deeper than any stack could recurse.
std::string deepCarset() { return "[" + std::string(400000, '.') + "]\r\nk=v\r\n"; }

// A carset for "gp1967" whose sections each inherit from the one before:
// its copies of keys would grow with the square of its length.
std::string chainCarset() { return "[Carset]\r\nCarDir=gp1967\r\n" + cstb::inheritanceChain(10000); }

// A run on the replay with the carset named with "--cst", or found by
// "--cst-auto" in ./cst.
RunSetup withCarset(const TempDir& dir, const std::string& name, const std::string& bytes, bool search) {
    if (!search) return RunSetup{{replay(dir), "--cst", dir.write(name, bytes)}, {}};
    std::filesystem::create_directory(dir.file("cst"));
    dir.write("cst/" + name, bytes);
    return RunSetup{{replay(dir), "--cst-auto"}, {}};
}

bool onWindows() { return LAPSIFT_EXE[std::char_traits<char>::length(LAPSIFT_EXE) - 1] == 'e'; }

const HostileCase hostileCases[] = {
    {"missing replay",
     [](const TempDir& dir) { return RunSetup{{dir.file("none.rpy")}, {}}; },
     1, "Error: cannot read "},
    {"deeply nested carset",
     [](const TempDir& dir) { return withCarset(dir, "d.cst", deepCarset(), false); }, 0, ""},
    {"deeply nested carset in a search folder",
     [](const TempDir& dir) { return withCarset(dir, "d.cst", deepCarset(), true); }, 0, ""},
    {"carset inheriting in a long chain",
     [](const TempDir& dir) { return withCarset(dir, "c.cst", chainCarset(), false); },
     2, "c.cst: Inherited keys at line "},
    // Skipped like any carset that fails to load.
    {"carset inheriting in a long chain in a search folder",
     [](const TempDir& dir) { return withCarset(dir, "c.cst", chainCarset(), true); }, 0, ""},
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
