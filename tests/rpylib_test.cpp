#include "rpylib.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "auxlib.h"
#include "cstbuilder.h"
#include "process.h"
#include "rpybuilder.h"
#include "sample1967.h"
#include "testutil.h"

using rpyb::SessionEntryDesc;
using testing::HasSubstr;

namespace {

// The text with the line numbers of "(rpylib:<line>)" replaced by "N".
std::string withoutLines(std::string s) {
    const std::string tag = "(rpylib:";
    for (auto p = s.find(tag); p != std::string::npos; p = s.find(tag, p + 1)) {
        auto q = p + tag.size();
        auto e = q;
        while (e < s.size() && s[e] >= '0' && s[e] <= '9') ++e;
        if (e > q) s.replace(q, e - q, "N");
    }
    return s;
}

// A replay read from memory: the file and what the reader made of it.
struct Read {
    std::unique_ptr<RpyFile> file;
    std::unique_ptr<RpyGPL> rpy;
    std::string err;  // standard error while reading
};

Read readBytes(const std::string& bytes, const std::string& name = "mem.rpy") {
    Read r;
    r.file = std::make_unique<RpyFile>(name, toBytes(bytes));
    r.file->readFileChunk();
    r.err = stderrOf([&] { r.rpy = std::make_unique<RpyGPL>(*r.file); });
    return r;
}

Read readDesc(const rpyb::ReplayDesc& d) { return readBytes(rpyb::buildReplay(d)); }

// A weekend record on its own.
struct Weekend {
    explicit Weekend(const rpyb::WeekendDesc& d) : bytes(rpyb::weekendBytes(d)) {
        info.view = ByteView(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    }
    std::string bytes;
    WeekendInfo info;
};

struct Driver {
    explicit Driver(const rpyb::DriverDesc& d) : bytes(rpyb::driverBytes(d)) {
        info.view = ByteView(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    }
    std::string bytes;
    DriverInfo info;
};

const std::string sampleDir = std::string(LAPSIFT_SOURCE_DIR) + "/examples";

}  // namespace

// ---- The file and its game

TEST(RpyFile, VersionWordGivesGameAndSubVersion) {
    struct Case {
        std::uint32_t word;  // as stored, little-endian
        Game game;
        std::uint8_t subVersion;
        std::uint32_t version;  // through the replay rule
    } cases[] = {
        {0x00002402, Game::GPL, 36, 2},  {0x00001F02, Game::GPL, 31, 2},
        {0x00000002, Game::GPL, 36, 2},  {0x07052402, Game::GPL, 36, 2},
        {0x00000001, Game::GPL, 36, 1},  {0x00000000, Game::GPL, 36, 0},
        {0x00000003, Game::N4, 0, 3},    {0x00000103, Game::UNK, 0, 259},
        {0x00000004, Game::UNK, 0, 4},   {0x00000005, Game::N2K3, 0, 5},
        {0x00000008, Game::UNK, 0, 8},   {0x00000009, Game::IRAC, 0, 9},
        {0x0000000F, Game::IRAC, 0, 15}, {0x00000010, Game::UNK, 0, 16},
        {0x00000102, Game::GPL, 1, 2},   {0x00000203, Game::UNK, 0, 515},
    };
    for (const auto& c : cases) {
        RpyFile f("mem.rpy", toBytes(rpyb::chunk("YLPR", "", c.word)));
        EXPECT_EQ(f.top.version(), c.version) << std::hex << c.word;
        EXPECT_EQ(f.game(), c.game) << std::hex << c.word;
        EXPECT_EQ(f.subVersion(), c.subVersion) << std::hex << c.word;
        const std::string msg = failure([&] { f.readFileChunk(); });
        if (c.game == Game::GPL)
            EXPECT_EQ(msg, "") << std::hex << c.word;
        else
            EXPECT_EQ(msg, format("Unsupported rpy version (%d - %s)", c.word, toString(c.game)));
    }
}

TEST(RpyFile, RefusalsOfTheContainerComeFirst) {
    RpyFile f("mem.rpy", toBytes(std::string("YLPR\x03\0\0\0\0\0\0\0x", 13)));
    EXPECT_EQ(failure([&] { f.readFileChunk(); }), "Bad file length (12 != 13) reading file mem.rpy");
    RpyFile g("mem.rpy", toBytes("YLP"));
    EXPECT_EQ(g.game(), Game::UNK);
    EXPECT_EQ(failure([&] { g.readFileChunk(); }), "Unknown file format reading file mem.rpy");
}

TEST(RpyFile, ReadingWithoutATopChunkIsRefused) {
    RpyFile f("mem.rpy", toBytes("YLP"));
    EXPECT_THROW(RpyGPL g(f), Exception);
}

TEST(RpyFile, OpenGetsTheReplayChecks) {
    TempDir dir;
    RpyFile f(dir.write("a.rpy", rpyb::buildReplay(rpyb::smallReplay())));
    const std::string n4 = dir.write("n4.rpy", rpyb::chunk("YLPR", "", 3));
    EXPECT_EQ(failure([&] { f.open(n4); }), "Unsupported rpy version (3 - N4)");
}

// ---- Reading

// A replay shortened by another program while it is read gives the reader's
// refusal, not a fault. The tape behind the lap lists is never read: cutting
// it off changes nothing.
TEST(RpyGPL, AReplayCutShortWhileReadIsRefusedUnlessOnlyTheTapeWent) {
    TempDir dir;
    rpyb::ReplayDesc d = rpyb::smallReplay();
    d.sessions[1].cars[0].laps.assign(100000, rpyb::lapWord(95'000));
    d.tapeBytes = 1 << 20;
    std::vector<rpyb::ChunkSpot> spots;
    const std::string bytes = rpyb::buildReplay(d, &spots);
    ASSERT_EQ(spots.back().label, "PTPR");
    const std::string path = dir.write("cut.rpy", bytes);

    const std::size_t keep[] = {1000, spots.back().offset + 12};
    for (const std::size_t size : keep) {
        dir.write("cut.rpy", bytes);
        RpyFile file(path);
        file.readFileChunk();
        std::error_code ec;
        std::filesystem::resize_file(path, size, ec);
        if (ec) GTEST_SKIP() << "the system keeps an open file whole";
        if (size == 1000) {
            EXPECT_EQ(failure([&] { RpyGPL rpy(file); }),
                      "Error reading file " + path + ": the file was cut short while it was being read");
        } else {
            std::unique_ptr<RpyGPL> rpy;
            EXPECT_EQ(failure([&] { rpy = std::make_unique<RpyGPL>(file); }), "") << "tape read";
            ASSERT_TRUE(rpy);
            ASSERT_EQ(rpy->sessions.size(), 2u);
            EXPECT_EQ(rpy->sessions[1].cars[0].laps.size(), 100000u);
            EXPECT_EQ(rpy->sessions[1].cars[0].laps.back().clock(), 95'000u);
        }
    }
}

TEST(RpyGPL, ReadsABuiltReplayInPlace) {
    TempDir dir;
    const rpyb::ReplayDesc d = rpyb::smallReplay();
    RpyFile file(dir.write("small.rpy", rpyb::buildReplay(d)));
    file.readFileChunk();
    std::unique_ptr<RpyGPL> rpy;
    EXPECT_EQ(stderrOf([&] { rpy = std::make_unique<RpyGPL>(file); }), "");
    EXPECT_EQ(rpy->subVersion(), 36);
    EXPECT_EQ(&rpy->file, &file);

    const auto inFile = [&](const unsigned char* p) {
        return p >= file.fileBytes().data() && p < file.fileBytes().data() + file.fileLength();
    };
    EXPECT_TRUE(inFile(rpy->header.view.data()));
    EXPECT_EQ(rpy->header.view.data(), file.fileBytes().data() + 24);
    EXPECT_EQ(rpy->header.track(), "monza");
    EXPECT_EQ(rpy->header.saver1(), "Test");
    EXPECT_EQ(rpy->header.saver2(), "Driver");
    EXPECT_EQ(rpy->header.firstSession(), 0u);
    EXPECT_EQ(rpy->header.lastSession(), 1u);
    EXPECT_EQ(rpy->weekend.view.size(), 184u);
    EXPECT_EQ(rpy->weekend.track(), "Monza");
    EXPECT_EQ(rpy->weekend.carsetDir(), "gp1967");
    EXPECT_EQ(rpy->weekend.sessionCount(), 2u);

    ASSERT_EQ(rpy->drivers.size(), 3u);
    EXPECT_EQ(rpy->drivers[1].firstName(), "Ludovico");
    EXPECT_EQ(rpy->drivers[1].lastName(), "Scarpa");
    EXPECT_EQ(rpy->drivers[1].make(), 4);
    EXPECT_EQ(rpy->drivers[1].carId(), 1u);
    EXPECT_EQ(rpy->drivers[1].number(), 8u);
    EXPECT_EQ(rpy->drivers[1].nationIndex(), 14u);
    EXPECT_TRUE(inFile(rpy->drivers[2].view.data()));

    ASSERT_EQ(rpy->sessions.size(), 2u);
    for (std::size_t s = 0; s < 2; ++s) {
        EXPECT_EQ(rpy->sessions[s].id, s);
        ASSERT_EQ(rpy->sessions[s].cars.size(), d.sessions[s].cars.size());
        for (std::size_t c = 0; c < d.sessions[s].cars.size(); ++c) {
            const CarLaps& got = rpy->sessions[s].cars[c];
            const rpyb::CarDesc& want = d.sessions[s].cars[c];
            EXPECT_EQ(got.carId, want.carId);
            ASSERT_EQ(got.laps.size(), want.laps.size());
            for (std::size_t i = 0; i < want.laps.size(); ++i) EXPECT_EQ(got.laps[i].word(), want.laps[i]);
            EXPECT_TRUE(inFile(reinterpret_cast<const unsigned char*>(got.laps.data())));
        }
    }
    EXPECT_EQ(rpy->sessions[0].cars[0].laps[2].flags(), 0x40);
    EXPECT_EQ(rpy->sessions[0].cars[1].laps[2].flags(), 0x10);
}

TEST(RpyGPL, SessionListsAgainstTheHeader) {
    struct Case {
        const char* what;
        std::uint32_t first, last;
        std::size_t lists;
        bool warns;
    } cases[] = {
        {"sessions 1..3, three lists", 1, 3, 3, false},
        {"sessions 1..3, two lists", 1, 3, 2, true},
        {"no lists", 1, 3, 0, true},
        {"no lists, last + 1 == first", 5, 4, 0, false},
        {"last + 1 wraps", 0, 0xFFFFFFFFu, 0, false},
    };
    for (const auto& c : cases) {
        rpyb::ReplayDesc d = rpyb::smallReplay();
        d.header.firstSession = c.first;
        d.header.lastSession = c.last;
        d.sessions.assign(c.lists, rpyb::SessionDesc{{{7, {rpyb::lapWord(1000)}}}});
        const Read r = readDesc(d);
        ASSERT_EQ(r.rpy->sessions.size(), c.lists) << c.what;
        for (std::size_t i = 0; i < c.lists; ++i) EXPECT_EQ(r.rpy->sessions[i].id, c.first + i) << c.what;
        if (c.warns) {
            EXPECT_EQ(withoutLines(r.err), "Warning: (rpylib:N) Inconsistent session data.\n")
                << c.what;
        } else {
            EXPECT_EQ(r.err, "") << c.what;
        }
    }
}

TEST(RpyGPL, EmptyListsAndShortItems) {
    rpyb::ReplayDesc d = rpyb::smallReplay();
    d.drivers.clear();
    d.sessions = {rpyb::SessionDesc{}, rpyb::SessionDesc{{{4, {}}}}};
    const Read r = readDesc(d);
    EXPECT_TRUE(r.rpy->drivers.empty());
    ASSERT_EQ(r.rpy->sessions.size(), 2u);
    EXPECT_TRUE(r.rpy->sessions[0].cars.empty());
    ASSERT_EQ(r.rpy->sessions[1].cars.size(), 1u);
    EXPECT_EQ(r.rpy->sessions[1].cars[0].carId, 4u);
    EXPECT_TRUE(r.rpy->sessions[1].cars[0].laps.empty());
}

namespace {

// A replay assembled from pieces: header, weekend, then the rest of the top
// chunk's data as given.
std::string replayWith(const std::string& rest, const rpyb::HeaderDesc& h = {}) {
    rpyb::WeekendDesc w;
    return rpyb::chunk("YLPR",
                       rpyb::chunkSized("DHPR", 76, rpyb::headerBytes(h)) +
                           rpyb::chunkSized("FNKW", 181, rpyb::weekendBytes(w)) + rest,
                       0x2402);
}

std::string drivers(const std::string& items) { return rpyb::chunk("SLRD", items); }
std::string lapList(const std::string& items) { return rpyb::chunk("BTPL", items); }

}  // namespace

TEST(RpyGPL, LapListItems) {
    // Size word 6: one lap word whose two high bytes are the padding.
    const Read r = readBytes(replayWith(drivers("") + lapList(rpyb::chunkSized("ORPL", 6, std::string("\x09\0\0\0\x10\x27\0\0", 8)))));
    ASSERT_EQ(r.rpy->sessions.size(), 1u);
    ASSERT_EQ(r.rpy->sessions[0].cars.size(), 1u);
    EXPECT_EQ(r.rpy->sessions[0].cars[0].carId, 9u);
    ASSERT_EQ(r.rpy->sessions[0].cars[0].laps.size(), 1u);
    EXPECT_EQ(r.rpy->sessions[0].cars[0].laps[0].word(), 10000u);

    // 12 data bytes: a car id and two words.
    const Read r2 = readBytes(replayWith(drivers("") + lapList(rpyb::chunk("ORPL", std::string("\x01\0\0\0" "abcd" "efgh", 12)))));
    EXPECT_EQ(r2.rpy->sessions[0].cars[0].laps.size(), 2u);
}

TEST(RpyGPL, WhatEndsTheSessionLoop) {
    const std::string list = lapList(rpyb::chunk("ORPL", rpyb::carLapsBytes({1, {rpyb::lapWord(5)}})));
    struct Case {
        const char* what;
        std::string rest;
        std::size_t sessions;
    } cases[] = {
        {"top chunk ends after the last list", drivers("") + list + list, 2},
        {"another chunk first", drivers("") + rpyb::chunk("XXXX", "") + list, 0},
        {"tape after the lists", drivers("") + list + rpyb::chunk("PTPR", std::string(300, '\x7F')), 1},
        // Fewer than 12 bytes left: no header is read there.
        {"8-byte remnant labelled BTPL", drivers("") + list + std::string("BTPL\0\0\0\0", 8), 1},
    };
    for (const auto& c : cases) {
        const Read r = readBytes(replayWith(c.rest));
        EXPECT_EQ(r.rpy->sessions.size(), c.sessions) << c.what;
    }
}

TEST(RpyGPL, Refusals) {
    const std::string okDriver = rpyb::chunkSized("TNRD", 139, rpyb::driverBytes({}));
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"weekend first",
         rpyb::chunk("YLPR", rpyb::chunkSized("FNKW", 181, rpyb::weekendBytes({})), 2),
         "Error reading file mem.rpy: chunk label 'FNKW' does not match requested label 'DHPR'"},
        {"header too short",
         rpyb::chunk("YLPR", rpyb::chunkSized("DHPR", 72, std::string(72, 'x')), 2),
         "Chunk DHPR size and destination type size are not equal (72 != 76)"},
        {"weekend padded to 188",
         rpyb::chunk("YLPR", rpyb::chunkSized("DHPR", 76, rpyb::headerBytes({})) +
                                  rpyb::chunk("FNKW", std::string(185, 'w')), 2),
         "Chunk FNKW size and destination type size are not equal (188 != 184)"},
        {"no driver list", replayWith(lapList("")),
         "Error reading file mem.rpy: chunk label 'BTPL' does not match requested label 'SLRD'"},
        {"nothing after the weekend", replayWith(""),
         "Error reading file mem.rpy: chunk label 'YLPR' (SLRD) data size exceeded at offset 296"},
        {"driver record of 100 bytes", replayWith(drivers(okDriver + rpyb::chunk("TNRD", std::string(100, 'd')))),
         "Error reading file mem.rpy: chunk label 'TNRD' at offset 460 is too short (100 < 140)"},
        {"lap item without a car id", replayWith(drivers("") + lapList(rpyb::chunk("ORPL", ""))),
         "Error reading file mem.rpy: chunk label 'ORPL' at offset 320 is too short (0 < 4)"},
        {"driver item overruns its list",
         replayWith(drivers(rpyb::chunkSized("TNRD", 139, std::string(136, 'd'))) + std::string(16, '\0')),
         "Error reading file mem.rpy: chunk label 'SLRD' (TNRD) data size exceeded at offset 308"},
    };
    for (const auto& c : cases) {
        auto file = std::make_unique<RpyFile>("mem.rpy", toBytes(c.bytes));
        ASSERT_EQ(failure([&] { file->readFileChunk(); }), "") << c.what;
        EXPECT_EQ(failure([&] { stderrOf([&] { RpyGPL g(*file); }); }), c.message) << c.what;
    }
}

TEST(RpyGPL, LongDriverItemIsTakenAsItsFirst140Bytes) {
    rpyb::DriverDesc d;
    d.lastName = "Beaumont";
    d.carId = 7;
    const Read r = readBytes(replayWith(drivers(rpyb::chunk("TNRD", rpyb::driverBytes(d) + "more")) + lapList("")));
    ASSERT_EQ(r.rpy->drivers.size(), 1u);
    EXPECT_EQ(r.rpy->drivers[0].view.size(), 140u);
    EXPECT_EQ(r.rpy->drivers[0].carId(), 7u);
}

TEST(RpyGPL, TextFieldsEndAtTheirFieldWithoutAZero) {
    rpyb::HeaderDesc h;
    h.track = std::string(28, 'T');
    h.headerValue = 0x41414141;  // would continue the text as "AAAA"
    h.saver1 = std::string(16, 'S');
    h.saver2 = "two";
    rpyb::ReplayDesc d = rpyb::smallReplay();
    d.header = h;
    d.header.lastSession = 1;
    d.weekend.track = std::string(16, 'W');
    d.weekend.carsetDir = std::string(97, 'c');
    d.drivers[0].firstName = std::string(16, 'F');
    d.drivers[0].lastName = std::string(16, 'L');
    d.drivers[0].word20 = 0x42424242;
    const Read r = readDesc(d);
    EXPECT_EQ(r.rpy->header.track(), std::string(28, 'T'));
    EXPECT_EQ(r.rpy->header.saver1(), std::string(16, 'S'));
    EXPECT_EQ(r.rpy->header.saver2(), "two");
    EXPECT_EQ(r.rpy->weekend.track(), std::string(16, 'W'));
    EXPECT_EQ(r.rpy->weekend.carsetDir(), std::string(97, 'c'));
    EXPECT_EQ(r.rpy->drivers[0].firstName(), std::string(16, 'F'));
    EXPECT_EQ(r.rpy->drivers[0].lastName(), std::string(16, 'L'));
}

// ---- Every damaged copy is refused cleanly or read whole

namespace {

// Reads bytes as far as main and the data object would, and uses every view.
// Returns the failure's message, "" when the replay was read.
std::string readAll(std::unique_ptr<RpyFile> file) {
    return failure([&] {
        file->readFileChunk();
        RpyGPL rpy(*file);
        std::size_t sum = rpy.header.track().size() + rpy.weekend.carsetDir().size();
        for (const auto& d : rpy.drivers) sum += d.toString().size();
        for (const auto& s : rpy.sessions)
            for (const auto& c : s.cars) {
                sum += c.toString().size();
                for (const LapTime& t : c.laps) sum += t.clock();
            }
        (void)rpy.weekend.sessions();
        EXPECT_GT(sum, 0u);
    });
}

}  // namespace

TEST(RpyGPLDamage, EveryPrefixIsRefused) {
    rpyb::ReplayDesc d = rpyb::smallReplay();
    d.tapeBytes = 64;
    const std::string bytes = rpyb::buildReplay(d);
    std::string err = stderrOf([&] {
        for (std::size_t n = 1; n < bytes.size(); ++n) {
            const std::string msg = readAll(std::make_unique<RpyFile>("mem.rpy", toBytes(bytes.substr(0, n))));
            EXPECT_NE(msg, "") << "prefix of " << n << " bytes read as a whole replay";
        }
        EXPECT_EQ(readAll(std::make_unique<RpyFile>("mem.rpy", toBytes(bytes))), "");
    });
    EXPECT_EQ(err, "");
}

TEST(RpyGPLDamage, EveryPrefixWithAMatchingTopSizeIsReadOrRefused) {
    // With the top chunk's size word cut to fit, the reader meets every
    // truncated inner chunk. Only cuts at a lap list's place, or anywhere in
    // the tape, leave a replay that reads.
    rpyb::ReplayDesc d = rpyb::smallReplay();
    d.tapeBytes = 64;
    std::vector<rpyb::ChunkSpot> spots;
    const std::string bytes = rpyb::buildReplay(d, &spots);
    std::vector<std::size_t> lists;
    std::size_t tape = 0;
    for (const auto& s : spots) {
        if (s.label == "BTPL") lists.push_back(s.offset);
        if (s.label == "PTPR") tape = s.offset;
    }
    ASSERT_EQ(lists.size(), 2u);
    stderrOf([&] {
        for (std::size_t n = 12; n <= bytes.size(); n += 4) {
            std::string cut = bytes.substr(0, n);
            rpyb::putWord(cut, 8, static_cast<std::uint32_t>(n - 12));
            const bool read = readAll(std::make_unique<RpyFile>("mem.rpy", toBytes(cut))).empty();
            // Fewer than 12 bytes at a list's place end the loop without a look.
            const auto near = [n](std::size_t at) { return n >= at && n < at + 12; };
            const bool readable = near(lists[0]) || near(lists[1]) || n >= tape;
            EXPECT_EQ(read, readable) << "cut at " << n;
        }
    });
}

TEST(RpyGPLDamage, FlippedHeaderBytesAreReadOrRefused) {
    rpyb::ReplayDesc d = rpyb::smallReplay();
    d.tapeBytes = 64;
    std::vector<rpyb::ChunkSpot> spots;
    const std::string bytes = rpyb::buildReplay(d, &spots);
    ASSERT_EQ(spots.size(), 1u + 3 + 3 + 2 + 6 + 1);
    TempDir dir;
    stderrOf([&] {
        for (const auto& spot : spots)
            for (std::size_t i = 0; i < 12; ++i)
                for (unsigned char mask : {0x01, 0x04, 0x80, 0xFF}) {
                    std::string damaged = bytes;
                    damaged[spot.offset + i] = static_cast<char>(damaged[spot.offset + i] ^ mask);
                    const std::string msg =
                        readAll(std::make_unique<RpyFile>("mem.rpy", toBytes(damaged)));
                    // The same again through the file on disk.
                    const std::string path = dir.write("flip.rpy", damaged);
                    const std::string fromDisk = readAll(std::make_unique<RpyFile>(path));
                    EXPECT_EQ(fromDisk.empty(), msg.empty()) << spot.label << " byte " << i;
                }
    });
}

// ---- Sessions of the weekend record

TEST(WeekendInfo, Sessions) {
    const auto practice = SessionEntryDesc::practiceOf(3600.0f);
    const auto race20 = SessionEntryDesc::raceOf(20);
    const SessionEntryDesc none{};
    const SessionEntryDesc type5{5, 0, 0};
    struct Case {
        const char* what;
        std::vector<SessionEntryDesc> entries;
        std::uint32_t count;
        std::vector<std::pair<SessT, std::int32_t>> sessions;  // type, seconds
        std::string failure;
        bool warns = false;
    } cases[] = {
        {"practice and race", {practice, race20, type5}, 2,
         {{SessT::PRACTICE, 3600}, {SessT::RACE, 604800}}, ""},
        {"count too high", {practice, race20}, 3, {}, "Inconsistent session info"},
        {"first entry empty", {none, practice}, 0, {}, "", true},
        {"first entry empty, any count", {none}, 5, {}, "", true},
        {"second entry empty", {practice, none, race20}, 2, {}, "", true},
        {"unknown type before the end", {practice, type5, race20}, 3, {},
         "Unknown session type: cast(SessT)5"},
        {"eight without the end mark",
         {SessionEntryDesc::testingOf(60.0f), practice, practice, practice, practice, practice, practice,
          SessionEntryDesc::raceOf(5, false)},
         8,
         {{SessT::TESTING, 60}, {SessT::PRACTICE, 3600}, {SessT::PRACTICE, 3600}, {SessT::PRACTICE, 3600},
          {SessT::PRACTICE, 3600}, {SessT::PRACTICE, 3600}, {SessT::PRACTICE, 3600}, {SessT::RACE, 0}},
         ""},
        {"eight without the end mark, count 7",
         {practice, practice, practice, practice, practice, practice, practice, practice}, 7, {},
         "Inconsistent session info"},
    };
    for (const auto& c : cases) {
        rpyb::WeekendDesc w;
        w.entries = c.entries;
        w.sessionCount = c.count;
        const Weekend wk(w);
        std::vector<SessInfo> got;
        std::string msg;
        const std::string err = stderrOf([&] { msg = failure([&] { got = wk.info.sessions(); }); });
        EXPECT_EQ(msg, c.failure) << c.what;
        if (c.warns)
            EXPECT_EQ(withoutLines(err), "Warning: (rpylib:N) No session data found\n") << c.what;
        else
            EXPECT_EQ(err, "") << c.what;
        ASSERT_EQ(got.size(), c.sessions.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].type, c.sessions[i].first) << c.what;
            EXPECT_EQ(got[i].seconds, c.sessions[i].second) << c.what;
        }
    }
}

TEST(WeekendInfo, SessionFieldsAndRaceLaps) {
    rpyb::WeekendDesc w;
    w.entries = {SessionEntryDesc::practiceOf(1800.5f), {6, 12, rpyb::floatBits(900.0f)},
                 SessionEntryDesc::raceOf(-3, false), SessionEntryDesc::raceOf(40)};
    w.sessionCount = 4;
    const Weekend wk(w);
    const auto s = wk.info.sessions();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].laps, 32767);
    EXPECT_EQ(s[0].seconds, 1800);
    EXPECT_EQ(s[1].laps, 12);
    EXPECT_EQ(s[2].laps, -3);
    EXPECT_EQ(wk.info.raceLaps(), -3);

    w.entries = {SessionEntryDesc::practiceOf(0, true), SessionEntryDesc::raceOf(40)};
    EXPECT_EQ(Weekend(w).info.raceLaps(), 0) << "the scan stops at the end mark";
    w.entries = {{3, 0, 0}};
    EXPECT_EQ(failure([&] { Weekend(w).info.raceLaps(); }), "Unknown session type: cast(SessT)3");
}

