// Writes a large replay for timing lapsift: cars, sessions of many laps and a
// big replay tape that lapsift must never read.
//   mkbigreplay <out.rpy> [cars] [laps per session] [tape MiB]
// Any number of cars and laps makes a replay that lapsift reads: start
// numbers repeat after 32767 and the race's lap limit stops at 32767.
#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

#include "generator.h"
#include "rpybuilder.h"

namespace {

const char* const usage = "usage: mkbigreplay <out.rpy> [cars] [laps] [tape MiB]\n";

void write(int argc, char** argv) {
    constexpr int most = std::numeric_limits<int>::max();
    const int cars = argc > 2 ? generator::number("cars", argv[2], most) : 40;
    const int laps = argc > 3 ? generator::number("laps", argv[3], most) : 300;
    const std::size_t tapeMiB =
        argc > 4 ? generator::number("tape MiB", argv[4], std::numeric_limits<std::size_t>::max()) : 64;
    // Three sessions, each car crossing the line once more than its laps.
    const double lists = 3.0 * cars;
    generator::replayFits(generator::replayData(cars, lists, lists * (laps + 1.0), 3, 1048576.0 * tapeMiB));

    rpyb::ReplayDesc d;
    d.header.firstSession = 0;
    d.header.lastSession = 2;
    d.weekend.entries = {rpyb::SessionEntryDesc::practiceOf(3600.0f),
                         rpyb::SessionEntryDesc::practiceOf(3600.0f),
                         rpyb::SessionEntryDesc::raceOf(static_cast<std::int16_t>(std::min(laps, 32767)))};
    for (int c = 0; c < cars; ++c) {
        rpyb::DriverDesc drv;
        drv.firstName = "Driver";
        drv.lastName = "Number" + std::to_string(c);
        drv.driverId = static_cast<std::uint32_t>(c);
        drv.carId = static_cast<std::uint32_t>(c);
        drv.number = static_cast<std::uint32_t>(c % 32767 + 1);
        drv.make = c % 7;
        drv.nationIndex = static_cast<std::uint32_t>(c % 29);
        d.drivers.push_back(drv);
    }
    for (int s = 0; s < 3; ++s) {
        rpyb::SessionDesc session;
        for (int c = 0; c < cars; ++c) {
            rpyb::CarDesc car;
            car.carId = static_cast<std::uint32_t>(c);
            // Lap times of about 50 s, so 300 laps stay below the 24-bit clock.
            // The cars take the start over 12 s, as 40 cars 300 ms apart do.
            std::uint32_t clock =
                1000u + static_cast<std::uint32_t>(std::int64_t{c} * 12000 / std::max(cars, 40));
            for (int l = 0; l <= laps; ++l) {
                std::uint32_t flags = (l % 17 == 5) ? rpyb::offTrack : (l % 23 == 7) ? rpyb::invalid : 0;
                car.laps.push_back(rpyb::lapWord(clock & 0xFFFFFF, flags));
                clock += 50000u + static_cast<std::uint32_t>((c * 37 + std::int64_t{l} * 101) % 3000);
            }
            session.cars.push_back(car);
        }
        d.sessions.push_back(session);
    }
    d.tapeBytes = tapeMiB * 1024 * 1024;
    const std::string bytes = rpyb::buildReplay(d);
    generator::replayFits(bytes);
    rpyb::writeFile(argv[1], bytes);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 5) {
        std::fputs(usage, stderr);
        return 2;
    }
    return generator::run("mkbigreplay", usage, [&] { write(argc, argv); });
}
