/*
 * Builds a report as semikv text, tables of "key=value;" fields, in one buffer per thread that the
 * section functions append to. semikvReport clears it, writes the start line, and lets
 * writeHeadSections and writeEventSections call back through SemikvSections, which fills in the
 * tables between start and end line. Formatted values pass through kvFormatTo, which escapes
 * semicolons. Lap-time tables are the exception: one pass measures them, the buffer is enlarged
 * once, and a second pass over the same tables writes the lap lines piece by piece.
 */
#include "repsemikv.h"

#include <array>
#include <string_view>
#include <vector>

#include "auxlib.h"
#include "globals.h"
#include "repcommon.h"
#include "timing.h"

namespace {

// semikvReport returns a reference to this string, so the next report on the same thread
// overwrites the text. The section functions only append and rely on semikvReport having cleared
// it.
thread_local std::string buffer;

// GREEK QUESTION MARK: looks like ";" but closes no field.
constexpr std::string_view escapedSemicolon = "\xCD\xBE";

// Appends without escaping, so it is for fixed text and for text that already has its semicolons
// in place, such as the table heads.
void plain(std::string_view text) { buffer += text; }

constexpr std::string_view tableEnd = "table_end;\n\n";
constexpr std::string_view endLine = "semikv_end;\n";

// The keys of a lap line: "lap=%d;laptime=%s;clock=%s;remark=%s;\n".
constexpr std::string_view lapKey = "lap=", lapTimeKey = ";laptime=", clockKey = ";clock=",
                           remarkKey = ";remark=", lineEnd = ";\n";

// The lines of a car's lap-time table before its laps.
std::string laptimesHead(const Event& event, int sessionNumber, const std::string& type,
                         std::uint32_t carId) {
    // Tables are found by car id but labelled with the start number from the entry list.
    const std::int16_t number = event.entries.getEntry(carId).number;
    std::string head = "table_start;table_type=laptimes;";
    head += kvFormat("table=Session %s (%s) Car %d laptimes;",
                     std::array{FmtArg(sessionNumber), FmtArg(type), FmtArg(number)});
    // Completes the head line, which for session 2 and start number 7 ends in
    // "session=2;startnum=7;" and a line end.
    head += kvFormat("session=%d;startnum=%d;\n", std::array{FmtArg(sessionNumber), FmtArg(number)});
    return head;
}

// Calls table with the head lines and the car of every lap-time table, in
// the order of the document: the cars of each session that has a timing.
template <class Table>
void eachLaptimesTable(const Event& event, Table table) {
    int sessionNumber = 0;
    for (const Session& session : event.sessions) {
        // Counted before the timing check, so a session without timing still uses up its number:
        // if the first of three has none, the tables are numbered 2 and 3.
        ++sessionNumber;
        if (!session.timing) continue;
        const std::string type = toString(session.type);
        for (const TimingEntry& car : session.timing->timingEntries)
            table(laptimesHead(event, sessionNumber, type, car.carId), car);
    }
}

// Formats into out with ";" in text values escaped. Values without ";" (all
// but a few) are passed as they are.
void kvFormatTo(std::string& out, std::string_view tmpl, std::span<const FmtArg> values) {
    // Only values are searched. The semicolons of tmpl are the field ends and must stay as they
    // are.
    bool escape = false;
    for (const FmtArg& v : values)
        if (!v.isInt() && v.text().find(';') != std::string_view::npos) escape = true;
    if (!escape) {
        formatArgsTo(out, tmpl, values);
        return;
    }
    // The escaped texts must stay put while the arguments view them.
    std::vector<std::string> texts;
    // One text per value is the most the loop can add, so emplace_back never reallocates. A
    // reallocation would move the strings, and a short string keeps its characters inside itself,
    // so earlier arguments would view freed memory.
    texts.reserve(values.size());
    std::vector<FmtArg> args;
    args.reserve(values.size());
    for (const FmtArg& v : values) {
        if (v.isInt()) {
            args.push_back(v);
            continue;
        }
        std::string& text = texts.emplace_back();
        // Going byte by byte is enough for UTF-8, where the byte of ";" never occurs inside a
        // longer character. Each one grows from one byte to two: "a;b" takes four bytes.
        for (char c : v.text()) {
            if (c == ';')
                text += escapedSemicolon;
            else
                text += c;
        }
        args.emplace_back(std::string_view(text));
    }
    formatArgsTo(out, tmpl, args);
}

// How the semikv document writes each section.
struct SemikvSections : ReportSections {
    // The struct has no state of its own; its methods all append to the thread's buffer. That is
    // why semikvReport and semikvEvent can each use a separate instance.
    void carsetInfo(const DataGPL& data) override { semikvCarsetInfo(data); }
    void replayInfo(const Data& data) override {
        plain("table_start;table=Replay Info;\n");
        kv("saver=%s %s;\n", data.saver1, data.saver2);
        plain(tableEnd);
    }
    void eventInfo(const Event& event) override {
        plain("table_start;table=Event Info;\n");
        kv("track=%s;", event.track);
        kv("carset=%s;\n", event.carsetDir);
        plain(tableEnd);
    }
    void entryList(const Event& event) override { semikvEntryList(event); }
    void bestLaps(const Event& event, const Session& session, std::string_view title) override {
        semikvBestLaps(event, session, title);
    }
    void raceResults(const Event& event, const Session& session) override { semikvRaceResults(event, session); }
    void lapTimes(const Event& event) override {
        // Room for the tables and the end line at once: a document of many
        // laps is mostly these, and a buffer that grows is copied, holding
        // it twice.
        buffer.reserve(buffer.size() + roomForTables(semikvLaptimesLength(event) + endLine.size()));
        semikvLaptimes(event);
    }
};

}  // namespace

