// Runs the built lapsift on built replays and checks the files it writes,
// what it says and how it ends.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cp1252.h"
#include "cstbuilder.h"
#include "platform.h"
#include "process.h"
#include "testutil.h"
#include "rpybuilder.h"
#include "version.h"

namespace {

// The directory comes before the input here, while runProgram takes the input first, so the two
// change places in the call.
RunResult lapsift(const std::vector<std::string>& args, const std::string& dir = {},
                  const std::string& input = {}) {
    return runProgram(LAPSIFT_EXE, args, input, dir);
}

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// gtest builds a new fixture for each test, so a test may overwrite race.rpy without disturbing
// the next one. Tests name files without a path and make dir the working directory of the run.
class ReportRun : public testing::Test {
protected:
    void SetUp() override {
        // The bytes are kept beside the file so that a test can compare what lies on disk
        // afterwards, or write the same replay under a second name.
        replayBytes = rpyb::buildReplay(rpyb::smallReplay());
        replay = dir.write("race.rpy", replayBytes);
    }
    TempDir dir;
    std::string replayBytes;
    std::string replay;
};

}  // namespace

TEST_F(ReportRun, ConsoleReportInBothFormats) {
    RunResult txt = lapsift({"race.rpy"}, dir.path());
    EXPECT_EQ(txt.exitCode, 0) << txt.err;
    EXPECT_EQ(txt.err, "");
    EXPECT_TRUE(contains(txt.out, "Race Results")) << txt.out;

    // Of two formats the later one wins. LAPSIFT_VERSION is a string literal pasted into the
    // expected text, and rfind(text, 0) == 0 asks whether the output begins with that text.
    RunResult kv = lapsift({"--format=txt", "--format=semikv", "race.rpy"}, dir.path());
    EXPECT_EQ(kv.exitCode, 0) << kv.err;
    EXPECT_EQ(lf(kv.out).rfind("semikv_start;semikv_version=1;lapsift_version=" LAPSIFT_VERSION ";", 0), 0u) << kv.out;

    // Switches count on both sides of the replay name: the txt after it beats the semikv before
    // it, and the output equals that of the run without a format.
    RunResult last = lapsift({"--format=semikv", "race.rpy", "--format=txt"}, dir.path());
    EXPECT_EQ(last.out, txt.out);
}

TEST_F(ReportRun, FileOutputIsUtf8WithCrLf) {
    RunResult console = lapsift({"race.rpy"}, dir.path());
    // The first name is relative and resolves against the run's working directory, the second is
    // absolute. The test does not change its own directory, so it must join the relative name to
    // dir before it reads the file.
    for (const std::string& name : {std::string("out.txt"), dir.file("abs.txt")}) {
        RunResult r = lapsift({"-o", name, "race.rpy"}, dir.path());
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "");
        std::string written = readFileBytes(name == "out.txt" ? dir.file(name) : name);
        EXPECT_EQ(lf(written), lf(console.out));
        EXPECT_NE(written.substr(0, 3), "\xEF\xBB\xBF");
        // Every line feed of the file comes with its carriage return.
        for (std::size_t p = written.find('\n'); p != std::string::npos; p = written.find('\n', p + 1))
            ASSERT_TRUE(p > 0 && written[p - 1] == '\r') << "bare LF at " << p;
        std::string said = lf(r.err);
        EXPECT_EQ(said.rfind("Writing output to file ", 0), 0u) << said;
        EXPECT_TRUE(contains(said, name == "out.txt" ? "out.txt" : "abs.txt")) << said;
    }
}

