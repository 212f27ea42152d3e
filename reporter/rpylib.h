// Replay files: the file itself, its reader and its records.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chunkfile.h"
#include "enums.h"

// One line crossing of a car as it lies in the replay: the low 24 bits are
// the session clock in ms, the high 8 bits flags. Byte-aligned, so a span of
// them can view the file's image in place.
struct LapTime {
    unsigned char bytes[4] = {0, 0, 0, 0};

    static LapTime fromWord(std::uint32_t w) {
        LapTime t;
        for (int i = 0; i < 4; ++i) t.bytes[i] = static_cast<unsigned char>(w >> (8 * i));
        return t;
    }
    std::uint32_t word() const {
        return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
               std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24;
    }
    std::uint32_t clock() const { return word() & 0x00FFFFFFu; }
    std::uint8_t flags() const { return bytes[3]; }
};
static_assert(sizeof(LapTime) == 4 && alignof(LapTime) == 1);

// The lap list of one car in one session; laps refer to the file's image.
struct CarLaps {
    std::uint32_t carId = 0;
    std::span<const LapTime> laps;

    std::string toString() const;
};

// One session's lap lists, in file order.
struct RpySession {
    std::uint32_t id = 0;
    std::vector<CarLaps> cars;
};

// Built-in name tables. teamNames, chassisNames and engineNames are indexed
// by CarMake (0..6).
extern const std::array<std::string_view, 6> levelNames;
extern const std::array<std::string_view, 6> classNames;
extern const std::array<std::string_view, 7> teamNames;
extern const std::array<std::string_view, 7> chassisNames;
extern const std::array<std::string_view, 7> engineNames;
// 29 three-letter codes back to back; code i starts at 3 * i.
extern const std::string_view nationCodes;
constexpr std::size_t nationCount = 29;
// The nation code of an index, empty from nationCount on.
std::string_view nationCode(std::size_t index);

// ---- Records. Each is a view of its bytes in the replay's image; the
// accessors read the fields little-endian at their offsets. Text fields are
// raw bytes in the system's ANSI code page, ending at their first zero byte or
// at the end of their field; convert them with fromCodePage(text, 0).

// The replay header, data of the "DHPR" chunk.
struct RpyHeader {
    static constexpr std::size_t recordSize = 76;
    ByteView view;

    std::string_view track() const { return view.text(0x00, 28); }
    std::uint32_t headerValue() const { return view.u32(0x1C); }
    std::string_view saver1() const { return view.text(0x20, 16); }
    std::string_view saver2() const { return view.text(0x30, 16); }
    std::uint32_t firstSession() const { return view.u32(0x44); }
    std::uint32_t lastSession() const { return view.u32(0x48); }
};

// One session of the weekend record.
struct SessInfo {
    SessT type = SessT::TESTING;
    std::int16_t laps = 0;      // 32767: no lap limit
    std::int32_t seconds = 0;   // length in whole seconds
};

// The bits of the session length that marks the last session entry (604800 s).
constexpr std::uint32_t lastSessionLengthBits = 0x4913A800;
// A lap limit of 32767 means none.
constexpr std::int16_t noLapLimit = 0x7FFF;

// Whole seconds of a single-precision length given as its bits: 0 for zero,
// negative lengths and NaN, 2147483647 for 2^31 s and more.
std::int32_t floatBitsToInt(std::uint32_t bits);

// The weekend record, data of the "FNKW" chunk.
struct WeekendInfo {
    using SessInfo = ::SessInfo;
    static constexpr std::size_t recordSize = 184;
    static constexpr int entryCount = 8;
    ByteView view;

    // A session entry as it is stored.
    struct SessionEntry {
        std::int16_t type = 0;      // SessT code; 0: no session data
        std::int16_t laps = 0;
        std::uint32_t lengthBits = 0;
    };

    std::string_view track() const { return view.text(0x00, 16); }
    std::string_view carsetDir() const { return view.text(0x10, 97); }
    std::uint32_t sessionCount() const { return view.u32(0x71); }
    // index 0..7.
    SessionEntry sessionEntry(int index) const;

    // The sessions of the weekend up to the entry that marks the last one.
    // An entry of type 0 gives the warning "No session data found" and an
    // empty list; an unknown type and a count that differs from sessionCount
    // are failures.
    std::vector<SessInfo> sessions() const;
    // The session table on the console.
    void printSessions() const;
    // The lap limit of the first race; 0 without one.
    std::int32_t raceLaps() const;
};

// One driver record, data of a "TNRD" item. Fields without a known meaning
// are named by their offset.
struct DriverInfo {
    static constexpr std::size_t recordSize = 140;
    ByteView view;

    std::string_view firstName() const { return view.text(0x00, 16); }
    std::string_view lastName() const { return view.text(0x10, 16); }
    std::uint32_t word20() const { return view.u32(0x20); }
    std::uint32_t nationIndex() const { return view.u32(0x24); }
    // 0x31 in byte 0 marks GEM+ data: byte 1 is the year - 1885, bytes 3 and
    // 4 the minor numbers of the carset version "2.%d.%d".
    std::span<const unsigned char> carsetTag() const { return view.sub(0x28, 32); }
    std::uint32_t driverId() const { return view.u32(0x68); }
    std::int32_t make() const { return view.i32(0x6C); }
    std::int32_t carClass() const { return view.i32(0x70); }
    std::uint8_t byte74(int i) const { return view.u8(0x74 + static_cast<std::size_t>(i)); }
    std::uint8_t byte77() const { return view.u8(0x77); }
    std::uint32_t word78() const { return view.u32(0x78); }
    std::uint32_t carId() const { return view.u32(0x7C); }
    std::uint32_t number() const { return view.u32(0x80); }
    std::uint32_t word84() const { return view.u32(0x84); }
    std::int8_t carsetFlag() const { return view.i8(0x88); }
    std::int8_t byte89() const { return view.i8(0x89); }
    std::int8_t extraFlag() const { return view.i8(0x8A); }

    // One line, ending in "\n".
    std::string toString() const;
};

// A replay file: checks the file label and tells the game from the version.
class RpyFile : public ChunkFile {
public:
    explicit RpyFile(const std::string& fileName);
    // The file held in memory (see ChunkFile).
    RpyFile(const std::string& fileName, std::vector<unsigned char> bytes);

    // The checked top chunk; refuses every replay that is not of GPL with
    // "Unsupported rpy version (%d - %s)".
    Chunk readFileChunk() override;
    virtual std::uint8_t subVersion() const;
    virtual Game game() const;

    Chunk top;

private:
    std::uint32_t topVersion() const;
};

// A Grand Prix Legends replay, read through its file. The records and lap
// words are views into the file's image: the RpyFile must outlive this
// object and everything taken from it.
class RpyGPL {
public:
    // replay's readFileChunk must have succeeded.
    explicit RpyGPL(RpyFile& replay);
    virtual ~RpyGPL() = default;

    virtual void read(RpyFile& replay);
    virtual std::uint8_t subVersion() const;

    RpyFile& file;
    RpyHeader header;
    WeekendInfo weekend;
    std::vector<DriverInfo> drivers;
    std::vector<RpySession> sessions;
};
