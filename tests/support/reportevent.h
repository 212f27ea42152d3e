// Small hand-made events for the report writers' tests: entries, sessions
// timed from plain lap words, and the run-wide state the writers read.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data.h"
#include "dini.h"
#include "enums.h"

namespace repev {

// Saves flags and carset, and puts them back when it goes. Starts with every
// section on and no carset loaded.
class ReportState {
public:
    ReportState();
    ~ReportState();
    ReportState(const ReportState&) = delete;
    ReportState& operator=(const ReportState&) = delete;

    void allFlags(bool on);
    void flag(Flag f, bool on);
    // A carset counts as loaded when it has a section.
    void carsetLoaded(bool loaded);

private:
    std::map<Flag, bool> flags_;
    IniSection carset_;
};

struct Car {
    std::uint32_t carId;
    std::vector<std::uint32_t> words;   // lap words: clock in the low 24 bits
};

// count lap words whose lap times take every shape of time text (seconds,
// minutes, hours, and now and then a clock that goes back, which wraps), and
// whose flags go through every combination of the state bits.
std::vector<std::uint32_t> manyLapWords(std::size_t count);

// An entry with one driver.
Entry entry(std::uint32_t carId, std::int16_t number, std::string first, std::string last,
            std::string nation = "", std::string remark = "");

// A session of that type whose timing is made from the cars' lap words.
Session session(SessT type, const Entries& entries, const std::vector<Car>& cars);

// A weekend of two entries (start numbers 7 and 3, in that order) and three
// sessions: a testing session without cars, a practice of two cars and a
// three-lap race with a third car that has no entry and retires while
// leading its first lap. Carset "GEM+ 1967; Season", track "Monza".
std::unique_ptr<DataGPL> smallWeekend();

}  // namespace repev
