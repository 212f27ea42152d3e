#include "timing.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>
#include <unordered_set>

#include "auxlib.h"
#include "rpylib.h"

std::uint8_t lapState(std::uint8_t flagByte) {
    std::uint8_t state = 0;
    if (flagByte & lapOffTrack) state |= lapOffTrack;
    if (flagByte & lapInvalid) state |= lapInvalid;
    // Only the off-track and invalid bits are understood; any other is "unknown".
    if ((flagByte | (lapOffTrack | lapInvalid)) != (lapOffTrack | lapInvalid)) state |= lapUnknown;
    return state;
}

TimedLap decodeLap(LapTime word) {
    return TimedLap{word.clock(), lapState(word.flags())};
}

std::string stateWords(std::uint32_t state) { return std::string(stateText(state)); }

// The writers below are built by hand, forward and with stores of fixed
// size where they can: every lap of a lap table comes through them.

namespace {

// "00" to "99", for two digits at once.
constexpr std::array<char, 200> digitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

char* putTwo(char* w, std::uint32_t v) {
    std::memcpy(w, &digitPairs[2 * v], 2);
    return w + 2;
}

// One digit below ten, else two.
char* putOneOrTwo(char* w, std::uint32_t v) {
    if (v >= 10u) return putTwo(w, v);
    *w = static_cast<char>('0' + v);
    return w + 1;
}

// putNumber at w; returns the end of its text.
char* writeNumber(char* w, std::uint64_t value, std::size_t width) {
    if (value < 1000u && width <= 3) {
        const auto v = static_cast<std::uint32_t>(value);
        const std::size_t length = v >= 100u ? 3 : v >= 10u ? 2 : 1;
        // Blanks first, then the digits over them.
        std::memcpy(w, "   ", 3);
        w += width > length ? width - length : 0;
        if (v >= 100u) {
            *w++ = static_cast<char>('0' + v / 100u);
            return putTwo(w, v % 100u);
        }
        return putOneOrTwo(w, v);
    }
    const std::size_t length = decimalDigits(value);
    for (std::size_t pad = length; pad < width; ++pad) *w++ = ' ';
    char* p = w + length;
    do {
        *--p = static_cast<char>('0' + value % 10u);
        value /= 10u;
    } while (value != 0);
    return w + length;
}

}  // namespace

std::size_t decimalDigits(std::uint64_t v) {
    std::size_t n = 1;
    for (; v >= 10u; v /= 10u) ++n;
    return n;
}

TextRoom putNumber(TextRoom room, std::uint64_t value, std::size_t width) {
    return room.after(writeNumber(room.reserve(std::max(width, maxNumberText)), value, width));
}

TextRoom putTime(TextRoom room, std::uint32_t ms, std::size_t width) {
    assert(width <= 9);
    char* w = room.reserve(maxTimeText);
    // Blanks for the widest padding first; the text then goes over them.
    std::memcpy(w, "         ", 9);
    if (ms == noTime) {
        constexpr std::string_view none = "-.---";
        w += width > none.size() ? width - none.size() : 0;
        std::memcpy(w, none.data(), none.size());
        return room.after(w + none.size());
    }
    const std::uint32_t totalSeconds = ms / 1000u;
    const std::uint32_t millis = ms - totalSeconds * 1000u;
    const std::uint32_t totalMinutes = totalSeconds / 60u;
    const std::uint32_t seconds = totalSeconds - totalMinutes * 60u;
    // "h:mm:ss.mmm", "m:ss.mmm" or "s.mmm".
    if (totalMinutes >= 60u) {
        const std::uint32_t hours = totalMinutes / 60u;
        w = writeNumber(w, hours, 0);
        *w++ = ':';
        w = putTwo(w, totalMinutes - hours * 60u);
        *w++ = ':';
        w = putTwo(w, seconds);
    } else if (totalMinutes > 0) {
        const std::size_t length = totalMinutes >= 10u ? 9 : 8;
        w += width > length ? width - length : 0;
        w = putOneOrTwo(w, totalMinutes);
        *w++ = ':';
        w = putTwo(w, seconds);
    } else {
        const std::size_t length = seconds >= 10u ? 6 : 5;
        w += width > length ? width - length : 0;
        w = putOneOrTwo(w, seconds);
    }
    const std::uint32_t hundreds = millis / 100u;
    w[0] = '.';
    w[1] = static_cast<char>('0' + hundreds);
    putTwo(w + 2, millis - hundreds * 100u);
    return room.after(w + 4);
}

