/*
 * Tests how a replay file is read as nested chunks, from opening it down to single little-endian
 * values. A chunk is a 12-byte header (four label bytes, a version word, a size word) and data
 * padded to a multiple of four; the size word holds the unpadded length. Test bytes come from
 * chunk, which writes the true size, or chunkSized, which writes any size the test names.
 * readFileChunk comes first: its handle is the parent that subChunk, readList and readRecord start
 * from. They take offsets relative to the parent's data, while a Chunk's own offset counts from
 * the start of the file.
 */
#include "chunkfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "format.h"
#include "process.h"
#include "rpybuilder.h"
#include "testutil.h"

using rpyb::chunk;
using rpyb::chunkSized;

namespace {

// A top chunk around data.
std::string top(const std::string& data) { return chunk("YLPR", data, 0x2402); }

// Holds one ChunkFile at a time. A reference returned by onDisk or memory dies with the next call
// of either, which replaces file_. Members are destroyed in reverse order, so file_ goes before
// dir_ and the file is let go while its directory object still exists.
class ChunkFileTest : public testing::Test {
protected:
    // The bytes as a file on disk, read through its image.
    ChunkFile& onDisk(const std::string& bytes) {
        path_ = dir_.write("test.rpy", bytes);
        file_ = std::make_unique<ChunkFile>(path_);
        return *file_;
    }
    // The bytes in an exactly-sized heap block, named "mem.rpy".
    ChunkFile& memory(const std::string& bytes) {
        file_ = std::make_unique<ChunkFile>("mem.rpy", toBytes(bytes));
        return *file_;
    }

    TempDir dir_;
    std::string path_;
    std::unique_ptr<ChunkFile> file_;
};

}  // namespace

// ---- Opening

TEST_F(ChunkFileTest, MissingFileIsAnAttributeFailureNamingThePath) {
    const std::string path = dir_.file("absent.rpy");
    try {
        ChunkFile f(path);
        FAIL() << "opened a missing file";
    } catch (const FileAttributeException& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        // The message must exceed the path by more than two characters, so the path with bare
        // punctuation around it would not do.
        EXPECT_GT(std::string(e.what()).size(), path.size() + 2) << "no reason given";
    }
}

TEST_F(ChunkFileTest, DirectoryAndEmptyFileAreOtherFailures) {
    const std::string d = dir_.path();
    // FileAttributeException is also an Exception, so its handler has to stand first; the other
    // way round the general one would take both and the distinction would go untested.
    try {
        ChunkFile f(d);
        FAIL();
    } catch (const FileAttributeException&) {
        FAIL() << "a directory is not an attribute failure";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), d + " is not a file");
    }

    const std::string empty = dir_.write("empty.rpy", "");
    try {
        ChunkFile f(empty);
        FAIL();
    } catch (const FileAttributeException&) {
        FAIL() << "an empty file is not an attribute failure";
    } catch (const Exception& e) {
        EXPECT_FALSE(std::string(e.what()).empty());
    }
    // Zero bytes in memory are refused like the empty file on disk, by the constructor and not at
    // the first read.
    EXPECT_THROW(ChunkFile("mem.rpy", {}), Exception);
}

// Opening never waits on a FIFO's writer: what was opened is refused.
TEST_F(ChunkFileTest, AFifoIsRefusedWithoutWaiting) {
    const std::string fifo = dir_.file("f.rpy");
    // Nothing opens the other end of this FIFO, so an open that waited for a writer would hang the
    // test instead of failing it.
    if (!makeFifo(fifo)) GTEST_SKIP() << "no FIFOs here";
    EXPECT_EQ(failure([&] { ChunkFile f(fifo); }), fifo + ": it is a FIFO, not a regular file");
}

