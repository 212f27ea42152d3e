/*
 * Tests how a replay on disk becomes the data object: the event, its entries and drivers, its
 * sessions with their timing, and the description of the carset. Each fixture test changes a
 * replay description, and load writes it, opens it, reads the top chunk and fills a new DataGPL
 * while catching standard error. The carset, its file name and the options are globals that steer
 * the load, so they must be set before it and cleared between cases. Names come from the carset
 * where it has them and otherwise from built-in tables.
 */
#include "data.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "cstbuilder.h"
#include "gemplus.h"
#include "globals.h"
#include "process.h"
#include "rpybuilder.h"
#include "rpylib.h"
#include "timing.h"

namespace fs = std::filesystem;

namespace {

// Replays are built in a fresh directory, which is also the current
// directory (where "--cst-auto" looks). No carset, no "--cst", no options.
class DataLoad : public testing::Test {
protected:
    void SetUp() override {
        old_ = fs::current_path();
        // The current directory belongs to the whole process, so the old one is kept for TearDown.
        fs::current_path(dir_.path());
        resetState();
    }
    void TearDown() override {
        // The data goes before the replay file it was loaded from. The old directory is restored
        // here because dir_ is destroyed after TearDown, and some systems refuse to remove a
        // directory that is still current.
        data_.reset();
        file_.reset();
        resetState();
        fs::current_path(old_);
    }
    // These globals outlive a test and even a single load, so a carset named in one case would
    // still name the entries of the next.
    static void resetState() {
        carset = IniSection();
        cstFile.clear();
        options.clear();
    }

    // Writes the replay, opens it as main does and loads it into a new data
    // object. What load wrote on standard error goes to err_.
    DataGPL& load(const rpyb::ReplayDesc& desc) {
        data_.reset();
        // Each load writes to the same path, so the old file is closed first; some systems refuse
        // to overwrite a file that is open.
        file_.reset();
        rpyb::writeFile(dir_.file("test.rpy"), rpyb::buildReplay(desc));
        file_ = std::make_unique<RpyFile>(dir_.file("test.rpy"));
        file_->readFileChunk();
        data_ = std::make_unique<DataGPL>();
        testing::internal::CaptureStderr();
        try {
            data_->load(*file_);
        } catch (...) {
            // The capture has to end on failure too, since the test library allows one at a time
            // and the next load would start a second. The exception then goes on to the test, with
            // err_ already filled.
            err_ = testing::internal::GetCapturedStderr();
            throw;
        }
        err_ = testing::internal::GetCapturedStderr();
        return *data_;
    }

    // A carset file named with "--cst".
    void nameCarset(const cstb::CarsetDesc& c, const std::string& name = "named.cst") {
        cstFile = dir_.write(name, cstb::buildCarset(c));
    }

    // Throws when load made no event. The reference is good until the next load, which destroys
    // the data object.
    const std::vector<Entry>& entries() const { return data_->events.at(0).entries.items(); }

