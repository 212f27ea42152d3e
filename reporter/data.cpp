/*
 * Turns a parsed replay into an event tree of entries, drivers and sessions, and renders that tree
 * as debugging text. createData picks the object for a game; its load copies the header texts and
 * has makeEvent build the tree, first the entries, then the sessions whose timings take them. The
 * global carset is shared state: makeEvent fills it before any entry is made, because entry years
 * are set from it or checked against it, and carsetInfo reads it last.
 */
#include "data.h"

#include <cassert>

#include "auxlib.h"
#include "console.h"
#include "gemplus.h"
#include "globals.h"
#include "rpylib.h"
#include "timing.h"

// ---------------------------------------------------------------------------
// Data objects

namespace {

// Every text of a replay record is ANSI text.
std::string replayText(std::string_view bytes) { return fromCodePage(bytes, 0); }

}  // namespace

Data::~Data() = default;

void Data::callNoop() { DataObj::noop(); }

DataGPL& Data::asGPL() {
    // The const overload does the checking; casting const away is sound because this object was
    // reached through a non-const this.
    return const_cast<DataGPL&>(static_cast<const Data*>(this)->asGPL());
}

const DataGPL& Data::asGPL() const {
    // With NDEBUG the assert is gone, and the cast below then turns a wrong object into an
    // Exception.
    assert(game == Game::GPL);
    const auto* gpl = dynamic_cast<const DataGPL*>(this);
    if (!gpl) throw Exception("Data object of " + toString(game) + " is no GPL data");
    return *gpl;
}

std::string Data::gameName() const { return "Unknown game"; }

std::string Data::dataText() const {
    std::string text = "Replay Data:\n";
    text += format("track      : %s\n", track);
    text += format("saver      : %s %s\n", saver1, saver2);
    for (const Event& event : events) text += eventText(event);
    return text;
}

DataGPL::DataGPL() : Data(Game::GPL) {}

// Defined here, where RpyGPL is a complete type: the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
DataGPL::~DataGPL() = default;

void DataGPL::load(RpyFile& file) {
    // Parsed aside, so a replay that fails here leaves the object untouched. If makeEvent throws
    // later, the header fields are already new, but events and rpy are still the old matching
    // pair.
    auto fresh = std::make_unique<RpyGPL>(file);
    // Only the low byte counts: 0x0124 gives 0x24, which is 36.
    subVersion = static_cast<std::int16_t>(fresh->subVersion() & 0xFF);
    version = file.top.version();
    track = replayText(fresh->header.track());
    saver1 = replayText(fresh->header.saver1());
    saver2 = replayText(fresh->header.saver2());
    headerValue = fresh->header.headerValue();
    // The new timings read laps inside *fresh. Handing over the unique_ptr afterwards moves the
    // pointer, not the RpyGPL, so those laps keep their address.
    events = makeEvent(*fresh);
    // The old replay goes only once no event of it is left.
    rpy = std::move(fresh);
    // After the event: it describes the carset that makeEvent loaded or found.
    cstInfo = carsetInfo();
}

std::string DataGPL::gameName() const { return "Grand Prix Legends"; }

std::int16_t DataGPL::getSubVersion() const { return subVersion; }

// Ownership stays here; the next successful load frees the object behind this pointer.
const RpyGPL* DataGPL::getRpy() const { return rpy.get(); }

