/*
 * Picks the sections from the loaded carset, the flags and the session types and calls the writer
 * for each in a fixed order, and supplies the sorted entries and row names that go into them.
 */
#include "repcommon.h"

#include <algorithm>

#include "data.h"
#include "gemplus.h"
#include "globals.h"

void writeHeadSections(const Data& data, ReportSections& writer) {
    if (carsetLoaded(carset)) writer.carsetInfo(data.asGPL());
    if (flagOn(Flag::REPLAY_INFO)) writer.replayInfo(data);
}

void writeEventSections(const Data& data, ReportSections& writer) {
    if (data.events.empty()) return;
    const Event& event = data.events.front();

    if (flagOn(Flag::EVENT_INFO)) writer.eventInfo(event);
    if (flagOn(Flag::ENTRY_LIST)) writer.entryList(event);
    writer.afterEntryList();

    // Practice sections come only from practice sessions and race sections only from race
    // sessions, so a session of another type adds nothing here. A race gives its results first,
    // then its fastest laps.
    for (const Session& session : event.sessions) {
        if (flagOn(Flag::PRACTICE_RESULTS) && session.type == SessT::PRACTICE)
            writer.bestLaps(event, session, "Practice Results");
        if (flagOn(Flag::RACE_RESULTS) && session.type == SessT::RACE) {
            writer.raceResults(event, session);
            writer.bestLaps(event, session, "Race Fastest Laps");
        }
    }

    if (flagOn(Flag::LAPTIMES)) writer.lapTimes(event);
}

std::vector<const Entry*> entriesByNumber(const Entries& entries) {
    std::vector<const Entry*> sorted;
    sorted.reserve(entries.items().size());
    // The loop must bind by reference: the address of a loop copy would dangle.
    for (const Entry& entry : entries.items()) sorted.push_back(&entry);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Entry* a, const Entry* b) { return a->number < b->number; });
    return sorted;
}

std::string driverName(const Driver& d) { return d.firstName + " " + d.lastName; }

RowCar rowCar(const Event& event, std::uint32_t carId, std::uint32_t driverId) {
    const Entry& entry = event.entries.getEntry(carId);
    return {entry.number, driverName(entry.drivers.getDriver(driverId))};
}
