// Failures that no module caught: their report must still say what failed.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <new>

#include "auxlib.h"
#include "console.h"
#include "lapsift.h"
#include "platform.h"
#include "process.h"
#include "report.h"
#include "testutil.h"

TEST(RunGuarded, ASystemFailureKeepsItsStepAndPlace) {
    int line = 0;
    const auto body = [&]() -> int {
        line = __LINE__ + 1;
        throw platform::SystemError("No such file or directory", "the working folder");
    };
    int code = 0;
    std::string err = stderrOf([&] { code = runGuarded(body); });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(err, "\nSystemError@lapsift_failure_test.cpp(" + std::to_string(line) +
                       "): the working folder: No such file or directory\n");

    err = stderrOf([] { EXPECT_EQ(runGuarded([]() -> int { throw platform::SystemError("Access denied"); }), 1); });
    EXPECT_NE(err.find("SystemError@lapsift_failure_test.cpp("), std::string::npos) << err;
    EXPECT_NE(err.find("): Access denied\n"), std::string::npos) << err;

    EXPECT_EQ(runGuarded([] { return 4; }), 4);
}

// The first word of the report names the kind of failure; one from outside
// lapsift has no place of its own to give.
TEST(RunGuarded, TheReportBeginsWithTheKindOfFailure) {
    const int consoleLine = __LINE__ + 1;
    const auto console = []() -> int { throw ConsoleException("Cannot write standard output: Broken"); };
    const struct {
        std::function<int()> body;
        std::string shown;
    } cases[] = {
        {console, "\nConsoleException@lapsift_failure_test.cpp(" + std::to_string(consoleLine) +
                      "): Cannot write standard output: Broken\n"},
        {[]() -> int { throw std::bad_alloc(); }, "\nstd::exception: std::bad_alloc\n"},
    };
    for (const auto& c : cases) {
        int code = 0;
        EXPECT_EQ(stderrOf([&] { code = runGuarded(c.body); }), c.shown);
        EXPECT_EQ(code, 1);
    }
}

TEST(RunGuarded, AnExitFailureEndsTheRunAsErrorDoes) {
    // The message as it is (a per-cent sign too), and the code as given.
    const struct {
        int code;
        const char* message;
    } cases[] = {{2, "bad%s.cst: Syntax error at line 0"}, {-1, "cannot go on"}};
    for (const auto& c : cases) {
        int code = 0;
        const std::string err = stderrOf([&] {
            code = runGuarded([&]() -> int { throw ExitException(c.code, c.message); });
        });
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(err, std::string("Error: ") + c.message + "\n");
    }
}

// On a terminal the report is written in the console's code page, whatever
// the switches say (never, default, always): it is the last line a user reads.
TEST(RunGuarded, OnATerminalTheReportIsInTheConsoleCodePage) {
    const std::uint32_t codePageBefore = codePage;
    const std::int8_t modeBefore = conErr.mode();
    // POSIX knows Windows-1252 only as its ANSI code page, 0.
    const std::uint32_t windows1252 = platform::pathSeparator() == '\\' ? 1252 : 0;
    for (const std::int8_t mode : {-1, 0, 1}) {
        SCOPED_TRACE(static_cast<int>(mode));
        int code = 0, line = 0;
        std::string shown;
        {
            TerminalStderr terminal(1252);
            if (!terminal.ok()) GTEST_SKIP() << "no terminal for standard error here";
            codePage = windows1252;
            conErr.setMode(mode);
            code = runGuarded([&]() -> int {
                line = __LINE__ + 1;
                throw Exception("caf\xC3\xA9 au lait");
            });
            shown = terminal.shown();
        }
        codePage = codePageBefore;
        conErr.setMode(modeBefore);
        EXPECT_EQ(code, 1);
        EXPECT_EQ(shown, "\nException@lapsift_failure_test.cpp(" + std::to_string(line) + "): caf\xE9 au lait\n");
    }
}

// Runs in a working folder that is deleted under it (POSIX only: Windows
// does not let a process's working folder go).
class GoneWorkingFolder : public testing::Test {
protected:
    void SetUp() override {
        if (platform::pathSeparator() == '\\') GTEST_SKIP() << "a working folder cannot be deleted here";
        before = std::filesystem::current_path();
        std::filesystem::create_directory(dir.file("work"));
        std::filesystem::current_path(dir.file("work"));
        std::filesystem::remove(dir.file("work"));
    }
    void TearDown() override {
        if (!before.empty()) std::filesystem::current_path(before);
    }
    TempDir dir;
    std::filesystem::path before;
};

TEST_F(GoneWorkingFolder, TheStepIsNamed) {
    // Unwrapped, the failure still names the working folder and where it arose.
    const std::string err = stderrOf([] {
        EXPECT_EQ(runGuarded([] { return static_cast<int>(platform::currentDirectory().size()); }), 1);
    });
    EXPECT_EQ(err.rfind("\nSystemError@posix.cpp(", 0), 0u) << err;
    EXPECT_NE(err.find("): the working folder: "), std::string::npos) << err;

    // The output message needs the folder: the failure names the file too.
    const std::string message = failure([] { writeOutput("report\n", "rel.txt"); });
    EXPECT_EQ(message.rfind("Cannot read the working folder for output file rel.txt: ", 0), 0u) << message;
    // An absolute name needs no working folder.
    EXPECT_EQ(platform::absolutePath(dir.file("abs.txt"), platform::AbsoluteRule::output), dir.file("abs.txt"));
}
