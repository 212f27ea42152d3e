#include <gtest/gtest.h>

#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#endif

#include "auxlib.h"
#include "console.h"
#include "testutil.h"

namespace {

struct FormatCase {
    std::string expected;
    std::string got;
};

}  // namespace

TEST(Format, Conversions) {
    const FormatCase cases[] = {
        {"plain", format("plain")},
        {"a=x;", format("a=%s;", "x")},
        {"[   ab]", format("[%5s]", "ab")},
        {"[ab   ]", format("[%-5s]", "ab")},
        {"[abc]", format("[%2s]", "abc")},          // never cut without a precision
        {"[ab]", format("[%.2s]", "abcdef")},
        {"[ab   ]", format("[%-5.2s]", "abcdef")},
        {"[  é]", format("[%3s]", "é")},            // widths count code points
        {"[éèà]", format("[%.3s]", "éèàü")},
        {"[ 7]", format("[%2d]", 7)},
        {"[07]", format("[%02d]", 7)},
        {"[007]", format("[%03d]", 7)},
        {"[-07]", format("[%03d]", -7)},
        {"[7  ]", format("[%-3d]", 7)},
        {"4294967295", format("%d", 0xFFFFFFFFu)},  // unsigned stays unsigned
        {"-1", format("%d", -1)},
        {"0A1F", format("%02X%02X", 10, 31)},
        {"ff", format("%x", 255)},
        {"100%", format("100%%")},
        {"12", format("%s", 12)},
        {"Error: x", format("Error: ", "x")},       // leftover arguments are appended
        {"a1b", format("a", 1, "b")},
        {"%s ok", format("%s", "%s ok")},           // an argument is never a format
        {"%qz", format("%q", "z")},                // unknown conversion kept, argument appended
        {"[%s]", format("[%s]")},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, c.got);
}

TEST(FromCodePage, AsciiPassesForAnyCodePage) {
    EXPECT_EQ(fromCodePage("", 0), "");
    EXPECT_EQ(fromCodePage("Monza 1967", 0), "Monza 1967");
    EXPECT_EQ(fromCodePage("Monza", 12345), "Monza");
    EXPECT_EQ(fromCodePage(std::string_view("ab\0cd", 5), 0), "ab");
}

// Code page 0, the ANSI code page, is Windows-1252 where lapsift converts
// it itself and on Western Windows systems; a Windows system whose ANSI code
// page is another is asked for 1252 by its number instead.
TEST(FromCodePage, AnsiCodePageIsWindows1252) {
    std::uint32_t windows1252 = 0;
#ifdef _WIN32
    if (GetACP() != 1252) windows1252 = 1252;
#endif
    SCOPED_TRACE(windows1252);
    EXPECT_EQ(fromCodePage("\xE9", windows1252), "\xC3\xA9");
    EXPECT_EQ(fromCodePage("\x80\x82", windows1252), "\xE2\x82\xAC\xE2\x80\x9A");
    EXPECT_EQ(fromCodePage("\x81", windows1252), "\xC2\x81");  // a hole maps to its C1 control
}

TEST(FromCodePage, UnknownCodePageFails) {
    try {
        fromCodePage("\xE9", 12345);
        FAIL() << "no failure";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Couldn't convert string: ", 0), 0u) << e.what();
        EXPECT_GT(std::string(e.what()).size(), 25u);
        EXPECT_EQ(e.file(), "auxlib.cpp");
    }
}

TEST(Messages, WarningCarriesSourceAndLine) {
    std::string err = stderrOf([] {
        warning("rpylib", 109, "No session data found");
        warning("data", 7, "%s and %s", "100%", "x");
    });
    EXPECT_EQ(err,
              "Warning: (rpylib:109) No session data found\n"
              "Warning: (data:7) 100% and x\n");
}
