#include "reptxt.h"

#include "format.h"
#include "gemplus.h"
#include "globals.h"
#include "repcommon.h"
#include "timing.h"

namespace {

thread_local std::string buffer;

template <class... A>
void put(std::string_view fmt, const A&... args) {
    appendFormat(buffer, fmt, args...);
}

std::string lapTimesHead(int number, const Session& session) {
    return format("Session %s (%s) Laptimes\n\n", number, toString(session.type));
}

}  // namespace

std::string& txtReport(const Data& data) {
    buffer.clear();
    if (data.events.empty()) return buffer;

    buffer.reserve(0x4000);
    if (carsetLoaded(carset)) txtCarsetInfo(data.asGPL());
    if (flagOn(Flag::REPLAY_INFO)) {
        put("Replay Info\n");
        put("saver     : %s %s\n", data.saver1, data.saver2);
    }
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
    if (data.events.empty()) return;
    const Event& event = data.events.front();

    if (flagOn(Flag::EVENT_INFO)) {
        put("Event Info\n");
        put("track     : %s\n", event.track);
        put("carset    : %s\n", event.carsetDir);
        put("\n");
    }
    if (flagOn(Flag::ENTRY_LIST)) txtEntryList(event);
    put("\n");

    for (const Session& session : event.sessions) {
        if (flagOn(Flag::PRACTICE_RESULTS) && session.type == SessT::PRACTICE)
            txtBestLaps(event, session, "Practice Results");
        if (flagOn(Flag::RACE_RESULTS) && session.type == SessT::RACE) {
            txtRaceResults(event, session);
            txtBestLaps(event, session, "Race Fastest Laps");
        }
    }

    if (flagOn(Flag::LAPTIMES)) {
        // Room for all tables at once: a report of many laps is mostly
        // these, and a buffer that grows is copied, holding it twice.
        std::size_t bytes = 0;
        int count = 0;
        for (const Session& session : event.sessions) {
            bytes += lapTimesHead(++count, session).size();
            if (session.timing) bytes += session.timing->allLapTimesTextLength();
        }
        buffer.reserve(buffer.size() + roomForTables(bytes));
        count = 0;
        for (const Session& session : event.sessions) {
            buffer += lapTimesHead(++count, session);
            if (session.timing) session.timing->appendAllLapTimesText(buffer);
        }
    }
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
    if (!session.timing) return;
    const std::vector<BestLapResult> rows = session.timing->bestLaps();
    if (rows.empty()) return;

    put("%s\n\n", title);
    put("Pos Num Driver                     Time        Gap   Lap      Clock   VLaps TLaps  Remark\n");
    int pos = 0;
    for (const BestLapResult& row : rows) {
        const RowCar car = rowCar(event, row.carId, row.driverId);
        put("%2d. %3s %-23s %9s %9s %4s %12s %5s %5s  %s\n", ++pos, car.number, car.driver,
            formatTime(row.lapTime), formatTime(row.gap), row.lap, formatTime(row.clock),
            row.validLaps, row.totalLaps, row.remark);
    }
    put("\n");
}

void txtRaceResults(const Event& event, const Session& session) {
    if (!session.timing) return;
    const std::vector<RaceResult> rows = session.timing->raceClassification();
    if (rows.empty()) return;

    put("Race Results\n\n");
    put("Pos Num Driver                  Laps     Clock        Gap       Diff   Remark\n");
    int pos = 0;
    for (const RaceResult& row : rows) {
        const RowCar car = rowCar(event, row.carId, row.driverId);
        put("%2d. %3s %-23s %3s %12s %9s %10s  %s\n", ++pos, car.number, car.driver, row.laps,
            formatTime(row.time), formatTime(row.gap), "-" + formatTime(row.diff), row.remark);
    }
    put("\n");
}
