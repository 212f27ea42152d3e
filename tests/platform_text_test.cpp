// Code-page conversions of the platform layer. Windows converts with the
// system; elsewhere the platform layer converts the two code pages lapsift
// meets itself, and these tests hold it to the Windows behaviour it stands in
// for.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform.h"

namespace {

bool systemConverts() { return platform::pathSeparator() == '\\'; }

}  // namespace

TEST(CodePageText, AnsiIsWindows1252BothWays) {
    if (systemConverts()) GTEST_SKIP() << "the system converts";
    std::string every;
    for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
    const std::string utf8 = platform::codePageToUtf8(every, 0);
    EXPECT_EQ(platform::utf8ToCodePage(utf8, 0), every);

    struct Case {
        std::string ansi;
        std::string utf8;
    };
    const Case cases[] = {
        {"\x80", "\xE2\x82\xAC"},  // the euro sign
        {"\x8A", "\xC5\xA0"},
        {"\x9F", "\xC5\xB8"},
        {"\x8D", "\xC2\x8D"},  // a hole: the C1 control of its number
        {"\xA0", "\xC2\xA0"},
        {"\xFF", "\xC3\xBF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::codePageToUtf8(c.ansi, 0), c.utf8);
        EXPECT_EQ(platform::utf8ToCodePage(c.utf8, 0), c.ansi);
    }
    // What the code page lacks, and an invalid sequence, become its default
    // character.
    EXPECT_EQ(platform::utf8ToCodePage("a\xCE\xA3" "b\xF0\x9F\x8F\x81" "c\xFF" "d\xE2\x82", 0), "a?b?c?d??");
}

TEST(CodePageText, Utf8ReplacesEachInvalidByte) {
    if (systemConverts()) GTEST_SKIP() << "the system converts";
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"caf\xC3\xA9 \xF0\x9F\x8F\x81", "caf\xC3\xA9 \xF0\x9F\x8F\x81"},
        {"a\xFF" "b", "a" + r + "b"},
        {"a\xE2\x82", "a" + r + r},
        {"\xC0\x80", r + r},
        {"\xED\xA0\x80", r + r + r},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::codePageToUtf8(c.in, 65001), c.out) << c.in;
        EXPECT_EQ(platform::utf8ToCodePage(c.in, 65001), c.out) << c.in;
    }
}

TEST(CodePageText, AnUnknownCodePageIsASystemError) {
    EXPECT_THROW(platform::codePageToUtf8("\xE9", 12345), platform::SystemError);
    EXPECT_THROW(platform::utf8ToCodePage("\xC3\xA9", 12345), platform::SystemError);
    if (systemConverts()) return;
    // Here also every code page other than the two that are converted, and
    // the failure says so.
    for (const std::uint32_t codePage : {1252u, 437u, 12345u}) {
        const std::string expected =
            "code page " + std::to_string(codePage) + " is not converted on this system (only 0 and 65001 are)";
        for (const bool toUtf8 : {true, false}) {
            try {
                if (toUtf8)
                    platform::codePageToUtf8("\xE9", codePage);
                else
                    platform::utf8ToCodePage("\xC3\xA9", codePage);
                ADD_FAILURE() << "no failure for code page " << codePage;
            } catch (const platform::SystemError& e) {
                EXPECT_EQ(e.what(), expected);
            }
        }
    }
}
