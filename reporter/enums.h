// The small code types shared by the reader, the event model and the reports.
#pragma once

#include <cstdint>
#include <string>

enum class Game : std::uint8_t { UNK = 0, GPL = 1, N4 = 2, N2K2 = 3, N2K3 = 4, IRAC = 5 };

enum class SessT : std::int16_t { TESTING = 2, PRACTICE = 6, RACE = 7 };

enum class Flag : std::uint16_t {
    REPLAY_INFO = 0,
    EVENT_INFO = 1,
    ENTRY_LIST = 2,
    PRACTICE_RESULTS = 3,
    RACE_RESULTS = 5,
    LAPTIMES = 7,
};

// Signed 32-bit values in the driver records.
enum class CarClass : std::int32_t { BT = 1, AT = 2, GP = 3 };

enum class CarMake : std::int32_t {
    Brabham = 0, BRM = 1, Cooper = 2, Eagle = 3, Ferrari = 4, Lotus = 5, Honda = 6,
};

// Member names; a value without a member prints as "cast(Type)" and its number.
std::string toString(Game g);
std::string toString(SessT t);
std::string toString(CarClass c);
std::string toString(CarMake m);
