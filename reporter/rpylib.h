// Replay files: the file itself, its reader and its records.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

// One line crossing of a car as it lies in the replay: the low 24 bits are
// the session clock in ms, the high 8 bits flags. Byte-aligned, so a span of
// them can view the mapping in place.
struct LapTime {
    unsigned char bytes[4] = {0, 0, 0, 0};

    static LapTime fromWord(std::uint32_t w) {
        LapTime t;
        for (int i = 0; i < 4; ++i) t.bytes[i] = static_cast<unsigned char>(w >> (8 * i));
        return t;
    }
    std::uint32_t word() const {
        return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
               std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24;
    }
    std::uint32_t clock() const { return word() & 0x00FFFFFFu; }
    std::uint8_t flags() const { return bytes[3]; }
};
static_assert(sizeof(LapTime) == 4 && alignof(LapTime) == 1);

// The lap list of one car in one session; laps refer to the mapping.
struct CarLaps {
    std::uint32_t carId = 0;
    std::span<const LapTime> laps;

    std::string toString() const;
};

// One session's lap lists, in file order.
struct RpySession {
    std::uint32_t id = 0;
    std::vector<CarLaps> cars;
};