TEST_F(ChunkFileTest, DiskBytesAreTheFile) {
    // The top header fills bytes 0 to 11. The inner chunk adds 12 header bytes and "xyz" padded to
    // 4, so the file has 28 bytes and byte 12 is the A of the inner label.
    const std::string bytes = top(chunk("ABCD", "xyz"));
    ChunkFile& f = onDisk(bytes);
    ASSERT_EQ(f.fileLength(), bytes.size());
    EXPECT_EQ(std::string(f.fileBytes().begin(), f.fileBytes().end()), bytes);
    EXPECT_EQ(f.fileName(), path_);
    EXPECT_EQ(f.fileVersion(), 0x2402u);
    EXPECT_EQ(f.byteAt(12), 'A');
    EXPECT_EQ(f.slice(12, 16).size(), 4u);
    // An empty slice may start at the very end, 28 here. Reading a byte there, ending one past it,
    // or ending before the start is refused.
    EXPECT_EQ(f.slice(bytes.size(), bytes.size()).size(), 0u);
    EXPECT_THROW(f.byteAt(bytes.size()), Exception);
    EXPECT_THROW(f.slice(4, bytes.size() + 1), Exception);
    EXPECT_THROW(f.slice(8, 4), Exception);
}

// Another program may shorten the file while it is open: bytes still in the
// file are read, bytes gone are a refusal, never a fault.
TEST_F(ChunkFileTest, AFileCutShortWhileOpenIsReadWhereItStillReaches) {
    // The file has 12 + 12 + 300000 = 300024 bytes and is cut to 150000, so both headers and the
    // first 149976 data bytes stay on disk.
    const std::string bytes = top(chunk("ABCD", std::string(300000, 'x')));
    ChunkFile& f = onDisk(bytes);
    std::error_code ec;
    std::filesystem::resize_file(path_, 150000, ec);
    if (ec) {  // the system keeps an open file whole (Windows)
        EXPECT_EQ(f.slice(250000, 250010).size(), 10u);
        return;
    }
    const std::string cut = "Error reading file " + path_ + ": the file was cut short while it was being read";
    EXPECT_EQ(f.readFileChunk().dataSize(), bytes.size() - 12) << "the length is the one at opening";
    EXPECT_EQ(failure([&] { f.slice(250000, 250010); }), cut);
    EXPECT_EQ(failure([&] { f.readFileChunk().data(); }), cut);
    // Ten of these 20 bytes are still in the file, yet the slice fails as a whole: a view is never
    // shorter than what was asked for.
    EXPECT_EQ(failure([&] { f.slice(149990, 150010); }), cut);
    // The view ends exactly at the new length. It is compared again after one more failed read,
    // which must not disturb bytes already handed out.
    const auto still = f.slice(140000, 150000);
    EXPECT_EQ(std::string(still.begin(), still.end()), std::string(10000, 'x'));
    EXPECT_EQ(failure([&] { f.byteAt(150000); }), cut) << "a failed read is tried again";
    EXPECT_EQ(std::string(still.begin(), still.end()), std::string(10000, 'x')) << "views stay whole";
}

// ---- The top chunk

TEST_F(ChunkFileTest, ReadFileChunkRefusals) {
    // Ten bytes: the label, four version bytes and two of the four size bytes.
    std::string ylpr10 = "YLPR" + std::string("\x02\x24\0\0\0\0", 6);
    std::string ylpr116 = chunkSized("YLPR", 101, std::string(104, 'x'));
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;  // "" when accepted
    } cases[] = {
        {"1 byte", "Y", "Unknown file format reading file mem.rpy"},
        {"7 bytes", std::string("YLPR\x02\x24\x00", 7), "Unknown file format reading file mem.rpy"},
        {"other label", "ABCD" + std::string(8, '\0'), "Unknown file header 'ABCD' reading file mem.rpy"},
        {"label case counts", "ylpr" + std::string(8, '\0'),
         "Unknown file header 'ylpr' reading file mem.rpy"},
        // A zero byte in the message would cut off the file name.
        {"zeroed file", std::string(12, '\0'),
         "Unknown file header '\\x00\\x00\\x00\\x00' reading file mem.rpy"},
        {"odd bytes", "\x89PN\x7F" + std::string(8, '\0'),
         "Unknown file header '\\x89PN\\x7F' reading file mem.rpy"},
        {"8 bytes, size word missing", "YLPR" + std::string(4, '\0'),
         "Bad file length (12 != 8) reading file mem.rpy"},
        {"10 bytes, size word cut", ylpr10, "Bad file length (12 != 10) reading file mem.rpy"},
        {"size 101 padded to 104", ylpr116, ""},
        {"size 101, three bytes short", ylpr116.substr(0, 113),
         "Bad file length (116 != 113) reading file mem.rpy"},
        {"size 104 exactly", chunkSized("YLPR", 104, std::string(104, 'x')), ""},
        {"one byte too many", ylpr116 + "z", "Bad file length (116 != 117) reading file mem.rpy"},
        // The padded size of a word near 2^32 must not wrap to 0.
        {"size word 0xFFFFFFFD", chunkSized("YLPR", 0xFFFFFFFDu, ""),
         "Bad file length (4294967308 != 12) reading file mem.rpy"},
        {"size word 0xFFFFFFFF", chunkSized("YLPR", 0xFFFFFFFFu, ""),
         "Bad file length (4294967308 != 12) reading file mem.rpy"},
    };
    // The checks run in order: 8 bytes for label and version, then the label, then the length. So
    // 7 bytes are an unknown format although the label is right, while 8 bytes get as far as the
    // length, where the missing size word counts as 0 and 12 bytes are expected. A size word of
    // 0xFFFFFFFD pads to 4294967296, and the header makes it 4294967308, so the sum needs more
    // than 32 bits.
    for (const auto& c : cases) {
        ChunkFile& f = memory(c.bytes);
        EXPECT_EQ(failure([&] { f.readFileChunk(); }), c.message) << c.what;
    }
}

