/*
 * Checks the timing code from single lap words up to the tables and texts of whole sessions. The
 * fixture turns words into CarLaps and these, with optional entries, into a TimingGPL, whose rows,
 * best laps, race results and texts are compared with values worked out by hand. Larger cases draw
 * their laps from generators with fixed seeds and compare against slow, simple reference builds
 * kept here. The words must outlive the CarLaps that view them, so tests make cars through the
 * fixture that stores them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <string_view>
#include <vector>

#include "auxlib.h"
#include "reportevent.h"
#include "rpylib.h"
#include "timing.h"

namespace {

// Flags to OR onto a clock, which takes the low 24 bits of a lap word. In the decoded state they
// become 0x40, 0x10 and 0x01.
constexpr std::uint32_t offTrack = 0x40000000u;
constexpr std::uint32_t invalid = 0x10000000u;
constexpr std::uint32_t unknown = 0x80000000u;

// Builds sessions from plain lap words; keeps the words alive for the
// CarLaps that view them.
class TimingTest : public ::testing::Test {
protected:
    // The view is made only after the last push_back, because a growing vector may move its words.
    CarLaps car(std::uint32_t carId, const std::vector<std::uint32_t>& words) {
        std::vector<LapTime>& store = words_.emplace_back();
        for (std::uint32_t w : words) store.push_back(LapTime::fromWord(w));
        return CarLaps{carId, store};
    }

    // Gives the entry exactly one driver, whose id is the one the timing should report for the
    // car. The number is signed, and one test uses -5.
    static Entry entry(std::uint32_t carId, std::int16_t number, std::uint32_t driverId) {
        Entry e;
        e.carId = carId;
        e.number = number;
        Driver d;
        d.id = driverId;
        e.drivers.list.push_back(d);
        return e;
    }

    // The default Entries() is a temporary that ends with the calling statement, so a TimingGPL
    // that kept a reference to it would dangle. With no entries, cars get driver 0 and number 0.
    static std::unique_ptr<TimingGPL> timing(SessT type, std::vector<CarLaps> cars,
                                             const Entries& entries = Entries()) {
        Session s;
        s.type = type;
        return std::make_unique<TimingGPL>(s, RpySession{1, std::move(cars)}, entries);
    }

private:
    // One element for each call of car(). A deque leaves its elements in place when it grows at
    // the end, so cars made earlier stay usable.
    std::deque<std::vector<LapTime>> words_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Flags and texts

TEST(TimingFlags, DecodeLapWord) {
    struct Case {
        std::uint32_t word;
        std::uint32_t clock;
        std::uint8_t state;
    };
    // 0xD0000000 has bits 31, 30 and 28 set, which gives 0x01 | 0x40 | 0x10 = 0x51. Bits without a
    // meaning of their own also end up as 0x01: bit 29 in 0x20000000, bits 24 to 27 in 0x0F0ABCDE.
    // They must not leak into the clock, which stays 0x0ABCDE there.
    const Case cases[] = {
        {0x00000000u, 0, 0x00},        {0x00FFFFFFu, 16777215u, 0x00},
        {0x40001234u, 0x1234, 0x40},   {0x10001234u, 0x1234, 0x10},
        {0x50000000u, 0, 0x50},        {0x80000000u, 0, 0x01},
        {0xD0000000u, 0, 0x51},        {0x41000000u, 0, 0x41},
        {0x20000000u, 0, 0x01},        {0x0F0ABCDEu, 0x0ABCDE, 0x01},
        {0xFFFFFFFFu, 16777215u, 0x51},
    };
    for (const Case& c : cases) {
        const TimedLap lap = decodeLap(LapTime::fromWord(c.word));
        EXPECT_EQ(lap.clock, c.clock) << std::hex << c.word;
        EXPECT_EQ(lap.state, c.state) << std::hex << c.word;
    }
}

TEST(TimingFlags, StateWords) {
    // Words go from the highest state bit to the lowest with one space between them, and state 0
    // gives an empty text rather than a placeholder.
    EXPECT_EQ(stateWords(0), "");
    EXPECT_EQ(stateWords(0x40), "Off Track");
    EXPECT_EQ(stateWords(0x11), "Invalid Unknown");
    EXPECT_EQ(stateWords(0x41), "Off Track Unknown");
    EXPECT_EQ(stateWords(0x50), "Off Track Invalid");
    EXPECT_EQ(stateWords(0x51), "Off Track Invalid Unknown");
}

TEST(TimingFormat, FormatTime) {
    // Larger units appear only when needed: 83456 is 1 minute and 23456 ms, while 3723004 is 1
    // hour, 2 minutes, 3 seconds and 4 ms, with the minutes padded to two digits. Only 0x80000001
    // prints as a missing time. Its neighbours on both sides must print as real times, so the test
    // for it has to be exact and the arithmetic unsigned.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, "0.000"},
        {999, "0.999"},
        {59999, "59.999"},
        {60000, "1:00.000"},
        {83456, "1:23.456"},
        {3599999, "59:59.999"},
        {3600000, "1:00:00.000"},
        {3723004, "1:02:03.004"},
        {16777215, "4:39:37.215"},
        {0x80000000u, "596:31:23.648"},
        {0x80000001u, "-.---"},
        {0x80000002u, "596:31:23.650"},
        {0xFFFFFFFFu, "1193:02:47.295"},
    };
    for (const auto& [ms, text] : cases) {
        EXPECT_EQ(formatTime(ms), text) << ms;
        EXPECT_EQ(timeTextLength(ms), std::string_view(text).size()) << ms;
    }
    // Every length of every shape, at its edges.
    for (std::uint32_t edge : {9999u, 10000u, 599999u, 600000u, 35999999u, 36000000u, 359999999u,
                               360000000u, 3599999999u, 0x80000000u}) {
        // Visits edge - 2 to edge + 1. Around 600000 the text grows from the 8 characters of
        // 9:59.999 to the 9 of 10:00.000. The last edge reaches 0x80000001, where the length drops
        // to 5.
        for (std::uint32_t ms = edge - 2; ms != edge + 2; ++ms)
            EXPECT_EQ(timeTextLength(ms), formatTime(ms).size()) << ms;
    }
}

// Each writer gets no more room than it says it needs, so a write past it is
// an overflow that the sanitizers see, and hands back the room after its text.
TEST(TimingFormat, PutNumberAndPutTimeKeepToTheirRoom) {
    struct Case {
        bool time;  // putTime, else putNumber
        std::uint64_t value;
        std::size_t width;
        std::string_view text;
    };
    // The width is a minimum: 42 in width 3 is padded on the left to three characters, but 1000 in
    // width 3 keeps its four digits.
    const Case cases[] = {
        {false, 0, 0, "0"},
        {false, 7, 3, "  7"},
        {false, 42, 3, " 42"},
        {false, 999, 3, "999"},
        {false, 1000, 3, "1000"},
        {false, 5, 9, "        5"},
        {false, 123456, 9, "   123456"},
        {false, UINT64_MAX, 0, "18446744073709551615"},
        {false, UINT64_MAX, 9, "18446744073709551615"},
        {true, 0, 9, "    0.000"},
        {true, 83456, 9, " 1:23.456"},
        {true, 600000, 9, "10:00.000"},
        {true, noTime, 9, "    -.---"},
        {true, noTime, 0, "-.---"},
        {true, 3723004, 0, "1:02:03.004"},
        {true, 0xFFFFFFFFu, 9, "1193:02:47.295"},
    };
    for (const Case& c : cases) {
        // A time needs the same room whatever its value or width here. A number needs the larger
        // of its width and maxNumberText, which must hold the 20 digits of UINT64_MAX.
        const std::size_t need = c.time ? maxTimeText : std::max(c.width, maxNumberText);
        const auto buf = std::make_unique<char[]>(need);
        const TextRoom room(buf.get(), buf.get() + need);
        const TextRoom rest = c.time ? putTime(room, static_cast<std::uint32_t>(c.value), c.width)
                                     : putNumber(room, c.value, c.width);
        // The returned room starts right after the text, so the distance from the buffer's start
        // is the text length. For 42 in width 3 that is 3, and need - 3 bytes must be left.
        EXPECT_EQ(std::string_view(buf.get(), static_cast<std::size_t>(rest.at() - buf.get())), c.text);
        EXPECT_EQ(rest.left(), need - c.text.size()) << c.text;
    }
}

TEST(TimingFormat, LessRoomThanStatedFailsBeforeWritingPastIt) {
    // The room lies inside a larger buffer whose rest must stay untouched.
    char buf[BlockWriter::blockSize + 64];
    std::memset(buf, '#', sizeof buf);
    // True when no byte from the given offset to the end of the buffer differs from the fill
    // character.
    auto untouchedFrom = [&buf](std::size_t from) {
        return std::string_view(buf + from, sizeof buf - from).find_first_not_of('#') == std::string_view::npos;
    };
    struct Case {
        const char* what;
        std::size_t room;
        std::function<void(TextRoom)> write;
    };
    // The first two texts would fit, as 0.000 takes only five characters, yet one byte less than
    // the stated maximum is refused. The check is against the stated need, not the actual length.
    // Width 25 asks for more than maxNumberText, so that room is too small for it.
    const Case cases[] = {
        {"time", maxTimeText - 1, [](TextRoom r) { putTime(r, 0, 0); }},
        {"number", maxNumberText - 1, [](TextRoom r) { putNumber(r, 1, 0); }},
        {"wide number", maxNumberText, [](TextRoom r) { putNumber(r, 1, 25); }},
        {"text", 4, [](TextRoom r) { r.put("five!"); }},
        {"byte", 0, [](TextRoom r) { r.put('x'); }},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(c.write(TextRoom(buf, buf + c.room)), TextRoomOverrun) << c.what;
        // Offset 0 covers the room itself too, so a writer has to check before its first byte and
        // not stop halfway. The buffer therefore needs no refill between cases.
        EXPECT_TRUE(untouchedFrom(0)) << c.what;
    }

    // The block writer hands out no room past its block, and takes back none
    // that ends outside it.
    std::string out;
    BlockWriter writer(out);
    EXPECT_THROW(writer.room(BlockWriter::blockSize + 1), TextRoomOverrun);
    TextRoom room = writer.room(4);
    // The failed put must leave the room as it was, or the four bytes of the next put would no
    // longer fit.
    EXPECT_THROW(room.put("five!"), TextRoomOverrun);
    room.put("four");
    // After "four" the room is used up, so an end one byte further lies past what room(4) handed
    // out.
    EXPECT_THROW(writer.commit(TextRoom(room.at() + 1, room.at() + 1)), TextRoomOverrun);
    writer.commit(room);
    // The writer collects text in its block, so the flush has to come before the comparison.
    writer.flush();
    EXPECT_EQ(out, "four");
}

// ---------------------------------------------------------------------------
// Lap tables

TEST_F(TimingTest, CellsHoldTheRunningOrderOfEachCrossing) {
    // Row 0 holds the first crossings by clock: car 2 at 4000, car 4 at 4500, car 1 at 5000.
    // Sorting raw words would put car 4 last because of its flag bit. Car 3 has no crossing and
    // appears in no row, but it keeps its place in timingEntries.
    const auto t = timing(SessT::PRACTICE,
                          {car(1, {5000, 70000, 130000}), car(2, {4000, 71000}), car(3, {}),
                           car(4, {4500 | offTrack})},
                          Entries({entry(1, 11, 101), entry(2, 12, 102)}));
    ASSERT_EQ(t->timingEntries.size(), 4u);
    EXPECT_TRUE(t->timingEntries[2].laps.empty());
    EXPECT_EQ(t->timingEntries[0].driverId, 101u);

    ASSERT_EQ(t->cells.size(), 3u);
    std::vector<std::vector<std::uint32_t>> order;
    for (const TimingRow& row : t->cells) {
        auto& ids = order.emplace_back();
        for (const TimingCell& c : row) ids.push_back(c.carId);
    }
    EXPECT_EQ(order, (std::vector<std::vector<std::uint32_t>>{{2, 4, 1}, {1, 2}, {1}}));

    // Second place of row 0 is car 4: the flag has moved out of the clock and into the state.
    const TimingCell& cell = t->cells[0][1];
    EXPECT_EQ(cell.lapIndex, 0u);
    EXPECT_EQ(cell.clock, 4500u);
    EXPECT_EQ(cell.state, 0x40u);
    EXPECT_EQ(t->cells[2][0].lapIndex, 2u);
    EXPECT_EQ(t->kind, 0);
}

TEST_F(TimingTest, CarWithoutEntryOrDriverIsTimedAsDriverZero) {
    // Two ways to lack a driver: car 9 has no entry at all, while car 2 has an entry with an empty
    // driver list, whose first element must not be read. Both still count in the results.
    Entry noDriver;
    noDriver.carId = 2;
    const auto t = timing(SessT::RACE, {car(9, {1000, 61000}), car(2, {1200, 61500})},
                          Entries({noDriver}));
    EXPECT_EQ(t->timingEntries[0].driverId, 0u);
    EXPECT_EQ(t->timingEntries[1].driverId, 0u);
    EXPECT_EQ(t->raceClassification().size(), 2u);
    EXPECT_EQ(t->bestLaps().size(), 2u);
    EXPECT_EQ(t->kind, 1);
}

TEST_F(TimingTest, EmptySession) {
    // A race, because the two race calls below throw for other session types. With no cars each
    // query must give an empty result and not reach for a first row.
    const auto t = timing(SessT::RACE, {});
    EXPECT_TRUE(t->timingEntries.empty());
    EXPECT_TRUE(t->cells.empty());
    EXPECT_TRUE(t->bestLaps().empty());
    EXPECT_TRUE(t->lapsOf(0).empty());
    EXPECT_TRUE(t->raceClassification().empty());
    EXPECT_TRUE(t->raceResults().empty());
    EXPECT_EQ(t->allLapTimesText(), "");
    EXPECT_EQ(t->timingText(), "");
}

TEST_F(TimingTest, LapsOfGivesTheFirstCarWithTheId) {
    // The second car with id 5 keeps its own entry, but a lookup by id stops at the first. Its
    // single crossing only starts a lap, so it adds no best lap.
    const auto t = timing(SessT::PRACTICE, {car(5, {1000, 2000}), car(5, {3000})});
    const std::vector<TimedLap> laps = t->lapsOf(5);
    ASSERT_EQ(laps.size(), 2u);
    EXPECT_EQ(laps[1].clock, 2000u);
    EXPECT_TRUE(t->lapsOf(6).empty());
    EXPECT_EQ(t->bestLaps().size(), 1u);  // the second has no lap
}

TEST_F(TimingTest, UnknownSessionTypeIsRefused) {
    EXPECT_THROW(timing(static_cast<SessT>(5), {car(1, {1000})}), Exception);
    try {
        // The type is refused even when there are no cars to time. FAIL() reports the case where
        // the constructor returns normally.
        timing(static_cast<SessT>(0), {});
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Unknown timing type");
    }
}

TEST_F(TimingTest, KeepsOnlyAnEmptySessionRecord) {
    Session s;
    s.type = SessT::RACE;
    s.maxLaps = 20;
    // The session passed in already has a timing. The new object must copy the plain fields but
    // drop that pointer, or the old timing would stay alive inside the new one.
    s.timing = timing(SessT::PRACTICE, {});
    TimingGPL t(s, RpySession{}, Entries());
    EXPECT_EQ(t.session.maxLaps, 20);
    EXPECT_EQ(t.session.timing, nullptr);
}

// ---------------------------------------------------------------------------
// Best laps

TEST_F(TimingTest, BestLapPrefersTheLaterOfEqualLaps) {
    const auto t = timing(SessT::PRACTICE, {});
    // Crossing 0 only starts lap 1. The laps are then 60000, 60000, 69000 and 60000, the last one
    // invalid through bit 0x10. Three of four count, and of the two equal valid ones the later,
    // lap 2, wins. The entry need not belong to the timing that is asked. The gap stays at
    // 0xFFFFFFFF because a single car has nothing to be compared with; bestLaps() fills it in.
    const BestLapResult r = t->bestLap(TimingEntry{
        3, 30, {{1000, 0}, {61000, 0}, {121000, 0x40}, {190000, 0}, {250000, 0x11}}});
    EXPECT_EQ(r.carId, 3u);
    EXPECT_EQ(r.driverId, 30u);
    EXPECT_EQ(r.lap, 2u);
    EXPECT_EQ(r.lapTime, 60000u);
    EXPECT_EQ(r.clock, 121000u);
    EXPECT_EQ(r.remark, "Off Track");
    EXPECT_EQ(r.validLaps, 3u);
    EXPECT_EQ(r.totalLaps, 4u);
    EXPECT_EQ(r.gap, 0xFFFFFFFFu);
}

TEST_F(TimingTest, InvalidLapStillMovesThePreviousClock) {
    const auto t = timing(SessT::PRACTICE, {});
    // Lap 2 counts from the invalid crossing at 100000, not from 1000.
    const TimingEntry e{1, 0, {{1000, 0}, {100000, 0x10}, {190000, 0x01}, {300000, 0x50}}};
    // The laps are 99000, 90000 and 110000. Only the middle one is valid, since the unknown bit
    // 0x01 does not rule a lap out. Measured from the last valid crossing it would wrongly be
    // 189000.
    const BestLapResult r = t->bestLap(e);
    EXPECT_EQ(r.lap, 2u);
    EXPECT_EQ(r.lapTime, 90000u);
    EXPECT_EQ(r.remark, "Unknown");
    EXPECT_EQ(r.validLaps, 1u);
    EXPECT_EQ(r.totalLaps, 3u);
    EXPECT_EQ(t->fastestLapTime(e.laps), 90000u);
}

TEST_F(TimingTest, CarsWithoutAValidLapGetNoTime) {
    const auto t = timing(SessT::PRACTICE,
                          {car(1, {}), car(2, {5000}), car(3, {5000, 70000 | invalid}),
                           car(4, {5000, 65000 | offTrack | invalid, 120000 | invalid}),
                           car(5, {6000, 66000})});
    // No crossings, one crossing, one invalid lap, and two invalid laps. All four give the same
    // zeroed result: totalLaps is 0 even for car 4, which drove two laps, and the gap is 0 instead
    // of 0xFFFFFFFF.
    for (std::size_t i = 0; i < 4; ++i) {
        const TimingEntry& e = t->timingEntries[i];
        const BestLapResult r = t->bestLap(e);
        EXPECT_EQ(r.carId, e.carId);
        EXPECT_EQ(r.remark, "no time");
        EXPECT_EQ(r.lap, 0u);
        EXPECT_EQ(r.lapTime, 0u);
        EXPECT_EQ(r.clock, 0u);
        EXPECT_EQ(r.gap, 0u);
        EXPECT_EQ(r.validLaps, 0u);
        EXPECT_EQ(r.totalLaps, 0u);
        EXPECT_EQ(t->fastestLapTime(e.laps), 0u);
    }
    // Cars without a time are left out of the list, so the only row left is the fastest and its
    // gap is 0.
    const std::vector<BestLapResult> rows = t->bestLaps();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].carId, 5u);
    EXPECT_EQ(rows[0].gap, 0u);
}

TEST_F(TimingTest, BestLapsSortFastestFirstWithGaps) {
    // Car 2's clock runs backwards, and 100 - 16777000 wraps in 32 bits to 4278190396. It sorts
    // last as a huge time and must not count as a negative, fastest one. Car 3's off-track and
    // unknown lap is valid and wins.
    const auto t = timing(
        SessT::PRACTICE,
        {car(1, {1000, 63000, 124000}),            // best 61000, lap 2
         car(2, {16777000, 100}),                  // wrapped: 4,278,190,396
         car(3, {2000, 62000 | offTrack | unknown}),  // 60000
         car(4, {3000, 65000})});                  // 62000
    const std::vector<BestLapResult> rows = t->bestLaps();
    ASSERT_EQ(rows.size(), 4u);
    const std::uint32_t ids[] = {3, 1, 4, 2};
    const std::uint32_t times[] = {60000, 61000, 62000, 4278190396u};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i].carId, ids[i]);
        EXPECT_EQ(rows[i].lapTime, times[i]);
        // Gaps count from the fastest row and not from the row above: car 4 has 62000 - 60000 =
        // 2000, not 1000.
        EXPECT_EQ(rows[i].gap, times[i] - 60000u);
    }
    EXPECT_EQ(rows[0].remark, "Off Track Unknown");
    EXPECT_EQ(rows[1].lap, 2u);
    EXPECT_EQ(rows[3].clock, 100u);
    EXPECT_EQ(formatTime(rows[3].lapTime), "1188:23:10.396");
    // fastestLapTime works from the laps alone and must agree with the full search, the wrapped
    // time included.
    for (const TimingEntry& e : t->timingEntries)
        EXPECT_EQ(t->fastestLapTime(e.laps), t->bestLap(e).lapTime);
}

// ---------------------------------------------------------------------------
// Race results

namespace {

// The expected values of a race row. The remark is only pointed to, so its text must live as long
// as the row.
struct Row {
    std::uint32_t carId;
    std::uint32_t laps;
    std::uint32_t time;
    std::uint32_t gap;
    std::uint32_t diff;
    const char* remark;
};

void expectRows(const std::vector<RaceResult>& got, const std::vector<Row>& want) {
    // A different size ends this helper at once, which keeps the index below within both lists.
    // The calling test goes on.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].carId, want[i].carId);
        EXPECT_EQ(got[i].laps, want[i].laps);
        EXPECT_EQ(got[i].time, want[i].time);
        EXPECT_EQ(got[i].gap, want[i].gap);
        EXPECT_EQ(got[i].diff, want[i].diff);
        EXPECT_EQ(got[i].remark, want[i].remark);
    }
}

}  // namespace

class RaceTest : public TimingTest {
protected:
    // A: winner; B: same lap; C: a lap down, over the line after the finish;
    // D: retired; E: retired while leading; F: never crossed the line.
    std::unique_ptr<TimingGPL> race() {
        // Cars 1 to 6 are A to F. Car 5 crosses first, at 500, so the race time starts there
        // although car 1 wins.
        return timing(SessT::RACE,
                      {car(1, {1000, 61000, 121000, 181000}),
                       car(2, {1500, 61500, 121400, 181700}),
                       car(3, {2000, 70000, 186000}),
                       car(4, {1800, 63000, 125000}),
                       car(5, {500, 60000}),
                       car(6, {})},
                      Entries({entry(1, 1, 11), entry(2, 2, 12), entry(3, 3, 13),
                               entry(4, 4, 14), entry(5, 5, 15), entry(6, 6, 16)}));
    }
};

TEST_F(RaceTest, Classification) {
    const auto t = race();
    // Times count from 500: the winner has 181000 - 500 = 180500. Car 4's last clock, 125000, is
    // before the winner's finish, so it is DNF, with its gap taken from the leader of that
    // crossing: 125000 - 121000 = 4000. Car 3 crossed at 186000, after the finish, so it is not
    // DNF and its gap is 186000 - 181000 = 5000. Car 5 led its last crossing, has nobody ahead in
    // that row and gets noTime as diff. Car 6 has no crossing and no row.
    const std::vector<RaceResult> rows = t->raceClassification();
    expectRows(rows, {{1, 3, 180500, 0, 0, ""},
                      {2, 3, 181200, 700, 700, ""},
                      {4, 2, 124500, 4000, 3600, "DNF"},
                      {3, 2, 185500, 5000, 61000, ""},
                      {5, 1, 59500, 0, noTime, "DNF"}});
    EXPECT_EQ(rows[0].driverId, 11u);
    EXPECT_EQ(rows[4].driverId, 15u);
}

TEST_F(RaceTest, ResultsByFinalClock) {
    const auto t = race();
    // Here the time is the last clock itself, with nothing subtracted, and the gap stays 0. Rows
    // go by laps, then by clock. The diff is to the row above on the same lap count, so it is 0
    // for cars 4 and 5, the first of theirs, and 186000 - 125000 = 61000 for car 3. Car 6 is
    // listed too.
    expectRows(t->raceResults(), {{1, 3, 181000, 0, 0, ""},
                                  {2, 3, 181700, 0, 700, ""},
                                  {4, 2, 125000, 0, 0, "DNF"},
                                  {3, 2, 186000, 0, 61000, ""},
                                  {5, 1, 60000, 0, 0, "DNF"},
                                  {6, 0, 0, 0, 0, "no laps"}});
}

TEST_F(RaceTest, DiffAgainstACarOnMoreLaps) {
    // Car 2 retires at crossing 3, 4 s behind car 1's third crossing.
    const auto t = timing(SessT::RACE, {car(1, {0, 60000, 120000, 180000, 240000}),
                                        car(2, {500, 61000, 122000, 184000})});
    // Car 2's diff is 184000 - 180000, against car 1 at the same crossing, although car 1 is
    // already placed with more laps. Taking the car above in the result, at 240000, would give a
    // negative number.
    expectRows(t->raceClassification(),
               {{1, 4, 240000, 0, 0, ""}, {2, 3, 184000, 4000, 4000, "DNF"}});
}

TEST_F(RaceTest, OnlyFirstCrossings) {
    // Car 3 starts the clock at 900 and finishes at 61000, so its time is 60100. The others are
    // placed by crossing 0 and measured from 900: car 4 has 2500 - 900 = 1600, and 1500 to car 2
    // ahead of it.
    const auto t = timing(SessT::RACE, {car(1, {3000}), car(2, {1000}), car(3, {900, 61000}),
                                        car(4, {2500})});
    // Car 3 wins; cars 2, 4 and 1 never finished a lap.
    expectRows(t->raceClassification(), {{3, 1, 60100, 0, 0, ""},
                                         {2, 0, 100, 100, 100, "DNF"},
                                         {4, 0, 1600, 1600, 1500, "DNF"},
                                         {1, 0, 2100, 2100, 500, "DNF"}});

    // When no car gets past crossing 0, that row is both the first and the last. Its leader counts
    // as the winner, and the cars behind it are not DNF.
    const auto grid = timing(SessT::RACE, {car(1, {3000}), car(2, {1000}), car(3, {2500})});
    expectRows(grid->raceClassification(),
               {{2, 0, 0, 0, 0, ""}, {3, 0, 1500, 1500, 1500, ""}, {1, 0, 2000, 2000, 500, ""}});
}

TEST_F(RaceTest, CarsWithoutCrossings) {
    const auto t = timing(SessT::RACE, {car(1, {}), car(2, {})});
    // The classification is built from crossings and has none to use. The results list the cars
    // themselves, here in the order given.
    EXPECT_TRUE(t->raceClassification().empty());
    expectRows(t->raceResults(), {{1, 0, 0, 0, 0, "no laps"}, {2, 0, 0, 0, 0, "no laps"}});
}

TEST_F(RaceTest, RaceOperationsNeedARace) {
    const auto t = timing(SessT::PRACTICE, {car(1, {1000, 61000})});
    EXPECT_THROW(t->raceClassification(), Exception);
    EXPECT_THROW(t->raceResults(), Exception);
    EXPECT_THROW(t->raceResult(t->timingEntries[0]), Exception);
}

TEST_F(RaceTest, RaceResultLapCountMustFitSixteenBits) {
    const auto t = timing(SessT::RACE, {});
    // 32768 crossings make 32767 laps, the largest signed 16-bit value. One more crossing must
    // throw and not wrap to a negative count.
    TimingEntry e{1, 0, std::vector<TimedLap>(32768, TimedLap{5, 0})};
    EXPECT_EQ(t->raceResult(e).laps, 32767u);
    EXPECT_EQ(t->raceResult(e).time, 5u);
    e.laps.push_back({6, 0});
    EXPECT_THROW(t->raceResult(e), Exception);
}

// ---------------------------------------------------------------------------
// Lap-time texts

TEST_F(TimingTest, LapTimesText) {
    const auto t = timing(SessT::RACE,
                          {car(7, {65000, 150321 | offTrack, 233000 | invalid | unknown}),
                           car(8, {}), car(9, {16777000, 100})},
                          Entries({entry(7, 7, 70), entry(8, -5, 80)}));
    // The first line counts from clock 0, the others from the crossing before: 150321 - 65000 =
    // 85321 is 1:25.321. The two spaces after the time stay even when no state follows.
    const std::string car7 =
        "Car number 7 laptimes\n"
        "  0:  1:05.000  \n"
        "  1:  1:25.321  Off Track\n"
        "  2:  1:22.679  Invalid Unknown\n"
        "\n";
    EXPECT_EQ(t->lapTimesText(7), car7);
    // Car 8 has an entry but no laps, and id 42 is not known at all. Both still give a heading and
    // the closing blank line, 42 with number 0.
    EXPECT_EQ(t->lapTimesText(8), "Car number -5 laptimes\n\n");
    EXPECT_EQ(t->lapTimesText(42), "Car number 0 laptimes\n\n");
    // No entry for car 9: number 0; a wide time is not cut.
    const std::string car9 =
        "Car number 0 laptimes\n"
        "  0: 4:39:37.000  \n"
        "  1: 1188:23:10.396  \n"
        "\n";
    EXPECT_EQ(t->lapTimesText(9), car9);
    EXPECT_EQ(t->allLapTimesText(), car7 + "Car number -5 laptimes\n\n" + car9);
    // The length is worked out apart from the text, so the two must agree to the byte, wide times
    // included.
    EXPECT_EQ(t->allLapTimesTextLength(), t->allLapTimesText().size());
}

TEST_F(TimingTest, LongLapTableMatchesTheGenericFormat) {
    // Past lap 999, over many blocks of text, every time shape and state.
    const auto t = timing(SessT::PRACTICE, {car(3, repev::manyLapWords(1205))},
                          Entries({entry(3, 3, 30)}));
    // The expected text comes from the general format function. From lap 1000 on the number is
    // wider than its three columns and pushes the line out, which the length has to count as well.
    std::string expected = "Car number 3 laptimes\n";
    std::uint32_t previous = 0;
    for (std::size_t i = 0; i < t->timingEntries[0].laps.size(); ++i) {
        const TimedLap lap = t->timingEntries[0].laps[i];
        expected += format("%3d: %9s  %s\n", i, formatTime(lap.clock - previous), stateWords(lap.state));
        previous = lap.clock;
    }
    expected += "\n";
    EXPECT_EQ(t->lapTimesText(3), expected);
    EXPECT_EQ(t->allLapTimesTextLength(), expected.size());
}

TEST_F(TimingTest, CellsMatchAPlainSortOfEachRow) {
    // 60 cars, of which some stop early. Between rows the running order
    // changes a little, turns round completely, or is shuffled.
    constexpr std::uint32_t carCount = 60, rowCount = 40;
    // The fixed seed repeats the same orders on each run with the same library.
    std::mt19937 rng(7);
    std::vector<std::uint32_t> place(carCount);
    std::iota(place.begin(), place.end(), 0u);
    std::vector<std::vector<std::uint32_t>> words(carCount);
    for (std::uint32_t row = 0; row < rowCount; ++row) {
        // Rows 5, 15, 25 and 35 reverse the order and row 23 shuffles it. The others swap four
        // pairs of neighbours, where k is at most 58 so that k + 1 stays in range.
        if (row % 10 == 5) {
            std::reverse(place.begin(), place.end());
        } else if (row == 23) {
            std::shuffle(place.begin(), place.end(), rng);
        } else {
            for (int swaps = 0; swaps < 4; ++swaps) {
                const std::uint32_t k = rng() % (carCount - 1);
                std::swap(place[k], place[k + 1]);
            }
        }
        // place[k] is the car in position k; clocks are all different.
        for (std::uint32_t k = 0; k < carCount; ++k) {
            const std::uint32_t c = place[k];
            // Car c stops c % 7 rows early, so late rows are shorter, while cars such as 0 and 7
            // reach all 40. The largest clock, 39 * 100000 + 590, is well below 24 bits and sets
            // no flag.
            if (row < rowCount - c % 7) words[c].push_back(row * 100000u + k * 10u);
        }
    }
    std::vector<CarLaps> cars;
    for (std::uint32_t c = 0; c < carCount; ++c) cars.push_back(car(100 + c, words[c]));
    const auto t = timing(SessT::PRACTICE, cars);

    ASSERT_EQ(t->cells.size(), rowCount);
    for (std::uint32_t row = 0; row < rowCount; ++row) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> expected;  // clock, car id
        for (std::uint32_t c = 0; c < carCount; ++c)
            if (row < words[c].size()) expected.emplace_back(words[c][row], 100 + c);
        // Pairs sort by clock first. As the clocks of a row differ, the car id never decides the
        // order.
        std::sort(expected.begin(), expected.end());
        std::vector<std::pair<std::uint32_t, std::uint32_t>> got;
        for (const TimingCell& cell : t->cells[row]) {
            EXPECT_EQ(cell.lapIndex, row);
            got.emplace_back(cell.clock, cell.carId);
        }
        EXPECT_EQ(got, expected) << "row " << row;
    }
}

TEST_F(TimingTest, TimingOutlivesTheEventItWasMadeFor) {
    Session session;
    {
        auto event = std::make_unique<Event>();
        event->entries = Entries({entry(7, 17, 70)});
        session.type = SessT::PRACTICE;
        session.timing = timing(SessT::PRACTICE, {car(7, {1000, 62000})}, event->entries);
        event->sessions.push_back(session);
        // The move gives the entries a new home, the reset frees the old one, and the block's end
        // destroys the new one too. A timing that pointed to either would dangle when asked for
        // number 17 below. The session copy outside keeps the timing itself alive.
        Event moved = std::move(*event);
        event.reset();
    }
    EXPECT_EQ(session.timing->lapTimesText(7),
              "Car number 17 laptimes\n  0:     1.000  \n  1:  1:01.000  \n\n");
}

// ---------------------------------------------------------------------------
// Compact tables and lookups by car id

TEST(LapListTest, KeepsEveryClockAndState) {
    // The edges of the 24-bit clock, each paired with states up to 0xFF. Clock and state must not
    // spill into each other, even for state bits that decodeLap does not set in these tests.
    const std::uint32_t clocks[] = {0, 1, 4500, 0x00FFFFFEu, 0x00FFFFFFu};
    const std::uint8_t states[] = {0, 0x01, 0x10, 0x40, 0x51, 0xFF};
    std::vector<TimedLap> plain;
    for (const std::uint32_t clock : clocks)
        for (const std::uint8_t state : states) plain.push_back(TimedLap{clock, state});
    const LapList laps(plain);
    ASSERT_EQ(laps.size(), plain.size());
    std::size_t i = 0;
    for (const TimedLap lap : laps) {
        EXPECT_EQ(lap.clock, plain[i].clock) << i;
        EXPECT_EQ(lap.state, plain[i].state) << i;
        EXPECT_EQ(laps[i].clock, plain[i].clock) << i;
        ++i;
    }
    // Catches an iteration that stops early, which the checks inside the loop would not notice.
    EXPECT_EQ(i, plain.size());
    EXPECT_EQ(laps.back().clock, 0x00FFFFFFu);
    EXPECT_EQ(laps.back().state, 0xFF);

    // A clock comes from 24 bits of a lap word; more is a fault of the caller.
    LapList more;
    // 0x01000000 needs a 25th bit. The refusal comes before anything is stored, so the list is
    // still empty.
    EXPECT_THROW(more.push_back(TimedLap{0x01000000u, 0}), Exception);
    EXPECT_TRUE(more.empty());
}

namespace {

// Cars with the given numbers of crossings and ids, crossing in a new order
// at every row; every clock of a row differs.
std::vector<std::vector<std::uint32_t>> crossingWords(const std::vector<std::uint32_t>& counts,
                                                      std::mt19937& rng) {
    std::vector<std::vector<std::uint32_t>> words(counts.size());
    std::vector<std::uint32_t> place(counts.size());
    std::iota(place.begin(), place.end(), 0u);
    constexpr std::uint32_t states[] = {0, 0x40000000u, 0x10000000u, 0x80000000u, 0xD0000000u};
    // max_element gives the end iterator for an empty list, which must not be read.
    const std::uint32_t rows = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
    for (std::uint32_t row = 0; row < rows; ++row) {
        // A new order is drawn at rows 0, 3, 6 and so on, and kept for the two rows after each.
        if (row % 3 == 0) std::shuffle(place.begin(), place.end(), rng);
        for (std::uint32_t k = 0; k < place.size(); ++k) {
            const std::uint32_t c = place[k];
            // With fewer than 3000 cars, clocks of different rows do not overlap. The longest
            // case, 5000 rows, ends near 4999 * 3000 = 14997000, still below 24 bits, so the OR
            // adds only flags. A car that has stopped draws no random number.
            if (row < counts[c]) words[c].push_back((row * 3000u + k) | states[rng() % 5]);
        }
    }
    return words;
}

// The rows as they were built before: each crossing put in its row, each
// row sorted.
std::vector<std::vector<TimingCell>> plainRows(const std::vector<TimingEntry>& list) {
    std::vector<std::vector<TimingCell>> rows;
    for (const TimingEntry& e : list) {
        for (std::uint32_t i = 0; i < e.laps.size(); ++i) {
            // Grows by one row at a time as longer cars come. A car with crossing i also has the
            // earlier ones, so no row stays empty.
            if (rows.size() <= i) rows.resize(i + 1);
            rows[i].push_back(TimingCell{e.carId, e.driverId, i, e.laps[i].clock, e.laps[i].state});
        }
    }
    for (auto& row : rows) std::sort(row.begin(), row.end());
    return rows;
}

void expectSameCell(const TimingCell& got, const TimingCell& want) {
    EXPECT_EQ(got.carId, want.carId);
    EXPECT_EQ(got.driverId, want.driverId);
    EXPECT_EQ(got.lapIndex, want.lapIndex);
    EXPECT_EQ(got.clock, want.clock);
    EXPECT_EQ(got.state, want.state);
}

// The race classification as it was made before, from plain rows.
std::vector<RaceResult> plainClassification(const std::vector<std::vector<TimingCell>>& cells) {
    std::vector<RaceResult> result;
    // Without this, front() and back() below would read from an empty list.
    if (cells.empty()) return result;
    const auto lastRow = static_cast<std::uint32_t>(cells.size() - 1);
    // The first car over the line at crossing 0 sets time zero, and the first in the last row is
    // the winner. They can be different cars.
    const TimingCell start = cells.front().front();
    const TimingCell winner = cells.back().front();
    std::vector<std::uint32_t> placed;
    // Runs from the last row down to 0. Testing before the decrement keeps the unsigned counter
    // from wrapping below zero in the body.
    for (std::uint32_t k = lastRow + 1; k-- > 0;) {
        const std::vector<TimingCell>& row = cells[k];
        for (std::size_t p = 0; p < row.size(); ++p) {
            const TimingCell& c = row[p];
            // A car is placed by its highest crossing, met first, and skipped in the earlier rows.
            // A second car with the same id is skipped too.
            if (std::find(placed.begin(), placed.end(), c.carId) != placed.end()) continue;
            RaceResult r;
            r.carId = c.carId;
            r.driverId = c.driverId;
            r.laps = k;
            r.time = c.clock - start.clock;
            if (k == lastRow) {
                r.gap = c.clock - winner.clock;
                r.diff = p == 0 ? 0 : c.clock - row[p - 1].clock;
            } else {
                // The signed difference tells before from after the finish: 125000 - 181000 is
                // negative, so the car is DNF, while 186000 - 181000 = 5000 is its gap.
                const auto d = static_cast<std::int32_t>(c.clock - winner.clock);
                if (d >= 0) {
                    r.gap = static_cast<std::uint32_t>(d);
                } else {
                    r.gap = c.clock - row.front().clock;
                    r.remark = "DNF";
                }
                // The car ahead is taken from the row, even if it is already placed. The first of
                // a row below the last has none, so its diff is noTime.
                r.diff = p == 0 ? noTime : c.clock - row[p - 1].clock;
            }
            result.push_back(r);
            placed.push_back(c.carId);
        }
    }
    return result;
}

}  // namespace

TEST_F(TimingTest, CellsInOneListGiveTheRowsOfAPlainBuild) {
    std::mt19937 rng(3);
    std::vector<std::uint32_t> many;
    for (int c = 0; c < 200; ++c) many.push_back(rng() % 31);
    // Covers no cars, cars without crossings, one long car, uneven lengths with gaps, a long car
    // between short ones, and 200 cars with 0 to 30 crossings.
    const std::vector<std::vector<std::uint32_t>> cases = {
        {}, {0, 0}, {1}, {5000}, {3, 0, 7, 7, 1, 2}, {2, 4000, 1}, many};
    for (const auto& counts : cases) {
        SCOPED_TRACE(::testing::Message() << counts.size() << " cars");
        const auto words = crossingWords(counts, rng);
        std::vector<CarLaps> cars;
        for (std::size_t c = 0; c < counts.size(); ++c)
            cars.push_back(car(static_cast<std::uint32_t>(10 + c % 50), words[c]));
        // The ids repeat after 50 cars, so the last case has four cars for each id, and only ids
        // 10 and 11 have a driver. A race is needed for the classification below.
        const auto t = timing(SessT::RACE, cars, Entries({entry(10, 1, 110), entry(11, 2, 111)}));
        const auto want = plainRows(t->timingEntries);

        ASSERT_EQ(t->cells.size(), want.size());
        EXPECT_EQ(t->cells.empty(), want.empty());
        std::size_t k = 0;
        for (const TimingRow& row : t->cells) {
            ASSERT_LT(k, want.size());
            ASSERT_EQ(row.size(), want[k].size()) << "row " << k;
            ASSERT_FALSE(row.empty());
            std::size_t p = 0;
            for (const TimingCell& cell : row) expectSameCell(cell, want[k][p++]);
            expectSameCell(t->cells[k][0], want[k].front());
            expectSameCell(t->cells[k].back(), want[k].back());
            ++k;
        }
        EXPECT_EQ(k, want.size());
        const std::vector<RaceResult> plain = plainClassification(want);
        // These rows point to the remark texts in plain, which must stay in scope until the
        // comparison is done.
        std::vector<Row> rows;
        for (const RaceResult& r : plain)
            rows.push_back({r.carId, r.laps, r.time, r.gap, r.diff, r.remark.c_str()});
        expectRows(t->raceClassification(), rows);
    }
}

TEST_F(TimingTest, LookupsByCarIdTakeTheFirstOfDuplicates) {
    // Many cars whose ids repeat, some without an entry; entries repeat ids
    // too. Every lookup must agree with a search from the front.
    for (const bool farApart : {false, true}) {
        SCOPED_TRACE(farApart ? "ids far apart" : "ids close together");
        std::mt19937 rng(5);
        std::vector<std::uint32_t> counts;
        std::vector<std::uint32_t> ids;
        for (int c = 0; c < 400; ++c) {
            counts.push_back(rng() % 6);
            // In the second round cars 3, 100, 197, 294 and 391 share the largest possible id, far
            // from the others in 1 to 300. A table indexed directly by id would not do there.
            ids.push_back(farApart && c % 97 == 3 ? 0xFFFFFFFFu : 1 + rng() % 300);
        }
        std::vector<Entry> list;
        // Entry ids run from 1 to 320 and repeat. Number and driver id both carry i, so a wrong
        // choice among duplicates shows up.
        for (int i = 0; i < 350; ++i)
            list.push_back(entry(1 + rng() % 320, static_cast<std::int16_t>(i), 5000u + i));
        const Entries entries(list);
        const auto words = crossingWords(counts, rng);
        std::vector<CarLaps> cars;
        for (std::size_t c = 0; c < counts.size(); ++c) cars.push_back(car(ids[c], words[c]));
        const auto t = timing(SessT::PRACTICE, cars, entries);

        ASSERT_EQ(t->timingEntries.size(), cars.size());
        // The reference lookup: a plain search from the front, null when no car has the id.
        const auto firstCar = [&](std::uint32_t id) -> const TimingEntry* {
            for (const TimingEntry& e : t->timingEntries)
                if (e.carId == id) return &e;
            return nullptr;
        };
        std::size_t lines = 0;
        for (std::size_t c = 0; c < cars.size(); ++c) {
            const TimingEntry& e = t->timingEntries[c];
            EXPECT_EQ(e.carId, ids[c]);
            ASSERT_EQ(e.laps.size(), words[c].size());
            const Entry* owner = entries.find(ids[c]);
            EXPECT_EQ(e.driverId, owner ? owner->drivers.list.front().id : 0u) << c;
            // A car's table shows the laps of the first car with its id.
            lines += 2 + firstCar(e.carId)->laps.size();
        }
        const std::string all = t->allLapTimesText();
        EXPECT_EQ(static_cast<std::size_t>(std::count(all.begin(), all.end(), '\n')), lines);
        EXPECT_EQ(t->allLapTimesTextLength(), all.size());

        std::vector<std::uint32_t> asked = ids;
        // Ids that no car has, below, between and above the used ones. 301 may still have an
        // entry, which then gives a heading with its number but no laps.
        asked.insert(asked.end(), {0u, 0xFFFFFFFEu, 301u, 999u});
        for (const std::uint32_t id : asked) {
            const TimingEntry* want = firstCar(id);
            const std::vector<TimedLap> laps = t->lapsOf(id);
            // When want is null the laps must be empty, so the loop below does not read through
            // it.
            ASSERT_EQ(laps.size(), want ? want->laps.size() : 0u) << id;
            for (std::size_t i = 0; i < laps.size(); ++i) EXPECT_EQ(laps[i].clock, want->laps[i].clock) << id;
            const std::string text = t->lapTimesText(id);
            const std::string head = format("Car number %d laptimes\n", entries.getEntry(id).number);
            // rfind from position 0 can match only at the start, so this tests that the text
            // begins with the heading.
            EXPECT_EQ(text.rfind(head, 0), 0u) << id;
            EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), laps.size() + 2)
                << id;
        }
    }
}