std::unique_ptr<Data> createData(Game game) {
    switch (game) {
        case Game::GPL:
            return std::make_unique<DataGPL>();
        case Game::N2K2:
        case Game::IRAC:
            throw Exception("Not implemented");
        default:
            // Callers must test for null before they call load.
            return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Building the event

CarsetInfo carsetInfo() {
    CarsetInfo info;
    if (!carsetLoaded(carset)) return info;
    // Each key on its own: a carset that lacks one still describes itself.
    const auto read = [](auto& field, auto reader, std::string_view key) {
        // When reader throws, the assignment never happens and the field keeps its default.
        try {
            field = reader("Carset", key, carset);
        } catch (const Exception&) {
        }
    };
    read(info.name, cstString, "Name");
    read(info.carDir, cstString, "CarDir");
    read(info.physics, cstString, "Physics");
    read(info.shortId, cstString, "ShortID");
    read(info.year, cstShort, "Year");
    return info;
}

std::vector<Event> makeEvent(const RpyGPL& rpy) {
    Event event;
    event.track = replayText(rpy.weekend.track());
    event.carsetDir = replayText(rpy.weekend.carsetDir());

    // loadIni returns its failure instead of throwing it; the exception made here adds the exit
    // code.
    if (auto failure = loadIni(carset, cstFile)) throw ExitException(2, failure->what());
    // A carset that is already loaded wins; the search by the replay's directory name runs only
    // without one.
    if (hasOption("cst-auto") && !carsetLoaded(carset)) findCarset(event.carsetDir);

    // Entries first: every session's timing takes them.
    event.entries = Entries(makeEntries(rpy));
    event.sessions = makeSessions(rpy, event.entries);

    std::vector<Event> events;
    // Moved in, since a braced initializer list would copy the whole event.
    events.push_back(std::move(event));
    return events;
}

namespace {

// First tag byte of a record whose later tag bytes hold a year offset and version numbers.
constexpr unsigned char gemTagMark = 0x31;

Entry makeEntry(const DriverInfo& record) {
    Entry entry;
    const std::uint32_t number = record.number();
    // Checked before narrowing to 16 bits: 32767 passes, while 32768 throws and so ends the whole
    // load.
    if (number > 32767) throw Exception("Conversion positive overflow");
    entry.number = static_cast<std::int16_t>(number);
    entry.make = static_cast<CarMake>(record.make());
    entry.carId = record.carId();
    entry.carClass = toString(static_cast<CarClass>(record.carClass()));
    entry.team = teamName(entry.make);
    entry.chassis = chassisName(entry.make);
    entry.engine = engineName(entry.make);

    const auto tag = record.carsetTag();
    const bool gemTag = tag[0] == gemTagMark;
    const std::int8_t carsetFlag = record.carsetFlag();
    // A nonzero flag outranks the tag. With flag 0, a marked tag whose second byte is 82 gives
    // 1885 + 82 = 1967, and an unmarked one gets the fixed default.
    if (carsetFlag != 0)
        entry.year = carsetYear();
    else if (gemTag)
        entry.year = static_cast<std::int16_t>(1885 + tag[1]);
    else
        entry.year = 1967;

    // For a nonzero flag the year already came from carsetYear, so the check matters for flag 0. A
    // mismatch is only reported; the entry keeps its year.
    if (carsetFlag != 1) {
        const std::int16_t cstYear = carsetYear();
        if (entry.year != cstYear)
            conErr.writeLineFmt("Warning: entry #%s year %s doesn't match carset year %s", entry.number,
                                entry.year, cstYear);
    }

    Driver driver;
    driver.id = record.driverId();
    driver.firstName = replayText(record.firstName());
    driver.lastName = replayText(record.lastName());
    driver.carsetFlag = carsetFlag;
    driver.extraFlag = record.extraFlag();
    // Depends on the tag alone, whatever the flag: bytes 5 and 1 at positions 3 and 4 give "GEM+
    // 2.5.1".
    if (gemTag) driver.remark = "GEM+ " + format("2.%d.%d", tag[3], tag[4]);
    driver.nation = std::string(nationCode(record.nationIndex()));
    entry.drivers.list.push_back(std::move(driver));
    return entry;
}

}  // namespace

std::vector<Entry> makeEntries(const RpyGPL& rpy) {
    std::vector<Entry> entries;
    entries.reserve(rpy.drivers.size());
    for (const DriverInfo& record : rpy.drivers) entries.push_back(makeEntry(record));
    return entries;
}

std::vector<Session> makeSessions(const RpyGPL& rpy, const Entries& entries) {
    const std::vector<SessInfo> infos = rpy.weekend.sessions();
    std::vector<Session> sessions;
    // Without a session list in the weekend the lap lists are dropped with no warning, rather than
    // one for each.
    if (infos.empty()) return sessions;
    for (const RpySession& laps : rpy.sessions) {
        // The id is an index into infos: with three infos, 0 to 2 are accepted, and 3 is reported
        // and skipped while the rest go on.
        if (laps.id >= infos.size()) {
            warning("data", __LINE__, "Session %d has no entry in the weekend's session list; skipped",
                    laps.id);
            continue;
        }
        const SessInfo& info = infos[laps.id];
        Session session;
        session.type = info.type;
        session.maxLaps = info.laps;
        session.maxSecs = info.seconds;
        // Built after type and limits are set, because the constructor is handed the session.
        session.timing = std::make_shared<TimingGPL>(session, laps, entries);
        sessions.push_back(std::move(session));
    }
    return sessions;
}

// ---------------------------------------------------------------------------
// Debugging texts

std::string eventText(const Event& event) {
    std::string text = "Event Data :\n";
    text += format("track      : %s\n", event.track);
    text += format("carset     : %s\n", event.carsetDir);
    text += "Entry List :\n";
    for (const Entry& entry : event.entries.items()) text += entryLine(entry);
    for (const Session& session : event.sessions) {
        text += format("%s session Data:\n", toString(session.type));
        text += format("max. laps  : %s\n", session.maxLaps);
        text += format("max. secs  : %s\n", session.maxSecs);
        // A session may exist without timing, though makeSessions gives one to each session it
        // builds.
        if (session.timing) text += session.timing->timingText();
    }
    return text;
}

std::string entryLine(const Entry& entry) {
    std::string drivers;
    bool first = true;
    for (const Driver& driver : entry.drivers.list) {
        if (!first) drivers += ", ";
        drivers += driver.toString();
        first = false;
    }
    // Team and chassis-engine are both padded and cut to their width so that the columns line up:
    // a team of 30 ASCII letters loses its last two. The drivers come last, as their length is
    // open.
    return format("%3d %-28.28s %-32.32s %s\n", entry.number, entry.team, entry.chassis + "-" + entry.engine,
                  drivers);
}
