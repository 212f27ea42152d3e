#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "console.h"
#include "process.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string contents(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string s;
    for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
    return s;
}

// A new empty file, read and written, in a folder that goes with the test
// program. Not std::tmpfile: under wine it fails now and then while other
// processes call it too, as the tests in parallel do.
File scratchFile() {
    static const TempDir dir;
    static int count = 0;
    return File(std::fopen(dir.file("f" + std::to_string(++count)).c_str(), "w+b"));
}

File inputOf(const std::string& bytes) {
    File f(scratchFile());
    std::fwrite(bytes.data(), 1, bytes.size(), f.get());
    std::rewind(f.get());
    return f;
}

}  // namespace

TEST(ConsoleOutput, WritesWholeSequencesAndHoldsBackTheTail) {
    struct Case {
        std::string text;
        std::string out;
        std::size_t pendingBytes;
    };
    const Case cases[] = {
        {"", "", 0},
        {"plain ascii", "plain ascii", 0},
        {"caf\xC3\xA9", "caf\xC3\xA9", 0},                          // two bytes
        {"\xE2\x82\xAC", "\xE2\x82\xAC", 0},                        // three bytes
        {"x\xF0\x9F\x8F\x81", "x\xF0\x9F\x8F\x81", 0},              // four bytes
        {"ab\xE2\x82", "ab", 2},                                    // cut three-byte sequence
        {"ab\xC3", "ab", 1},                                        // lone lead byte
        {"a\x80", "a", 1},                                          // stray continuation byte
        {"\xC3\xA9\x80", "", 3},                                    // more bytes than announced
    };
    for (const auto& c : cases) {
        File f(scratchFile());
        ConsoleOutput con(f.get());
        con.setMode(-1);
        con.write(c.text);
        EXPECT_EQ(contents(f.get()), c.out) << c.text;
        EXPECT_EQ(con.pending().size() - con.written(), c.pendingBytes) << c.text;
        if (c.pendingBytes == 0) {
            EXPECT_EQ(con.written(), 0u);
        }
    }
}

TEST(ConsoleOutput, WriteFamily) {
    File f(scratchFile());
    ConsoleOutput con(f.get());
    con.setMode(-1);
    con.write("100% sure ");
    con.writeLine("");
    con.writeLineFmt("%s-%d", "a", 5);
    con.writeFmt("Q %s? ", "x.txt");
    EXPECT_EQ(contents(f.get()), "100% sure \na-5\nQ x.txt? ");
}

TEST(ConsoleOutput, LeftoverTailIsDroppedByTheNextWrite) {
    File f(scratchFile());
    ConsoleOutput con(f.get());
    con.setMode(-1);
    con.write("a\xE2\x82");
    con.write("b");
    EXPECT_EQ(contents(f.get()), "ab");
    EXPECT_TRUE(con.pending().empty());
}

TEST(ConsoleOutput, ZeroByteEndsConvertedTextOnly) {
    const std::string text("ab\0cd", 5);
    struct Case {
        std::int8_t mode;
        bool converts;
        std::string out;
    };
    const Case cases[] = {
        {-1, false, text},
        {1, true, "ab"},
    };
    for (const auto& c : cases) {
        File f(scratchFile());
        ConsoleOutput con(f.get());
        con.setMode(c.mode);
        EXPECT_EQ(con.convert(), c.converts) << int(c.mode);
        con.write(text);
        EXPECT_EQ(contents(f.get()), c.out) << int(c.mode);
    }
}

// Mode 1 always converts, -1 never, any other value only on a terminal,
// which a file is not.
TEST(ConsoleStreams, ModeDecidesConversion) {
    struct Case {
        std::int8_t mode;
        bool converts;
    };
    const Case cases[] = {{0, false}, {1, true}, {-1, false}, {5, false}, {-128, false}};
    for (const auto& c : cases) {
        File out(scratchFile());
        ConsoleOutput con(out.get());
        con.setMode(c.mode);
        EXPECT_EQ(con.mode(), c.mode);
        EXPECT_EQ(con.convert(), c.converts) << "output, mode " << int(c.mode);
        File in = inputOf("");
        ConsoleInput input(in.get());
        input.setMode(c.mode);
        EXPECT_EQ(input.mode(), c.mode);
        EXPECT_EQ(input.convert(), c.converts) << "input, mode " << int(c.mode);
    }
}

TEST(ConsoleOutput, AStreamThatTakesNothingIsAFailure) {
    // A stream open for reading only refuses every write, as a full disk or
    // a closed standard output do.
    TempDir dir;
    File f(std::fopen(dir.write("ro.txt", "").c_str(), "r"));
    ASSERT_TRUE(f);
    ConsoleOutput con(f.get());
    con.setMode(-1);
    for (const char* text : {"report\n", "more\n"}) {
        try {
            con.write(text);
            ADD_FAILURE() << "no failure for " << text;
        } catch (const ConsoleException& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Cannot write standard output: ", 0), 0u) << e.what();
        }
    }
    // Nothing to write is no failure.
    EXPECT_NO_THROW(con.write(""));
}

TEST(ConsoleOutput, Modes) {
    File f(scratchFile());
    ConsoleOutput con(f.get());
    EXPECT_FALSE(con.convert());  // a file is no terminal
    con.setMode(1);
    EXPECT_TRUE(con.convert());
    con.setConvert(false);
    EXPECT_FALSE(con.convert());
    con.setMode(5);  // any other value: convert only on a terminal
    EXPECT_FALSE(con.convert());
    con.forceMode(true);
    EXPECT_EQ(con.mode(), 1);
    con.forceMode(false);
    EXPECT_EQ(con.mode(), -1);
    EXPECT_FALSE(con.convert());
}

TEST(ConsoleInput, LineEnds) {
    struct Case {
        std::string input;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"a\r\nb", {"a\n", "b"}},
        {"a\r\nb\n", {"a\n", "b\n"}},
        {"a\rb\r", {"a\n", "b\n"}},
        {"a\n\nb\n", {"a\n", "\n", "b\n"}},
        {"\r\n\r\n", {"\n", "\n"}},
    };
    for (const auto& c : cases) {
        File f = inputOf(c.input);
        ConsoleInput in(f.get());
        in.setMode(-1);
        std::vector<std::string> got;
        while (!in.readLine()) {
            got.push_back(in.line());
            in.line().clear();
        }
        EXPECT_EQ(got, c.lines) << c.input;
        EXPECT_TRUE(in.readLine());
        EXPECT_TRUE(in.eof());
    }
}

TEST(ConsoleInput, PendingLineIsKept) {
    File f = inputOf("a\nb\n");
    ConsoleInput in(f.get());
    in.setMode(-1);
    EXPECT_FALSE(in.readLine());
    EXPECT_FALSE(in.readLine());  // nothing read while a line waits
    EXPECT_EQ(in.line(), "a\n");
}