std::size_t timeTextLength(std::uint32_t ms) {
    if (ms == noTime) return 5;
    const std::uint32_t totalMinutes = ms / 60000u;
    if (totalMinutes >= 60u) return decimalDigits(totalMinutes / 60u) + 10;
    if (totalMinutes > 0) return totalMinutes >= 10u ? 9 : 8;
    return ms >= 10000u ? 6 : 5;
}

std::string formatTime(std::uint32_t ms) {
    char buf[maxTimeText];
    return std::string(buf, putTime({buf, std::end(buf)}, ms, 0).at());
}

// ---------------------------------------------------------------------------
// Lap lists and cells

LapList::LapList(std::initializer_list<TimedLap> laps) : LapList(std::vector<TimedLap>(laps)) {}

LapList::LapList(const std::vector<TimedLap>& laps) {
    words_.reserve(laps.size());
    for (const TimedLap& lap : laps) push_back(lap);
}

void LapList::push_back(const TimedLap& lap) {
    if (lap.clock > clockMask) throw Exception(format("Lap clock %d does not fit 24 bits", lap.clock));
    words_.push_back(lap.clock | std::uint32_t{lap.state} << 24);
}

namespace {

// Insertion sort, which takes about linear time on keys that are nearly in
// order; when the keys turn out to be far from it, std::sort finishes.
void sortNearlySorted(std::vector<std::uint64_t>& keys) {
    const std::size_t budget = 8 * keys.size() + 16;
    std::size_t moves = 0;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const std::uint64_t key = keys[i];
        std::size_t j = i;
        for (; j > 0 && keys[j - 1] > key; --j) keys[j] = keys[j - 1];
        keys[j] = key;
        moves += i - j;
        if (moves > budget) {
            std::sort(keys.begin(), keys.end());
            return;
        }
    }
}

}  // namespace

TimingCells::TimingCells(const std::vector<TimingEntry>& list) : cars_(&list) {
    // (A replay's car list is far too short for its places to need more
    // than 32 bits, and a car's crossings as well.)
    counts_.reserve(list.size());
    for (const TimingEntry& e : list) counts_.push_back(static_cast<std::uint32_t>(e.laps.size()));
    std::sort(counts_.begin(), counts_.end());
    countsBefore_.reserve(counts_.size() + 1);
    std::uint64_t sum = 0;
    countsBefore_.push_back(sum);
    for (const std::uint32_t count : counts_) countsBefore_.push_back(sum += count);
    places_.reserve(sum);

    // Row by row: the row's cells are ordered as keys of the clock and the
    // car's place in the list, which sort much faster than the cells. All
    // cells of a row have the same lapIndex, so this is the order of the
    // cells. The cars cross in nearly the order of their previous
    // crossing, so each row starts from the order of the row before.
    std::vector<std::uint32_t> order(list.size());
    for (std::size_t car = 0; car < list.size(); ++car) order[car] = static_cast<std::uint32_t>(car);
    std::vector<std::uint64_t> keys;
    keys.reserve(list.size());
    for (std::size_t i = 0; i < size(); ++i) {
        keys.clear();
        for (const std::uint32_t car : order) {
            if (i < list[car].laps.size()) keys.push_back(std::uint64_t{list[car].laps[i].clock} << 32 | car);
        }
        sortNearlySorted(keys);
        order.clear();
        for (const std::uint64_t key : keys) order.push_back(static_cast<std::uint32_t>(key));
        places_.insert(places_.end(), order.begin(), order.end());
    }
}

std::size_t TimingCells::rowStart(std::size_t k) const {
    // Every car with fewer than k crossings has all of them in the rows
    // before, every other car k of them.
    const std::size_t fewer =
        static_cast<std::size_t>(std::lower_bound(counts_.begin(), counts_.end(), k) - counts_.begin());
    return static_cast<std::size_t>(countsBefore_[fewer] + std::uint64_t{counts_.size() - fewer} * k);
}

TimingRow TimingCells::operator[](std::size_t k) const {
    const std::size_t start = rowStart(k);
    return TimingRow(cars_, places_.data() + start, rowStart(k + 1) - start, static_cast<std::uint32_t>(k));
}

// ---------------------------------------------------------------------------
// Timing

Timing::Timing(const Session& ofSession, const Entries& sharedEntries)
    : session(ofSession), entries(sharedEntries) {
    // The session owns its timing; a back reference would keep both alive.
    this->session.timing.reset();
}

Timing::~Timing() = default;

TimingCells Timing::makeCells(const std::vector<TimingEntry>& list) const { return TimingCells(list); }

namespace {

std::uint32_t carIdOf(const TimingEntry& e) { return e.carId; }

}  // namespace

void Timing::indexCars() { carIndex_ = IdIndex(timingEntries, carIdOf); }