    TempDir dir_;
    fs::path old_;
    std::unique_ptr<RpyFile> file_;
    std::unique_ptr<DataGPL> data_;
    std::string err_;
};

// A replay of one driver record and no lap lists.
rpyb::ReplayDesc oneDriver(const rpyb::DriverDesc& driver) {
    rpyb::ReplayDesc d = rpyb::smallReplay();
    d.drivers = {driver};
    d.sessions.clear();
    // 0xFFFFFFFF, the unsigned form of -1, goes with the empty session list.
    d.header.lastSession = static_cast<std::uint32_t>(-1);
    return d;
}

rpyb::DriverDesc driver(std::uint32_t number) {
    rpyb::DriverDesc d;
    d.firstName = "Jo";
    d.lastName = "Doe";
    d.number = number;
    d.carsetTag = rpyb::DriverDesc::gemTag(1967);
    return d;
}

TEST_F(DataLoad, BuiltInNamesWithoutCarset) {
    rpyb::ReplayDesc d = rpyb::smallReplay();
    // Changes the header's track alone. The event's track below stays "Monza", so the two do not
    // come from the same place.
    d.header.track = "monza67";
    d.header.saver1 = "Zoë";
    d.drivers[1].lastName = "Lefèvre";
    d.drivers[1].carClass = 9;
    d.drivers[2].make = 9;
    d.drivers[2].carClass = -1;  // signed in the record
    const DataGPL& data = load(d);

    EXPECT_EQ(err_, "");
    EXPECT_EQ(data.track, "monza67");
    EXPECT_EQ(data.saver1, "Zoë");
    EXPECT_EQ(data.saver2, "Driver");
    EXPECT_EQ(data.version, 2u);  // through the replay version rule
    EXPECT_EQ(data.getSubVersion(), 36);
    EXPECT_EQ(data.getRpy(), data.rpy.get());
    ASSERT_EQ(data.events.size(), 1u);
    EXPECT_EQ(data.events[0].track, "Monza");
    EXPECT_EQ(data.events[0].carsetDir, "gp1967");

    const auto& list = entries();
    ASSERT_EQ(list.size(), 3u);
    const Entry& a = list[0];
    EXPECT_EQ(a.number, 1);
    EXPECT_EQ(a.carId, 0u);
    EXPECT_EQ(a.make, CarMake::Brabham);
    EXPECT_EQ(a.carClass, "GP");
    EXPECT_EQ(a.team, teamNames[0]);
    EXPECT_EQ(a.chassis, chassisNames[0]);
    EXPECT_EQ(a.engine, engineNames[0]);
    EXPECT_EQ(a.year, 1967);
    ASSERT_EQ(a.drivers.list.size(), 1u);
    const Driver& ad = a.drivers.list[0];
    EXPECT_EQ(ad.id, 1u);
    EXPECT_EQ(ad.firstName, "Jack");
    EXPECT_EQ(ad.lastName, "Rowan");
    EXPECT_EQ(ad.nation, "AUS");
    EXPECT_EQ(ad.remark, "GEM+ 2.2.7");

    EXPECT_EQ(list[1].number, 8);
    EXPECT_EQ(list[1].team, teamNames[4]);
    // A class without a name is shown by its number, with its sign: 9 here and -1 for the next
    // car. The make beyond the built-in names is handled in the same spirit, as unkTeam9.
    EXPECT_EQ(list[1].carClass, "cast(CarClass)9");
    EXPECT_EQ(list[1].drivers.list[0].lastName, "Lefèvre");
    EXPECT_EQ(list[1].drivers.list[0].nation, "ITA");
    EXPECT_EQ(list[2].carClass, "cast(CarClass)-1");
    // A make without a built-in name.
    EXPECT_EQ(list[2].team, "unkTeam9");

    // Without a carset there is nothing to describe.
    EXPECT_EQ(data.cstInfo.name, "");
    EXPECT_EQ(data.cstInfo.year, 0);
}

TEST_F(DataLoad, NamedCarsetNamesEntriesAndDescribesItself) {
    cstb::CarsetDesc c = cstb::carset1967();
    // The fallback works for each name on its own: the Ferrari keeps the carset's chassis while
    // its team comes from the built-in table.
    c.cars[4].team.reset();  // Ferrari's team falls back to the built-in name
    nameCarset(c);
    const DataGPL& data = load(rpyb::smallReplay());

    EXPECT_EQ(err_, "");
    const auto& list = entries();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].team, "Brabham Racing Organisation");
    EXPECT_EQ(list[0].chassis, "Brabham BT24");
    EXPECT_EQ(list[0].engine, "Repco 740 V8");
    EXPECT_EQ(list[1].team, teamNames[4]);
    EXPECT_EQ(list[1].chassis, "Ferrari 312/67");
    EXPECT_EQ(list[2].team, "Team Lotus");

    EXPECT_EQ(data.cstInfo.name, "Grand Prix 1967 – Saison complète");
    EXPECT_EQ(data.cstInfo.carDir, "gp1967");
    EXPECT_EQ(data.cstInfo.physics, "gpl67");
    EXPECT_EQ(data.cstInfo.shortId, "GP67");
    EXPECT_EQ(data.cstInfo.year, 1967);
}

// One missing key and one bad value cost just their own fields: the short id stays empty and the
// year 0, while name, directory and physics are still read.
TEST_F(DataLoad, CarsetDescriptionKeepsWhatItCanRead) {
    cstb::CarsetDesc c = cstb::carset1967();
    c.shortId.reset();
    c.year = "19x7";
    nameCarset(c);
    const DataGPL& data = load(rpyb::smallReplay());

    EXPECT_EQ(data.cstInfo.name, "Grand Prix 1967 – Saison complète");
    EXPECT_EQ(data.cstInfo.carDir, "gp1967");
    EXPECT_EQ(data.cstInfo.physics, "gpl67");
    EXPECT_EQ(data.cstInfo.shortId, "");
    EXPECT_EQ(data.cstInfo.year, 0);
    // An unreadable year counts as 1967: no warning for 1967 cars.
    EXPECT_EQ(err_, "");
}

