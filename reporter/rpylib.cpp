/*
 * Reads a replay file into records and lap lists that view the file's bytes in place. RpyFile
 * holds the top chunk and derives the game from its version; its readFileChunk lets only GPL
 * replays through. RpyGPL then walks the data of that chunk in a fixed order, header, weekend,
 * drivers and lap lists, with one running offset, so each step depends on the length the step
 * before returned. The session table inside the weekend record is decoded on demand, and its three
 * readers share one walk that decides where the table ends.
 */
#include "rpylib.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "auxlib.h"
#include "console.h"

const std::array<std::string_view, 6> levelNames{
    "Novice", "Intermediate Short", "Intermediate Long", "Pro Short", "Pro Long", "Grand Prix"};
const std::array<std::string_view, 6> classNames{
    "", "", "", "Basic Trainer", "Advanced Trainer", "Grand Prix"};
const std::array<std::string_view, 7> teamNames{
    "Brabham Racing Organisation", "Owen Racing Organisation", "Cooper Car Company",
    "Anglo American Racers", "Scuderia Ferrari SpA SEFAC", "Team Lotus", "Honda Racing"};
const std::array<std::string_view, 7> chassisNames{
    "Brabham BT24", "BRM P115", "Cooper T81b", "Gurney Eagle", "Ferrari 312", "Lotus 49",
    "Honda RA300"};
const std::array<std::string_view, 7> engineNames{
    "Repco V8", "BRM H16", "Maserati V12", "Weslake V12", "Ferrari V12", "Ford DFV V8",
    "Honda V12"};
const std::string_view nationCodes =
    "ARGAUSAUTBELBRACANCHICOLDENFINFRAGERGBRIREITAJPNMEXMONMORHOLNZLPORRSASPASWESUIUSAURUVEN";

std::string_view nationCode(std::size_t index) {
    // The index can come straight from a driver record. Without this check substr would throw
    // std::out_of_range from index 30 on. Index 2 reads three characters from position 6, "AUT".
    if (index >= nationCount) return {};
    return nationCodes.substr(3 * index, 3);
}

namespace {

const ChunkLbl lblHeader("DHPR");
const ChunkLbl lblWeekend("FNKW");
const ChunkLbl lblDrivers("SLRD");
const ChunkLbl lblDriver("TNRD");
const ChunkLbl lblLapList("BTPL");
const ChunkLbl lblCarLaps("ORPL");

[[noreturn]] void unknownSessionType(std::int16_t type) {
    throw Exception("Unknown session type: " + toString(static_cast<SessT>(type)));
}

// A GPL replay keeps bytes 1 to 3 of its top version word for other uses.
std::uint32_t replayVersionRule(const ChunkLbl& l) {
    // For this label a low byte of 2 decides alone: 0x2502 counts as version 2. With any other low
    // byte, or another label, the whole word is the version.
    if (l.text() == "YLPR" && (l.version & 0xFF) == 2) return 2;
    return l.version;
}

// An item too short for what is read from it would reach into the bytes
// after it.
void requireItemSize(const RpyFile& file, const Chunk& item, std::uint64_t needed) {
    if (item.dataSize() < needed)
        throw Exception(format(
            "Error reading file %s: chunk label '%s' at offset %d is too short (%d < %d)",
            file.fileName(), item.lbl.shown(), item.offset, item.dataSize(), needed));
}

}  // namespace

// ---- Text forms

std::string CarLaps::toString() const {
    std::string s = format("Laps for car id %d\n", carId);
    for (std::size_t i = 0; i < laps.size(); ++i)
        s += format("lap %3d: %d [%d]\n", i, laps[i].clock(), laps[i].flags());
    return s;
}

std::string DriverInfo::toString() const {
    std::string s = format("%-8.8s|", fromCodePage(firstName(), 0));
    s += format("%-10.10s|", fromCodePage(lastName(), 0));
    s += format("%d!", word20());
    s += format("%3.3s|", nationCode(nationIndex()));

    const auto tag = carsetTag();
    std::string tagText;
    // The tag is shown as text when the flag is set or it begins with "NOT", otherwise as a list
    // of byte values. That list needs at least 94 characters for 32 bytes, so the 45-character
    // column below shows just its beginning.
    if (carsetFlag() != 0 || (tag[0] == 'N' && tag[1] == 'O' && tag[2] == 'T')) {
        tagText = fromCodePage(
            std::string_view(reinterpret_cast<const char*>(tag.data()), tag.size()), 0);
    } else {
        for (std::size_t i = 0; i < tag.size(); ++i) {
            if (i) tagText += ", ";
            tagText += std::to_string(tag[i]);
        }
    }
    s += format("%-45.45s|", tagText);

    s += format("%2d|%2d|%2d|", driverId(), make(), carClass());
    s += format("%02X%02X%02X|", byte74(0), byte74(1), byte74(2));
    s += format("%2d!%2d!", byte77(), word78());
    s += format("%2d|%2d|%2d!", carId(), number(), word84());
    s += format("%d|%d!%d\n", carsetFlag(), byte89(), extraFlag());
    return s;
}

