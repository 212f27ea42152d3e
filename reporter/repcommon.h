// What both report writers share: the order of the entries, the names of
// result rows and the room that lap tables take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "event.h"

// The entries ordered by start number (signed), ties in list order. Both
// report formats list the entries in this order; the event's list is
// untouched, and holds the entries pointed to.
std::vector<const Entry*> entriesByNumber(const Entries& entries);

// First name, one blank, last name: a driver as both reports name him.
std::string driverName(const Driver& d);

// The start number and driver of a result row, or the lookups' defaults.
struct RowCar {
    std::int16_t number;
    std::string driver;
};

RowCar rowCar(const Event& event, std::uint32_t carId, std::uint32_t driverId);

// What a writer reserves for its lap tables: their bytes and room for the CR
// that a report file gives each line, so that writeOutput widens the text
// where it lies. No table line is shorter than 16 bytes.
inline std::size_t roomForTables(std::size_t bytes) { return bytes + bytes / 16 + 16; }
