/*
 * Compares semikv reports with exact expected texts, using events built in memory, so no replay
 * file is read. The fixture holds a small weekend and the report's settings; a test alters the
 * first event in place, chooses sections and then renders. The settings object is not handed to
 * semikvReport but still governs it, so flags have to be set before the call. Most expected texts
 * are the start line, the tables, each followed by an empty line, and the end line. Further tests
 * check the escaping of semicolons and the length computed for the lap tables.
 */
#include <gtest/gtest.h>

#include <string>

#include "reportevent.h"
#include "repsemikv.h"
#include "timing.h"
#include "version.h"

namespace {

// U+037E, which stands for ";" inside a value.
#define GQ "\xCD\xBE"

// The empty line after the start belongs to this text, while the one after a table belongs to the
// table. A report without sections is therefore just these two strings joined.
const std::string startLine = "semikv_start;semikv_version=1;lapsift_version=" LAPSIFT_VERSION ";\n\n";
const std::string endLine = "semikv_end;\n";

class SemikvReportTest : public ::testing::Test {
protected:
    repev::ReportState state;
    std::unique_ptr<DataGPL> data = repev::smallWeekend();

    // A reference into data, so changes made through it show in the next report; it must not be
    // used after the events vector is changed or data is replaced.
    Event& event() { return data->events.front(); }
    std::string report() { return semikvReport(*data); }
    // Only the given sections on, no carset.
    std::string only(std::initializer_list<Flag> on) {
        // Clearing must come first, or it would undo the flags set in the loop. The carset is
        // switched off separately, because its table does not depend on a flag.
        state.allFlags(false);
        state.carsetLoaded(false);
        for (Flag f : on) state.flag(f, true);
        return report();
    }
};

}  // namespace