// ---- Weekend

std::int32_t floatBitsToInt(std::uint32_t bits) {
    // Read as a signed number, the bits are zero or negative for +0 and for every value with the
    // sign bit set, -0 included.
    if (static_cast<std::int32_t>(bits) <= 0) return 0;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    if (std::isnan(f)) return 0;
    // Converting a float outside the range of int32 is undefined, so NaN and large values,
    // infinity among them, are dealt with before the cast. The cast drops fractions: 0x3FC00000 is
    // 1.5 and gives 1.
    if (f >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(f);
}

WeekendInfo::SessionEntry WeekendInfo::sessionEntry(int index) const {
    // The entries are 8 bytes each and start right after the session count at 0x71. Index 2 lies
    // at 0x85, with its laps at 0x87 and its length at 0x89; index 7 ends at 0xB5, within the 184
    // bytes of the record.
    const std::size_t at = 0x75 + 8 * static_cast<std::size_t>(index);
    return {view.i16(at), view.i16(at + 2), view.u32(at + 4)};
}

namespace {

// Walks the session entries in order, up to the one whose length marks the
// last session: visit(entry) gets each, and false from it ends the walk. An
// entry of a type that is neither a session nor 0 is a failure before it is
// visited.
template <class Visit>
void walkSessionEntries(const WeekendInfo& weekend, Visit visit) {
    for (int i = 0; i < WeekendInfo::entryCount; ++i) {
        const WeekendInfo::SessionEntry e = weekend.sessionEntry(i);
        switch (e.type) {
            case 0:
            case static_cast<std::int16_t>(SessT::TESTING):
            case static_cast<std::int16_t>(SessT::PRACTICE):
            case static_cast<std::int16_t>(SessT::RACE):
                break;
            default:
                unknownSessionType(e.type);
        }
        // The visit comes before the test for the marker, so the entry that carries the marker is
        // itself handed out as the last session. Without a marker the walk ends after entryCount
        // entries.
        if (!visit(e) || e.lengthBits == lastSessionLengthBits) return;
    }
}

}  // namespace

std::vector<SessInfo> WeekendInfo::sessions() const {
    std::vector<SessInfo> result;
    bool noData = false;
    walkSessionEntries(*this, [&](const SessionEntry& e) {
        if (e.type == 0) {
            warning("rpylib", __LINE__, "No session data found");
            noData = true;
            return false;
        }
        result.push_back({static_cast<SessT>(e.type), e.laps, floatBitsToInt(e.lengthBits)});
        return true;
    });
    // An entry of type 0 also discards the sessions collected before it, and the count is not
    // compared in that case.
    if (noData) return {};
    if (sessionCount() != result.size()) throw Exception("Inconsistent session info");
    return result;
}

void WeekendInfo::printSessions() const {
    // Lines are written while walking, so an unknown type in a later entry throws after the
    // earlier sessions have been printed. The stored session count is not checked here.
    walkSessionEntries(*this, [](const SessionEntry& e) {
        if (e.type == 0) {
            conErr.writeLine("No session data found.");
            return false;
        }
        switch (static_cast<SessT>(e.type)) {
            case SessT::TESTING:
                if (e.laps == noLapLimit)
                    conOut.writeLine("Session: TESTING");
                else
                    conOut.writeLineFmt("Unknown TESTING session data %d", e.laps);
                break;
            case SessT::PRACTICE:
                if (e.laps == noLapLimit)
                    conOut.writeLineFmt("Session: PRACTICE length: %ds", floatBitsToInt(e.lengthBits));
                else
                    conOut.writeLineFmt("Unknown PRACTICE session data %d", e.laps);
                break;
            case SessT::RACE:
                conOut.writeLineFmt("Session: RACE laps: %d", e.laps);
                break;
        }
        return true;
    });
}

std::int32_t WeekendInfo::raceLaps() const {
    std::int32_t laps = 0;
    walkSessionEntries(*this, [&laps](const SessionEntry& e) {
        // Entries of type 0 are passed over here, whereas sessions() and printSessions() stop at
        // them. An unknown type ahead of the first race still throws, and a race without a lap
        // limit returns 32767.
        if (e.type != static_cast<std::int16_t>(SessT::RACE)) return true;
        laps = e.laps;
        return false;
    });
    return laps;
}

// ---- RpyFile

RpyFile::RpyFile(const std::string& fileName) : ChunkFile(fileName) {
    // With 8 bytes or more, top is set here, so game() and subVersion() have a chunk to go by
    // before readFileChunk is called. A shorter file leaves top default-constructed.
    if (fileLength() >= 8) top = chunkAt(0);
    versionRule = replayVersionRule;
}

RpyFile::RpyFile(const std::string& fileName, std::vector<unsigned char> bytes)
    : ChunkFile(fileName, std::move(bytes)) {
    if (fileLength() >= 8) top = chunkAt(0);
    versionRule = replayVersionRule;
}

Chunk RpyFile::readFileChunk() {
    top = ChunkFile::readFileChunk();
    // Must follow the assignment to top, because game() reads the version from it.
    const Game g = game();
    if (g != Game::GPL)
        throw Exception(format("Unsupported rpy version (%d - %s)", fileVersion(), toString(g)));
    return top;
}

std::uint32_t RpyFile::topVersion() const { return top.version(); }

Game RpyFile::game() const {
    if (!top.valid) return Game::UNK;
    const std::uint32_t v = topVersion();
    // The version is unsigned, so this covers 0, 1 and 2. Values between the listed ones, such as
    // 4 or 8, fall through to UNK.
    if (v <= 2) return Game::GPL;
    if (v == 3) return Game::N4;
    if (v == 5) return Game::N2K3;
    if (v >= 9 && v <= 15) return Game::IRAC;
    return Game::UNK;
}

std::uint8_t RpyFile::subVersion() const {
    if (!top.valid || topVersion() > 2) return 0;
    // The minor number is byte 1 of the version word, and 0 there stands for 36: 0x2502 gives 37,
    // 0x0002 gives 36.
    const auto minor = static_cast<std::uint8_t>(fileVersion() >> 8);
    return minor == 0 ? 36 : minor;
}

// ---- RpyGPL

RpyGPL::RpyGPL(RpyFile& replay) : file(replay) { read(replay); }

std::uint8_t RpyGPL::subVersion() const { return file.subVersion(); }

// The constructor calls this, and during construction the call reaches this version even if a
// derived class overrides it.
void RpyGPL::read(RpyFile& replay) {
    const Chunk top = replay.top;
    // Offset of the next unread byte, counted from the start of the top chunk's data; each reader
    // is given it and returns how far to move on.
    std::uint64_t r = 0;
    r += readRecord(top, lblHeader, header, r);
    r += readRecord(top, lblWeekend, weekend, r);

    std::vector<Chunk> items;
    r += readList(top, lblDrivers, lblDriver, items, r);
    for (const Chunk& item : items) {
        requireItemSize(replay, item, DriverInfo::recordSize);
        drivers.push_back(DriverInfo{ByteView(item.data().sub(0, DriverInfo::recordSize))});
    }

    // The lap lists are numbered in file order from firstSession. The loop compares r with the
    // data size before subtracting, since the unsigned difference would otherwise wrap, and reads
    // a label only where a whole chunk header still fits.
    std::uint32_t counter = header.firstSession();
    // Whatever follows the last lap list (the replay tape) is not read.
    while (r <= top.dataSize() && top.dataSize() - r >= Chunk::headerSize &&
           replay.readLabel(top.dataOffset() + r).sameLabel(lblLapList)) {
        RpySession session;
        session.id = counter++;
        items.clear();
        r += readList(top, lblLapList, lblCarLaps, items, r);
        session.cars.reserve(items.size());
        for (const Chunk& item : items) {
            // The first 4 bytes are the car id. With them assured, the subtraction below cannot
            // wrap, and an item of exactly 4 bytes gives a car with no laps. Bytes left over after
            // the last whole word are ignored: 10 bytes after the id make 2 laps.
            requireItemSize(replay, item, 4);
            const ByteView data = item.data();
            const auto words = data.sub(4, data.size() - 4);
            CarLaps car;
            car.carId = data.u32(0);
            // LapTime is byte-aligned and 4 bytes long: the words are viewed in place.
            car.laps = std::span<const LapTime>(reinterpret_cast<const LapTime*>(words.data()),
                                                words.size() / sizeof(LapTime));
            session.cars.push_back(car);
        }
        sessions.push_back(std::move(session));
    }

    // counter is now one past the last id given: lists numbered 3, 4 and 5 leave it at 6, which
    // fits a lastSession of 5. A mismatch only warns, and the sessions read are kept.
    if (header.lastSession() + 1u != counter)
        warning("rpylib", __LINE__, "Inconsistent session data.");
}