// With flag 0 the year comes from the driver's tag, or is 1967 without one, and a warning follows
// if it differs from the carset's year, which counts as 1967 when there is no carset. With any
// other flag tried here, -1 included, the tag is ignored and the carset's year is taken without a
// warning. So tag 1965 without a carset gives 1965 and a warning at flag 0, but a quiet 1967 at
// flag 1.
TEST_F(DataLoad, YearsAndTheYearWarning) {
    struct Case {
        std::int8_t carsetFlag;
        int tagYear;                      // 0: no GEM+ tag
        const char* carsetYear;           // nullptr: no carset
        int year;
        const char* warning;              // expected stderr
    };
    const Case cases[] = {
        {0, 1967, nullptr, 1967, ""},
        {0, 1967, "1968", 1967, "Warning: entry #7 year 1967 doesn't match carset year 1968\n"},
        {0, 1965, nullptr, 1965, "Warning: entry #7 year 1965 doesn't match carset year 1967\n"},
        {0, 0, "1968", 1967, "Warning: entry #7 year 1967 doesn't match carset year 1968\n"},
        {0, 0, nullptr, 1967, ""},
        {1, 1965, nullptr, 1967, ""},
        {1, 1965, "1968", 1968, ""},
        {2, 1965, "1969", 1969, ""},
        {-1, 1965, nullptr, 1967, ""},
    };
    for (const Case& c : cases) {
        // Without this the carset file named by the case before would also apply to a case that
        // has none.
        resetState();
        if (c.carsetYear) {
            cstb::CarsetDesc cst = cstb::carset1967();
            cst.year = c.carsetYear;
            nameCarset(cst);
        }
        rpyb::DriverDesc d = driver(7);
        d.carsetFlag = c.carsetFlag;
        // An all-zero tag has no GEM+ mark, which is the case of a driver without a tag.
        d.carsetTag = c.tagYear ? rpyb::DriverDesc::gemTag(c.tagYear) : std::array<std::uint8_t, 32>{};
        load(oneDriver(d));
        const std::string where = "flag " + std::to_string(c.carsetFlag) + " tag " +
                                  std::to_string(c.tagYear) + " carset " +
                                  (c.carsetYear ? c.carsetYear : "none");
        ASSERT_EQ(entries().size(), 1u) << where;
        EXPECT_EQ(entries()[0].year, c.year) << where;
        EXPECT_EQ(err_, c.warning) << where;
        EXPECT_EQ(entries()[0].drivers.list[0].carsetFlag, c.carsetFlag) << where;
    }
}

TEST_F(DataLoad, RemarkFromTheGemTag) {
    rpyb::DriverDesc d = driver(3);
    // 255 must come out as 255 and not -1: the tag's bytes are unsigned.
    d.carsetTag = rpyb::DriverDesc::gemTag(1967, 3, 255);
    d.extraFlag = 5;
    load(oneDriver(d));
    EXPECT_EQ(entries()[0].drivers.list[0].remark, "GEM+ 2.3.255");
    EXPECT_EQ(entries()[0].drivers.list[0].extraFlag, 5);

    // Without the tag's mark the other bytes mean nothing.
    d.carsetTag[0] = 0x32;
    load(oneDriver(d));
    EXPECT_EQ(entries()[0].drivers.list[0].remark, "");
    EXPECT_EQ(entries()[0].year, 1967);
}

TEST_F(DataLoad, NationCodes) {
    // 0 and 28 are the first and last index with a code. From 29 up the nation is empty and the
    // load still succeeds.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, "ARG"}, {12, "GBR"}, {28, "VEN"}, {29, ""}, {0xFFFFFFFFu, ""},
    };
    for (const auto& [index, code] : cases) {
        rpyb::DriverDesc d = driver(1);
        d.nationIndex = index;
        load(oneDriver(d));
        EXPECT_EQ(entries()[0].drivers.list[0].nation, code) << index;
    }
}

// The record holds 32 bits and the entry 16 with a sign, so 32767 is the largest number that fits.
// A larger one ends the load instead of being cut: 0xFFFFFFFF would otherwise turn into -1.
TEST_F(DataLoad, StartNumbers) {
    load(oneDriver(driver(32767)));
    EXPECT_EQ(entries()[0].number, 32767);

    for (std::uint32_t number : {32768u, 0xFFFFFFFFu}) {
        try {
            load(oneDriver(driver(number)));
            ADD_FAILURE() << number << " was accepted";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Conversion positive overflow");
        }
    }
}

