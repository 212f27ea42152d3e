// Prints what a replay holds of each thing that lapsift's memory grows
// with: its driver records (cars), its cars in all session lists, its lap
// words and its session lists, in that order on one line.
//   rpycounts <replay.rpy>
#include <cstdio>
#include <exception>

#include "rpylib.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: rpycounts <replay.rpy>\n");
        return 2;
    }
    try {
        RpyFile file(argv[1]);
        file.readFileChunk();
        const RpyGPL replay(file);
        std::size_t carSessions = 0;
        std::size_t laps = 0;
        for (const RpySession& session : replay.sessions) {
            carSessions += session.cars.size();
            for (const CarLaps& car : session.cars) laps += car.laps.size();
        }
        std::printf("%zu %zu %zu %zu\n", replay.drivers.size(), carSessions, laps, replay.sessions.size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rpycounts: %s\n", e.what());
        return 1;
    }
    return 0;
}