TEST_F(ChunkFileTest, TopChunkHandle) {
    ChunkFile& f = onDisk(chunkSized("YLPR", 101, std::string(104, 'x'), 0x07052402));
    const Chunk t = f.readFileChunk();
    EXPECT_EQ(t.offset, 0u);
    EXPECT_EQ(t.label(), "YLPR");
    // size() is the word as written and dataSize() the bytes taken in the file. Stepping to the
    // next chunk needs the padded one.
    EXPECT_EQ(t.size(), 101u);
    EXPECT_EQ(t.dataSize(), 104u);
    EXPECT_EQ(t.version(), 0x07052402u);  // the default rule keeps the word
    EXPECT_TRUE(t.valid);
    EXPECT_EQ(t.align, 4);
    EXPECT_EQ(t.data().size(), 104u);
    EXPECT_EQ(t.data().data(), f.fileBytes().data() + 12) << "data must be read in place";
    // A default-made handle is marked invalid. The offset could not tell the two apart, because
    // the top chunk really lies at 0.
    EXPECT_FALSE(Chunk{}.valid);
}

// open swaps the file under the same object and returns the new top chunk already checked, so no
// call of readFileChunk follows. The new data is a 12-byte header and 8 bytes, 20 in all. A wrong
// label is refused by open itself, with the new path in the message.
TEST_F(ChunkFileTest, OpenReplacesTheImageAndChecksTheNewFile) {
    ChunkFile& f = onDisk(top(""));
    const std::string other = dir_.write("other.rpy", top(chunk("ABCD", "12345678")));
    const Chunk t = f.open(other);
    EXPECT_EQ(f.fileName(), other);
    EXPECT_EQ(t.dataSize(), 20u);
    const std::string bad = dir_.write("bad.rpy", "ABCDEFGHIJKL");
    EXPECT_EQ(failure([&] { f.open(bad); }), "Unknown file header 'ABCD' reading file " + bad);
}

// The file has 24 bytes, with ABCD version 7 at offset 12. A wanted label made without a version
// accepts any, and the result carries the version found. At offset 20 four bytes are left, fewer
// than the 8 that label and version take.
TEST_F(ChunkFileTest, CheckLabelComparesLabelThenVersion) {
    ChunkFile& f = memory(top(chunk("ABCD", "", 7)));
    struct Case {
        const char* what;
        ChunkLbl wanted;
        std::uint64_t offset;
        bool fails;
        std::string message;  // of a failure; "" takes any
    };
    const Case cases[] = {
        {"any version", ChunkLbl("ABCD"), 12, false, ""},
        {"the version", ChunkLbl("ABCD", 7), 12, false, ""},
        {"other label", ChunkLbl("ABCE"), 12, true, "Bad chunk label (ABCD != ABCE)"},
        {"other version", ChunkLbl("ABCD", 9), 12, true, "Bad chunk ABCD version (7 != 9)"},
        {"beyond the end", ChunkLbl("ABCD"), 20, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.fails)
            EXPECT_EQ(f.checkLabel(c.wanted, c.offset).version, 7u);
        else if (c.message.empty())
            EXPECT_THROW(f.checkLabel(c.wanted, c.offset), Exception);
        else
            EXPECT_EQ(failure([&] { f.checkLabel(c.wanted, c.offset); }), c.message);
    }
}