// Returns a string of its own and leaves the buffer alone, which lets laptimesHead run in the
// measuring pass without adding to the report.
std::string kvFormat(std::string_view tmpl, std::span<const FmtArg> values) {
    std::string out;
    kvFormatTo(out, tmpl, values);
    return out;
}

void kvAppend(std::string_view tmpl, std::span<const FmtArg> values) { kvFormatTo(buffer, tmpl, values); }

std::string& semikvReport(const Data& data) {
    buffer.clear();
    // Without an event the report is empty, with neither start nor end line.
    if (data.events.empty()) return buffer;

    buffer.reserve(0x4000);
    buffer += format("semikv_start;semikv_version=%s;lapsift_version=%s;\n\n", semikvVersion,
                     lapsiftVersion);
    SemikvSections sections;
    writeHeadSections(data, sections);
    // Must follow the head sections and precede the end line, since the text is only ever appended
    // to.
    semikvEvent(data);
    plain(endLine);
    return buffer;
}

void semikvCarsetInfo(const DataGPL& data) {
    const CarsetInfo& info = data.cstInfo;
    plain("table_start;table=Carset Info;\n");
    // This template has no line end, so the year from the next call lands on the same line.
    kv("name=%s;cardir=%s;physics=%s;shortid=%s;", info.name, info.carDir, info.physics,
       info.shortId);
    kv("year=%s;\n", info.year);
    plain(tableEnd);
}

void semikvEvent(const Data& data) {
    SemikvSections sections;
    writeEventSections(data, sections);
}

void semikvEntryList(const Event& event) {
    plain("table_start;table=Entry List;\n");
    for (const Entry* entry : entriesByNumber(event.entries)) {
        kv("startnum=%s;team=%s;chassis=%s;engine=%s;year=%s;", entry->number, entry->team,
           entry->chassis, entry->engine, entry->year);
        // Driver keys count from 1 within each entry. The first driver completes the entry's line
        // and each further one gets a line of its own, so an entry with two drivers takes two
        // lines, the second starting with "driver2_name=".
        int k = 0;
        for (const Driver& d : entry->drivers.list) {
            ++k;
            kv("driver%d_name=%s;driver%d_nat=%s;driver%d_remark=%s;\n", k, driverName(d), k,
               d.nation, k, d.remark);
        }
    }
    plain(tableEnd);
}

void semikvBestLaps(const Event& event, const Session& session, std::string_view title) {
    if (!session.timing) return;
    const std::vector<BestLapResult> rows = session.timing->bestLaps();
    // Checked before anything is written, so that a session without rows leaves no empty table
    // behind.
    if (rows.empty()) return;

    plain("table_start;table=");
    plain(title);
    plain(";\n");
    // Positions are simply the order of the rows as bestLaps returns them: the first row gets 1.
    int pos = 0;
    for (const BestLapResult& row : rows) {
        const RowCar car = rowCar(event, row.carId, row.driverId);
        kv("pos=%d;startnum=%s;drivername=%s;laptime=%s;gap=%s;lap=%s;clock=%s;"
           "lapsvalid=%s;lapstotal=%s;remark=%s;\n",
           ++pos, car.number, car.driver, formatTime(row.lapTime), formatTime(row.gap), row.lap,
           formatTime(row.clock), row.validLaps, row.totalLaps, row.remark);
    }
    plain(tableEnd);
}

