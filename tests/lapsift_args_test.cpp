/*
 * Checks how command-line arguments become a scan result, entries in the shared options and flags,
 * and a conversion mode on both console streams, and how an output name is derived from a replay
 * name. Since scanArguments writes to globals as well as returning an ArgScan, the fixture resets
 * that shared state around each of its tests. A test builds its list with argv, scans it, then
 * looks at the returned fields, the globals or both.
 */
#include <gtest/gtest.h>

#include "console.h"
#include "globals.h"
#include "lapsift.h"

namespace {

class ArgScanTest : public testing::Test {
protected:
    void SetUp() override {
        options.clear();
        flags.clear();
        setDefaultFlags();
    }
    // SetUp does not touch the console modes, so without this reset a mode set by one test would
    // reach the next.
    void TearDown() override {
        conOut.setMode(0);
        conErr.setMode(0);
        options.clear();
    }
};

std::vector<std::string> argv(std::initializer_list<std::string> rest) {
    std::vector<std::string> a{"lapsift"};
    a.insert(a.end(), rest);
    return a;
}

}  // namespace

TEST_F(ArgScanTest, Names) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> replay;
        std::string cst;
        std::string out;
    };
    using S = std::string;
    // A switch that needs a name waits for it: in the fourth row -o is still waiting when --cst
    // takes a.cst, so out.txt goes to -o and race.rpy is left as the replay. A known switch such
    // as --laps is not taken as the carset name, but the unknown -x is.
    const Case cases[] = {
        {argv({"race.rpy"}), S("race.rpy"), "", ""},
        {argv({"a.rpy", "b.rpy"}), S("b.rpy"), "", ""},
        {argv({"race.rpy", "-o"}), S("race.rpy"), "", ""},
        {argv({"-o", "--cst", "a.cst", "out.txt", "race.rpy"}), S("race.rpy"), "a.cst", "out.txt"},
        {argv({"--cst", "-x", "race.rpy"}), S("race.rpy"), "-x", ""},
        {argv({"--cst", "--laps", "a.cst"}), std::nullopt, "a.cst", ""},
        {argv({"--cst", "a", "--cst", "b"}), std::nullopt, "b", ""},
        {argv({"-o", "", "r.rpy"}), S("r.rpy"), "", ""},
        {argv({""}), S(""), "", ""},
        {argv({"r.rpy", "--cst"}), S("r.rpy"), "", ""},
    };
    for (const auto& c : cases) {
        // SetUp runs once for the whole table, so the options of the previous row must go here.
        options.clear();
        ArgScan scan = scanArguments(c.args);
        std::string label = testing::PrintToString(c.args);
        EXPECT_EQ(scan.stop, ArgScan::Stop::none) << label;
        EXPECT_EQ(scan.replayFile, c.replay) << label;
        // An absent name and an empty one look alike here; the replay is compared as an optional,
        // which keeps them apart.
        EXPECT_EQ(scan.cstName.value_or(""), c.cst) << label;
        EXPECT_EQ(scan.outFile.value_or(""), c.out) << label;
    }
}

TEST_F(ArgScanTest, SwitchesFillOptionsAndFlags) {
    ArgScan scan = scanArguments(argv({"--format=semikv", "--cst-auto", "-osame", "--force", "--no-header",
                                       "--laps", "r.rpy", "--format=txt"}));
    EXPECT_EQ(scan.stop, ArgScan::Stop::none);
    EXPECT_EQ(options["format"], (std::vector<std::string>{"semikv", "txt"}));
    EXPECT_TRUE(hasOption("cst-auto"));
    EXPECT_TRUE(hasOption("osame"));
    EXPECT_TRUE(hasOption("force"));
    // The lookup by key would create a missing entry with an empty list, so the hasOption check
    // has to come first.
    EXPECT_TRUE(options["force"].empty());
    EXPECT_FALSE(flags[Flag::REPLAY_INFO]);
    EXPECT_FALSE(flags[Flag::EVENT_INFO]);
    EXPECT_TRUE(flags[Flag::ENTRY_LIST]);
    EXPECT_TRUE(flags[Flag::LAPTIMES]);
    EXPECT_EQ(flags.size(), 8u);
}

TEST_F(ArgScanTest, DefaultFlags) {
    const bool expected[8] = {true, true, true, true, false, true, false, false};
    // A missing flag makes at() throw, whereas [] would read it as false and hide a default that
    // was never set.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(flags.at(static_cast<Flag>(i)), expected[i]) << i;
}

TEST_F(ArgScanTest, StopsEarly) {
    ArgScan bad = scanArguments(argv({"-x", "--help"}));
    EXPECT_EQ(bad.stop, ArgScan::Stop::invalidOption);
    EXPECT_EQ(bad.invalidArg, "-x");
    EXPECT_FALSE(bad.replayFile);

    // The first argument that ends the scan decides, so the -x behind it is not reported.
    EXPECT_EQ(scanArguments(argv({"--help", "-x"})).stop, ArgScan::Stop::help);
    EXPECT_EQ(scanArguments(argv({"r.rpy", "--version", "-x"})).stop, ArgScan::Stop::version);
    EXPECT_EQ(scanArguments(argv({"--HELP"})).stop, ArgScan::Stop::invalidOption);  // case counts
}

TEST_F(ArgScanTest, LastConversionSwitchWins) {
    scanArguments(argv({"--convert=yes", "r"}));
    EXPECT_EQ(conOut.mode(), 1);
    EXPECT_EQ(conErr.mode(), 1);
    scanArguments(argv({"--convert=yes", "--no-std-conv"}));
    EXPECT_EQ(conOut.mode(), -1);
    scanArguments(argv({"--convert=no", "--convert=yes"}));
    EXPECT_EQ(conErr.mode(), 1);
}

TEST(SameNameOutput, ExtensionRule) {
    // A dot counts as the start of an extension if it comes after the last slash, backslash or
    // colon and is not the first character of the name. So race.2 as a folder is left alone, and
    // .rpy gains .txt instead of losing its whole name.
    const std::pair<std::string, std::string> cases[] = {
        {"race.rpy", "race.txt"},
        {"a.b.rpy", "a.b.txt"},
        {"race", "race.txt"},
        {"dir.x\\race", "dir.x\\race.txt"},
        {"dir.x/race", "dir.x/race.txt"},
        {"C:\\race.2\\race.rpy", "C:\\race.2\\race.txt"},
        {".rpy", ".rpy.txt"},
        {"dir/.rpy", "dir/.rpy.txt"},
        {"c:.rpy", "c:.rpy.txt"},
        {"x.", "x.txt"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(sameNameOutput(in), out) << in;
}