TEST(ChunkLbl, DefaultAndLabelAt) {
    const ChunkLbl none;
    EXPECT_EQ(none.text(), std::string(4, '\xFF'));
    EXPECT_EQ(none.version, 0u);
    EXPECT_THROW(ChunkLbl("ABC"), Exception);

    // labelAt reads from the range passed to it, not from the file: r holds other bytes than f
    // does.
    ChunkFile f("mem.rpy", toBytes(top("")));
    const std::string s = "ABCD\x01\x02\x03\x04";
    const std::vector<unsigned char> r(s.begin(), s.end());
    struct Case {
        const char* what;
        std::uint64_t offset;
        std::optional<std::uint32_t> version;  // none: no label there
    };
    const Case cases[] = {
        {"the 8 bytes", 0, 0x04030201u},
        {"7 bytes left", 1, std::nullopt},
        {"offset + 8 must not wrap", ~std::uint64_t(0) - 2, std::nullopt},
    };
    // The last offset is 2^64 - 3. Adding 8 wraps to 5, which would seem to lie within the 8
    // bytes, so a plain sum check would read far outside the range.
    for (const auto& c : cases) {
        const std::optional<ChunkLbl> at = f.labelAt(r, c.offset);
        ASSERT_EQ(at.has_value(), c.version.has_value()) << c.what;
        if (at) {
            EXPECT_EQ(at->text(), "ABCD") << c.what;
            EXPECT_EQ(at->version, *c.version) << c.what;
        }
    }
}

// ---- Sub-chunks, lists and records

namespace {

// Takes the parent's label, the wanted child label and the child's offset in the file. It names
// the wanted label because the one in the file may be cut off.
const char* sizeMsg = "Error reading file mem.rpy: chunk label '%s' (%s) data size exceeded at offset %d";
// Takes the label found, with unprintable bytes escaped, and then the wanted one.
const char* labelMsg =
    "Error reading file mem.rpy: chunk label '%s' does not match requested label '%s'";

}  // namespace

// An offset of 20 in the parent's data is byte 32 of the file, the number the message shows. The
// child must fit with its padding: a size word of 9 needs 12 + 12 = 24 bytes where 20 are left.
// Size is judged first, so a child that fails both ways gives the size message. In 32 bits
// 0xFFFFFFFD would pad to 0, and 0xFFFFFFF4 plus the 12 header bytes would also give 0; both must
// count as too long.
TEST_F(ChunkFileTest, SubChunkChecksSizeBeforeLabel) {
    const std::string a = chunk("AAAA", "12345");  // 12 + 8 bytes
    struct Case {
        const char* what;
        std::string data;   // of the top chunk
        std::uint64_t rel;
        const char* wanted;
        std::string message;
    } cases[] = {
        {"fits", a, 0, "AAAA", ""},
        {"second child", a + chunk("BBBB", ""), 20, "BBBB", ""},
        {"wrong label", a, 0, "BBBB", format(labelMsg, "AAAA", "BBBB")},
        {"zeroed child", std::string(20, '\0'), 0, "BBBB", format(labelMsg, "\\x00\\x00\\x00\\x00", "BBBB")},
        {"too long", chunkSized("AAAA", 9, "12345678"), 0, "AAAA", format(sizeMsg, "YLPR", "AAAA", 12)},
        {"too long and wrongly labelled", chunkSized("AAAA", 9, "12345678"), 0, "BBBB",
         format(sizeMsg, "YLPR", "BBBB", 12)},
        // Cut inside its label the header cannot be read at all; cut inside
        // its size word it still cannot fit.
        {"header cut by the parent's end inside its label", a + "BBBB", 20, "BBBB",
         format(sizeMsg, "YLPR", "BBBB", 32)},
        {"header cut by the parent's end", a + std::string("BBBB\0\0\0\0", 8), 20, "BBBB",
         format(sizeMsg, "YLPR", "BBBB", 32)},
        {"at the parent's end", a, 20, "BBBB", format(sizeMsg, "YLPR", "BBBB", 32)},
        {"beyond the parent's end", a, 400, "BBBB", format(sizeMsg, "YLPR", "BBBB", 412)},
        // A padded size that would wrap in 32 bits.
        {"size word 0xFFFFFFFD", chunkSized("AAAA", 0xFFFFFFFDu, "1234"), 0, "AAAA",
         format(sizeMsg, "YLPR", "AAAA", 12)},
        {"size word 0xFFFFFFF4", chunkSized("AAAA", 0xFFFFFFF4u, "1234"), 0, "AAAA",
         format(sizeMsg, "YLPR", "AAAA", 12)},
    };
    for (const auto& c : cases) {
        ChunkFile& f = memory(top(c.data));
        const Chunk t = f.readFileChunk();
        // Stays in its default state when subChunk throws, so it is looked at in the accepted
        // cases alone.
        Chunk child;
        EXPECT_EQ(failure([&] { child = subChunk(t, ChunkLbl(c.wanted), c.rel); }), c.message) << c.what;
        if (c.message.empty()) {
            EXPECT_EQ(child.offset, 12 + c.rel) << c.what;
            EXPECT_EQ(child.label(), c.wanted);
            EXPECT_TRUE(child.valid);
        }
    }
}

