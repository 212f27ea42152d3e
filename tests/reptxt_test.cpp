#include <gtest/gtest.h>

#include <string>

#include "reportevent.h"
#include "reptxt.h"
#include "timing.h"

namespace {

const std::string entryHeading =
    "Entry List\n"
    "\n"
    "Num Team                          Chassis                Engine                  Year\n"
    "      Driver                 NAT    Remark\n";

class TxtReportTest : public ::testing::Test {
protected:
    repev::ReportState state;
    std::unique_ptr<DataGPL> data = repev::smallWeekend();

    Event& event() { return data->events.front(); }
    std::string report() { return txtReport(*data); }
};

}  // namespace

TEST_F(TxtReportTest, WholeReportLayout) {
    state.carsetLoaded(true);
    state.flag(Flag::LAPTIMES, false);
    const std::string expected =
        "Carset Info\n"
        "name      : GEM+ 1967; Season\n"
        "cardir    : 1967\n"
        "shortid   : 67\n"
        "year      : 1967\n"
        "Replay Info\n"
        "saver     : GPL Replay\n"
        "Event Info\n"
        "track     : Monza\n"
        "carset    : 1967\n"
        "\n" +
        entryHeading +
        "  3 Brabham Racing Organisation   Brabham BT24           Repco 740               1967\n"
        "      Jack Brabham           AUS    \n"
        "  7 Team Lotus                    Lotus 49               Ford Cosworth DFV       1967\n"
        "      Jim Clark              GBR    GEM+ 2.2.7\n"
        "\n"
        "Practice Results\n"
        "\n"
        "Pos Num Driver                     Time        Gap   Lap      Clock   VLaps TLaps  Remark\n"
        " 1.   7 Jim Clark                1:25.000     0.000    2     3:55.000     2     2  Off Track\n"
        " 2.   3 Jack Brabham             1:28.500     3.500    1     2:30.500     2     2  \n"
        "\n"
        "Race Results\n"
        "\n"
        "Pos Num Driver                  Laps     Clock        Gap       Diff   Remark\n"
        " 1.   3 Jack Brabham              3     4:30.500     0.000     -0.000  \n"
        " 2.   7 Jim Clark                 3     4:32.000     1.500     -1.500  \n"
        // Car 12 has no entry: the lookups' defaults, number 0 and a blank name.
        // It led when it stopped, so nobody was ahead: "-" before "-.---".
        " 3.   0                           1     1:28.500     0.000     --.---  DNF\n"
        "\n"
        "Race Fastest Laps\n"
        "\n"
        "Pos Num Driver                     Time        Gap   Lap      Clock   VLaps TLaps  Remark\n"
        " 1.   0                          1:28.500     0.000    1     1:29.000     1     1  \n"
        " 2.   7 Jim Clark                1:29.000     0.500    3     4:32.500     3     3  \n"
        " 3.   3 Jack Brabham             1:30.000     1.500    3     4:31.000     3     3  \n"
        "\n";
    EXPECT_EQ(report(), expected);
    // The entry list was sorted on a copy.
    EXPECT_EQ(event().entries.items().front().number, 7);
}

TEST_F(TxtReportTest, NoEventGivesEmptyText) {
    state.carsetLoaded(true);
    report();  // leaves a text in the buffer
    DataGPL empty;
    empty.cstInfo.name = "Some carset";
    EXPECT_EQ(txtReport(empty), "");
}

TEST_F(TxtReportTest, FlagsAndCarsetSwitchBlocks) {
    state.allFlags(false);
    EXPECT_EQ(report(), "\n");

    state.carsetLoaded(true);
    EXPECT_EQ(report(),
              "Carset Info\nname      : GEM+ 1967; Season\ncardir    : 1967\n"
              "shortid   : 67\nyear      : 1967\n\n");

    data->cstInfo = CarsetInfo{};
    EXPECT_EQ(report(), "Carset Info\n\n");

    state.carsetLoaded(false);
    state.flag(Flag::EVENT_INFO, true);
    EXPECT_EQ(report(), "Event Info\ntrack     : Monza\ncarset    : 1967\n\n\n");

    state.flag(Flag::EVENT_INFO, false);
    state.flag(Flag::REPLAY_INFO, true);
    EXPECT_EQ(report(), "Replay Info\nsaver     : GPL Replay\n\n");

    state.flag(Flag::REPLAY_INFO, false);
    state.flag(Flag::PRACTICE_RESULTS, true);
    const std::string practice = report();
    EXPECT_EQ(practice.rfind("\nPractice Results\n\n", 0), 0u) << practice;
    EXPECT_EQ(practice.find("Race"), std::string::npos) << practice;

    state.flag(Flag::PRACTICE_RESULTS, false);
    state.flag(Flag::RACE_RESULTS, true);
    const std::string race = report();
    EXPECT_EQ(race.rfind("\nRace Results\n\n", 0), 0u) << race;
    EXPECT_NE(race.find("\nRace Fastest Laps\n\n"), std::string::npos) << race;
    EXPECT_EQ(race.find("Practice"), std::string::npos) << race;
}

