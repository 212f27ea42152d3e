// libFuzzer target: any bytes, as a replay held in memory, through the
// container checks and the reader, with every view used. A refusal is an
// Exception; anything else (a crash, a sanitizer report, another exception)
// is a finding.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rpylib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    try {
        RpyFile file("fuzz.rpy", std::vector<unsigned char>(data, data + size));
        file.readFileChunk();
        RpyGPL rpy(file);
        std::size_t sum = rpy.header.track().size() + rpy.header.saver1().size() +
                          rpy.header.saver2().size() + rpy.weekend.track().size() +
                          rpy.weekend.carsetDir().size();
        for (const auto& d : rpy.drivers) sum += d.toString().size();
        for (const auto& s : rpy.sessions)
            for (const auto& c : s.cars) {
                sum += c.toString().size();
                for (const LapTime& t : c.laps) sum += t.word();
            }
        sum += rpy.weekend.sessions().size();
        sum += static_cast<std::size_t>(rpy.weekend.raceLaps());
        if (sum == 1) return 0;  // keeps the reads from being optimised away
    } catch (const Exception&) {
    }
    return 0;
}