// Version 99 is asked for and 3 is found: subChunk compares the four label bytes and hands back
// the version it read. checkLabel, in contrast, refuses a version that differs.
TEST_F(ChunkFileTest, SubChunkIgnoresTheWantedVersion) {
    ChunkFile& f = memory(top(chunk("AAAA", "", 3)));
    EXPECT_EQ(subChunk(f.readFileChunk(), ChunkLbl("AAAA", 99), 0).lbl.version, 3u);
}

TEST_F(ChunkFileTest, NestedChildMustFitItsOwnParent) {
    // The inner child fits in the file but runs 4 bytes past its parent.
    const std::string inner = chunk("CCCC", "1234");
    ChunkFile& f = memory(top(chunkSized("PPPP", 12, inner) + chunk("QQQQ", "12345678")));
    // PPPP lies at 12 and claims the data bytes 24 to 35. CCCC at 24 needs 16 bytes and would end
    // at 40, so the limit is the end of the direct parent, which the message names instead of
    // YLPR.
    const Chunk p = subChunk(f.readFileChunk(), ChunkLbl("PPPP"), 0);
    EXPECT_EQ(failure([&] { subChunk(p, ChunkLbl("CCCC"), 0); }), format(sizeMsg, "PPPP", "CCCC", 24));
}

// The list is checked like a sub-chunk, then its data is walked item by item until it is used up.
// It lies at 12 and its data at 24, so after a 12-byte item the next one is at 36. In the third
// case that item needs 16 bytes and the list has 12 left; the "1234" behind the list does not
// count.
TEST_F(ChunkFileTest, ReadList) {
    const std::string item1 = chunk("ITEM", "12345");   // 20 bytes
    const std::string item2 = chunk("ITEM", "");        // 12 bytes
    struct Case {
        const char* what;
        std::string list;
        std::size_t items;
        std::string message;
    } cases[] = {
        {"empty list", chunk("LIST", ""), 0, ""},
        {"two items", chunk("LIST", item1 + item2), 2, ""},
        {"last item 4 bytes past the end", chunkSized("LIST", 24, item2 + chunkSized("ITEM", 4, "")) + "1234",
         0, format(sizeMsg, "LIST", "ITEM", 36)},
        {"remnant shorter than a header", chunk("LIST", item2 + "12345678"), 0,
         format(sizeMsg, "LIST", "ITEM", 36)},
        {"wrong item label", chunk("LIST", item2 + chunk("ITEX", "")), 0, format(labelMsg, "ITEX", "ITEM")},
        {"wrong list label", chunk("LISX", item2), 0, format(labelMsg, "LISX", "LIST")},
    };
    for (const auto& c : cases) {
        ChunkFile& f = memory(top(c.list));
        std::vector<Chunk> items;
        std::uint64_t used = 0;
        EXPECT_EQ(failure([&] {
                      used = readList(f.readFileChunk(), ChunkLbl("LIST"), ChunkLbl("ITEM"), items, 0);
                  }),
                  c.message)
            << c.what;
        if (c.message.empty()) {
            // The result covers the list's header and data, so a caller can add it to its offset
            // to reach what follows. Two items give 12 + 20 + 12 = 44.
            EXPECT_EQ(used, c.list.size()) << c.what;
            EXPECT_EQ(items.size(), c.items) << c.what;
        }
    }
}