TEST_F(SemikvReportTest, WholeDocument) {
    state.carsetLoaded(true);
    // Lap rows add up: 1:00.000 + 1:30.000 + 1:25.000 = 3:55.000. Lap 0 is listed but does not
    // compete, so Clark's best is 1:25.000 and lapstotal is 2. Race results count from the
    // earliest lap 0, here 0.500, which turns Brabham's 4:31.000 into 4:30.500; the fastest laps
    // keep the unshifted clock. The car without an entry gets start number 0 and a name of one
    // space.
    const std::string expected =
        "semikv_start;semikv_version=1;lapsift_version=" LAPSIFT_VERSION ";\n"
        "\n"
        "table_start;table=Carset Info;\n"
        "name=GEM+ 1967" GQ " Season;cardir=1967;physics=;shortid=67;year=1967;\n"
        "table_end;\n"
        "\n"
        "table_start;table=Replay Info;\n"
        "saver=GPL Replay;\n"
        "table_end;\n"
        "\n"
        "table_start;table=Event Info;\n"
        "track=Monza;carset=1967;\n"
        "table_end;\n"
        "\n"
        "table_start;table=Entry List;\n"
        "startnum=3;team=Brabham Racing Organisation;chassis=Brabham BT24;engine=Repco 740;year=1967;driver1_name=Jack Brabham;driver1_nat=AUS;driver1_remark=;\n"
        "startnum=7;team=Team Lotus;chassis=Lotus 49;engine=Ford Cosworth DFV;year=1967;driver1_name=Jim Clark;driver1_nat=GBR;driver1_remark=GEM+ 2.2.7;\n"
        "table_end;\n"
        "\n"
        "table_start;table=Practice Results;\n"
        "pos=1;startnum=7;drivername=Jim Clark;laptime=1:25.000;gap=0.000;lap=2;clock=3:55.000;lapsvalid=2;lapstotal=2;remark=Off Track;\n"
        "pos=2;startnum=3;drivername=Jack Brabham;laptime=1:28.500;gap=3.500;lap=1;clock=2:30.500;lapsvalid=2;lapstotal=2;remark=;\n"
        "table_end;\n"
        "\n"
        "table_start;table=Race Results;\n"
        "pos=1;startnum=3;drivername=Jack Brabham;laps=3;clock=4:30.500;gap=0.000;diff=0.000;remark=;\n"
        "pos=2;startnum=7;drivername=Jim Clark;laps=3;clock=4:32.000;gap=1.500;diff=1.500;remark=;\n"
        "pos=3;startnum=0;drivername= ;laps=1;clock=1:28.500;gap=0.000;diff=-.---;remark=DNF;\n"
        "table_end;\n"
        "\n"
        "table_start;table=Race Fastest Laps;\n"
        "pos=1;startnum=0;drivername= ;laptime=1:28.500;gap=0.000;lap=1;clock=1:29.000;lapsvalid=1;lapstotal=1;remark=;\n"
        "pos=2;startnum=7;drivername=Jim Clark;laptime=1:29.000;gap=0.500;lap=3;clock=4:32.500;lapsvalid=3;lapstotal=3;remark=;\n"
        "pos=3;startnum=3;drivername=Jack Brabham;laptime=1:30.000;gap=1.500;lap=3;clock=4:31.000;lapsvalid=3;lapstotal=3;remark=;\n"
        "table_end;\n"
        "\n"
        "table_start;table_type=laptimes;table=Session 2 (PRACTICE) Car 7 laptimes;session=2;startnum=7;\n"
        "lap=0;laptime=1:00.000;clock=1:00.000;remark=;\n"
        "lap=1;laptime=1:30.000;clock=2:30.000;remark=;\n"
        "lap=2;laptime=1:25.000;clock=3:55.000;remark=Off Track;\n"
        "table_end;\n"
        "\n"
        "table_start;table_type=laptimes;table=Session 2 (PRACTICE) Car 3 laptimes;session=2;startnum=3;\n"
        "lap=0;laptime=1:02.000;clock=1:02.000;remark=;\n"
        "lap=1;laptime=1:28.500;clock=2:30.500;remark=;\n"
        "lap=2;laptime=1:29.500;clock=4:00.000;remark=;\n"
        "table_end;\n"
        "\n"
        "table_start;table_type=laptimes;table=Session 3 (RACE) Car 7 laptimes;session=3;startnum=7;\n"
        "lap=0;laptime=2.000;clock=2.000;remark=;\n"
        "lap=1;laptime=1:31.000;clock=1:33.000;remark=;\n"
        "lap=2;laptime=1:30.500;clock=3:03.500;remark=;\n"
        "lap=3;laptime=1:29.000;clock=4:32.500;remark=;\n"
        "table_end;\n"
        "\n"
        "table_start;table_type=laptimes;table=Session 3 (RACE) Car 3 laptimes;session=3;startnum=3;\n"
        "lap=0;laptime=1.000;clock=1.000;remark=;\n"
        "lap=1;laptime=1:30.000;clock=1:31.000;remark=;\n"
        "lap=2;laptime=1:30.000;clock=3:01.000;remark=;\n"
        "lap=3;laptime=1:30.000;clock=4:31.000;remark=;\n"
        "table_end;\n"
        "\n"
        "table_start;table_type=laptimes;table=Session 3 (RACE) Car 0 laptimes;session=3;startnum=0;\n"
        "lap=0;laptime=0.500;clock=0.500;remark=;\n"
        "lap=1;laptime=1:28.500;clock=1:29.000;remark=;\n"
        "table_end;\n"
        "\n"
        "semikv_end;\n";
    EXPECT_EQ(report(), expected);
    // The entry list prints 3 before 7, yet the event must still hold 7 first.
    EXPECT_EQ(event().entries.items().front().number, 7);  // sorted on a copy
}

TEST_F(SemikvReportTest, NoEventGivesEmptyText) {
    state.carsetLoaded(true);
    // A full report is made first, so that text left over from it would show in the result for the
    // empty data, which has not even a start line.
    report();
    DataGPL empty;
    EXPECT_EQ(semikvReport(empty), "");
}

TEST_F(SemikvReportTest, FlagsAndCarset) {
    EXPECT_EQ(only({}), startLine + endLine);

    // The flags are still all off from the call above, so the carset table appears because a
    // carset is loaded. Default carset data keeps its keys, with empty values and year 0.
    state.carsetLoaded(true);
    data->cstInfo = CarsetInfo{};
    EXPECT_EQ(report(), startLine +
                            "table_start;table=Carset Info;\n"
                            "name=;cardir=;physics=;shortid=;year=0;\n"
                            "table_end;\n\n" +
                            endLine);

    // No empty line where the entry list would stand.
    EXPECT_EQ(only({Flag::EVENT_INFO}),
              startLine + "table_start;table=Event Info;\ntrack=Monza;carset=1967;\ntable_end;\n\n" + endLine);

    const std::string practice = only({Flag::PRACTICE_RESULTS});
    EXPECT_EQ(practice.rfind(startLine + "table_start;table=Practice Results;\n", 0), 0u) << practice;
    EXPECT_EQ(practice.find("Race"), std::string::npos) << practice;

    // One flag governs two tables: the race results bring the fastest laps of the race with them.
    const std::string race = only({Flag::RACE_RESULTS});
    EXPECT_EQ(race.rfind(startLine + "table_start;table=Race Results;\n", 0), 0u) << race;
    EXPECT_NE(race.find("table_start;table=Race Fastest Laps;\n"), std::string::npos) << race;
    EXPECT_EQ(race.find("Practice"), std::string::npos) << race;
}

