#include "timing.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "auxlib.h"

namespace {

// Room reserved for a car's laps and for the rows of a session.
constexpr std::size_t expectedLaps = 110;

}  // namespace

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

std::string stateWords(std::uint32_t state) {
    std::string text;
    auto add = [&text](const char* word) {
        if (!text.empty()) text += ' ';
        text += word;
    };
    if (state & lapOffTrack) add("Off Track");
    if (state & lapInvalid) add("Invalid");
    if (state & lapUnknown) add("Unknown");
    return text;
}

std::string formatTime(std::uint32_t ms) {
    if (ms == noTime) return "-.---";
    const std::uint32_t hours = ms / 3600000u;
    const std::uint32_t minutes = ms / 60000u % 60u;
    const std::uint32_t seconds = ms / 1000u % 60u;
    const std::uint32_t millis = ms % 1000u;
    // Built by hand: every lap of a lap table comes through here.
    char buf[24];
    char* p = buf + sizeof buf;
    auto digits = [&p](std::uint32_t v, int width) {
        do {
            *--p = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (--width > 0 || v != 0);
    };
    digits(millis, 3);
    *--p = '.';
    if (hours > 0) {
        digits(seconds, 2);
        *--p = ':';
        digits(minutes, 2);
        *--p = ':';
        digits(hours, 1);
    } else if (minutes > 0) {
        digits(seconds, 2);
        *--p = ':';
        digits(minutes, 1);
    } else {
        digits(seconds, 1);
    }
    return std::string(p, buf + sizeof buf);
}

// ---------------------------------------------------------------------------
// Timing

Timing::Timing(const Session& session, const Entries& entries)
    : session(session), entries(entries) {
    // The session owns its timing; a back reference would keep both alive.
    this->session.timing.reset();
}

Timing::~Timing() = default;

std::vector<TimingRow> Timing::makeCells(const std::vector<TimingEntry>& list) const {
    std::vector<TimingRow> rows;
    rows.reserve(expectedLaps);
    for (const TimingEntry& e : list) {
        for (std::size_t i = 0; i < e.laps.size(); ++i) {
            if (rows.size() < i + 1) rows.resize(i + 1);
            rows[i].push_back(TimingCell{e.carId, e.driverId, static_cast<std::uint32_t>(i),
                                         e.laps[i].clock, e.laps[i].state});
        }
    }
    for (TimingRow& row : rows) std::sort(row.begin(), row.end());
    return rows;
}

BestLapResult Timing::bestLap(TimingEntry entry) const {
    std::uint32_t previous = 0;
    std::uint32_t valid = 0;
    std::uint32_t total = 0;
    bool found = false;
    BestLapResult best;
    for (std::size_t i = 0; i < entry.laps.size(); ++i) {
        const TimedLap& lap = entry.laps[i];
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

std::uint32_t Timing::fastestLapTime(const std::vector<TimedLap>& laps) const {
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
    const TimingCell& start = cells.front().front();
    const TimingCell& winner = cells.back().front();

    std::vector<std::uint32_t> placed;
    placed.reserve(timingEntries.size());

    // From the last crossing back, so each car is placed by its last one.
    for (std::uint32_t k = lastRow + 1; k-- > 0;) {
        const TimingRow& row = cells[k];
        for (std::size_t p = 0; p < row.size(); ++p) {
            const TimingCell& c = row[p];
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
            placed.push_back(c.carId);
        }
    }
    return result;
}

RaceResult Timing::raceResult(TimingEntry entry) const {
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

std::vector<TimedLap> Timing::lapsOf(std::uint32_t carId) const {
    for (const TimingEntry& e : timingEntries)
        if (e.carId == carId) return e.laps;
    return {};
}

std::string Timing::lapTimesText(std::uint32_t carId) const {
    const std::vector<TimedLap> laps = lapsOf(carId);
    const std::int16_t number = entries.getEntry(carId).number;
    std::string text = format("Car number %d laptimes\n", number);
    std::uint32_t previous = 0;
    for (std::size_t i = 0; i < laps.size(); ++i) {
        // "%3d: %9s  %s\n", written field by field: this runs for every lap.
        appendInt(text, static_cast<std::int64_t>(i), 3);
        text += ": ";
        appendRight(text, formatTime(laps[i].clock - previous), 9);
        text += "  ";
        text += stateWords(laps[i].state);
        text += '\n';
        previous = laps[i].clock;
    }
    text += "\n";
    return text;
}

std::string Timing::allLapTimesText() const {
    std::string text;
    for (const TimingEntry& e : timingEntries) text += lapTimesText(e.carId);
    return text;
}

std::string Timing::timingText() const { return {}; }

// ---------------------------------------------------------------------------
// TimingGPL

TimingGPL::TimingGPL(const Session& session, const RpySession& laps, const Entries& entries)
    : Timing(session, entries) {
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
        e.laps.reserve(expectedLaps);
        for (const LapTime& word : car.laps) e.laps.push_back(decodeLap(word));
        timingEntries.push_back(std::move(e));
    }
    cells = makeCells(timingEntries);
}
