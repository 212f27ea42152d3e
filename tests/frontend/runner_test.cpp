// The runner with a real child process (deck_child, built beside the tests).
#include "app.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "big_pattern.h"

namespace {

// Runs a child through runChild and records what the hooks report. Google Test builds a new
// fixture for each test, so both lists start empty.
class Runner : public ::testing::Test {
protected:
    std::string folder = programFolder();
    std::string child = deck::joinPath(folder, DECK_CHILD_EXE);

    deck::RunResult run(const std::vector<std::string>& args) { return run(child, args, folder); }
    deck::RunResult run(const std::string& program, const std::vector<std::string>& args,
                        const std::string& workDir) {
        RunHooks hooks;
        // The hooks write to the fixture's lists, so a test can check after the run whether and
        // how often each was called.
        hooks.started = [this](int result) { startResults.push_back(result); };
        hooks.setupError = [this](const std::string& text) { setupErrors.push_back(text); };
        return runChild(program, args, workDir, hooks);
    }

    std::vector<int> startResults;
    std::vector<std::string> setupErrors;
};

}  // namespace

TEST_F(Runner, ExitCodesAndOutput) {
    // -1 leaves the child as an unsigned 32-bit value and must come back signed, not as
    // 4294967295.
    for (int code : {0, 1, 4, -1}) {
        SCOPED_TRACE(code);
        // All four runs share one fixture, so the list is emptied to let the check below see a
        // single start per run.
        startResults.clear();
        auto r = run({"exit", std::to_string(code), "said " + std::to_string(code)});
        EXPECT_EQ(r.end, deck::RunEnd::exited);
        EXPECT_EQ(r.exitCode, code);
        EXPECT_EQ(r.output, "said " + std::to_string(code));
        EXPECT_EQ(startResults, std::vector<int>{1});
        auto v = deck::judge(child, r);
        EXPECT_EQ(v.status, "exec return: " + std::to_string(code));
        EXPECT_EQ(v.boxCaption.has_value(), code != 0);
        EXPECT_EQ(v.showOutput, code == 0);
    }
    EXPECT_TRUE(setupErrors.empty());
}

TEST_F(Runner, ExitZeroWithoutOutputOpensNothing) {
    // Without a third argument the child writes nothing, and a successful run with no output must
    // not open the output window.
    auto r = run({"exit", "0"});
    ASSERT_EQ(r.end, deck::RunEnd::exited);
    EXPECT_EQ(r.output, "");
    EXPECT_FALSE(deck::judge(child, r).showOutput);
}

TEST_F(Runner, MegabytesOfOutputArriveWholeAndInOrder) {
    // The child writes blocks of 4096 bytes in turn to standard output and standard error, so the
    // text is whole and in order only if both reach the runner as one stream. The extra 77 bytes
    // make the last block a short one that ends in the middle of a line.
    const std::size_t bytes = 5 * 1024 * 1024 + 77;
    auto r = run({"big", std::to_string(bytes)});
    ASSERT_EQ(r.end, deck::RunEnd::exited);
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.output.size(), bytes);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print megabytes of text on a mismatch.
    EXPECT_TRUE(r.output == bigPattern(bytes)) << "output differs from the pattern";
}

TEST_F(Runner, MissingProgramIsAnExecErrorNamingThePath) {
    std::string missing = deck::joinPath(folder, "no such folder\\lapsift.exe");
    auto r = run(missing, {"--no-std-conv"}, folder);
    EXPECT_EQ(r.end, deck::RunEnd::startFailed);
    EXPECT_FALSE(r.systemText.empty());
    // The started hook must stay silent when no process was created; the failure is reported
    // through the result alone.
    EXPECT_TRUE(startResults.empty());
    auto v = deck::judge(missing, r);
    EXPECT_EQ(v.status, "exec error");
    EXPECT_EQ(v.boxCaption, "Exec Error");
    EXPECT_EQ(v.boxText, missing + ": " + r.systemText);
    EXPECT_FALSE(v.showOutput);
}

TEST_F(Runner, ChildThatOutlivesItsOutputTimesOut) {
    // The child lives on until the test lets it go, so however slowly a
    // loaded machine runs, it is still there when the wait ends; a minute
    // bounds it should the test not get that far.
    const std::string name = "lapdeck runner linger " + std::to_string(GetCurrentProcessId());
    // A manual-reset event, not yet set. It must exist before the child starts, since a child that
    // cannot open it sleeps for the full time instead. The process id in the name keeps parallel
    // test runs apart.
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, ui::toWide(name).c_str());
    ASSERT_NE(release, nullptr);
    // A child without a console: see deck_child_gui in the build.
    auto r = run(deck::joinPath(folder, DECK_CHILD_GUI_EXE), {"linger", "60000", name}, folder);
    // Released before the checks, so the child can end even if one of them fails.
    SetEvent(release);
    CloseHandle(release);
    EXPECT_EQ(r.end, deck::RunEnd::timedOut);
    // The linger mode writes a line before it closes its outputs, yet a timed-out run is expected
    // to hand back no output.
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(startResults, std::vector<int>{1});
    EXPECT_EQ(deck::judge(child, r).status, "exec timeout (1000ms)");
}

