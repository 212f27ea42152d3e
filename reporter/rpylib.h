// Replay files: the file itself, its reader and its records.
#pragma once

#include <cstdint>
#include <array>
#include <cstring>
#include <string_view>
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

// Built-in name tables. teamNames, chassisNames and engineNames are indexed
// by CarMake (0..6).
extern const std::array<std::string_view, 6> levelNames;
extern const std::array<std::string_view, 6> classNames;
extern const std::array<std::string_view, 7> teamNames;
extern const std::array<std::string_view, 7> chassisNames;
extern const std::array<std::string_view, 7> engineNames;
// 29 three-letter codes back to back; code i starts at 3 * i.
extern const std::string_view nationCodes;
constexpr std::size_t nationCount = 29;
// The nation code of an index, empty from nationCount on.
std::string_view nationCode(std::size_t index);
