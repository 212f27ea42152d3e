// Runs the built lapsift and checks what it writes and how it ends.
#include <gtest/gtest.h>

#include "process.h"
#include "testutil.h"
#include "version.h"

namespace {

RunResult lapsift(const std::vector<std::string>& args, const std::string& input = {},
                  const std::string& dir = {}) {
    return runProgram(LAPSIFT_EXE, args, input, dir);
}

const std::string usageHead = "\nUsage: lapsift";
const std::string usageTail =
    " [OPTION] <REPLAY>\nMake reports from replay files (.rpy)\n\n"
    "  --cst <file>       use GEM+ carset (.cst) file for string data\n";

// A failed ASSERT leaves this helper but not the test that called it, so the caller's later checks
// still run.
void expectUsage(const std::string& out) {
    std::string text = lf(out);
    ASSERT_EQ(text.rfind(usageHead, 0), 0u) << text;
    // The base name may carry ".exe"; the rest is fixed.
    auto rest = text.find(" [OPTION]");
    ASSERT_NE(rest, std::string::npos);
    EXPECT_EQ(text.substr(rest, usageTail.size()), usageTail);
    // Counting starts at " [OPTION]", so the length of the program name does not alter the number,
    // but any edit that changes the length of the usage text does.
    EXPECT_EQ(text.size() - rest, 751u);  // the usage text and writeLine's line end
}

}  // namespace

TEST(LapsiftCli, UsageHelpVersion) {
    RunResult none = lapsift({});
    EXPECT_EQ(none.exitCode, 3);
    expectUsage(none.out);
    EXPECT_EQ(none.err, "");

    RunResult help = lapsift({"--help", "-x"});
    EXPECT_EQ(help.exitCode, 0);
    expectUsage(help.out);

    RunResult version = lapsift({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    std::string v = lf(version.out);
    // The three pieces join into one literal, which works as long as LAPSIFT_VERSION is itself a
    // string literal.
    EXPECT_NE(v.find(" " LAPSIFT_VERSION "\n\n"), std::string::npos) << v;
    EXPECT_EQ(v.rfind("lapsift", 0), 0u) << v;
}

TEST(LapsiftCli, InvalidOption) {
    RunResult r = lapsift({"-x", "race.rpy"});
    // POSIX hands a parent just the low byte of an exit code, so -1 arrives as 255; comparing that
    // byte fits both platforms.
    EXPECT_EQ(exitByte(r.exitCode), 0xFF);
    EXPECT_EQ(lf(r.err), "invalid option '-x'\n");
    expectUsage(r.out);
}

TEST(LapsiftCli, FileChecks) {
    TempDir dir;
    std::string replay = dir.write("race.rpy", "YLPR");
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string err;
    };
    // The replay is checked before the carset: with both missing, the last row ends with 1 and
    // names the replay. The rows ending with 2 need a replay that exists to get as far as the
    // carset. A folder is reported like a missing file in either place.
    const Case cases[] = {
        {{"--laps"}, 1, "Error: need replay file as parameter\n"},
        {{"missing.rpy"}, 1, "Error: cannot read missing.rpy: no such file\n"},
        {{""}, 1, "Error: cannot read : no such file\n"},
        {{dir.path()}, 1, "Error: cannot read " + dir.path() + ": no such file\n"},
        {{"--cst", "-x", replay}, 2, "Error: cannot read -x: no such file\n"},
        {{"--cst", dir.path(), replay}, 2, "Error: cannot read " + dir.path() + ": no such file\n"},
        {{"--cst", "nothere.cst", "missing.rpy"}, 1, "Error: cannot read missing.rpy: no such file\n"},
    };
    for (const auto& c : cases) {
        RunResult r = lapsift(c.args);
        EXPECT_EQ(r.exitCode, c.code) << testing::PrintToString(c.args);
        EXPECT_EQ(lf(r.err), c.err);
        EXPECT_EQ(r.out, "");
    }
}

TEST(LapsiftCli, OverwriteQuestion) {
    TempDir dir;
    std::string replay = dir.write("race.rpy", "YLPR");
    // With -osame, race.rpy leads to race.txt beside it, so this is the file that stands in the
    // way.
    std::string out = dir.write("race.txt", "keep me");
    const std::string question = "Output file " + out + " already exists. Overwrite ? (Y/N): ";
    // An empty line and no input at all count as a refusal, like n. The "yes" must stay last,
    // because that run may replace the file whose content the other answers check.
    for (const std::string answer : {"n\n", "\n", "", "N", "yes"}) {
        RunResult r = lapsift({"-osame", replay}, answer);
        if (answer == "yes") {
            // Code 4 means the question was refused; any other code shows that the run went on
            // past it, whatever it then made of the four-byte replay.
            EXPECT_NE(r.exitCode, 4);
        } else {
            EXPECT_EQ(r.exitCode, 4) << answer;
            EXPECT_EQ(r.err, question);
            EXPECT_EQ(readFileBytes(out), "keep me");
        }
        // After "yes" further messages may follow the question, so just the beginning is compared.
        EXPECT_EQ(r.err.rfind(question, 0), 0u) << answer;
    }
    // "--force" skips the question; a directory as output is asked about too.
    EXPECT_EQ(lapsift({"-o", out, "--force", replay}, "n").err.find("Overwrite"), std::string::npos);
    RunResult d = lapsift({"-o", dir.path(), replay}, "n");
    EXPECT_EQ(d.exitCode, 4);
    EXPECT_NE(d.err.find("Output file " + dir.path() + " already exists"), std::string::npos);
}