TEST_F(Runner, ArgumentsArriveUnchanged) {
    const std::vector<std::string> args = {
        "args", "C:\\GPL Replays\\monza 67 race.rpy", "--cst", "C:\\My Carsets\\", "plain",
        "say \"hi\"", "Zo\xc3\xab \xc3\x91" "andez.rpy", "x\" --force \"y", ""};
    auto r = run(args);
    ASSERT_EQ(r.end, deck::RunEnd::exited);
    std::string expected;
    // Starts at 1 because the child does not echo its mode word. The empty last argument adds a
    // bare line break, which shows that it arrived.
    for (std::size_t i = 1; i < args.size(); ++i) expected += args[i] + "\n";
    EXPECT_EQ(r.output, expected);
}

TEST_F(Runner, WorkingDirectoryAndProgramInAFolderWithBlanks) {
    auto r = run({"cwd"});
    ASSERT_EQ(r.end, deck::RunEnd::exited);
    EXPECT_EQ(r.output, folder);

    wchar_t temp[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
    std::string spaced = deck::joinPath(ui::toUtf8(temp), "lap deck runner " + std::to_string(GetCurrentProcessId()));
    ASSERT_TRUE(CreateDirectoryW(ui::toWide(spaced).c_str(), nullptr));
    std::string copy = deck::joinPath(spaced, "lap sift.exe");
    ASSERT_TRUE(CopyFileW(ui::toWide(child).c_str(), ui::toWide(copy).c_str(), FALSE));
    auto moved = run(copy, {"cwd"}, spaced);
    // Tidied up before the result is asserted, so a failed run leaves nothing behind. The copy
    // goes first because RemoveDirectoryW removes only an empty folder.
    DeleteFileW(ui::toWide(copy).c_str());
    RemoveDirectoryW(ui::toWide(spaced).c_str());
    ASSERT_EQ(moved.end, deck::RunEnd::exited);
    EXPECT_EQ(moved.output, spaced);
}

TEST(ReadFromPipe, ReadsToTheEndInSmallPieces) {
    HANDLE rd = nullptr, wr = nullptr;
    ASSERT_TRUE(CreatePipe(&rd, &wr, nullptr, 0));
    std::string text = bigPattern(1000);  // several 128-byte reads, the last one short
    DWORD n = 0;
    // Nothing reads yet, so the text has to fit in the pipe's buffer or this write would block;
    // 1000 bytes do.
    ASSERT_TRUE(WriteFile(wr, text.data(), static_cast<DWORD>(text.size()), &n, nullptr));
    // The read meets the end of the pipe only once the last write handle is closed. Left open, it
    // would wait for more data forever.
    CloseHandle(wr);
    EXPECT_EQ(ReadFromPipe(rd), text);
    CloseHandle(rd);
    // A handle that cannot be read gives an empty string, just as a pipe without data would.
    EXPECT_EQ(ReadFromPipe(INVALID_HANDLE_VALUE), "");
}

// The argument list as the real lapsift reads it, from a folder with blanks.
TEST_F(Runner, RealLapsiftReadsTheArgumentList) {
    std::string lapsift = deck::joinPath(folder, "lapsift.exe");
    wchar_t temp[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
    std::string dir = deck::joinPath(ui::toUtf8(temp), "lap deck replays " + std::to_string(GetCurrentProcessId()));
    ASSERT_TRUE(CreateDirectoryW(ui::toWide(dir).c_str(), nullptr));
    std::string replay = deck::joinPath(dir, "sample race.rpy");
    ASSERT_TRUE(CopyFileW(ui::toWide(LAPSIFT_SAMPLE_RPY).c_str(), ui::toWide(replay).c_str(), FALSE));

    // Default choices name no replay, so lapsift must end with code 1 and its error text must
    // reach the output.
    deck::Choices none;
    auto failed = run(lapsift, deck::buildArguments(none), folder);
    EXPECT_EQ(failed.end, deck::RunEnd::exited);
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_NE(failed.output.find("Error: "), std::string::npos) << failed.output;

    deck::Choices text;
    deck::chooseReplay(text, replay);
    auto report = run(lapsift, deck::buildArguments(text), folder);
    EXPECT_EQ(report.end, deck::RunEnd::exited);
    EXPECT_EQ(report.exitCode, 0) << report.output;
    EXPECT_NE(report.output.find("Replay Info"), std::string::npos);

    // The copy keeps the chosen replay and changes just the format and the destination.
    deck::Choices toFile = text;
    toFile.formatText = false;
    toFile.formatSemikv = true;
    toFile.toFile = true;
    auto written = run(lapsift, deck::buildArguments(toFile), folder);
    EXPECT_EQ(written.exitCode, 0) << written.output;
    // With -osame the report lands beside the replay, under the same name with the extension .txt.
    std::string outFile = deck::joinPath(dir, "sample race.txt");
    EXPECT_NE(GetFileAttributesW(ui::toWide(outFile).c_str()), INVALID_FILE_ATTRIBUTES);

    DeleteFileW(ui::toWide(outFile).c_str());
    DeleteFileW(ui::toWide(replay).c_str());
    RemoveDirectoryW(ui::toWide(dir).c_str());
}
