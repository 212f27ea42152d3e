// The report file: CR LF line ends on every platform, made where the text
// lies, in the room its buffer has spare or after it has grown.
#include <gtest/gtest.h>

#include <utility>

#include "process.h"
#include "report.h"
#include "testutil.h"

namespace {

std::string withCrLf(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace

TEST(WriteOutput, EveryLineFeedGetsItsReturn) {
    std::string manyLines;
    for (int i = 0; i < 20000; ++i) manyLines += std::string(static_cast<std::size_t>(i % 19), 'x') + "\n";
    const std::string longRun(100'000, 'y');
    // Lines on both sides of the length that is moved in one piece.
    std::string nearPiece;
    for (int i = 0; i < 400; ++i) nearPiece += std::string(static_cast<std::size_t>(50 + i % 20), 'p') + "\n";
    // Line ends at every offset within an eight-byte word, and next to one another.
    std::string offsets;
    for (int i = 0; i < 64; ++i) offsets += std::string(static_cast<std::size_t>(i), 'o') + "\n\n";
    const std::string texts[] = {
        "", "a", "\n", "\n\n", "\na", "a\nb", "1234567\n", "12345678\n", "123456789\n", "\r\n",
        "caf\xC3\xA9\n\xE2\x82\xAC\n", std::string("a\0\nb", 4), offsets, manyLines, longRun,
        longRun + "\n" + longRun, std::string(70'000, '\n'), nearPiece,
        manyLines + longRun + offsets + nearPiece + "z",
    };
    TempDir dir;
    const std::string path = dir.file("out.txt");
    for (const std::string& text : texts) {
        // A report's buffer mostly has room for the returns; a copy has none.
        for (const bool room : {false, true}) {
            std::string consumed = text;
            if (room) consumed.reserve(2 * text.size() + 1);
            const std::string err = stderrOf([&] { writeOutput(std::move(consumed), path); });
            EXPECT_EQ(err, "Writing output to file " + path + "\n");
            const std::string written = readFileBytes(path);
            EXPECT_TRUE(written == withCrLf(text)) << "a text of " << text.size() << " bytes "
                                                   << (room ? "with" : "without") << " room gave "
                                                   << written.size() << " bytes";
        }
    }
}