TEST(SemikvKv, EscapesSemicolonsInValuesOnly) {
    struct Case {
        const char* tmpl;
        std::string value;
        const char* expected;
    };
    // GQ stands as a literal of its own between the pieces. Written in one literal, the b after
    // \xBE would be read as a further hex digit.
    const Case cases[] = {
        {"name=%s;", "a;b", "name=a" GQ "b;"},
        {"name=%s;", ";;", "name=" GQ GQ ";"},
        {"name=%s;", "", "name=;"},
        {"name=%s;", "Ré=x", "name=Ré=x;"},
        {"a=%s;b=;\n", "x;", "a=x" GQ ";b=;\n"},
    };
    // Semicolons of the template separate the fields and must stay; those in an argument are
    // replaced, so ";;" becomes two substitutes before the one real semicolon.
    for (const Case& c : cases) EXPECT_EQ(kvFormat(c.tmpl, std::array{FmtArg(c.value)}), c.expected) << c.tmpl;
    EXPECT_EQ(kvFormat("lap=%d;t=%s;", std::array{FmtArg(-3), FmtArg("1;2")}), "lap=-3;t=1" GQ "2;");
}

TEST_F(SemikvReportTest, SemicolonInDriverName) {
    Event& ev = event();
    Entry odd = repev::entry(30, 9, "Ann;", "Lee;Smith", "F;R", "re;mark");
    odd.team = "A;Team";
    // The entries are replaced first, because the session on the next line is built from them.
    ev.entries = Entries({odd});
    // The numbers are clock readings, not lap times: 91000 - 1000 gives a lap of 1:30.000. The
    // race clock also starts at 1000 and shows 1:30.000, while the fastest lap table shows the
    // reading itself, 1:31.000.
    ev.sessions = {repev::session(SessT::RACE, ev.entries, {{30, {1000, 91000}}})};
    const std::string doc = only({Flag::ENTRY_LIST, Flag::RACE_RESULTS});
    EXPECT_EQ(doc, startLine +
                       "table_start;table=Entry List;\n"
                       "startnum=9;team=A" GQ "Team;chassis=SomeCar;engine=SomeEngine;year=0;"
                       "driver1_name=Ann" GQ " Lee" GQ "Smith;driver1_nat=F" GQ "R;driver1_remark=re" GQ "mark;\n"
                       "table_end;\n\n"
                       "table_start;table=Race Results;\n"
                       "pos=1;startnum=9;drivername=Ann" GQ " Lee" GQ "Smith;laps=1;clock=1:30.000;gap=0.000;"
                       "diff=0.000;remark=;\n"
                       "table_end;\n\n"
                       "table_start;table=Race Fastest Laps;\n"
                       "pos=1;startnum=9;drivername=Ann" GQ " Lee" GQ "Smith;laptime=1:30.000;gap=0.000;lap=1;"
                       "clock=1:31.000;lapsvalid=1;lapstotal=1;remark=;\n"
                       "table_end;\n\n" +
                       endLine);
}

