// Builds replay files (.rpy) byte for byte from a readable description.
//
//   rpyb::ReplayDesc d = rpyb::smallReplay();      // or fill one yourself
//   d.drivers[0].lastName = "Lefèvre";             // UTF-8 in, Windows-1252 out
//   d.sessions[1].cars[0].laps.push_back(rpyb::lapWord(95'000, rpyb::offTrack));
//   std::string bytes = rpyb::buildReplay(d);
//   rpyb::writeFile(path, bytes);
//
// The layout is that of a real replay: a top chunk "YLPR" (version word
// 0x00002402) holding "DHPR" (size word 76), "FNKW" (181, padded to 184),
// the list "SLRD" of "TNRD" items (139 each, padded to 140), one list "BTPL"
// of "ORPL" items per session, and a replay tape "PTPR" of tapeBytes at the
// end. Every number is written little-endian; padding bytes are 0.
//
// Texts are UTF-8 and are written in Windows-1252 (bytes that are not valid
// UTF-8 pass unchanged). A text as long as its field is written without an
// ending zero; a longer one throws std::invalid_argument.
//
// For malformed files, build pieces with chunk()/chunkSized() and the record
// functions, or patch the bytes that buildReplay returns (chunkSpots tells
// where every chunk header lies).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rpyb {

// ---- Lap words: the session clock in ms (low 24 bits) and flags.
constexpr std::uint32_t offTrack = 0x40000000;  // "Off Track"
constexpr std::uint32_t invalid = 0x10000000;   // "Invalid"
constexpr std::uint32_t unknown = 0x01000000;   // a flag bit without known meaning
// clockMs must be below 2^24.
std::uint32_t lapWord(std::uint32_t clockMs, std::uint32_t flags = 0);

// ---- Records.

// The replay header ("DHPR", 76 bytes).
struct HeaderDesc {
    std::string track = "monza";        // 28-byte field
    std::uint32_t headerValue = 0;
    std::string saver1 = "Test";        // 16-byte field
    std::string saver2 = "Driver";      // 16-byte field
    std::uint32_t word40 = 0;           // not interpreted
    std::uint32_t firstSession = 0;
    std::uint32_t lastSession = 1;
};

// Session types and the length that marks the last entry.
constexpr std::int16_t testing = 2, practice = 6, race = 7;
constexpr std::int16_t noLapLimit = 32767;
constexpr float lastLength = 604800.0f;
std::uint32_t floatBits(float f);

// One of the eight session entries of the weekend record.
struct SessionEntryDesc {
    std::int16_t type = 0;              // 0: no session data
    std::int16_t laps = 0;
    std::uint32_t lengthBits = 0;       // a float's bits; floatBits(lastLength) ends the list

    static SessionEntryDesc practiceOf(float seconds, bool last = false);
    static SessionEntryDesc testingOf(float seconds, bool last = false);
    // A race always ends the list unless last is false.
    static SessionEntryDesc raceOf(std::int16_t laps, bool last = true);
};

// The weekend record ("FNKW", 181 bytes padded to 184).
struct WeekendDesc {
    std::string track = "Monza";        // 16-byte field
    std::string carsetDir = "gp1967";   // 97-byte field
    // Written as given; when none, the number of entries.
    std::optional<std::uint32_t> sessionCount;
    // Up to eight; the rest of the eight are zero.
    std::vector<SessionEntryDesc> entries{SessionEntryDesc::practiceOf(3600.0f),
                                          SessionEntryDesc::raceOf(10)};
    std::array<std::uint8_t, 3> tail{};  // bytes 0xB5..0xB7 (the padding)
};

// A driver record ("TNRD", 139 bytes padded to 140).
struct DriverDesc {
    std::string firstName;              // 16-byte field
    std::string lastName;               // 16-byte field
    std::uint32_t word20 = 0;
    std::uint32_t nationIndex = 12;     // GBR
    std::array<std::uint8_t, 32> carsetTag{};
    std::array<std::uint8_t, 32> bytes48{};
    std::uint32_t driverId = 0;
    std::int32_t make = 0;              // CarMake 0..6
    std::int32_t carClass = 3;          // GP
    std::array<std::uint8_t, 3> bytes74{};
    std::uint8_t byte77 = 0;
    std::uint32_t word78 = 0;
    std::uint32_t carId = 0;
    std::uint32_t number = 0;
    std::uint32_t word84 = 0;
    std::int8_t carsetFlag = 0;
    std::int8_t byte89 = 0;
    std::int8_t extraFlag = 0;
    std::uint8_t byte8B = 0;            // the padding byte

    // The GEM+ tag: 0x31, year - 1885, 0, then the version's minor numbers.
    static std::array<std::uint8_t, 32> gemTag(int year, int minor = 2, int patch = 7);
};

// One car's crossings in one session ("ORPL": car id and lap words).
struct CarDesc {
    std::uint32_t carId = 0;
    std::vector<std::uint32_t> laps;    // lap words, see lapWord
};

// One session's lap lists ("BTPL").
struct SessionDesc {
    std::vector<CarDesc> cars;
};

struct ReplayDesc {
    std::uint32_t version = 0x00002402;  // top chunk; GPL, sub-version 36
    HeaderDesc header;
    WeekendDesc weekend;
    std::vector<DriverDesc> drivers;
    std::vector<SessionDesc> sessions;
    std::size_t tapeBytes = 40000;       // "PTPR" after the lap lists; 0: none
};

// A small valid replay: three drivers (Brabham, Ferrari, Lotus), a practice of
// 3600 s and a race of 10 laps with laps for each car, sessions 0 and 1.
ReplayDesc smallReplay();

// ---- Bytes.

std::string headerBytes(const HeaderDesc& h);      // 76 bytes
std::string weekendBytes(const WeekendDesc& w);    // 184 bytes
std::string driverBytes(const DriverDesc& d);      // 140 bytes
std::string carLapsBytes(const CarDesc& c);        // 4 + 4 per lap

// A chunk whose size word is data.size(), padded with zeros to a multiple of 4.
std::string chunk(std::string_view label, std::string_view data, std::uint32_t version = 1);
// A chunk exactly as given: label, version, size word and then data, with no
// padding added (data may hold padding of its own, or be short or long).
std::string chunkSized(std::string_view label, std::uint32_t sizeWord, std::string_view data,
                       std::uint32_t version = 1);

// Where a chunk header lies in built bytes.
struct ChunkSpot {
    std::size_t offset;
    std::string label;
};

// The whole file. spots, when given, receives every chunk header in file order.
std::string buildReplay(const ReplayDesc& d, std::vector<ChunkSpot>* spots = nullptr);

// Little-endian 32-bit word into bytes at offset (which must fit).
void putWord(std::string& bytes, std::size_t offset, std::uint32_t value);

// Writes bytes to a file (binary); throws std::runtime_error on failure.
void writeFile(const std::string& path, std::string_view bytes);

}  // namespace rpyb
