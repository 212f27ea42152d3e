/*
 * Gives the code types their text for messages and reports. Each toString returns from inside its
 * switch when the value has a name; any other number, as a damaged record may hold, falls out of
 * the switch and goes to castText. The switches have no default, so a compiler that warns about
 * unhandled enumerators can point at a new member without a text.
 */
#include "enums.h"

namespace {

template <class E>
std::string castText(const char* type, E value) {
    // Widening to long long makes one std::to_string overload fit every integer type passed in.
    return std::string("cast(") + type + ")" + std::to_string(static_cast<long long>(value));
}

}  // namespace

std::string toString(Game g) {
    switch (g) {
        case Game::UNK: return "UNK";
        case Game::GPL: return "GPL";
        case Game::N4: return "N4";
        case Game::N2K2: return "N2K2";
        case Game::N2K3: return "N2K3";
        case Game::IRAC: return "IRAC";
    }
    return castText("Game", static_cast<unsigned>(g));
}

std::string toString(SessT t) {
    switch (t) {
        case SessT::TESTING: return "TESTING";
        case SessT::PRACTICE: return "PRACTICE";
        case SessT::RACE: return "RACE";
    }
    // The cast keeps the sign: a value of -1 gives "cast(SessT)-1".
    return castText("SessT", static_cast<std::int16_t>(t));
}

std::string toString(CarClass c) {
    switch (c) {
        case CarClass::BT: return "BT";
        case CarClass::AT: return "AT";
        case CarClass::GP: return "GP";
    }
    return castText("CarClass", static_cast<std::int32_t>(c));
}

std::string toString(CarMake m) {
    switch (m) {
        case CarMake::Brabham: return "Brabham";
        case CarMake::BRM: return "BRM";
        case CarMake::Cooper: return "Cooper";
        case CarMake::Eagle: return "Eagle";
        case CarMake::Ferrari: return "Ferrari";
        case CarMake::Lotus: return "Lotus";
        case CarMake::Honda: return "Honda";
    }
    return castText("CarMake", static_cast<std::int32_t>(m));
}