TEST_F(ReportRun, LargeReportIsWrittenWhole) {
    // Lap tables of some hundred KiB, on the console and in a file, which is
    // converted to CR LF a block at a time.
    rpyb::ReplayDesc d = rpyb::smallReplay();
    // The cars of the first session get 3000 more laps apiece. The largest value passed is 1000 +
    // 2999 * 5003 = 15004997, which still fits in 24 bits (below 16777216).
    for (rpyb::CarDesc& car : d.sessions.front().cars)
        for (std::uint32_t lap = 0; lap < 3000; ++lap) car.laps.push_back(rpyb::lapWord(1000 + lap * 5003));
    dir.write("long.rpy", rpyb::buildReplay(d));

    RunResult console = lapsift({"--laps", "--format=semikv", "long.rpy"}, dir.path());
    EXPECT_EQ(console.exitCode, 0) << console.err;
    // Guards the comparison below: if the lap tables were missing, two short reports could agree
    // without the block-wise conversion being tried.
    EXPECT_GT(console.out.size(), 200'000u);
    RunResult r = lapsift({"--laps", "--format=semikv", "-o", "long.txt", "long.rpy"}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string written = readFileBytes(dir.file("long.txt"));
    EXPECT_EQ(lf(written), lf(console.out));
    // Bare line feeds are counted and checked once, so a broken conversion gives one failure
    // instead of thousands. Testing p == 0 first keeps the index p - 1 from wrapping.
    std::size_t bare = 0;
    for (std::size_t p = written.find('\n'); p != std::string::npos; p = written.find('\n', p + 1))
        if (p == 0 || written[p - 1] != '\r') ++bare;
    EXPECT_EQ(bare, 0u);
}

TEST_F(ReportRun, SameNameOutputAndOverwrite) {
    // -osame takes the replay's name with the extension txt, so race.rpy gives race.txt. That file
    // does not exist yet, and the run succeeds with no answer on its input.
    RunResult first = lapsift({"-osame", "race.rpy"}, dir.path());
    EXPECT_EQ(first.exitCode, 0) << first.err;
    std::string report = readFileBytes(dir.file("race.txt"));
    EXPECT_FALSE(report.empty());

    // The second run asks for another format so that an overwrite would show in the bytes.
    // Answering n ends with 4, not with the 1 of an error, and leaves the first report as it was.
    RunResult declined = lapsift({"-osame", "--format=semikv", "race.rpy"}, dir.path(), "n\n");
    EXPECT_EQ(declined.exitCode, 4);
    EXPECT_EQ(readFileBytes(dir.file("race.txt")), report);

    RunResult agreed = lapsift({"-osame", "--format=semikv", "race.rpy"}, dir.path(), "Y\n");
    EXPECT_EQ(agreed.exitCode, 0) << agreed.err;
    EXPECT_TRUE(contains(readFileBytes(dir.file("race.txt")), "semikv_start;"));
}

TEST_F(ReportRun, NeverOverwritesTheReplay) {
    // -osame would turn x.txt into x.txt again, so a replay with this extension is its own output
    // file.
    std::string asTxt = dir.write("x.txt", replayBytes);
    const std::vector<std::vector<std::string>> runs = {
        {"-o", "race.rpy", "race.rpy", "--force"},
        {"-o", "./race.rpy", "race.rpy"},
        {"-osame", "--force", "x.txt"},
    };
    for (const auto& args : runs) {
        // The input would agree to an overwrite if the question were asked. The refusal must
        // therefore come before the question, and --force must not lift it.
        RunResult r = lapsift(args, dir.path(), "y\n");
        EXPECT_EQ(r.exitCode, 1) << testing::PrintToString(args);
        EXPECT_EQ(lf(r.err).rfind("Error: ", 0), 0u) << r.err;
        EXPECT_FALSE(contains(r.err, "Overwrite"));
    }
    EXPECT_EQ(readFileBytes(replay), replayBytes);
    EXPECT_EQ(readFileBytes(asTxt), replayBytes);
}

namespace {

enum class LinkKind { hard, symbolic };

// ReportRun already derives from testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base. SetUp is inherited, and the replay exists
// before the link is made.
class ReplayThroughALink : public ReportRun, public testing::WithParamInterface<LinkKind> {};

}  // namespace

// A second name of the replay, given as the output or as the replay, must not
// let the report overwrite it.
TEST_P(ReplayThroughALink, IsNeverOverwritten) {
    namespace fs = std::filesystem;
    const std::string link = dir.file("link-to-replay");
    std::error_code ec;
    // The overloads with an error code report a failure through ec instead of throwing, which lets
    // the test skip where the file system refuses the link.
    if (GetParam() == LinkKind::hard)
        fs::create_hard_link(replay, link, ec);
    else
        fs::create_symlink(replay, link, ec);
    // The mingw build's std::filesystem makes no symbolic links.
    if (ec) GTEST_SKIP() << "no link made here: " << ec.message();

    // The link is the output in two runs and the replay in the third. The output name must stay at
    // index 1, because the expected message below is built from args[1].
    const std::vector<std::vector<std::string>> runs = {
        {"-o", "link-to-replay", "race.rpy"},
        {"-o", "link-to-replay", "--force", "race.rpy"},
        {"-o", "race.rpy", "--force", "link-to-replay"},
    };
    for (const auto& args : runs) {
        RunResult r = lapsift(args, dir.path(), "y\n");
        const std::string label = testing::PrintToString(args);
        EXPECT_EQ(r.exitCode, 1) << label;
        EXPECT_EQ(lf(r.err), "Error: output file " + args[1] + " is the replay file itself\n") << label;
        EXPECT_EQ(r.out, "") << label;
        EXPECT_EQ(readFileBytes(replay), replayBytes) << label;
        EXPECT_EQ(readFileBytes(link), replayBytes) << label;
    }
    // Equal bytes alone would not show that a symbolic link had been replaced by a regular copy,
    // so its kind is checked too. A hard link is an ordinary file and gives false here.
    EXPECT_EQ(fs::is_symlink(link), GetParam() == LinkKind::symbolic);
}

INSTANTIATE_TEST_SUITE_P(Links, ReplayThroughALink, testing::Values(LinkKind::hard, LinkKind::symbolic),
                         [](const testing::TestParamInfo<LinkKind>& test) {
                             // gtest allows only letters, digits and underscores in these names,
                             // and they must differ within the suite.
                             return std::string(test.param == LinkKind::hard ? "HardLink" : "SymbolicLink");
                         });

// Names from the replay are Windows-1252 there and UTF-8 in the report;
// --convert=yes turns what goes to the console (report and messages) into the
// console's code page, but never the output file.
TEST_F(ReportRun, ConvertYesWritesTheConsoleCodePage) {
    // Where nothing is a terminal the console code page is UTF-8 on POSIX and
    // 0, the ANSI code page Windows-1252, under Windows.
    const std::uint32_t consoleCodePage = platform::consoleOutputCodePage();
    // The expected text can be built for UTF-8 and Windows-1252 alone, with 0 and 1252 treated
    // alike; a console with another code page skips the test.
    if (consoleCodePage != 65001 && consoleCodePage != 0 && consoleCodePage != 1252)
        GTEST_SKIP() << "console code page " << consoleCodePage;
    const auto inConsole = [&](const std::string& utf8) {
        return consoleCodePage == 65001 ? utf8 : toWindows1252(utf8);
    };

    // Ž, Œ and the en dash lie in 0x80 to 0x9F, where Windows-1252 differs from Latin-1. A
    // conversion that merely copied the byte value as the character number would get è and ç right
    // but fail on these.
    rpyb::ReplayDesc d = rpyb::smallReplay();
    d.drivers[0].firstName = "\xC5\xBDiga";           // Žiga: 0x8E in Windows-1252
    d.drivers[0].lastName = "Lef\xC3\xA8vre";         // è
    d.drivers[1].firstName = "Fran\xC3\xA7ois";
    d.drivers[1].lastName = "\xC5\x92uvray";          // Œ: 0x8C
    d.drivers[2].lastName = "J\xC3\xBCrgens \xE2\x80\x93 Sr";  // ü and an en dash (0x96)
    // Replaces the replay that SetUp wrote, so from here on replayBytes no longer matches
    // race.rpy.
    dir.write("race.rpy", rpyb::buildReplay(d));

    const RunResult plain = lapsift({"race.rpy"}, dir.path());
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_TRUE(contains(plain.out, "\xC5\xBDiga Lef\xC3\xA8vre")) << plain.out;
    EXPECT_TRUE(contains(plain.out, "Fran\xC3\xA7ois \xC5\x92uvray")) << plain.out;
    EXPECT_TRUE(contains(plain.out, "J\xC3\xBCrgens \xE2\x80\x93 Sr")) << plain.out;
    EXPECT_EQ(lapsift({"--convert=no", "race.rpy"}, dir.path()).out, plain.out);

    const RunResult converted = lapsift({"--convert=yes", "race.rpy"}, dir.path());
    EXPECT_EQ(converted.exitCode, 0) << converted.err;
    EXPECT_EQ(converted.out, inConsole(plain.out));
    // The last switch decides.
    EXPECT_EQ(lapsift({"--convert=yes", "--convert=no", "race.rpy"}, dir.path()).out, plain.out);
    // --no-std-conv takes part in the same rule: a later --convert=yes overrides it.
    EXPECT_EQ(lapsift({"--no-std-conv", "--convert=yes", "race.rpy"}, dir.path()).out, converted.out);

    // Messages: an error, and the name of the output file.
    const std::string missing = "R\xC3\xAFndt \xE2\x82\xAC.rpy";  // ï, the euro sign (0x80)
    const RunResult error = lapsift({"--convert=yes", missing}, dir.path());
    EXPECT_EQ(error.exitCode, 1);
    EXPECT_EQ(lf(error.err), inConsole("Error: cannot read " + missing + ": no such file\n"));
    EXPECT_EQ(lf(lapsift({"--convert=no", missing}, dir.path()).err),
              "Error: cannot read " + missing + ": no such file\n");

    const std::string name = "Bericht-\xC3\xBC.txt";
    const RunResult toFile = lapsift({"--convert=yes", "-o", name, "race.rpy"}, dir.path());
    EXPECT_EQ(toFile.exitCode, 0) << toFile.err;
    EXPECT_EQ(toFile.out, "");
    const std::string said = lf(toFile.err);
    EXPECT_EQ(said.rfind("Writing output to file ", 0), 0u) << said;
    // Only the end is compared, which leaves open whether a directory stands before the name.
    EXPECT_TRUE(said.ends_with(inConsole(name + "\n"))) << said;
    // The file keeps UTF-8. Found by listing: a narrow name may not reach it
    // on Windows.
    std::string written;
    // The output is the one file here with the extension txt; race.rpy is passed over. If no such
    // file turned up, written would stay empty and the last comparison would fail.
    for (const auto& f : std::filesystem::directory_iterator(dir.path())) {
        if (f.path().extension() != ".txt") continue;
        std::ifstream in(f.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        written = bytes.str();
        // u8string gives UTF-8 whatever the native form of the path is. Its character type is
        // char8_t, so the bytes are copied through iterators to become a std::string.
        const std::u8string found = f.path().filename().u8string();
        EXPECT_EQ(std::string(found.begin(), found.end()), name);
    }
    EXPECT_EQ(lf(written), lf(plain.out));
}

TEST_F(ReportRun, CarsetNamedAndSearched) {
    cstb::CarsetDesc carset = cstb::carset1967();
    // A changed team name makes it visible that the text in the report came from this carset.
    carset.cars[4].team = "Scuderia Fèrrari";
    dir.write("good.cst", cstb::buildCarset(carset));
    RunResult named = lapsift({"--cst", "good.cst", "race.rpy"}, dir.path());
    EXPECT_EQ(named.exitCode, 0) << named.err;
    EXPECT_TRUE(contains(named.out, "Scuderia Fèrrari")) << named.out;

    // A carset in ./cst is found by its car directory.
    TempDir other;
    other.write("race.rpy", replayBytes);
    std::filesystem::create_directory(other.file("cst"));
    other.write("cst/mine.cst", cstb::buildCarset(carset));
    RunResult found = lapsift({"--cst-auto", "race.rpy"}, other.path());
    EXPECT_EQ(found.exitCode, 0) << found.err;
    EXPECT_TRUE(contains(found.err, "Using carset file ")) << found.err;
    EXPECT_TRUE(contains(found.err, "mine.cst")) << found.err;
    EXPECT_TRUE(contains(found.out, "Scuderia Fèrrari"));

    dir.write("bad.cst", "[Carset\r\nName=x\r\n");
    RunResult bad = lapsift({"--cst", "bad.cst", "race.rpy"}, dir.path());
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_EQ(lf(bad.err).rfind("Error: bad.cst", 0), 0u) << bad.err;
    EXPECT_TRUE(contains(bad.err, "Syntax error at line 0")) << bad.err;
    EXPECT_EQ(bad.out, "");
}

// Make and class are signed: a make of -1 reads no built-in name table
// (their index is 0..6) and names the car by the unknown-make texts, or by
// the carset's section "Car-1".
TEST_F(ReportRun, NegativeMakeAndClass) {
    rpyb::ReplayDesc d = rpyb::smallReplay();
    // The texts show 255 because that is -1 taken as an unsigned byte (0xFF). The row with start
    // number 5 is the one this driver gives.
    d.drivers[2].make = -1;
    d.drivers[2].carClass = -1;
    dir.write("minus.rpy", rpyb::buildReplay(d));

    RunResult txt = lapsift({"minus.rpy"}, dir.path());
    EXPECT_EQ(txt.exitCode, 0) << txt.err;
    EXPECT_EQ(txt.err, "");
    EXPECT_TRUE(contains(lf(txt.out), "  5 unkTeam255                    unkMake255             unkEngine255"))
        << txt.out;
    RunResult kv = lapsift({"--format=semikv", "minus.rpy"}, dir.path());
    EXPECT_EQ(kv.exitCode, 0) << kv.err;
    EXPECT_TRUE(contains(kv.out, "startnum=5;team=unkTeam255;chassis=unkMake255;engine=unkEngine255;")) << kv.out;

    cstb::CarsetDesc carset = cstb::carset1967();
    // The new car is added behind those of carset1967, and its make of -1 replaces the three
    // unknown texts with its own.
    carset.cars.push_back({-1, "Minus Team", "Minus Car", "Minus V8"});
    dir.write("minus.cst", cstb::buildCarset(carset));
    RunResult named = lapsift({"--format=semikv", "--cst", "minus.cst", "minus.rpy"}, dir.path());
    EXPECT_EQ(named.exitCode, 0) << named.err;
    EXPECT_TRUE(contains(named.out, "startnum=5;team=Minus Team;chassis=Minus Car;engine=Minus V8;")) << named.out;
}

TEST_F(ReportRun, RefusedReplaysEndWithOne) {
    rpyb::ReplayDesc other = rpyb::smallReplay();
    other.version = 0x00000105;  // another game's version word
    dir.write("other.rpy", rpyb::buildReplay(other));
    dir.write("cut.rpy", replayBytes.substr(0, replayBytes.size() / 2));
    dir.write("empty.rpy", "");
    std::filesystem::create_directory(dir.file("sub"));
    for (const std::string name : {"other.rpy", "cut.rpy", "empty.rpy"}) {
        // A refused replay must leave no trace of the output: neither the announcement nor an
        // empty out.txt may appear, so the replay has to be read before the file is opened.
        RunResult r = lapsift({"-o", "out.txt", name}, dir.path());
        EXPECT_EQ(r.exitCode, 1) << name;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.find("Writing output"), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.txt"))) << name;
        // One report of the failure, on a line of its own.
        EXPECT_EQ(lf(r.err).substr(0, 1), "\n") << r.err;
    }
}

TEST_F(ReportRun, OutputIntoADirectoryFails) {
    std::filesystem::create_directory(dir.file("sub"));
    RunResult r = lapsift({"-o", "sub", "--force", "race.rpy"}, dir.path());
    EXPECT_EQ(r.exitCode, 1);
    // Unlike a refused replay, this failure comes after the announcement, since the replay is good
    // and the trouble lies in the output.
    EXPECT_EQ(lf(r.err).rfind("Writing output to file ", 0), 0u) << r.err;
}

TEST_F(ReportRun, FullDiskNamesTheReason) {
    // On Linux /dev/full can be opened, but writing to it fails with ENOSPC, which tests the write
    // itself and not the opening.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    RunResult r = lapsift({"-o", "/dev/full", "--force", "race.rpy"}, dir.path());
    EXPECT_EQ(r.exitCode, 1);
    // The reason is taken from strerror here as well, so the test does not fix the C library's
    // wording.
    EXPECT_TRUE(contains(r.err, std::string("Cannot write output file /dev/full: ") + std::strerror(ENOSPC)))
        << r.err;
}

TEST_F(ReportRun, FlagsSwitchSectionsOff) {
    RunResult full = lapsift({"race.rpy"}, dir.path());
    // --no-header removes both the replay and the event section but leaves the entry list. Lap
    // times work the other way round: they are off until --laps asks for them.
    RunResult bare = lapsift({"--no-header", "race.rpy"}, dir.path());
    RunResult laps = lapsift({"--laps", "race.rpy"}, dir.path());
    EXPECT_TRUE(contains(full.out, "Replay Info"));
    EXPECT_TRUE(contains(full.out, "Event Info"));
    EXPECT_FALSE(contains(bare.out, "Replay Info"));
    EXPECT_FALSE(contains(bare.out, "Event Info"));
    EXPECT_TRUE(contains(bare.out, "Entry List"));
    EXPECT_FALSE(contains(full.out, "Laptimes"));
    EXPECT_TRUE(contains(laps.out, "Laptimes"));
}
