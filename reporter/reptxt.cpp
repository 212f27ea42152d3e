/*
 * Builds the plain-text report in one buffer per thread, to which the section writers append
 * through put. txtReport empties the buffer, then gives a TxtSections to writeHeadSections and, by
 * way of txtEvent, another to writeEventSections; the overrides write directly or pass on to the
 * txt functions. The order of the calls is the order of the text. The txt functions do not clear
 * the buffer, so called on their own they add to what is already there.
 */
#include "reptxt.h"

#include "format.h"
#include "repcommon.h"
#include "timing.h"

namespace {

thread_local std::string buffer;

template <class... A>
void put(std::string_view fmt, const A&... args) {
    appendFormat(buffer, fmt, args...);
}

// Serves both the measuring and the writing pass of lapTimes, so the summed length matches the
// headlines appended.
std::string lapTimesHead(int number, const Session& session) {
    return format("Session %s (%s) Laptimes\n\n", number, toString(session.type));
}

// How the text report writes each section.
struct TxtSections : ReportSections {
    void carsetInfo(const DataGPL& data) override { txtCarsetInfo(data); }
    void replayInfo(const Data& data) override {
        put("Replay Info\n");
        put("saver     : %s %s\n", data.saver1, data.saver2);
    }
    void eventInfo(const Event& event) override {
        put("Event Info\n");
        put("track     : %s\n", event.track);
        put("carset    : %s\n", event.carsetDir);
        put("\n");
    }
    void entryList(const Event& event) override { txtEntryList(event); }
    void afterEntryList() override { put("\n"); }
    void bestLaps(const Event& event, const Session& session, std::string_view title) override {
        txtBestLaps(event, session, title);
    }
    void raceResults(const Event& event, const Session& session) override { txtRaceResults(event, session); }
    void lapTimes(const Event& event) override {
        // Room for all tables at once: a report of many laps is mostly
        // these, and a buffer that grows is copied, holding it twice.
        std::size_t bytes = 0;
        // Numbers the sessions from 1; one without timing still takes a number and a headline.
        int count = 0;
        for (const Session& session : event.sessions) {
            bytes += lapTimesHead(++count, session).size();
            if (session.timing) bytes += session.timing->allLapTimesTextLength();
        }
        // reserve takes a total capacity, so the text already in the buffer is added to the room
        // for the tables.
        buffer.reserve(buffer.size() + roomForTables(bytes));
        count = 0;
        for (const Session& session : event.sessions) {
            buffer += lapTimesHead(++count, session);
            if (session.timing) session.timing->appendAllLapTimesText(buffer);
        }
    }
};

}  // namespace

std::string& txtReport(const Data& data) {
    buffer.clear();
    if (data.events.empty()) return buffer;

    buffer.reserve(0x4000);
    TxtSections sections;
    writeHeadSections(data, sections);
    txtEvent(data);
    return buffer;
}

void txtCarsetInfo(const DataGPL& data) {
    const CarsetInfo& info = data.cstInfo;
    put("Carset Info\n");
    if (!info.name.empty()) put("name      : %s\n", info.name);
    if (!info.carDir.empty()) put("cardir    : %s\n", info.carDir);
    if (!info.physics.empty()) put("physics   : %s\n", info.physics);
    if (!info.shortId.empty()) put("shortid   : %s\n", info.shortId);
    if (info.year != 0) put("year      : %s\n", info.year);
}

void txtEvent(const Data& data) {
    TxtSections sections;
    writeEventSections(data, sections);
}

void txtEntryList(const Event& event) {
    put("Entry List\n\n");
    put("Num Team                          Chassis                Engine                  Year\n");
    put("      Driver                 NAT    Remark\n");
    for (const Entry* entry : entriesByNumber(event.entries)) {
        put("%3s %-30s%-23s%-24s%s\n", entry->number, entry->team, entry->chassis, entry->engine,
            entry->year);
        for (const Driver& d : entry->drivers.list)
            put("      %-23s%-5s  %s\n", driverName(d), d.nation, d.remark);
    }
}

void txtBestLaps(const Event& event, const Session& session, std::string_view title) {
    // A session without timing, or in which no car has a valid lap, adds nothing, not even the
    // title.
    if (!session.timing) return;
    const std::vector<BestLapResult> rows = session.timing->bestLaps();
    if (rows.empty()) return;

    put("%s\n\n", title);
    put("Pos Num Driver                     Time        Gap   Lap      Clock   VLaps TLaps  Remark\n");
    int pos = 0;
    for (const BestLapResult& row : rows) {
        const RowCar car = rowCar(event, row.carId, row.driverId);
        // Times become text before the columns pad them: a lap of 83456 ms is "1:23.456". The
        // fastest car's gap is 0 and shows as "0.000".
        put("%2d. %3s %-23s %9s %9s %4s %12s %5s %5s  %s\n", ++pos, car.number, car.driver,
            formatTime(row.lapTime), formatTime(row.gap), row.lap, formatTime(row.clock),
            row.validLaps, row.totalLaps, row.remark);
    }
    put("\n");
}

void txtRaceResults(const Event& event, const Session& session) {
    if (!session.timing) return;
    // Throws when the session is not a race, so the caller must choose by session type first.
    const std::vector<RaceResult> rows = session.timing->raceClassification();
    if (rows.empty()) return;

    put("Race Results\n\n");
    put("Pos Num Driver                  Laps     Clock        Gap       Diff   Remark\n");
    int pos = 0;
    for (const RaceResult& row : rows) {
        const RowCar car = rowCar(event, row.carId, row.driverId);
        // The minus sign is joined to the finished text, so this column is ten wide, not nine:
        // 1234 ms gives "-1.234". A diff of noTime, given to a car that led an earlier row than
        // the last, gives "--.---".
        put("%2d. %3s %-23s %3s %12s %9s %10s  %s\n", ++pos, car.number, car.driver, row.laps,
            formatTime(row.time), formatTime(row.gap), "-" + formatTime(row.diff), row.remark);
    }
    put("\n");
}
