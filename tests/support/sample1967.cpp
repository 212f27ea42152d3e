#include "sample1967.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace sample1967 {

namespace {

struct Car {
    const char* first;
    const char* last;
    std::uint32_t nation;
    std::int32_t make;
    std::uint32_t number;
    std::uint32_t pace;  // ms per lap at race pace
    std::array<std::uint8_t, 3> colours;
};

// Twenty cars, car id = index.
const Car cars[] = {
    {"Kenneth", "Dalby", 1, 0, 16, 88'900, {0x1A, 0x6B, 0x2E}},
    {"Ian", "McCready", 20, 0, 18, 89'100, {0x1A, 0x6B, 0x2E}},
    {"Álvaro", "Etchegaray", 0, 0, 40, 91'800, {0x6C, 0xA6, 0xD9}},
    {"Reginald", "Ashby", 12, 1, 34, 90'600, {0x1C, 0x3F, 0x2A}},
    {"Hans", "Zürcher", 25, 1, 36, 91'200, {0x1C, 0x3F, 0x2A}},
    {"Lucien", "Vandermeer", 3, 1, 38, 92'400, {0xF2, 0xC8, 0x1E}},
    {"Franz", "Höllriegl", 2, 2, 28, 89'800, {0x0E, 0x4D, 0x2C}},
    {"Ramón", "Ibáñez", 16, 2, 30, 90'300, {0x0E, 0x4D, 0x2C}},
    {"Björn", "Åkesson", 24, 2, 32, 92'900, {0x2B, 0x5C, 0xA8}},
    {"Dan", "Whitfield", 26, 3, 8, 89'300, {0x12, 0x2E, 0x8C}},
    {"Gérard", "Beaumont", 10, 3, 10, 91'000, {0x12, 0x2E, 0x8C}},
    {"Niccolò", "Ferraresi", 14, 4, 2, 88'700, {0xC8, 0x10, 0x10}},
    {"Éric", "Lefèvre", 10, 4, 4, 89'600, {0xC8, 0x10, 0x10}},
    {"Søren", "Kjærgaard", 8, 4, 6, 90'800, {0xC8, 0x10, 0x10}},
    {"Alastair", "Whitcombe", 12, 5, 20, 88'400, {0x00, 0x5A, 0x32}},
    {"Dieter", "Mühlbauer", 11, 5, 22, 89'000, {0x00, 0x5A, 0x32}},
    {"João", "Peçanha", 4, 5, 24, 91'500, {0xF5, 0xD0, 0x00}},
    {"Hiroshi", "Tanabe", 15, 6, 14, 89'200, {0xF0, 0xF0, 0xF0}},
    {"Walt", "Brennan", 26, 6, 12, 90'100, {0xF0, 0xF0, 0xF0}},
    {"Pierre", "Côté", 5, 6, 26, 92'100, {0xF0, 0xF0, 0xF0}},
};
constexpr std::uint32_t carCount = sizeof cars / sizeof cars[0];

// A small generator of its own, so that every platform builds the same bytes.
class Rng {
public:
    explicit Rng(std::uint32_t seed) : x_(seed) {}
    // lo..hi inclusive.
    std::int32_t range(std::int32_t lo, std::int32_t hi) {
        x_ = x_ * 1103515245u + 12345u;
        const std::uint32_t r = (x_ >> 8) & 0xFFFFFF;
        return lo + static_cast<std::int32_t>(r % static_cast<std::uint32_t>(hi - lo + 1));
    }
    bool chance(int percent) { return range(0, 99) < percent; }

private:
    std::uint32_t x_;
};

constexpr std::uint32_t practiceLength = 3'600'000;

rpyb::CarDesc practiceCar(std::uint32_t id, Rng& rng) {
    rpyb::CarDesc out{id, {}};
    // Côté's Honda never left the garage.
    if (id == 19) return out;
    const Car& c = cars[id];
    std::uint32_t t = static_cast<std::uint32_t>(rng.range(90'000, 720'000));
    const int runs = rng.range(2, 3);
    for (int run = 0; run < runs; ++run) {
        // The out lap ends at the first crossing of the run.
        t += static_cast<std::uint32_t>(rng.range(48'000, 58'000));
        if (t > practiceLength) break;
        out.laps.push_back(rpyb::lapWord(t));
        const int flying = rng.range(3, 8);
        for (int lap = 0; lap < flying; ++lap) {
            // Faster as the hour goes on.
            std::int32_t ms = static_cast<std::int32_t>(c.pace) + 1'400 - run * 500 +
                              rng.range(-450, 900);
            std::uint32_t flags = 0;
            if (rng.chance(7)) {
                ms += rng.range(3'000, 9'500);
                flags |= rpyb::offTrack;
            } else if (rng.chance(5)) {
                // A cut chicane: quick, and not counted.
                ms -= rng.range(1'200, 2'600);
                flags |= rpyb::invalid;
            }
            t += static_cast<std::uint32_t>(ms);
            if (t > practiceLength) break;
            out.laps.push_back(rpyb::lapWord(t, flags));
        }
        // Back to the pits for a while.
        t += static_cast<std::uint32_t>(rng.range(240'000, 540'000));
    }
    // One crossing with a flag bit of no known meaning.
    if (id == 5 && out.laps.size() > 2) out.laps[2] |= rpyb::unknown;
    return out;
}

// Laps completed before retiring, by car id.
int retiredAfter(std::uint32_t id) {
    switch (id) {
        case 5: return 0;    // Vandermeer: out on the first lap
        case 9: return 6;    // Whitfield: engine
        case 17: return 19;  // Tanabe: gearbox
        case 2: return 27;   // Etchegaray: fuel pressure
        default: return -1;
    }
}

std::vector<rpyb::CarDesc> raceCars(Rng& rng) {
    // Grid by pace with a little noise.
    std::vector<std::pair<std::int32_t, std::uint32_t>> grid;
    for (std::uint32_t id = 0; id < carCount; ++id)
        grid.emplace_back(static_cast<std::int32_t>(cars[id].pace) + rng.range(-350, 350), id);
    std::sort(grid.begin(), grid.end());

    // Crossing times for every car, as if the race went on past the flag.
    std::vector<std::vector<std::uint32_t>> words(carCount);
    for (std::size_t pos = 0; pos < grid.size(); ++pos) {
        const std::uint32_t id = grid[pos].second;
        const int last = retiredAfter(id) < 0 ? raceLaps : retiredAfter(id);
        std::uint32_t t = 2'400 + static_cast<std::uint32_t>(pos) * 380;
        words[id].push_back(rpyb::lapWord(t));
        for (int lap = 1; lap <= last; ++lap) {
            std::int32_t ms = static_cast<std::int32_t>(cars[id].pace) + rng.range(-300, 700);
            if (lap == 1) ms += 4'200 + static_cast<std::int32_t>(pos) * 160;
            std::uint32_t flags = 0;
            if (rng.chance(3)) {
                ms += rng.range(4'000, 11'000);
                flags |= rpyb::offTrack;
            } else if (lap > 1 && rng.chance(1)) {
                ms -= rng.range(900, 1'800);
                flags |= rpyb::invalid;
            }
            t += static_cast<std::uint32_t>(ms);
            words[id].push_back(rpyb::lapWord(t, flags));
        }
    }

    // The winner is first past the flag; everyone still running finishes at
    // their next crossing, so lapped cars end with fewer laps.
    std::uint32_t flag = std::numeric_limits<std::uint32_t>::max();
    for (const auto& w : words)
        if (w.size() == raceLaps + 1u) flag = std::min(flag, w.back() & 0xFFFFFF);
    std::vector<rpyb::CarDesc> out;
    for (std::uint32_t id = 0; id < carCount; ++id) {
        rpyb::CarDesc car{id, {}};
        for (std::uint32_t w : words[id]) {
            car.laps.push_back(w);
            if ((w & 0xFFFFFF) >= flag) break;
        }
        out.push_back(std::move(car));
    }
    return out;
}

}  // namespace

rpyb::ReplayDesc replay() {
    rpyb::ReplayDesc d;
    d.header.track = "monza";
    d.header.headerValue = 0x0000012C;
    d.header.saver1 = "Søren";
    d.header.saver2 = "Kjærgaard";
    d.header.firstSession = 0;
    d.header.lastSession = 1;

    d.weekend.track = "Monza";
    d.weekend.carsetDir = "gp1967";
    d.weekend.entries = {rpyb::SessionEntryDesc::practiceOf(3600.0f),
                         rpyb::SessionEntryDesc::raceOf(raceLaps)};

    for (std::uint32_t id = 0; id < carCount; ++id) {
        const Car& c = cars[id];
        rpyb::DriverDesc drv;
        drv.firstName = c.first;
        drv.lastName = c.last;
        drv.nationIndex = c.nation;
        drv.carsetTag = rpyb::DriverDesc::gemTag(1967, 2, 7);
        drv.driverId = id + 1;
        drv.make = c.make;
        drv.carClass = 3;
        drv.bytes74 = c.colours;
        drv.carId = id;
        drv.number = c.number;
        // The privateer's car came with the carset's own data.
        drv.carsetFlag = id == 2 ? 1 : 0;
        d.drivers.push_back(drv);
    }

    Rng rng(1967);
    rpyb::SessionDesc practice;
    for (std::uint32_t id = 0; id < carCount; ++id) practice.cars.push_back(practiceCar(id, rng));
    rpyb::SessionDesc race;
    race.cars = raceCars(rng);
    d.sessions = {practice, race};
    d.tapeBytes = 48'000;
    return d;
}

cstb::CarsetDesc carset() { return cstb::carset1967(); }

}  // namespace sample1967