void semikvRaceResults(const Event& event, const Session& session) {
    if (!session.timing) return;
    // The classification's order is kept and numbered from 1; nothing is sorted here.
    const std::vector<RaceResult> rows = session.timing->raceClassification();
    if (rows.empty()) return;

    plain("table_start;table=Race Results;\n");
    int pos = 0;
    for (const RaceResult& row : rows) {
        const RowCar car = rowCar(event, row.carId, row.driverId);
        kv("pos=%d;startnum=%s;drivername=%s;laps=%s;clock=%s;gap=%s;diff=%s;remark=%s;\n",
           ++pos, car.number, car.driver, row.laps, formatTime(row.time), formatTime(row.gap),
           formatTime(row.diff), row.remark);
    }
    plain(tableEnd);
}

// Adds up the same pieces that semikvLaptimes writes, over the same tables, so a change to the lap
// line there has to be made here too. The result only sizes the reservation.
std::size_t semikvLaptimesLength(const Event& event) {
    std::size_t bytes = 0;
    eachLaptimesTable(event, [&bytes](const std::string& head, const TimingEntry& car) {
        bytes += head.size() + tableEnd.size();
        // The fixed parts of a lap line come to 4 + 9 + 7 + 8 + 2 = 30 bytes, so 100 laps count
        // 3000 bytes before their numbers, times and remarks.
        bytes += car.laps.size() * (lapKey.size() + lapTimeKey.size() + clockKey.size() + remarkKey.size() +
                                    lineEnd.size());
        // Lap times are differences of neighbouring clocks, starting from 0 for each car: clocks
        // 90000 and 178000 give laps of 90000 and 88000.
        std::uint32_t previous = 0;
        for (std::size_t k = 0; k < car.laps.size(); ++k) {
            const TimedLap lap = car.laps[k];
            bytes += decimalDigits(k) + timeTextLength(lap.clock - previous) + timeTextLength(lap.clock) +
                     stateText(lap.state).size();
            previous = lap.clock;
        }
    });
    return bytes;
}

void semikvLaptimes(const Event& event) {
    eachLaptimesTable(event, [](const std::string& head, const TimingEntry& car) {
        // The head goes straight into the buffer, so it has to be there before the writer starts
        // adding lap lines.
        plain(head);
        // A lap line for every lap, built by hand: a table can hold many
        // thousand laps. Times and state words never hold a ";", so
        // nothing needs escaping.
        constexpr std::size_t longestLine = lapKey.size() + maxNumberText + lapTimeKey.size() +
                                            maxTimeText + clockKey.size() + maxTimeText +
                                            remarkKey.size() + maxStateText + lineEnd.size();
        BlockWriter writer(buffer);
        std::uint32_t previous = 0;
        try {
            // Lap numbers are the index itself, so the first line of a table says "lap=0".
            for (std::size_t k = 0; k < car.laps.size(); ++k) {
                const TimedLap lap = car.laps[k];
                // Asks once for the longest possible line, so the pieces need no further request.
                // A new field or a longer key must be added to longestLine as well.
                TextRoom room = writer.room(longestLine);
                room.put(lapKey);
                // putNumber and putTime hand back the room as it stands after their text, so the
                // result has to be assigned before the next piece is put.
                room = putNumber(room, k, 0);
                room.put(lapTimeKey);
                room = putTime(room, lap.clock - previous, 0);
                room.put(clockKey);
                room = putTime(room, lap.clock, 0);
                room.put(remarkKey);
                const std::string_view words = stateText(lap.state);
                // A lap without a state word keeps the field, with nothing after "remark=".
                if (!words.empty()) room.put(words);
                room.put(lineEnd);
                writer.commit(room);
                previous = lap.clock;
            }
        } catch (const TextRoomOverrun& e) {
            // Names the car whose table failed. The buffer is left with an unfinished table, which
            // the next semikvReport clears away.
            throw Exception(format("Semikv report writer, lap table of car id %d: %s", car.carId, e.what()));
        }
        // Whatever the writer still holds has to reach the buffer before the table's end is
        // appended behind it.
        writer.flush();
        plain(tableEnd);
    });
}
