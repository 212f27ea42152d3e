/*
 * Runs the carset search, the INI loader, the typed lookups and the car names against files in a
 * scratch directory or trees parsed from short strings. The search and the name functions share
 * one global, carset: findCarset fills it and prints a line on standard error, and teamName,
 * chassisName, engineName and carsetYear read it. Tests that touch it use a fixture that empties
 * it afterwards, so no result depends on test order. Within a test, a second search needs a reset
 * first, or the old tree could pass for a new find.
 */
#include "gemplus.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "platform.h"
#include "process.h"
#include "rpylib.h"

namespace fs = std::filesystem;

namespace {

// Takes numbers outside the built-in range 0 to 6 too, so tests can pass cars such as 7, 300 or
// -1.
CarMake make(int n) { return static_cast<CarMake>(n); }

// A carset file as ANSI bytes with CR LF line ends.
std::string cst(const std::string& carDir, bool engines = false, const std::string& name = "X") {
    // The optional Engines line stands before [Car0], so it belongs to [Carset], where the search
    // looks for it. Its presence is what these tests vary.
    return "[Carset]\r\nName = " + name + "\r\nCarDir = " + carDir + "\r\n" +
           (engines ? "Engines = V8\r\n" : "") + "[Car0]\r\nTeam = Team " + name + "\r\n";
}

// Drops CR as well as LF, so the expected text is the same whichever line end was printed.
std::string withoutLineEnd(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// Each test runs in a fresh temporary directory as the current directory,
// with no carset loaded.
class Carsets : public testing::Test {
protected:
    void SetUp() override {
        old_ = fs::current_path();
        std::random_device rd;
        // The random suffix keeps test processes that run at the same time out of each other's
        // files.
        dir_ = fs::temp_directory_path() / ("lapsift_gemplus_" + std::to_string(rd()));
        fs::create_directories(dir_);
        fs::current_path(dir_);
        carset = IniSection();
    }
    void TearDown() override {
        // The order matters: the process must leave the directory before it is removed, since some
        // systems refuse to delete a current directory. The error_code overload keeps a failed
        // removal from throwing out of the teardown.
        carset = IniSection();
        fs::current_path(old_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    static void write(const std::string& rel, const std::string& bytes) {
        const fs::path p(rel);
        if (p.has_parent_path()) fs::create_directories(p.parent_path());
        // Binary mode keeps CR LF and bytes above 0x7F as given. The stream is a temporary, so the
        // file is flushed and closed by the end of this statement, before a search reads it.
        std::ofstream(p, std::ios::binary) << bytes;
    }

    // What findCarset printed, without the line end.
    static std::string search(const std::string& carDir) {
        // Takes everything printed on standard error, so an empty result also proves that the
        // search said nothing about files it skipped.
        testing::internal::CaptureStderr();
        findCarset(carDir);
        return withoutLineEnd(testing::internal::GetCapturedStderr());
    }

    // The line for a path relative to the current directory, written with "/".
    static std::string usingLine(std::string rel) {
        // Only rel is converted, as the current directory already comes in the platform's own
        // spelling.
        const char sep = platform::pathSeparator();
        for (auto& c : rel)
            if (c == '/') c = sep;
        return "Using carset file " + fs::current_path().string() + sep + rel;
    }

    // Call it only after a search that chose something: getSection throws when the section is
    // missing.
    static std::string chosenName() { return carset.getSection("Carset").getKey("Name"); }

    fs::path old_;
    fs::path dir_;
};

// Both files match at first, and cst is searched before the current directory, so a.cst loses
// despite its earlier name. In the second half "B" (0x42) sorts before "a" (0x61), which an order
// that ignores case would reverse.
TEST_F(Carsets, DirectoriesInListOrderThenFilesInByteOrder) {
    write("a.cst", cst("gem+67", false, "dot a"));
    write("cst/b.cst", cst("gem+67", false, "cst b"));
    EXPECT_EQ(search("gem+67"), usingLine("cst/b.cst"));
    EXPECT_EQ(chosenName(), "cst b");

    carset = IniSection();
    // On a file system that ignores case, writing B.cst over a remaining b.cst would keep the old
    // spelling of the name.
    fs::remove("cst/b.cst");
    write("cst/a.cst", cst("gem+67", false, "cst a"));
    write("cst/B.cst", cst("gem+67", false, "cst B"));
    EXPECT_EQ(search("gem+67"), usingLine("cst/B.cst"));
    EXPECT_EQ(chosenName(), "cst B");
}

TEST_F(Carsets, FoundThroughDotKeepsTheDotSegment) {
    // This one is for another car directory, so the search has to go on from cst to the current
    // directory.
    write("cst/other.cst", cst("gem+65"));
    write("a.cst", cst("gem+67", false, "dot a"));
    EXPECT_EQ(search("gem+67"), usingLine("./a.cst"));
    EXPECT_EQ(chosenName(), "dot a");
    EXPECT_EQ(carset.name, "root");
    // Compares addresses: the parent links must lead to the global itself, not to the tree the
    // search parsed before handing it over.
    EXPECT_EQ(&carset.getSection("Car0").topParent(), &carset);
}

TEST_F(Carsets, OnlyLowerCaseCstFilesDirectlyInADirectory) {
    // Every file here holds the wanted CarDir, so only its name or place can rule it out. The
    // later w.cst shows that the same directory does give a match.
    write("cst/x.CST", cst("gem+67"));
    write("cst/y.Cst", cst("gem+67"));
    write("cst/sub/z.cst", cst("gem+67"));
    write("cst/dir.cst/z.cst", cst("gem+67"));
    write("cst/z.cst.bak", cst("gem+67"));
    EXPECT_EQ(search("gem+67"), "");
    EXPECT_FALSE(carsetLoaded(carset));

    write("cst/w.cst", cst("gem+67", false, "w"));
    EXPECT_EQ(search("gem+67"), usingLine("cst/w.cst"));
    EXPECT_EQ(chosenName(), "w");
}

TEST_F(Carsets, EnginesLosesATieOnly) {
    write("cst/a.cst", cst("gem+67", true, "a"));
    write("cst/b.cst", cst("gem+67", false, "b"));
    // a.cst comes first by name but lists engines, so the plain b.cst wins.
    EXPECT_EQ(search("gem+67"), usingLine("cst/b.cst"));
    EXPECT_EQ(chosenName(), "b");

    // All matches list engines: none is used.
    carset = IniSection();
    write("cst/b.cst", cst("gem+67", true, "b"));
    EXPECT_EQ(search("gem+67"), "");
    EXPECT_FALSE(carsetLoaded(carset));

    // A single match is used whatever it holds.
    fs::remove("cst/a.cst");
    EXPECT_EQ(search("gem+67"), usingLine("cst/b.cst"));
    EXPECT_EQ(chosenName(), "b");
}

TEST_F(Carsets, CarDirMatchesIgnoringCaseOnly) {
    // "GEM+ÉTÉ" in Windows-1252.
    write("cst/a.cst", cst("GEM+\xC9T\xC9"));
    // The file's byte C9 is É and the argument's C3 A9 is é in UTF-8, so a match needs both the
    // decoding and a case comparison beyond ASCII.
    EXPECT_EQ(search("gem+\xC3\xA9t\xC3\xA9"), usingLine("cst/a.cst"));

    carset = IniSection();
    // Neither a trailing space nor a missing accent is forgiven, and an empty name is no wildcard.
    EXPECT_EQ(search("gem+\xC3\xA9t\xC3\xA9 "), "");
    EXPECT_EQ(search("gem+ete"), "");
    EXPECT_EQ(search(""), "");
    EXPECT_FALSE(carsetLoaded(carset));

    // An empty CarDir is still a value, and it equals an empty name.
    write("cst/e.cst", "[Carset]\nCarDir =\n");
    EXPECT_EQ(search(""), usingLine("cst/e.cst"));
}

TEST_F(Carsets, UnusableCandidatesAreSkippedSilently) {
    // The files a to e sort before f.cst, so each is tried first. This one has the right CarDir,
    // but the syntax error after it rules out the whole file.
    write("cst/a.cst", "[Carset]\nCarDir = gem+67\nbroken line\n");
    write("cst/b.cst", "CarDir = gem+67\n");                   // no section
    write("cst/c.cst", "[Carset]\nName = no dir\n[Car0]\n");    // no CarDir
    write("cst/d.cst", "[carset]\nCarDir = gem+67\n");          // wrong case
    write("cst/e.cst", "\xEF\xBB\xBF[Carset]\nCarDir = gem+67\n");  // byte-order mark
    write("cst/f.cst", cst("gem+67", false, "f"));
    EXPECT_EQ(search("gem+67"), usingLine("cst/f.cst"));
    EXPECT_EQ(chosenName(), "f");
}

TEST_F(Carsets, NoMatchLeavesNothing) {
    EXPECT_EQ(search("gem+67"), "");  // no cst directory at all
    write("cst/a.cst", cst("gem+65"));
    EXPECT_EQ(search("gem+67"), "");
    EXPECT_FALSE(carsetLoaded(carset));
}

TEST_F(Carsets, LoadIniReadsAnsiTextUpToANulByte) {
    using namespace std::string_literals;
    // The s suffix makes a std::string of the full length. A plain literal would end at the NUL,
    // and the text after it would never reach the file.
    write("a.cst", "[Carset]\r\nName = Caf\xE9 %x%\r\n[Car1]\r\nTeam = \"T\"\0garbage\n"s);
    IniSection tree;
    // loadIni returns its failure instead of throwing it; an empty optional means success.
    EXPECT_FALSE(loadIni(tree, "a.cst").has_value());
    EXPECT_EQ(tree.getSection("Carset").getKey("Name"), "Caf\xC3\xA9 %x%");
    EXPECT_EQ(tree.getSection("Car1").getKey("Team"), "T");
    EXPECT_EQ(tree.name, "root");
}

// Reading a carset never waits on a FIFO's writer, whatever was checked
// before: the file is refused from what was opened.
TEST_F(Carsets, LoadIniRefusesAFifo) {
    if (!makeFifo("f.cst")) GTEST_SKIP() << "no FIFOs here";
    IniSection tree;
    const auto failure = loadIni(tree, "f.cst");
    ASSERT_TRUE(failure.has_value());
    EXPECT_STREQ(failure->what(), "f.cst: it is a FIFO, not a regular file");
}

TEST_F(Carsets, LoadIniFailuresKeepTheTree) {
    // The old content is the witness: it must still be there after the failed loads below.
    IniSection tree = IniSection::parseString("[Old]\nk = v", false);

    write("bad.cst", "[Carset]\r\n\r\nName\r\n");
    auto failure = loadIni(tree, "bad.cst");
    ASSERT_TRUE(failure.has_value());
    EXPECT_STREQ(failure->what(), "bad.cst: Syntax error at line 2");

    write("bom.cst", "\xEF\xBB\xBF[Carset]\r\nName = x\r\n");
    failure = loadIni(tree, "bom.cst");
    ASSERT_TRUE(failure.has_value());
    EXPECT_STREQ(failure->what(), "bom.cst: Syntax error at line 0");

    // The percent sign must reach the message unchanged, not be taken as a format.
    failure = loadIni(tree, "missing 100%.cst");
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(std::string(failure->what()).starts_with("missing 100%.cst: ")) << failure->what();

    // An empty file name is no failure and loads nothing, so the tree stays as it was.
    EXPECT_FALSE(loadIni(tree, "").has_value());
    EXPECT_EQ(tree.getSection("Old").getKey("k"), "v");
    EXPECT_EQ(tree.sections.size(), 1u);

    // A file without a section loads, but is no carset.
    write("empty.cst", "k = v\n");
    EXPECT_FALSE(loadIni(tree, "empty.cst").has_value());
    EXPECT_FALSE(carsetLoaded(tree));
    // Keys before the first section belong to the root, and this successful load has replaced
    // [Old].
    EXPECT_EQ(tree.getKey("k"), "v");
}

// Typed lookups on a small tree.
TEST(CarsetLookups, StringShortAndHasKey) {
    const IniSection tree = IniSection::parseString(
        "[Carset]\nName = Sixty-Seven\nEngines =\n[Car0]\nTeam = T\n", false);
    EXPECT_EQ(cstString("Carset", "Name", tree), "Sixty-Seven");
    // A key with an empty value still counts as present; the case of its name matters, and a
    // missing section gives false rather than an exception.
    EXPECT_TRUE(hasKey("Carset", "Engines", tree));
    EXPECT_FALSE(hasKey("Carset", "engines", tree));
    EXPECT_FALSE(hasKey("Car1", "Team", tree));
    EXPECT_FALSE(hasKey("Carset", "Name", IniSection()));

    try {
        cstString("Carset", "Physics", tree);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with(
            "CST error: can't find key 'Physics' in section 'Carset' reading file "))
            << e.what();
    }
    EXPECT_THROW(cstString("Car9", "Team", tree), Exception);
}

TEST(CarsetLookups, ShortAcceptsSignAndDigitsWithin16Bits) {
    const struct {
        const char* value;
        // The marker lies outside the 16-bit range, so it can't be mistaken for a converted value.
        int expected;  // -99999: conversion failure
    } cases[] = {
        {"1968", 1968},   {"+1968", 1968},   {"-1", -1},         {"0001967", 1967},
        {"32767", 32767}, {"-32768", -32768}, {"32768", -99999},  {"-32769", -99999},
        {"40000", -99999}, {"99999999999999999999", -99999},      {"1967a", -99999},
        {"", -99999},     {"+", -99999},     {"-", -99999},      {"+-1", -99999},
        {"1 967", -99999}, {"0x10", -99999}, {"'1968'", -99999}, {"19.5", -99999},
    };
    for (const auto& c : cases) {
        const IniSection tree = IniSection::parseString(std::string("[Carset]\nYear = ") + c.value, false);
        if (c.expected == -99999) {
            EXPECT_THROW(cstShort("Carset", "Year", tree), Exception) << c.value;
        } else {
            EXPECT_EQ(cstShort("Carset", "Year", tree), c.expected) << c.value;
        }
    }
}

class CarsetNames : public testing::Test {
protected:
    void TearDown() override { carset = IniSection(); }
    static void load(const std::string& text) { carset = IniSection::parseString(text, false); }
};

TEST_F(CarsetNames, BuiltInNamesWithoutACarset) {
    carset = IniSection();
    for (int m = 0; m < 7; ++m) {
        EXPECT_EQ(teamName(make(m)), teamNames[m]);
        EXPECT_EQ(chassisName(make(m)), chassisNames[m]);
        EXPECT_EQ(engineName(make(m)), engineNames[m]);
    }
    EXPECT_EQ(teamName(make(7)), "unkTeam7");
    // The fallback name shows the low eight bits of the number: 300 - 256 = 44, and -1 becomes
    // 255.
    EXPECT_EQ(chassisName(make(300)), "unkMake44");
    EXPECT_EQ(engineName(make(-1)), "unkEngine255");
    EXPECT_EQ(carsetYear(), 1967);
}

TEST_F(CarsetNames, CarsetFirstThenBuiltInThenUnknown) {
    load("[Carset]\nName = c\n"
         "[Car2]\nTeam = Carset Team\n"
         "[Car3]\nTeam =\nName = Carset Chassis\n"
         "[Car9]\nTeam = Nine\nName = Nine Car\nEngine = Nine V12\n"
         "[Car10]\nTeam =\n"
         "[Car-1]\nTeam = Minus One\n");
    EXPECT_EQ(teamName(make(2)), "Carset Team");
    // Each name falls back by itself: [Car2] sets only Team, so the chassis and engine stay built
    // in.
    EXPECT_EQ(chassisName(make(2)), chassisNames[2]);
    EXPECT_EQ(engineName(make(2)), engineNames[2]);
    EXPECT_EQ(teamName(make(3)), teamNames[3]);  // empty value
    EXPECT_EQ(chassisName(make(3)), "Carset Chassis");
    EXPECT_EQ(teamName(make(0)), teamNames[0]);

    EXPECT_EQ(teamName(make(9)), "Nine");
    EXPECT_EQ(chassisName(make(9)), "Nine Car");
    EXPECT_EQ(engineName(make(9)), "Nine V12");
    // An empty Team counts as none, and car 10 has no built-in name to fall back on.
    EXPECT_EQ(teamName(make(10)), "unkTeam10");
    EXPECT_EQ(teamName(make(8)), "unkTeam8");
    EXPECT_EQ(chassisName(make(8)), "unkMake8");
    EXPECT_EQ(engineName(make(8)), "unkEngine8");

    // The section is looked up by the signed number, "Car-1", while the fallback for the same car
    // says 255.
    EXPECT_EQ(teamName(make(-1)), "Minus One");
    EXPECT_EQ(chassisName(make(-1)), "unkMake255");
    EXPECT_EQ(teamName(make(300)), "unkTeam44");

    // The cst functions ask the carset alone and give an empty string where it has no entry.
    EXPECT_EQ(cstTeam(make(2)), "Carset Team");
    EXPECT_EQ(cstTeam(make(-1)), "Minus One");
    EXPECT_EQ(cstChassis(make(2)), "");
    EXPECT_EQ(cstEngine(make(42)), "");

    // A new carset replaces the old one whole, so nothing of the earlier [Car9] may remain.
    load("[Carset]\nName = c\n[Car8]\nTeam = Eight\n");
    EXPECT_EQ(teamName(make(9)), "unkTeam9");
    EXPECT_EQ(chassisName(make(9)), "unkMake9");
    EXPECT_EQ(engineName(make(9)), "unkEngine9");
}

TEST_F(CarsetNames, CarsetYear) {
    // Where cstShort would throw, carsetYear falls back to 1967. So 40000 gives 1967, not the
    // -25536 that wrapping to 16 bits would make of it.
    const struct {
        const char* text;
        int year;
    } cases[] = {
        {"[Carset]\nYear = +1968\n", 1968},
        {"[Carset]\nYear = 1965\n", 1965},
        {"[Carset]\nYear = 1967a\n", 1967},
        {"[Carset]\nYear = 40000\n", 1967},
        {"[Carset]\nName = no year\n", 1967},
        {"[Car0]\nYear = 1968\n", 1967},
        {"Year = 1968\n", 1967},  // keys without a section are no carset
    };
    for (const auto& c : cases) {
        load(c.text);
        EXPECT_EQ(carsetYear(), c.year) << c.text;
    }
}

}  // namespace
