// What both report writers share: the list of sections they follow, the
// order of the entries, the names of result rows and the room that lap
// tables take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "event.h"

class Data;
class DataGPL;

// The sections of a report, in the order that both formats write them. A
// writer says how it writes each; writeHeadSections and writeEventSections
// say which a report has: by the carset, the flags and each session's type.
class ReportSections {
public:
    virtual ~ReportSections() = default;
    virtual void carsetInfo(const DataGPL& data) = 0;
    virtual void replayInfo(const Data& data) = 0;
    virtual void eventInfo(const Event& event) = 0;
    virtual void entryList(const Event& event) = 0;
    // Where the entry list ends, whether or not it was written.
    virtual void afterEntryList() {}
    virtual void bestLaps(const Event& event, const Session& session, std::string_view title) = 0;
    virtual void raceResults(const Event& event, const Session& session) = 0;
    virtual void lapTimes(const Event& event) = 0;
};

// The sections before the event's: carset and replay information.
void writeHeadSections(const Data& data, ReportSections& writer);
// The sections of data's first event; none when it has no event.
void writeEventSections(const Data& data, ReportSections& writer);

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
// where it lies. A lap line is at least 16 bytes long, and its share leaves
// enough over for the few short lines between tables; were it ever short,
// the text would only grow once more.
inline std::size_t roomForTables(std::size_t bytes) { return bytes + bytes / 16 + 16; }
