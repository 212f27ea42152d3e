// Timing of one session: lap tables, best laps, race order, time texts.
//
// Every time is an unsigned 32-bit count of ms; differences of clocks wrap
// modulo 2^32 and are compared unsigned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "event.h"
#include "textroom.h"

// The replay's records, which only the building of a timing reads.
struct LapTime;
struct CarLaps;
struct RpySession;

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
// formatTime(ms).size() without the text.
std::size_t timeTextLength(std::uint32_t ms);

// For loops that build their lines themselves: each writes at the start of
// the room, right-aligned in width characters (at most 9), and returns the
// room after what it wrote.
// formatTime(ms); needs maxTimeText bytes of room.
TextRoom putTime(TextRoom room, std::uint32_t ms, std::size_t width);
// The most digits of a 64-bit number.
constexpr std::size_t maxNumberText = 20;
// A number in decimal; needs max(width, maxNumberText) bytes of room.
TextRoom putNumber(TextRoom room, std::uint64_t value, std::size_t width);
// The number of its decimal digits.
std::size_t decimalDigits(std::uint64_t value);

// Walks a list whose elements are made when read: Owner is a pointer to the
// list, or a copy of it when it is a view.
template <class Owner>
class MadeIterator {
    static const auto& list(const Owner& owner) {
        if constexpr (std::is_pointer_v<Owner>)
            return *owner;
        else
            return owner;
    }

public:
    using value_type = std::remove_cvref_t<decltype(list(std::declval<const Owner&>())[0])>;
    using difference_type = std::ptrdiff_t;
    using reference = value_type;
    using pointer = void;
    using iterator_category = std::input_iterator_tag;

    MadeIterator() = default;
    MadeIterator(Owner owner, std::size_t index) : owner_(owner), index_(index) {}

    value_type operator*() const { return list(owner_)[index_]; }
    MadeIterator& operator++() {
        ++index_;
        return *this;
    }
    MadeIterator operator++(int) {
        MadeIterator before = *this;
        ++index_;
        return before;
    }
    friend bool operator==(const MadeIterator& a, const MadeIterator& b) { return a.index_ == b.index_; }

private:
    Owner owner_{};
    std::size_t index_ = 0;
};

// A car's crossings, four bytes each: the clock in the low 24 bits, as the
// replay holds it, and the state in the byte above. A session of millions
// of laps is held in little more than the replay's own size.
class LapList {
public:
    using value_type = TimedLap;
    using iterator = MadeIterator<const LapList*>;
    using const_iterator = iterator;

    LapList() = default;
    LapList(std::initializer_list<TimedLap> laps);
    LapList(const std::vector<TimedLap>& laps);

    std::size_t size() const { return words_.size(); }
    bool empty() const { return words_.empty(); }
    TimedLap operator[](std::size_t i) const {
        const std::uint32_t w = words_[i];
        return TimedLap{w & clockMask, static_cast<std::uint8_t>(w >> 24)};
    }
    TimedLap front() const { return (*this)[0]; }
    TimedLap back() const { return (*this)[size() - 1]; }
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, size()}; }

    void reserve(std::size_t laps) { words_.reserve(laps); }
    // A clock takes 24 bits; a larger one is refused.
    void push_back(const TimedLap& lap);

    friend bool operator==(const LapList& a, const LapList& b) = default;

private:
    static constexpr std::uint32_t clockMask = 0x00FFFFFFu;
    std::vector<std::uint32_t> words_;
};

// One car's crossings; crossing 0 starts lap 1, crossing i ends lap i.
struct TimingEntry {
    std::uint32_t carId = 0;
    std::uint32_t driverId = 0;
    LapList laps;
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

// One row of the running order: crossing lapIndex of every car that made
// it, by clock. A view into TimingCells; each cell is made when read from
// its car's TimingEntry.
class TimingRow {
public:
    using value_type = TimingCell;
    using iterator = MadeIterator<TimingRow>;
    using const_iterator = iterator;