TEST(WeekendInfo, PrintSessions) {
    rpyb::WeekendDesc w;
    w.entries = {SessionEntryDesc::testingOf(10.0f), {2, 4, 0}, SessionEntryDesc::practiceOf(3600.9f),
                 {6, 9, 0}, SessionEntryDesc::raceOf(30), SessionEntryDesc::raceOf(99)};
    const Weekend wk(w);
    testing::internal::CaptureStdout();
    std::string err = stderrOf([&] { wk.info.printSessions(); });
    std::string out = testing::internal::GetCapturedStdout();
    std::erase(out, '\r');
    EXPECT_EQ(out,
              "Session: TESTING\n"
              "Unknown TESTING session data 4\n"
              "Session: PRACTICE length: 3600s\n"
              "Unknown PRACTICE session data 9\n"
              "Session: RACE laps: 30\n");
    EXPECT_EQ(err, "");

    w.entries = {SessionEntryDesc::practiceOf(60.0f), {}};
    testing::internal::CaptureStdout();
    err = stderrOf([&] { Weekend(w).info.printSessions(); });
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(err, "No session data found.\n");
}

// The three walks over the entries stop by rules of their own: an empty
// entry ends sessions and printSessions but not raceLaps, a race ends
// raceLaps at once, and an unknown type fails only where a walk reaches it.
TEST(WeekendInfo, EachWalkStopsByItsOwnRule) {
    const auto practice = SessionEntryDesc::practiceOf(60.0f);
    const auto openRace = SessionEntryDesc::raceOf(30, false);
    const SessionEntryDesc none{};
    const SessionEntryDesc type5{5, 0, 0};
    const std::string unknown = "Unknown session type: cast(SessT)5";
    const std::string noData = "Warning: (rpylib:N) No session data found\n";
    struct Case {
        const char* what;
        std::vector<SessionEntryDesc> entries;
        std::string sessions;      // the sessions' types, or the failure
        std::string sessionsErr;
        std::string raceLaps;      // the lap limit, or the failure
        std::string printed;       // what printSessions writes, then its failure
    } cases[] = {
        {"race, empty, unknown", {openRace, none, type5}, "", noData, "30",
         "Session: RACE laps: 30\nerr: No session data found.\n"},
        {"empty, then a race", {none, openRace}, "", noData, "30", "err: No session data found.\n"},
        {"empty, then unknown", {none, type5}, "", noData, unknown, "err: No session data found.\n"},
        {"unknown after a session", {practice, type5, openRace}, unknown, "", unknown,
         "Session: PRACTICE length: 60s\n" + unknown},
        {"end mark before unknown", {practice, SessionEntryDesc::raceOf(40), type5}, "PRACTICE RACE ", "",
         "40", "Session: PRACTICE length: 60s\nSession: RACE laps: 40\n"},
    };
    for (const auto& c : cases) {
        rpyb::WeekendDesc w;
        w.entries = c.entries;
        w.sessionCount = 2;
        const Weekend wk(w);
        std::string sessions, sessionsFailure;
        const std::string err = stderrOf([&] {
            sessionsFailure = failure([&] {
                for (const SessInfo& s : wk.info.sessions()) sessions += toString(s.type) + " ";
            });
        });
        EXPECT_EQ(sessions + sessionsFailure, c.sessions) << c.what;
        EXPECT_EQ(withoutLines(err), c.sessionsErr) << c.what;

        std::string laps;
        const std::string lapsFailure = failure([&] { laps = std::to_string(wk.info.raceLaps()); });
        EXPECT_EQ(laps + lapsFailure, c.raceLaps) << c.what;

        std::string printed;
        testing::internal::CaptureStdout();
        const std::string printErr = stderrOf([&] { printed = failure([&] { wk.info.printSessions(); }); });
        std::string out = testing::internal::GetCapturedStdout();
        std::erase(out, '\r');
        EXPECT_EQ(out + (printErr.empty() ? "" : "err: " + printErr) + printed, c.printed) << c.what;
    }
}

