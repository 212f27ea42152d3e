/*
 * Builds small race events by hand and controls the global flags and carset around them. Entries
 * come first, because each session is timed against them from plain lap words, and the finished
 * event then goes into a weekend. The state guard copies the globals when made and writes them
 * back when destroyed, so nested guards must end in reverse order of creation.
 */
#include "reportevent.h"

#include <memory>

#include "gemplus.h"
#include "globals.h"
#include "rpylib.h"
#include "timing.h"

namespace repev {

// Both copies are taken before the body changes the globals. Clearing drops keys outside 0 to 7;
// flags 4 and 6 then start off, the other six on.
ReportState::ReportState() : flags_(flags), carset_(carset) {
    carset = IniSection();
    flags.clear();
    for (int f = 0; f <= 7; ++f) flags[static_cast<Flag>(f)] = f != 4 && f != 6;
}

ReportState::~ReportState() {
    flags = flags_;
    carset = carset_;
}

void ReportState::allFlags(bool on) {
    for (auto& [key, value] : flags) value = on;
}

void ReportState::flag(Flag f, bool on) { flags[f] = on; }

// Starting from a new section each time lets a call with false undo an earlier one with true.
void ReportState::carsetLoaded(bool loaded) {
    carset = IniSection();
    if (loaded) carset.addSection("Carset");
}

Entry entry(std::uint32_t carId, std::int16_t number, std::string first, std::string last,
            std::string nation, std::string remark) {
    Entry e;
    e.carId = carId;
    e.number = number;
    Driver d;
    d.id = carId + 1000;
    d.firstName = std::move(first);
    d.lastName = std::move(last);
    d.nation = std::move(nation);
    d.remark = std::move(remark);
    e.drivers.list.push_back(std::move(d));
    return e;
}

Session session(SessT type, const Entries& entries, const std::vector<Car>& cars) {
    // The timing copies the laps, so the words need not outlive it.
    std::vector<std::vector<LapTime>> words;
    // Without the reserve, growth would move the inner vectors and break the reference held in
    // list.
    words.reserve(cars.size());
    RpySession laps;
    for (const Car& car : cars) {
        std::vector<LapTime>& list = words.emplace_back();
        for (std::uint32_t w : car.words) list.push_back(LapTime::fromWord(w));
        laps.cars.push_back(CarLaps{car.carId, list});
    }
    Session s;
    s.type = type;
    s.timing = std::make_shared<TimingGPL>(s, laps, entries);
    return s;
}

std::unique_ptr<DataGPL> smallWeekend() {
    auto data = std::make_unique<DataGPL>();
    data->saver1 = "GPL";
    data->saver2 = "Replay";
    data->cstInfo = CarsetInfo{"GEM+ 1967; Season", "1967", "", "67", 1967};

    Entry clark = entry(10, 7, "Jim", "Clark", "GBR", "GEM+ 2.2.7");
    clark.team = "Team Lotus";
    clark.chassis = "Lotus 49";
    clark.engine = "Ford Cosworth DFV";
    clark.year = 1967;
    Entry brabham = entry(11, 3, "Jack", "Brabham", "AUS");
    brabham.team = "Brabham Racing Organisation";
    brabham.chassis = "Brabham BT24";
    brabham.engine = "Repco 740";
    brabham.year = 1967;

    Event event;
    event.track = "Monza";
    event.carsetDir = "1967";
    event.entries = Entries({clark, brabham});
    constexpr std::uint32_t offTrack = 0x40000000u;
    event.sessions.push_back(session(SessT::TESTING, event.entries, {}));
    event.sessions.push_back(session(SessT::PRACTICE, event.entries,
                                     {{10, {60000, 150000, 235000 | offTrack}},
                                      {11, {62000, 150500, 240000}}}));
    // Car 11 crosses last at 271000, 1500 ms before car 10 at 272500. Car 12 is first at both of
    // its crossings, 500 and 89000, then has no more.
    event.sessions.push_back(session(SessT::RACE, event.entries,
                                     {{10, {2000, 93000, 183500, 272500}},
                                      {11, {1000, 91000, 181000, 271000}},
                                      {12, {500, 89000}}}));
    data->events.push_back(std::move(event));
    return data;
}

std::vector<std::uint32_t> manyLapWords(std::size_t count) {
    constexpr std::uint32_t steps[] = {5123, 15007, 65000, 754321, 3723004, 999};
    constexpr std::uint32_t offTrack = 0x40000000u, invalid = 0x10000000u, unknown = 0x80000000u;
    constexpr std::uint32_t flags[] = {0,
                                       offTrack,
                                       invalid,
                                       unknown,
                                       offTrack | invalid,
                                       offTrack | unknown,
                                       invalid | unknown,
                                       offTrack | invalid | unknown};
    std::vector<std::uint32_t> words;
    std::uint32_t clock = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // The clock halves at i = 96, 193 and so on. The mask also wraps it at 24 bits, which
        // keeps it out of the flag bits: at i = 22 the sum 18252817 becomes 1475601.
        clock = (i % 97 == 96 ? clock / 2 : clock + steps[i % 6]) & 0xFFFFFFu;
        words.push_back(clock | flags[i % 8]);
    }
    return words;
}

}  // namespace repev
