// The event model of a replay, and the data object that builds it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "enums.h"

// ---------------------------------------------------------------------------
// Event model: plain values. Lists are filled once when the event is built
// and never change afterwards, so copies may share them.

class Timing;

struct Driver {
    std::uint32_t id = 0;
    std::string firstName;
    std::string lastName;
    std::string nation;
    // "GEM+ 2.x.y" from the driver record, "invalid" for a driver not found.
    std::string remark;
    std::int8_t carsetFlag = 0;
    std::int8_t extraFlag = 0;

    // First name, last name, nation and remark, always three blanks between.
    std::string toString() const;
};

struct Drivers {
    std::vector<Driver> list;

    // A copy of the first driver with this id, or a driver with remark
    // "invalid" and everything else empty.
    Driver getDriver(std::uint32_t id) const;
};

struct Entry {
    CarMake make = CarMake::Brabham;
    std::uint32_t carId = 0;
    std::string carClass;
    std::string team = "SomeTeam";
    std::string chassis = "SomeCar";
    std::string engine = "SomeEngine";
    Drivers drivers;
    std::int16_t number = 0;
    std::int16_t year = 0;
    // Set only in the entry that getEntry makes up when no car matches.
    bool notFound = false;
};

struct Entries {
    // Shared and immutable: the event and every session's timing hold the
    // same list, so none of them can outlive it.
    std::shared_ptr<const std::vector<Entry>> list;

    Entries() = default;
    explicit Entries(std::vector<Entry> entries)
        : list(std::make_shared<const std::vector<Entry>>(std::move(entries))) {}

    // The entries in replay order; empty when none were set.
    const std::vector<Entry>& items() const;
    // The first entry with this car id, or nullptr.
    const Entry* find(std::uint32_t carId) const;
    // A copy of the first entry with this car id, or a default entry with
    // notFound set.
    Entry getEntry(std::uint32_t carId) const;
};

struct Session {
    SessT type = SessT::TESTING;
    // 32767: no lap limit.
    std::int32_t maxLaps = 0;
    std::int32_t maxSecs = 0;
    std::shared_ptr<Timing> timing;
};

struct Event {
    std::string track;
    std::string carsetDir;
    Entries entries;
    std::vector<Session> sessions;
};