BestLapResult Timing::bestLap(const TimingEntry& entry) const {
    std::uint32_t previous = 0;
    std::uint32_t valid = 0;
    std::uint32_t total = 0;
    bool found = false;
    BestLapResult best;
    for (std::size_t i = 0; i < entry.laps.size(); ++i) {
        const TimedLap lap = entry.laps[i];
        const std::uint32_t lapTime = lap.clock - previous;
        // An invalid lap still ends where the next one starts.
        previous = lap.clock;
        if (i == 0) continue;
        ++total;
        if (lap.state & lapInvalid) continue;
        ++valid;
        // On equal times the later lap wins.
        if (!found || lapTime <= best.lapTime) {
            found = true;
            best = BestLapResult{entry.carId, entry.driverId, static_cast<std::uint32_t>(i),
                                 lapTime, lap.clock, 0xFFFFFFFFu, 0, 0, stateWords(lap.state)};
        }
    }
    if (!found) {
        BestLapResult none;
        none.carId = entry.carId;
        none.driverId = entry.driverId;
        none.remark = "no time";
        return none;
    }
    best.validLaps = valid;
    best.totalLaps = total;
    return best;
}

std::vector<BestLapResult> Timing::bestLaps() const {
    std::vector<BestLapResult> rows;
    for (const TimingEntry& e : timingEntries) {
        BestLapResult r = bestLap(e);
        if (r.lapTime != 0) rows.push_back(std::move(r));
    }
    std::sort(rows.begin(), rows.end());
    if (!rows.empty()) {
        const std::uint32_t fastest = rows.front().lapTime;
        for (BestLapResult& r : rows) r.gap = r.lapTime - fastest;
    }
    return rows;
}

std::uint32_t Timing::fastestLapTime(const LapList& laps) const {
    std::uint32_t previous = 0;
    bool found = false;
    std::uint32_t fastest = 0;
    for (std::size_t i = 0; i < laps.size(); ++i) {
        const std::uint32_t lapTime = laps[i].clock - previous;
        previous = laps[i].clock;
        if (i == 0 || (laps[i].state & lapInvalid)) continue;
        if (!found || lapTime < fastest) fastest = lapTime;
        found = true;
    }
    return fastest;
}

void Timing::requireRace() const {
    if (session.type != SessT::RACE)
        throw Exception("Race results asked of a " + toString(session.type) + " session");
}

std::vector<RaceResult> Timing::raceClassification() const {
    requireRace();
    std::vector<RaceResult> result;
    if (cells.empty()) return result;

    const std::uint32_t lastRow = static_cast<std::uint32_t>(cells.size() - 1);
    const TimingCell start = cells.front().front();
    const TimingCell winner = cells.back().front();

    std::unordered_set<std::uint32_t> placed;
    placed.reserve(timingEntries.size());

    // From the last crossing back, so each car is placed by its last one.
    // Every car with a crossing is in row 0, so once that many are placed
    // the rows further up hold nobody new.
    const std::size_t cars = cells.front().size();
    for (std::uint32_t k = lastRow + 1; k-- > 0 && placed.size() < cars;) {
        const TimingRow row = cells[k];
        for (std::size_t p = 0; p < row.size(); ++p) {
            const TimingCell c = row[p];
            if (!placed.insert(c.carId).second) continue;

            RaceResult r;
            r.carId = c.carId;
            r.driverId = c.driverId;
            r.laps = k;
            r.time = c.clock - start.clock;
            if (k == lastRow) {
                r.gap = c.clock - winner.clock;
                r.diff = p == 0 ? 0 : c.clock - row[p - 1].clock;
            } else {
                const auto d = static_cast<std::int32_t>(c.clock - winner.clock);
                if (d >= 0) {
                    // Took the line after the winner had finished.
                    r.gap = static_cast<std::uint32_t>(d);
                } else {
                    r.gap = c.clock - row.front().clock;
                    r.remark = "DNF";
                }
                r.diff = p == 0 ? noTime : c.clock - row[p - 1].clock;
            }
            result.push_back(std::move(r));
        }
    }
    return result;
}

RaceResult Timing::raceResult(const TimingEntry& entry) const {
    requireRace();
    RaceResult r;
    r.carId = entry.carId;
    r.driverId = entry.driverId;
    if (entry.laps.empty()) {
        r.remark = "no laps";
        return r;
    }
    const std::size_t laps = entry.laps.size() - 1;
    if (laps > 0x7FFF) throw Exception("Conversion positive overflow");
    r.laps = static_cast<std::uint32_t>(laps);
    r.time = entry.laps.back().clock;
    return r;
}