    TimingRow() = default;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    TimingCell operator[](std::size_t p) const {
        const TimingEntry& car = (*cars_)[places_[p]];
        const TimedLap lap = car.laps[lapIndex_];
        return TimingCell{car.carId, car.driverId, lapIndex_, lap.clock, lap.state};
    }
    TimingCell front() const { return (*this)[0]; }
    TimingCell back() const { return (*this)[size_ - 1]; }
    iterator begin() const { return {*this, 0}; }
    iterator end() const { return {*this, size_}; }

private:
    friend class TimingCells;
    TimingRow(const std::vector<TimingEntry>* cars, const std::uint32_t* places, std::size_t size,
              std::uint32_t lapIndex)
        : cars_(cars), places_(places), size_(size), lapIndex_(lapIndex) {}

    const std::vector<TimingEntry>* cars_ = nullptr;
    const std::uint32_t* places_ = nullptr;
    std::size_t size_ = 0;
    std::uint32_t lapIndex_ = 0;
};

// The running order of a session, all rows in one list: row k holds
// crossing k of every car that made it, ordered by clock. A cell is the
// place of its car in the TimingEntry list, four bytes; the list must
// outlive the cells.
class TimingCells {
public:
    using value_type = TimingRow;
    using iterator = MadeIterator<const TimingCells*>;
    using const_iterator = iterator;

    TimingCells() = default;
    explicit TimingCells(const std::vector<TimingEntry>& list);

    // The number of rows: the most crossings of any car.
    std::size_t size() const { return counts_.empty() ? 0 : counts_.back(); }
    bool empty() const { return size() == 0; }
    TimingRow operator[](std::size_t k) const;
    TimingRow front() const { return (*this)[0]; }
    TimingRow back() const { return (*this)[size() - 1]; }
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, size()}; }

private:
    // Where row k starts in places_.
    std::size_t rowStart(std::size_t k) const;

    const std::vector<TimingEntry>* cars_ = nullptr;
    // Row after row.
    std::vector<std::uint32_t> places_;
    // Every car's number of crossings, ascending, and the sums of the
    // counts before each: row k holds a cell of every car with more than k
    // crossings, so these give where each row starts without a list of
    // starts as long as the rows.
    std::vector<std::uint32_t> counts_;
    std::vector<std::uint64_t> countsBefore_;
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

// The timing of one session. The tables are filled by the constructor of a
// game's class and only read afterwards.
class Timing {
public:
    virtual ~Timing() = 0;

    Timing(const Timing&) = delete;
    Timing& operator=(const Timing&) = delete;

    // Row k holds crossing k of every car that made it, ordered by clock.
    // The cells read list, which must outlive them.
    virtual TimingCells makeCells(const std::vector<TimingEntry>& list) const;
    // Best lap of every car that has one, fastest first, with its gap.
    virtual std::vector<BestLapResult> bestLaps() const;
    virtual BestLapResult bestLap(const TimingEntry& entry) const;
    // Smallest lap time among the laps not flagged Invalid; 0 when none.
    virtual std::uint32_t fastestLapTime(const LapList& laps) const;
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
    // The length of allLapTimesText, for a report to reserve before it: a
    // buffer that grows is copied, and held twice while it is.
    std::size_t allLapTimesTextLength() const;
    virtual std::string timingText() const;

    // The session record as given, without its timing.
    Session session;
    // Shared with the event.
    Entries entries;
    // 0 testing or practice, 1 race.
    std::int32_t kind = 0;
    std::vector<TimingEntry> timingEntries;
    // Rows of cells made from timingEntries.
    TimingCells cells;

protected:
    Timing(const Session& ofSession, const Entries& sharedEntries);
    // For lookups by car id: after timingEntries is filled.
    void indexCars();

private:
    void requireRace() const;
    const TimingEntry* findCar(std::uint32_t carId) const;

    IdIndex carIndex_;
};

class TimingGPL : public Timing {
public:
    TimingGPL(const Session& ofSession, const RpySession& laps, const Entries& sharedEntries);

    virtual void loadLaps(const std::vector<CarLaps>& cars);
};