TEST_F(DataLoad, NoDriversGiveNoEntries) {
    rpyb::ReplayDesc d = rpyb::smallReplay();
    d.drivers.clear();
    // Entries and sessions are built independently, so laps of cars without an entry must not stop
    // the load.
    const DataGPL& data = load(d);
    EXPECT_TRUE(entries().empty());
    // The laps of unknown cars are still timed.
    EXPECT_EQ(data.events[0].sessions.size(), 2u);
}

TEST_F(DataLoad, SessionsFollowTheLapLists) {
    const DataGPL& data = load(rpyb::smallReplay());
    const Event& event = data.events[0];
    ASSERT_EQ(event.sessions.size(), 2u);

    const Session& p = event.sessions[0];
    EXPECT_EQ(p.type, SessT::PRACTICE);
    EXPECT_EQ(p.maxLaps, 32767);
    EXPECT_EQ(p.maxSecs, 3600);
    const Session& r = event.sessions[1];
    EXPECT_EQ(r.type, SessT::RACE);
    EXPECT_EQ(r.maxLaps, 10);
    EXPECT_EQ(r.maxSecs, 604800);

    for (const Session& s : event.sessions) {
        ASSERT_TRUE(s.timing);
        EXPECT_EQ(s.timing->session.type, s.type);
        // One entry list for the event and every timing.
        EXPECT_EQ(s.timing->entries.list, event.entries.list);
    }
    EXPECT_EQ(p.timing->kind, 0);
    EXPECT_EQ(r.timing->kind, 1);
    // The session's place in the event matches that of its lap lists in the replay, so the race's
    // laps come from the second list.
    EXPECT_EQ(r.timing->lapsOf(2).size(), data.rpy->sessions[1].cars[2].laps.size());
}

TEST_F(DataLoad, SessionOutsideTheWeekendIsSkippedWithAWarning) {
    rpyb::ReplayDesc d = rpyb::smallReplay();
    // The lap lists are sessions 1 and 2; the weekend knows 0 and 1.
    d.header.firstSession = 1;
    d.header.lastSession = 2;
    const DataGPL& data = load(d);

    const auto& sessions = data.events[0].sessions;
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].type, SessT::RACE);
    // Session 1 holds the practice laps, now timed as the race.
    EXPECT_EQ(sessions[0].timing->lapsOf(0).size(), 4u);
    EXPECT_TRUE(err_.starts_with("Warning: (data:")) << err_;
    EXPECT_NE(err_.find("Session 2 "), std::string::npos) << err_;
    // Counting line ends shows that the skipped session is reported once and the other one not at
    // all.
    EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
}

// Lap lists without weekend data have no type or limits to go with, so no session is made, but the
// entries are still filled and the load ends normally with a message.
TEST_F(DataLoad, WeekendWithoutSessionDataGivesNoSessions) {
    rpyb::ReplayDesc d = rpyb::smallReplay();
    d.weekend.entries.clear();
    d.weekend.sessionCount = 0;
    const DataGPL& data = load(d);
    EXPECT_TRUE(data.events[0].sessions.empty());
    EXPECT_EQ(entries().size(), 3u);
    EXPECT_NE(err_.find("No session data found"), std::string::npos) << err_;
}

TEST_F(DataLoad, CarsetSearchRunsOnlyWithoutALoadedCarset) {
    cstb::CarsetDesc found = cstb::carset1967();
    // The team name tells which carset was used: "Found Team" can come from the search alone, and
    // "Named Team" below from the named file.
    found.cars[0].team = "Found Team";
    fs::create_directories(dir_.file("cst"));
    dir_.write("cst/found.cst", cstb::buildCarset(found));
    options["cst-auto"] = {};

    // No named carset: the search finds it.
    load(rpyb::smallReplay());
    EXPECT_EQ(entries()[0].team, "Found Team");
    EXPECT_NE(err_.find("Using carset file"), std::string::npos) << err_;
    EXPECT_EQ(data_->cstInfo.carDir, "gp1967");

    // A named carset with sections: no search.
    resetState();
    options["cst-auto"] = {};
    cstb::CarsetDesc named = cstb::carset1967();
    named.cars[0].team = "Named Team";
    nameCarset(named);
    load(rpyb::smallReplay());
    EXPECT_EQ(entries()[0].team, "Named Team");
    EXPECT_EQ(err_, "");

    // A named carset without any section: the search runs.
    resetState();
    options["cst-auto"] = {};
    // This file loads without an error but holds just a comment. What holds back the search is a
    // carset with sections, not the mere naming of a file.
    cstFile = dir_.write("empty.cst", "; nothing\r\n");
    load(rpyb::smallReplay());
    EXPECT_EQ(entries()[0].team, "Found Team");
}