TEST_F(SemikvReportTest, EntryListOrderAndDrivers) {
    Event& ev = event();
    Entry pair = repev::entry(40, 5, "First", "One");
    Driver second;
    second.firstName = "Second";
    second.lastName = "Two";
    pair.drivers.list.push_back(second);
    const Entry twinA = repev::entry(41, 5, "Twin", "A");
    const Entry minus = repev::entry(42, -1, "Minus", "One");
    // The list runs 5, 5, -1, so the report has to move the last entry to the front. Start numbers
    // compare as signed; taken as unsigned, -1 would sort last.
    ev.entries = Entries({pair, twinA, minus});

    const std::string doc = only({Flag::ENTRY_LIST});
    const std::string minusLine =
        "startnum=-1;team=SomeTeam;chassis=SomeCar;engine=SomeEngine;year=0;"
        "driver1_name=Minus One;driver1_nat=;driver1_remark=;\n";
    // A second driver gets a line of his own with numbered keys, and the start number and car are
    // not repeated on it.
    const std::string pairLines =
        "startnum=5;team=SomeTeam;chassis=SomeCar;engine=SomeEngine;year=0;"
        "driver1_name=First One;driver1_nat=;driver1_remark=;\n"
        "driver2_name=Second Two;driver2_nat=;driver2_remark=;\n";
    const std::string twinLine =
        "startnum=5;team=SomeTeam;chassis=SomeCar;engine=SomeEngine;year=0;"
        "driver1_name=Twin A;driver1_nat=;driver1_remark=;\n";
    const std::string head = startLine + "table_start;table=Entry List;\n";
    const std::string tail = "table_end;\n\n" + endLine;
    // Equal start numbers keep their list order.
    EXPECT_EQ(doc, head + minusLine + pairLines + twinLine + tail);
    EXPECT_EQ(ev.entries.items().front().carId, 40u);

    // With no entries the table keeps its heading and end, in contrast to a section whose flag is
    // off, which leaves nothing.
    ev.entries = Entries();
    EXPECT_EQ(only({Flag::ENTRY_LIST}), head + tail);
}

TEST_F(SemikvReportTest, LapTimeTables) {
    Event& ev = event();
    // State bits that lie above the 24 bits of the clock and are combined with it in one lap word.
    constexpr std::uint32_t invalid = 0x10000000u, unknown = 0x80000000u;
    // The practice session has no cars and gives no table, but it still counts, so testing is
    // session 2. The clock falls from 16777000 to 100, and the unsigned difference is 2^32 -
    // 16776900 = 4278190396 ms, printed as 1188:23:10.396. Car 99 has neither entry nor laps:
    // start number 0 and a table without rows.
    ev.sessions = {
        repev::session(SessT::PRACTICE, ev.entries, {}),
        // Testing cars get tables too; the clock wraps past 2^24 ms.
        repev::session(SessT::TESTING, ev.entries,
                       {{11, {16777000, 100 | invalid | unknown}}, {99, {}}}),
    };
    const std::string doc = only({Flag::LAPTIMES});
    // The computed length must match the tables to the byte, with their empty lines but without
    // the start and end lines of the document.
    EXPECT_EQ(semikvLaptimesLength(ev), doc.size() - startLine.size() - endLine.size());
    EXPECT_EQ(doc,
              startLine +
                  "table_start;table_type=laptimes;table=Session 2 (TESTING) Car 3 laptimes;session=2;startnum=3;\n"
                  "lap=0;laptime=4:39:37.000;clock=4:39:37.000;remark=;\n"
                  "lap=1;laptime=1188:23:10.396;clock=0.100;remark=Invalid Unknown;\n"
                  "table_end;\n\n"
                  "table_start;table_type=laptimes;table=Session 2 (TESTING) Car 0 laptimes;session=2;startnum=0;\n"
                  "table_end;\n\n" +
                  endLine);
}

TEST_F(SemikvReportTest, LongLapTableMatchesTheGenericFormat) {
    // Past lap 999, over many blocks of text, every time shape and state.
    Event& ev = event();
    ev.sessions = {repev::session(SessT::PRACTICE, ev.entries, {{11, repev::manyLapWords(1205)}})};
    // Refers into ev.sessions, which must therefore stay unchanged until the loop is done.
    const TimingEntry& car = ev.sessions[0].timing->timingEntries[0];
    std::string expected = startLine +
                           "table_start;table_type=laptimes;table=Session 1 (PRACTICE) Car 3 "
                           "laptimes;session=1;startnum=3;\n";
    // Starts at 0, so the time of lap 0 equals its clock. Being unsigned, the subtraction in the
    // loop wraps when the clock falls back, just as the report's lap times do.
    std::uint32_t previous = 0;
    for (std::size_t k = 0; k < car.laps.size(); ++k) {
        const TimedLap lap = car.laps[k];
        // The expected rows come from the general format, formatTime and stateWords, so the
        // report's text for 1205 laps is held against a simple row-by-row construction.
        expected += format("lap=%d;laptime=%s;clock=%s;remark=%s;\n", k,
                           formatTime(lap.clock - previous), formatTime(lap.clock),
                           stateWords(lap.state));
        previous = lap.clock;
    }
    expected += "table_end;\n\n" + endLine;
    EXPECT_EQ(only({Flag::LAPTIMES}), expected);
    EXPECT_EQ(semikvLaptimesLength(ev), expected.size() - startLine.size() - endLine.size());
}
