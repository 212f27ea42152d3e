// Timing of one session: lap tables, best laps, race order, time texts.
//
// Every time is an unsigned 32-bit count of ms; differences of clocks wrap
// modulo 2^32 and are compared unsigned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data.h"
#include "rpylib.h"

// The time that has no value; prints as "-.---".
constexpr std::uint32_t noTime = 0x80000001u;

// Lap state bits.
constexpr std::uint8_t lapOffTrack = 0x40;
constexpr std::uint8_t lapInvalid = 0x10;
constexpr std::uint8_t lapUnknown = 0x01;

// One line crossing of one car.
struct TimedLap {
    std::uint32_t clock = 0;
    std::uint8_t state = 0;
};

// State bits of a lap word's flag byte: bit 0x40 and 0x10 carry over, any
// other bit set becomes lapUnknown.
std::uint8_t lapState(std::uint8_t flagByte);
TimedLap decodeLap(LapTime word);

// "Off Track", "Invalid", "Unknown" for the bits set, in that order, joined
// by blanks.
std::string stateWords(std::uint32_t state);

// The longest text of stateWords: "Off Track Invalid Unknown".
constexpr std::size_t maxStateText = 25;

// stateWords without a copy, for the lap tables.
inline std::string_view stateText(std::uint32_t state) {
    // Every combination of the three bits, in the order off track, invalid, unknown.
    static constexpr std::string_view texts[8] = {
        "", "Unknown", "Invalid", "Invalid Unknown",
        "Off Track", "Off Track Unknown", "Off Track Invalid", "Off Track Invalid Unknown"};
    const std::uint32_t index = ((state & lapOffTrack) ? 4u : 0u) | ((state & lapInvalid) ? 2u : 0u) |
                                ((state & lapUnknown) ? 1u : 0u);
    return texts[index];
}

// "h:mm:ss.mmm", "m:ss.mmm" or "s.mmm"; noTime gives "-.---".
std::string formatTime(std::uint32_t ms);

// The longest text of formatTime, "1193:02:47.295", and the room that
// putTime needs.
constexpr std::size_t maxTimeText = 14;

// For loops that build their lines themselves: each writes at w, right-aligned
// in width characters (at most 9), and returns the end of what it wrote.
// formatTime(ms); needs maxTimeText bytes of room.
char* putTime(char* w, std::uint32_t ms, std::size_t width);
// The most digits of a 64-bit number.
constexpr std::size_t maxNumberText = 20;
// A number in decimal; needs max(width, maxNumberText) bytes of room.
char* putNumber(char* w, std::uint64_t value, std::size_t width);

// One car's crossings; crossing 0 starts lap 1, crossing i ends lap i.
struct TimingEntry {
    std::uint32_t carId = 0;
    std::uint32_t driverId = 0;
    std::vector<TimedLap> laps;
};

struct TimingCell {
    std::uint32_t carId = 0;
    std::uint32_t driverId = 0;
    std::uint32_t lapIndex = 0;
    std::uint32_t clock = 0;
    std::uint32_t state = 0;

    friend bool operator<(const TimingCell& a, const TimingCell& b) {
        if (a.lapIndex != b.lapIndex) return a.lapIndex < b.lapIndex;
        return a.clock < b.clock;
    }
};

struct BestLapResult {
    std::uint32_t carId = 0;
    std::uint32_t driverId = 0;
    std::uint32_t lap = 0;
    std::uint32_t lapTime = 0;
    std::uint32_t clock = 0;
    std::uint32_t gap = 0;
    std::uint32_t validLaps = 0;
    std::uint32_t totalLaps = 0;
    std::string remark;

    friend bool operator<(const BestLapResult& a, const BestLapResult& b) {
        return a.lapTime < b.lapTime;
    }
};

struct RaceResult {
    std::uint32_t carId = 0;
    std::uint32_t driverId = 0;
    std::uint32_t laps = 0;
    std::uint32_t time = 0;
    std::uint32_t gap = 0;
    std::uint32_t diff = 0;
    std::string remark;

    // More laps first, then the smaller time.
    friend bool operator<(const RaceResult& a, const RaceResult& b) {
        if (a.laps != b.laps) return a.laps > b.laps;
        return a.time < b.time;
    }
};

using TimingRow = std::vector<TimingCell>;

// The timing of one session. The tables are filled by the constructor of a
// game's class and only read afterwards.
class Timing {
public:
    virtual ~Timing() = 0;

    Timing(const Timing&) = delete;
    Timing& operator=(const Timing&) = delete;

    // Row k holds crossing k of every car that made it, ordered by clock.
    virtual std::vector<TimingRow> makeCells(const std::vector<TimingEntry>& list) const;
    // Best lap of every car that has one, fastest first, with its gap.
    virtual std::vector<BestLapResult> bestLaps() const;
    virtual BestLapResult bestLap(const TimingEntry& entry) const;
    // Smallest lap time among the laps not flagged Invalid; 0 when none.
    virtual std::uint32_t fastestLapTime(const std::vector<TimedLap>& laps) const;
    // Race order from the running order: one row per car with a crossing.
    virtual std::vector<RaceResult> raceClassification() const;
    // Race order from each car's final clock alone.
    virtual std::vector<RaceResult> raceResults() const;
    virtual RaceResult raceResult(const TimingEntry& entry) const;
    // Crossings of the first car with this id; empty when none.
    virtual std::vector<TimedLap> lapsOf(std::uint32_t carId) const;
    virtual std::string lapTimesText(std::uint32_t carId) const;
    virtual std::string allLapTimesText() const;
    // The same texts appended to out, which a report of many laps needs:
    // it saves a copy of every table.
    virtual void appendLapTimesText(std::string& out, std::uint32_t carId) const;
    virtual void appendAllLapTimesText(std::string& out) const;
    // The number of lap lines that allLapTimesText holds.
    std::size_t lapLines() const;
    virtual std::string timingText() const;

    // The session record as given, without its timing.
    Session session;
    // Shared with the event.
    Entries entries;
    // 0 testing or practice, 1 race.
    std::int32_t kind = 0;
    std::vector<TimingEntry> timingEntries;
    std::vector<TimingRow> cells;

protected:
    Timing(const Session& session, const Entries& entries);

private:
    void requireRace() const;
    const TimingEntry* findCar(std::uint32_t carId) const;
};

class TimingGPL : public Timing {
public:
    TimingGPL(const Session& session, const RpySession& laps, const Entries& entries);

    virtual void loadLaps(const std::vector<CarLaps>& cars);
};