TEST_F(ChunkFileTest, ReadListAppendsAndUsesItemOffsets) {
    // PAD_ is a bare header that moves LIST to offset 24 and its data to 36. The items take 12 + 8
    // and 12 + 4 bytes, so they lie at 36 and 56. The result, 48, is the length of the list and
    // not the place where it ends.
    ChunkFile& f = memory(top(chunk("PAD_", "") + chunk("LIST", chunk("ITEM", "12345") + chunk("ITEM", "ab"))));
    // One chunk is there beforehand: readList adds to the vector without clearing it, so the new
    // items are 1 and 2.
    std::vector<Chunk> items(1);
    EXPECT_EQ(readList(f.readFileChunk(), ChunkLbl("LIST"), ChunkLbl("ITEM"), items, 12), 12u + 36u);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].offset, 36u);
    EXPECT_EQ(items[2].offset, 56u);
    EXPECT_EQ(items[2].size(), 2u);
    EXPECT_EQ(items[2].dataSize(), 4u);
}

// The padded size must equal the destination's 76 bytes. A word of 73 pads to 76 and passes; 72
// stays as it is and 77 pads to 80, so both are refused with the padded number in the message. The
// 88 bytes used are 12 of header and 76 of data.
TEST_F(ChunkFileTest, ReadRecordTakesThePaddedSize) {
    struct Case {
        std::uint32_t sizeWord;
        std::size_t dataBytes;
        std::string message;
    } cases[] = {
        {76, 76, ""},
        {73, 76, ""},
        {72, 72, "Chunk DHPR size and destination type size are not equal (72 != 76)"},
        {77, 80, "Chunk DHPR size and destination type size are not equal (80 != 76)"},
    };
    for (const auto& c : cases) {
        ChunkFile& f = memory(top(chunkSized("DHPR", c.sizeWord, std::string(c.dataBytes, 'h'))));
        ByteView rec;
        std::uint64_t used = 0;
        EXPECT_EQ(failure([&] { used = readRecord(f.readFileChunk(), ChunkLbl("DHPR"), rec, 76, 0); }),
                  c.message)
            << c.sizeWord;
        if (c.message.empty()) {
            EXPECT_EQ(used, 88u);
            EXPECT_EQ(rec.size(), 76u);
            EXPECT_EQ(rec.data(), f.fileBytes().data() + 24) << "the record is read in place";
        }
    }
    // The size is right here, so the label alone has to give the refusal.
    ChunkFile& f = memory(top(chunk("FNKW", std::string(76, 'h'))));
    ByteView rec;
    EXPECT_EQ(failure([&] { readRecord(f.readFileChunk(), ChunkLbl("DHPR"), rec, 76, 0); }),
              format(labelMsg, "FNKW", "DHPR"));
}

// ---- Reading bytes

TEST(ByteView, LittleEndianAtAnyOffsetAndBoundsChecked) {
    const unsigned char b[] = {0x01, 0x80, 0xFF, 0x7F, 0xFE, 0xFF, 0xFF, 0xFF, 'a', 0, 'b'};
    const ByteView v(b);
    EXPECT_EQ(v.u8(1), 0x80);
    EXPECT_EQ(v.i8(1), -128);
    EXPECT_EQ(v.u16(1), 0xFF80);
    EXPECT_EQ(v.i16(2), 0x7FFF);
    EXPECT_EQ(v.u32(1), 0xFE7FFF80u);
    EXPECT_EQ(v.i32(4), -2);
    // Reads FF 61 00 62, the last four of the eleven bytes. Starting at 8 would need a twelfth.
    EXPECT_EQ(v.u32(7), 0x620061FFu);
    EXPECT_THROW(v.u32(8), Exception);
    EXPECT_THROW(v.u8(11), Exception);
    EXPECT_THROW(v.sub(10, 2), Exception);
    // Offset plus length wraps to 1, which a plain sum check would accept. The empty view at 11,
    // the very end, is in range.
    EXPECT_THROW(v.sub(~std::size_t(0), 2), Exception);
    EXPECT_EQ(v.sub(11, 0).size(), 0u);
    // A text ends at its first zero or at the end of its field.
    EXPECT_EQ(v.text(8, 3), "a");
    EXPECT_EQ(v.text(10, 1), "b");
    EXPECT_EQ(v.text(8, 1), "a");
    EXPECT_EQ(v.text(9, 2), "");
}
