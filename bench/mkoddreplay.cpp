// Writes replays of the shapes that make the most memory of a car, a car in
// a session or a session, for bench/scale.sh's check of the memory bound.
//   drivers:  N driver records with the longest texts (names of 16 "€",
//             an unknown class, a GEM+ tag) and no lap lists
//   races:    N such cars in eight races, one lap each, flagged Off Track
//             and Unknown, so that every table has a row of every car
//   orphans:  one driver, and three sessions of N cars that have no driver
//             record, one lap each
//   sessions: the 40 cars of three sessions, then N session lists more,
//             each empty
//   mkoddreplay <out.rpy> drivers|races|orphans|sessions <N>
#include <cstdio>
#include <limits>
#include <string>

#include "generator.h"
#include "rpybuilder.h"

namespace {

rpyb::DriverDesc costlyDriver(int c) {
    rpyb::DriverDesc d;
    for (int i = 0; i < 16; ++i) d.firstName += "\xE2\x82\xAC";  // "€", three bytes in UTF-8
    d.lastName = d.firstName;
    d.carClass = std::numeric_limits<std::int32_t>::min();
    d.carsetTag = rpyb::DriverDesc::gemTag(1968, 255, 255);
    d.driverId = static_cast<std::uint32_t>(c);
    d.carId = static_cast<std::uint32_t>(c);
    d.number = static_cast<std::uint32_t>(c % 32767 + 1);
    d.make = c % 7;
    return d;
}

// One lap for each of cars, of car ids from first on.
rpyb::SessionDesc oneLapEach(long cars, std::uint32_t first, std::uint32_t flags) {
    rpyb::SessionDesc s;
    for (long c = 0; c < cars; ++c) {
        rpyb::CarDesc car;
        car.carId = first + static_cast<std::uint32_t>(c);
        const auto start = static_cast<std::uint32_t>(1000 + c % 60000);
        car.laps = {rpyb::lapWord(start), rpyb::lapWord(start + 90000, flags)};
        s.cars.push_back(car);
    }
    return s;
}

const char* const usage = "usage: mkoddreplay <out.rpy> drivers|races|orphans|sessions <N>\n";

void write(const std::string& shape, char** argv) {
    const long n = generator::number("N", argv[3], std::numeric_limits<long>::max());
    // A car of one lap has two lap words.
    const double cars = static_cast<double>(n);
    generator::replayFits(shape == "drivers"   ? generator::replayData(cars, 0, 0, 0, 0)
                          : shape == "races"   ? generator::replayData(cars, 8 * cars, 16 * cars, 8, 0)
                          : shape == "orphans" ? generator::replayData(1, 3 * cars, 6 * cars, 3, 0)
                                               : generator::replayData(40, 120, 240, 3 + cars, 0));

    rpyb::ReplayDesc d;
    d.tapeBytes = 0;
    d.header.firstSession = 0;
    const rpyb::SessionEntryDesc practice = rpyb::SessionEntryDesc::practiceOf(3600.0f);
    if (shape == "drivers") {
        for (long c = 0; c < n; ++c) d.drivers.push_back(costlyDriver(static_cast<int>(c)));
        d.weekend.entries = {practice, rpyb::SessionEntryDesc::raceOf(10)};
        d.header.lastSession = 0xFFFFFFFFu;  // no session lists
    } else if (shape == "races") {
        for (long c = 0; c < n; ++c) d.drivers.push_back(costlyDriver(static_cast<int>(c)));
        d.weekend.entries.clear();
        for (int s = 0; s < 8; ++s) {
            d.weekend.entries.push_back(rpyb::SessionEntryDesc::raceOf(1, s == 7));
            d.sessions.push_back(oneLapEach(n, 0, rpyb::offTrack | rpyb::unknown));
        }
        d.header.lastSession = 7;
    } else if (shape == "orphans") {
        d.drivers.push_back(costlyDriver(0));
        d.weekend.entries = {practice, practice, rpyb::SessionEntryDesc::raceOf(1)};
        for (int s = 0; s < 3; ++s) d.sessions.push_back(oneLapEach(n, 1, 0));
        d.header.lastSession = 2;
    } else {
        for (int c = 0; c < 40; ++c) d.drivers.push_back(costlyDriver(c));
        d.weekend.entries = {practice, practice, rpyb::SessionEntryDesc::raceOf(1)};
        for (int s = 0; s < 3; ++s) d.sessions.push_back(oneLapEach(40, 0, 0));
        d.sessions.resize(3 + static_cast<std::size_t>(n));
        d.header.lastSession = static_cast<std::uint32_t>(3 + n - 1);
    }
    const std::string bytes = rpyb::buildReplay(d);
    generator::replayFits(bytes);
    rpyb::writeFile(argv[1], bytes);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string shape = argc > 2 ? argv[2] : "";
    if (argc != 4 || !(shape == "drivers" || shape == "races" || shape == "orphans" || shape == "sessions")) {
        std::fputs(usage, stderr);
        return 2;
    }
    return generator::run("mkoddreplay", usage, [&] { write(shape, argv); });
}