TEST(FloatBitsToInt, Lengths) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        std::int32_t seconds;
    } cases[] = {
        {0.0f, 0},          {-0.0f, 0},        {0.5f, 0},          {1.5f, 1},
        {3600.7f, 3600},    {-1.0f, 0},        {604800.0f, 604800}, {1e-40f, 0},
        {2147483520.0f, 2147483520}, {2147483648.0f, 2147483647}, {1e30f, 2147483647},
        {inf, 2147483647},  {-inf, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(floatBitsToInt(rpyb::floatBits(c.value)), c.seconds) << c.value;
    EXPECT_EQ(floatBitsToInt(0x7FC00000u), 0) << "NaN";
    EXPECT_EQ(floatBitsToInt(0x7F800001u), 0) << "signalling NaN";
    EXPECT_EQ(floatBitsToInt(0xFFC00000u), 0) << "negative NaN";
}

// ---- Text forms

TEST(DriverInfo, TextForm) {
    rpyb::DriverDesc d;
    d.firstName = "Alexander";  // cut to 8
    d.lastName = "Lefèvre";
    d.word20 = 5;
    d.nationIndex = 10;
    d.carsetTag = rpyb::DriverDesc::gemTag(1967, 2, 7);
    d.driverId = 3;
    d.make = 4;
    d.carClass = 3;
    d.bytes74 = {0xC8, 0x10, 0x0A};
    d.byte77 = 1;
    d.word78 = 2;
    d.carId = 11;
    d.number = 4;
    d.word84 = 0;
    d.carsetFlag = 0;
    d.byte89 = -1;
    d.extraFlag = 2;
    const Driver drv(d);
    EXPECT_EQ(drv.info.toString(),
              "Alexande|Lefèvre   |5!FRA|"
              "49, 82, 0, 2, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0|"
              " 3| 4| 3|C8100A| 1! 2!11| 4| 0!0|-1!2\n");

    d.carsetFlag = 1;
    d.carsetTag = {};
    const std::string tag = "GEM+ tag";
    std::copy(tag.begin(), tag.end(), d.carsetTag.begin());
    d.nationIndex = 29;
    d.make = -1;
    const Driver text(d);
    EXPECT_EQ(text.info.toString(),
              "Alexande|Lefèvre   |5!   |GEM+ tag                                     |"
              " 3|-1| 3|C8100A| 1! 2!11| 4| 0!1|-1!2\n");

    d.carsetFlag = 0;
    d.carsetTag = {'N', 'O', 'T', ' ', 'G', 'E', 'M'};
    d.nationIndex = 28;
    EXPECT_THAT(Driver(d).info.toString(), HasSubstr("|5!VEN|NOT GEM                                      |"));
}

TEST(CarLaps, TextForm) {
    const LapTime words[] = {LapTime::fromWord(0x00001234), LapTime::fromWord(0x50FFFFFF)};
    const CarLaps c{12, words};
    EXPECT_EQ(c.toString(),
              "Laps for car id 12\n"
              "lap   0: 4660 [0]\n"
              "lap   1: 16777215 [80]\n");
    EXPECT_EQ(CarLaps{}.toString(), "Laps for car id 0\n");
}

// ---- Built files and the sample

TEST(Builders, ChunkSizesLikeARealReplay) {
    std::vector<rpyb::ChunkSpot> spots;
    const std::string b = rpyb::buildReplay(rpyb::smallReplay(), &spots);
    auto sizeAt = [&](std::size_t off) {
        return std::uint32_t(static_cast<unsigned char>(b[off + 8])) |
               std::uint32_t(static_cast<unsigned char>(b[off + 9])) << 8 |
               std::uint32_t(static_cast<unsigned char>(b[off + 10])) << 16;
    };
    std::string labels;
    for (const auto& s : spots) {
        ASSERT_EQ(b.substr(s.offset, 4), s.label);
        labels += s.label + " ";
        const std::map<std::string, std::uint32_t> sizes{
            {"DHPR", 76}, {"FNKW", 181}, {"TNRD", 139}, {"PTPR", 40000}};
        if (auto it = sizes.find(s.label); it != sizes.end()) {
            EXPECT_EQ(sizeAt(s.offset), it->second) << s.label;
        }
    }
    EXPECT_EQ(labels, "YLPR DHPR FNKW SLRD TNRD TNRD TNRD BTPL ORPL ORPL ORPL BTPL ORPL ORPL ORPL PTPR ");
    EXPECT_EQ(b.substr(4, 4), std::string("\x02\x24\0\0", 4));
    EXPECT_EQ(b.size() % 4, 0u);
}

TEST(Builders, CarsetIsWindows1252Ini) {
    cstb::CarsetDesc c = cstb::carset1967();
    c.cars.resize(1);
    c.cars[0].engine.reset();
    c.shortId.reset();
    c.engines = "V12";
    EXPECT_EQ(cstb::buildCarset(c),
              "; GEM+ carset\r\n[Carset]\r\nName=Grand Prix 1967 \x96 Saison compl\xE8te\r\n"
              "CarDir=gp1967\r\nPhysics=gpl67\r\nYear=1967\r\nEngines=V12\r\n\r\n"
              "[Car0]\r\nTeam=Brabham Racing Organisation\r\nName=Brabham BT24\r\n");
}

TEST(Sample, CommittedFilesAreWhatTheBuilderMakes) {
    EXPECT_TRUE(readFileBytes(sampleDir + "/sample.rpy") == rpyb::buildReplay(sample1967::replay()))
        << "run build/<preset>/bin/mksample to bring examples/ up to date";
    EXPECT_TRUE(readFileBytes(sampleDir + "/sample.cst") == cstb::buildCarset(sample1967::carset()));
}

TEST(Sample, ReplayReadsWhole) {
    const std::string path = sampleDir + "/sample.rpy";
    RpyFile file(path);
    file.readFileChunk();
    EXPECT_EQ(file.game(), Game::GPL);
    std::unique_ptr<RpyGPL> rpy;
    EXPECT_EQ(stderrOf([&] { rpy = std::make_unique<RpyGPL>(file); }), "");

    EXPECT_EQ(fromCodePage(rpy->header.saver1(), 0), "Søren");
    EXPECT_EQ(fromCodePage(rpy->header.saver2(), 0), "Kjærgaard");
    EXPECT_EQ(fromCodePage(rpy->weekend.carsetDir(), 0),
              fromCodePage(*cstb::carset1967().carDir, 0));
    ASSERT_EQ(rpy->drivers.size(), 20u);
    EXPECT_EQ(fromCodePage(rpy->drivers[7].lastName(), 0), "Ibáñez");
    EXPECT_EQ(fromCodePage(rpy->drivers[19].lastName(), 0), "Côté");

    const auto sessions = rpy->weekend.sessions();
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0].type, SessT::PRACTICE);
    EXPECT_EQ(sessions[0].seconds, 3600);
    EXPECT_EQ(sessions[1].type, SessT::RACE);
    EXPECT_EQ(sessions[1].laps, sample1967::raceLaps);

    ASSERT_EQ(rpy->sessions.size(), 2u);
    int offTrack = 0, invalid = 0;
    for (const auto& s : rpy->sessions) {
        ASSERT_EQ(s.cars.size(), 20u);
        for (const auto& car : s.cars)
            for (std::size_t i = 1; i < car.laps.size(); ++i) {
                EXPECT_GT(car.laps[i].clock(), car.laps[i - 1].clock());
                offTrack += (car.laps[i].flags() & 0x40) != 0;
                invalid += (car.laps[i].flags() & 0x10) != 0;
            }
    }
    // The race: the flag falls when the first car completes its laps; a car
    // whose last crossing comes before that has retired.
    std::uint32_t flag = ~0u;
    for (const auto& car : rpy->sessions[1].cars)
        if (car.laps.size() == sample1967::raceLaps + 1u) flag = std::min(flag, car.laps.back().clock());
    int winners = 0, lapped = 0, retired = 0;
    for (const auto& car : rpy->sessions[1].cars) {
        ASSERT_FALSE(car.laps.empty());
        if (car.laps.back().clock() < flag) ++retired;
        else if (car.laps.size() == sample1967::raceLaps + 1u) ++winners;
        else ++lapped;
    }
    EXPECT_GT(offTrack, 5);
    EXPECT_GT(invalid, 2);
    EXPECT_GT(winners, 3) << "cars on the lead lap";
    EXPECT_GT(lapped, 2);
    EXPECT_EQ(retired, 4);
}