TEST_F(DataLoad, LoadTwiceReplacesEverything) {
    load(rpyb::smallReplay());
    cstb::CarsetDesc c = cstb::carset1967();
    c.cars[0].team = "Second Team";
    nameCarset(c);
    testing::internal::CaptureStderr();
    // Calls load on the same object, as the fixture's own load would make a new one. A second load
    // that added to the first would leave two events or six entries. The carset named in between
    // is picked up because the file name is read during the load.
    data_->load(*file_);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(data_->events.size(), 1u);
    EXPECT_EQ(entries().size(), 3u);
    EXPECT_EQ(entries()[0].team, "Second Team");
    EXPECT_EQ(data_->cstInfo.shortId, "GP67");
    EXPECT_EQ(data_->events[0].sessions.size(), 2u);
}

TEST_F(DataLoad, NamedCarsetThatFailsEndsTheRunWithTwo) {
    const std::string path = dir_.write("bad%s.cst", "[Carset]\r\nthis line has no key\r\n");
    cstFile = path;
    try {
        load(rpyb::smallReplay());
        ADD_FAILURE() << "no failure";
    } catch (const ExitException& e) {
        // The exit code travels in the exception together with the text, and nothing is printed by
        // the load itself, as the empty err_ shows.
        EXPECT_EQ(e.exitCode(), 2);
        // The path comes out as it is, per-cent sign and all.
        EXPECT_EQ(std::string(e.what()), path + ": Syntax error at line 1");
    }
    EXPECT_EQ(err_, "");
}

TEST(Data, CreateDataByGame) {
    auto gpl = createData(Game::GPL);
    ASSERT_TRUE(gpl);
    EXPECT_EQ(gpl->game, Game::GPL);
    EXPECT_EQ(gpl->gameName(), "Grand Prix Legends");
    // asGPL gives the same object, not a copy, so what is loaded through it is seen through the
    // general pointer too.
    EXPECT_EQ(&gpl->asGPL(), gpl.get());
    EXPECT_EQ(gpl->asGPL().getSubVersion(), 36);
    EXPECT_EQ(gpl->asGPL().getRpy(), nullptr);
    EXPECT_TRUE(gpl->events.empty());

    // There are two kinds of refusal: these games give null, which a caller has to check for,
    // while the next two throw.
    for (Game g : {Game::UNK, Game::N4, Game::N2K3}) EXPECT_EQ(createData(g), nullptr);
    for (Game g : {Game::N2K2, Game::IRAC}) {
        try {
            createData(g);
            ADD_FAILURE() << toString(g);
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Not implemented");
        }
    }
}

// The number is set right-aligned in 3 places and the team is cut to 28 characters. É and è take
// two bytes each in UTF-8, so those 28 characters are 30 bytes, and cutting by bytes would give a
// shorter name. "Matra-Ford" has 10 characters and gets 22 blanks to fill 32. Each driver's text
// ends in a blank for the empty remark, which is why one stands before the comma and before the
// line end.
TEST(Data, EntryLineCutsAndPadsByCharacters) {
    Entry e;
    e.number = 7;
    e.team = "Équipe Matra Sports Très Longue";  // 31 characters
    e.chassis = "Matra";
    e.engine = "Ford";
    Driver a;
    a.firstName = "Jean";
    a.lastName = "Pé";
    a.nation = "FRA";
    Driver b = a;
    b.firstName = "Henri";
    e.drivers.list = {a, b};
    EXPECT_EQ(entryLine(e), "  7 Équipe Matra Sports Très Lon Matra-Ford" + std::string(22, ' ') +
                                " Jean Pé FRA , Henri Pé FRA \n");
}

TEST_F(DataLoad, DataTextListsTheReplay) {
    const DataGPL& data = load(rpyb::smallReplay());
    const std::string text = data.dataText();
    // Fixes the order of the parts as well as their words: the replay's own data, then the event,
    // then the entries. The saver line joins the two saver names, and the track appears twice, as
    // the header and as the event spell it.
    EXPECT_TRUE(text.starts_with("Replay Data:\ntrack      : monza\nsaver      : Test Driver\n"
                                 "Event Data :\ntrack      : Monza\ncarset     : gp1967\nEntry List :\n"
                                 "  1 "))
        << text;
    EXPECT_NE(text.find("PRACTICE session Data:\nmax. laps  : 32767\nmax. secs  : 3600\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("RACE session Data:\nmax. laps  : 10\n"), std::string::npos) << text;
}

}  // namespace