std::vector<RaceResult> Timing::raceResults() const {
    requireRace();
    std::vector<RaceResult> rows;
    rows.reserve(timingEntries.size());
    for (const TimingEntry& e : timingEntries) rows.push_back(raceResult(e));
    std::sort(rows.begin(), rows.end());
    if (rows.empty()) return rows;

    const std::uint32_t winnerTime = rows.front().time;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        RaceResult& r = rows[i];
        r.diff = (i >= 1 && r.laps == rows[i - 1].laps) ? r.time - rows[i - 1].time : 0;
        // A car without crossings is "no laps", not also "DNF".
        if (r.time < winnerTime && r.remark.empty()) r.remark = "DNF";
    }
    return rows;
}

const TimingEntry* Timing::findCar(std::uint32_t carId) const {
    return carIndex_.find(timingEntries, carId, carIdOf);
}

std::vector<TimedLap> Timing::lapsOf(std::uint32_t carId) const {
    std::vector<TimedLap> laps;
    if (const TimingEntry* car = findCar(carId)) {
        laps.reserve(car->laps.size());
        for (const TimedLap lap : car->laps) laps.push_back(lap);
    }
    return laps;
}

std::string Timing::lapTimesText(std::uint32_t carId) const {
    std::string text;
    appendLapTimesText(text, carId);
    return text;
}

void Timing::appendLapTimesText(std::string& out, std::uint32_t carId) const {
    const std::int16_t number = entries.getEntry(carId).number;
    appendFormat(out, "Car number %d laptimes\n", number);
    if (const TimingEntry* car = findCar(carId)) {
        // "%3d: %9s  %s\n" for every lap, built by hand: a table can hold
        // many thousand laps.
        constexpr std::size_t longestLine = maxNumberText + 2 + maxTimeText + 2 + maxStateText + 1;
        BlockWriter writer(out);
        std::uint32_t previous = 0;
        try {
            for (std::size_t i = 0; i < car->laps.size(); ++i) {
                const TimedLap lap = car->laps[i];
                TextRoom room = putNumber(writer.room(longestLine), i, 3);
                room.put(": ");
                room = putTime(room, lap.clock - previous, 9);
                room.put("  ");
                const std::string_view words = stateText(lap.state);
                if (!words.empty()) room.put(words);
                room.put('\n');
                writer.commit(room);
                previous = lap.clock;
            }
        } catch (const TextRoomOverrun& e) {
            throw Exception(format("Text report writer, lap table of car id %d: %s", carId, e.what()));
        }
        writer.flush();
    }
    out += '\n';
}

std::string Timing::allLapTimesText() const {
    std::string text;
    appendAllLapTimesText(text);
    return text;
}

void Timing::appendAllLapTimesText(std::string& out) const {
    for (const TimingEntry& e : timingEntries) appendLapTimesText(out, e.carId);
}

std::size_t Timing::allLapTimesTextLength() const {
    std::size_t bytes = 0;
    for (const TimingEntry& e : timingEntries) {
        // What appendLapTimesText writes, line by line.
        bytes += format("Car number %d laptimes\n", entries.getEntry(e.carId).number).size() + 1;
        const TimingEntry* car = findCar(e.carId);
        std::uint32_t previous = 0;
        for (std::size_t i = 0; i < car->laps.size(); ++i) {
            const TimedLap lap = car->laps[i];
            bytes += std::max<std::size_t>(decimalDigits(i), 3) + 2 +
                     std::max<std::size_t>(timeTextLength(lap.clock - previous), 9) + 2 +
                     stateText(lap.state).size() + 1;
            previous = lap.clock;
        }
    }
    return bytes;
}

std::string Timing::timingText() const { return {}; }

// ---------------------------------------------------------------------------
// TimingGPL

TimingGPL::TimingGPL(const Session& ofSession, const RpySession& laps, const Entries& sharedEntries)
    : Timing(ofSession, sharedEntries) {
    loadLaps(laps.cars);
    switch (this->session.type) {
        case SessT::TESTING:
        case SessT::PRACTICE: kind = 0; break;
        case SessT::RACE: kind = 1; break;
        default: throw Exception("Unknown timing type");
    }
}

void TimingGPL::loadLaps(const std::vector<CarLaps>& cars) {
    for (const CarLaps& car : cars) {
        TimingEntry e;
        e.carId = car.carId;
        // A car without an entry or driver still gets timed, as driver 0.
        const Entry* entry = entries.find(car.carId);
        if (entry && !entry->drivers.list.empty()) e.driverId = entry->drivers.list.front().id;
        e.laps.reserve(car.laps.size());
        for (const LapTime& word : car.laps) e.laps.push_back(decodeLap(word));
        timingEntries.push_back(std::move(e));
    }
    indexCars();
    cells = makeCells(timingEntries);
}