TEST_F(TxtReportTest, LapTimesCountEverySession) {
    state.allFlags(false);
    state.flag(Flag::LAPTIMES, true);
    const auto& sessions = event().sessions;
    const std::string expected = "\n"
                                 "Session 1 (TESTING) Laptimes\n\n"
                                 "Session 2 (PRACTICE) Laptimes\n\n" +
                                 sessions[1].timing->allLapTimesText() +
                                 "Session 3 (RACE) Laptimes\n\n" +
                                 sessions[2].timing->allLapTimesText();
    EXPECT_EQ(report(), expected);
    EXPECT_NE(expected.find("Car number 7 laptimes\n  0:  1:00.000  \n"), std::string::npos);
}

TEST_F(TxtReportTest, EntryListOrderAndWidths) {
    state.allFlags(false);
    state.flag(Flag::ENTRY_LIST, true);

    Entry wide = repev::entry(20, 12, "Maximilian Alexander", "von Trips-Habsburg", "GERMANY", "x");
    wide.team = "Scuderia Ferrari Spa SEFAC Maranello";  // 36 characters
    wide.chassis = "Ferrari 312/67 Long Tail";           // 24 characters
    wide.engine = "Ferrari 242 3.0 V12 48 valves";       // 29 characters
    wide.year = -1;
    // Widths count characters: 13 characters, 15 bytes.
    Entry umlaut = repev::entry(21, -4, "Jürgen", "Müller", "GER");
    umlaut.team = "Ré";
    umlaut.chassis = "Zé";
    umlaut.engine = "Bé";
    Entry twin = repev::entry(22, 12, "Second", "Twelve");
    twin.year = 1968;
    event().entries = Entries({wide, umlaut, twin});

    const std::string minus4 =
        " -4 Ré                            Zé                     Bé                      0\n"
        "      Jürgen Müller          GER    \n";
    const std::string wide12 =
        " 12 Scuderia Ferrari Spa SEFAC MaranelloFerrari 312/67 Long TailFerrari 242 3.0 V12 48 valves-1\n"
        "      Maximilian Alexander von Trips-HabsburgGERMANY  x\n";
    const std::string twin12 =
        " 12 SomeTeam                      SomeCar                SomeEngine              1968\n"
        "      Second Twelve                 \n";
    // The two entries with number 12 keep their list order.
    EXPECT_EQ(txtReport(*data), entryHeading + minus4 + wide12 + twin12 + "\n");
    EXPECT_EQ(event().entries.items().front().number, 12);  // the event keeps its order

    event().entries = Entries();
    EXPECT_EQ(txtReport(*data), entryHeading + "\n");
}

// Entries with equal start numbers keep their list order. Enough of them that
// a sort which is not stable does reorder some (a short list is sorted by
// insertion, which keeps equal elements in order anyway).
TEST_F(TxtReportTest, EqualStartNumbersKeepListOrder) {
    state.allFlags(false);
    state.flag(Flag::ENTRY_LIST, true);
    const std::int16_t numbers[] = {8, -3, 8, 8, 21, -3, 8};
    std::vector<Entry> list;
    for (std::uint32_t i = 0; i < 60; ++i) {
        const std::int16_t number = numbers[(i * 5 + i / 7) % std::size(numbers)];
        list.push_back(repev::entry(100 + i, number, "Car", "L" + std::to_string(100 + i)));
    }
    event().entries = Entries(list);

    std::vector<std::string> expected;  // the driver names, by number and then by list order
    for (const std::int16_t number : {-3, 8, 21})
        for (const Entry& e : list)
            if (e.number == number) expected.push_back(e.drivers.list.front().lastName);
    const std::string text = report();
    std::vector<std::string> listed;
    for (auto p = text.find("Car L"); p != std::string::npos; p = text.find("Car L", p + 1))
        listed.push_back(text.substr(p + 4, 4));
    EXPECT_EQ(listed, expected);
}

TEST_F(TxtReportTest, RaceWithoutClassificationGivesNoTables) {
    state.allFlags(false);
    state.flag(Flag::RACE_RESULTS, true);
    state.flag(Flag::PRACTICE_RESULTS, true);
    state.flag(Flag::LAPTIMES, true);
    Event& ev = event();
    // The cars were on the list of the race but never crossed the line.
    ev.sessions = {repev::session(SessT::RACE, ev.entries, {{10, {}}, {11, {}}}),
                   repev::session(SessT::PRACTICE, ev.entries, {})};
    EXPECT_EQ(report(),
              "\n"
              "Session 1 (RACE) Laptimes\n\n"
              "Car number 7 laptimes\n\n"
              "Car number 3 laptimes\n\n"
              "Session 2 (PRACTICE) Laptimes\n\n");
}
