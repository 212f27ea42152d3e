/*
 * Turns a replay description into the bytes of a replay file. Each record function fills a zeroed
 * buffer of fixed size at fixed offsets, so whatever is not written stays 0. The chunk functions
 * put a 12-byte header of label, version and size before such a record, and buildReplay joins the
 * chunks in file order, noting where each header falls. The top chunk is wrapped around the rest
 * last, since its size word needs the finished body.
 */
#include "rpybuilder.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "cp1252.h"

namespace rpyb {

namespace {

void put16(std::string& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}

// The length is checked after conversion, so it counts Windows-1252 bytes: "Lefèvre" takes 8 bytes
// in UTF-8 but 7 here. The rest of the field is left as it was, so the buffer must already be
// zeroed.
void putText(std::string& b, std::size_t at, std::size_t field, std::string_view utf8) {
    const std::string bytes = toWindows1252(utf8);
    if (bytes.size() > field)
        throw std::invalid_argument("text '" + std::string(utf8) + "' is longer than its field of " +
                                    std::to_string(field) + " bytes");
    std::memcpy(b.data() + at, bytes.data(), bytes.size());
}

template <std::size_t N>
void putBytes(std::string& b, std::size_t at, const std::array<std::uint8_t, N>& a) {
    for (std::size_t i = 0; i < N; ++i) b[at + i] = static_cast<char>(a[i]);
}

std::string word(std::uint32_t v) {
    std::string s(4, '\0');
    putWord(s, 0, v);
    return s;
}

std::string padTo4(std::string s) {
    // Rounds up to the next multiple of 4: 5 becomes 8, while 0 and 8 stay as they are.
    s.resize((s.size() + 3) / 4 * 4, '\0');
    return s;
}

// Deterministic filler for the replay tape.
std::string tape(std::size_t n) {
    std::string s(n, '\0');
    std::uint32_t x = 0x1967u;
    for (auto& c : s) {
        // Unsigned arithmetic wraps at 32 bits, so the same length gives the same bytes
        // everywhere. The top byte is taken because the low bits of such a generator repeat in
        // short cycles.
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

}  // namespace

// The largest clock is 16777215 ms, a little under 4 h 40 min. Only the top byte of flags is kept,
// so flags can't alter the clock: 240900 with offTrack gives 0x4003AD04.
std::uint32_t lapWord(std::uint32_t clockMs, std::uint32_t flags) {
    if (clockMs > 0x00FFFFFFu) throw std::invalid_argument("lap clock above 24 bits");
    return clockMs | (flags & 0xFF000000u);
}

// Copies the bit pattern, not the value: 3600.0f gives 0x45610000.
std::uint32_t floatBits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// With last set, the end marker takes the place of the length, and seconds is ignored.
SessionEntryDesc SessionEntryDesc::practiceOf(float seconds, bool last) {
    return {practice, noLapLimit, floatBits(last ? lastLength : seconds)};
}

SessionEntryDesc SessionEntryDesc::testingOf(float seconds, bool last) {
    return {testing, noLapLimit, floatBits(last ? lastLength : seconds)};
}

SessionEntryDesc SessionEntryDesc::raceOf(std::int16_t laps, bool last) {
    return {race, laps, floatBits(last ? lastLength : 0.0f)};
}

// The year has one byte, which holds 1885 to 2140; 1967 is stored as 82. Bytes not set here, t[2]
// among them, stay 0.
std::array<std::uint8_t, 32> DriverDesc::gemTag(int year, int minor, int patch) {
    std::array<std::uint8_t, 32> t{};
    t[0] = 0x31;
    t[1] = static_cast<std::uint8_t>(year - 1885);
    t[3] = static_cast<std::uint8_t>(minor);
    t[4] = static_cast<std::uint8_t>(patch);
    return t;
}

void putWord(std::string& b, std::size_t at, std::uint32_t v) {
    // The buffer never grows here, so it must be sized before any word is put in it.
    if (at + 4 > b.size()) throw std::out_of_range("putWord beyond the bytes");
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

std::string headerBytes(const HeaderDesc& h) {
    std::string b(76, '\0');
    putText(b, 0x00, 28, h.track);
    putWord(b, 0x1C, h.headerValue);
    putText(b, 0x20, 16, h.saver1);
    putText(b, 0x30, 16, h.saver2);
    putWord(b, 0x40, h.word40);
    putWord(b, 0x44, h.firstSession);
    putWord(b, 0x48, h.lastSession);
    return b;
}

std::string weekendBytes(const WeekendDesc& w) {
    if (w.entries.size() > 8) throw std::invalid_argument("more than eight session entries");
    std::string b(184, '\0');
    putText(b, 0x00, 16, w.track);
    putText(b, 0x10, 97, w.carsetDir);
    // A given sessionCount is written even if it disagrees with the entries, which allows
    // inconsistent records. The word starts at 0x71, right after the 97-byte field, so it is not
    // aligned.
    putWord(b, 0x71, w.sessionCount.value_or(static_cast<std::uint32_t>(w.entries.size())));
    for (std::size_t i = 0; i < w.entries.size(); ++i) {
        // Eight entries of 8 bytes run from 0x75 to 0xB4, and the tail follows at 0xB5. Entry 1
        // starts at 0x7D, with its length at 0x81.
        const std::size_t at = 0x75 + 8 * i;
        put16(b, at, static_cast<std::uint16_t>(w.entries[i].type));
        put16(b, at + 2, static_cast<std::uint16_t>(w.entries[i].laps));
        putWord(b, at + 4, w.entries[i].lengthBits);
    }
    putBytes(b, 0xB5, w.tail);
    return b;
}

std::string driverBytes(const DriverDesc& d) {
    std::string b(140, '\0');
    putText(b, 0x00, 16, d.firstName);
    putText(b, 0x10, 16, d.lastName);
    putWord(b, 0x20, d.word20);
    putWord(b, 0x24, d.nationIndex);
    putBytes(b, 0x28, d.carsetTag);
    putBytes(b, 0x48, d.bytes48);
    putWord(b, 0x68, d.driverId);
    putWord(b, 0x6C, static_cast<std::uint32_t>(d.make));
    putWord(b, 0x70, static_cast<std::uint32_t>(d.carClass));
    putBytes(b, 0x74, d.bytes74);
    b[0x77] = static_cast<char>(d.byte77);
    putWord(b, 0x78, d.word78);
    putWord(b, 0x7C, d.carId);
    putWord(b, 0x80, d.number);
    putWord(b, 0x84, d.word84);
    b[0x88] = static_cast<char>(d.carsetFlag);
    b[0x89] = static_cast<char>(d.byte89);
    b[0x8A] = static_cast<char>(d.extraFlag);
    // Offset 139 lies just past the 139 bytes that the size word in buildReplay counts, so this
    // byte is padding that can still be set.
    b[0x8B] = static_cast<char>(d.byte8B);
    return b;
}

std::string carLapsBytes(const CarDesc& c) {
    std::string b = word(c.carId);
    for (std::uint32_t w : c.laps) b += word(w);
    return b;
}

// The size word is not compared with data, so a caller can state 139 for a 140-byte record or a
// plainly wrong size.
std::string chunkSized(std::string_view label, std::uint32_t sizeWord, std::string_view data,
                       std::uint32_t version) {
    if (label.size() != 4) throw std::invalid_argument("chunk label must be four bytes");
    std::string b(label);
    b += word(version);
    b += word(sizeWord);
    b += data;
    return b;
}

// The size is taken before padding: 5 bytes of data give size word 5 followed by 8 bytes.
std::string chunk(std::string_view label, std::string_view data, std::uint32_t version) {
    return chunkSized(label, static_cast<std::uint32_t>(data.size()), padTo4(std::string(data)),
                      version);
}

std::string buildReplay(const ReplayDesc& d, std::vector<ChunkSpot>* spots) {
    std::vector<ChunkSpot> found;
    // Offsets are relative to the top chunk's data until the end.
    std::string body;
    auto add = [&](std::string_view label, const std::string& bytes) {
        // The spot must be noted before the bytes are added, while body.size() is still the
        // chunk's start. The 12 is the top chunk's header, so "DHPR" lies at 12 and "FNKW" at 12 +
        // 12 + 76 = 100.
        found.push_back({12 + body.size(), std::string(label)});
        body += bytes;
    };

    add("DHPR", chunkSized("DHPR", 76, headerBytes(d.header)));
    add("FNKW", chunkSized("FNKW", 181, weekendBytes(d.weekend)));

    // A list: header first, then its items.
    auto addList = [&](std::string_view label, const std::vector<std::pair<std::string, std::string>>& items) {
        const std::size_t listAt = body.size();
        found.push_back({12 + listAt, std::string(label)});
        std::string data;
        for (const auto& [itemLabel, bytes] : items) {
            // The second 12 skips the list's own header. The driver list lies at 296, so its items
            // start at 308 and 460, each taking 12 + 140 bytes.
            found.push_back({12 + listAt + 12 + data.size(), itemLabel});
            data += bytes;
        }
        body += chunkSized(label, static_cast<std::uint32_t>(data.size()), data);
    };

    std::vector<std::pair<std::string, std::string>> items;
    for (const auto& drv : d.drivers)
        items.emplace_back("TNRD", chunkSized("TNRD", 139, driverBytes(drv)));
    addList("SLRD", items);

    for (const auto& s : d.sessions) {
        // The vector is shared with the driver list and earlier sessions, whose items would
        // otherwise be written again. A session without cars still gets a list, with size 0.
        items.clear();
        for (const auto& car : s.cars) items.emplace_back("ORPL", chunk("ORPL", carLapsBytes(car)));
        addList("BTPL", items);
    }

    if (d.tapeBytes) add("PTPR", chunk("PTPR", tape(d.tapeBytes), 3));

    if (spots) {
        spots->clear();
        spots->push_back({0, "YLPR"});
        spots->insert(spots->end(), found.begin(), found.end());
    }
    return chunkSized("YLPR", static_cast<std::uint32_t>(body.size()), body, d.version);
}

ReplayDesc smallReplay() {
    ReplayDesc d;
    d.weekend.entries = {SessionEntryDesc::practiceOf(3600.0f), SessionEntryDesc::raceOf(10)};

    DriverDesc a;
    a.firstName = "Jack";
    a.lastName = "Rowan";
    a.nationIndex = 1;  // AUS
    a.carsetTag = DriverDesc::gemTag(1967);
    a.driverId = 1;
    a.make = 0;
    a.carId = 0;
    a.number = 1;
    // Copying a carries over the carset tag and the defaults; only the fields set below differ.
    // Each carId must match the one used in the lap lists further down.
    DriverDesc b = a;
    b.firstName = "Ludovico";
    b.lastName = "Scarpa";
    b.nationIndex = 14;  // ITA
    b.driverId = 2;
    b.make = 4;
    b.carId = 1;
    b.number = 8;
    DriverDesc c = a;
    c.firstName = "Jim";
    c.lastName = "Calder";
    c.nationIndex = 12;  // GBR
    c.driverId = 3;
    c.make = 5;
    c.carId = 2;
    c.number = 5;
    d.drivers = {a, b, c};

    // Practice: a few laps each, one off track, one invalid.
    SessionDesc p;
    p.cars.push_back({0, {lapWord(60'000), lapWord(150'100), lapWord(240'900, offTrack),
                          lapWord(330'200)}});
    p.cars.push_back({1, {lapWord(70'000), lapWord(159'800), lapWord(249'000, invalid)}});
    p.cars.push_back({2, {lapWord(80'000), lapWord(169'500), lapWord(259'300)}});

    // Race of 10 laps: car 2 wins, car 0 second, car 1 retires after 6 laps.
    SessionDesc r;
    // The first crossing starts lap 1, so 10 laps need 11 crossings. Each lap is 37 ms slower than
    // the one before: car 2 crosses at 3600, 93600 and 183637, and ends at 905265, 5400 ms ahead
    // of car 0.
    auto run = [](std::uint32_t start, std::uint32_t pace, int crossings) {
        std::vector<std::uint32_t> w;
        std::uint32_t t = start;
        for (int i = 0; i < crossings; ++i) {
            w.push_back(lapWord(t));
            t += pace + static_cast<std::uint32_t>(i * 37 % 400);
        }
        return w;
    };
    r.cars.push_back({0, run(4'000, 90'500, 11)});
    r.cars.push_back({1, run(4'400, 91'000, 7)});
    r.cars.push_back({2, run(3'600, 90'000, 11)});
    d.sessions = {p, r};
    d.header.firstSession = 0;
    d.header.lastSession = 1;
    return d;
}

void writeFile(const std::string& path, std::string_view bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot create " + path);
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the test so that the file is closed even after a short write. Its own
    // result counts too, since buffered bytes may fail to reach the disk only then.
    if (std::fclose(f) != 0 || !ok) throw std::runtime_error("cannot write " + path);
}

}  // namespace rpyb
