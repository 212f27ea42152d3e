#include "utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string s;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        s += {digits[b >> 4], digits[b & 15], ' '};
    }
    return s;
}

}  // namespace

// A sequence at the edge of each length decodes, and encodes back to the
// same bytes; everything that only looks like one starts none.
TEST(Utf8, DecodesWellFormedSequencesOnly) {
    struct Case {
        std::string_view text;
        std::size_t at;
        std::size_t length;  // 0: starts no sequence
        char32_t cp;
    };
    const Case cases[] = {
        {"A", 0, 1, U'A'},
        {"\x7F", 0, 1, 0x7F},
        {"\xC2\x80", 0, 2, 0x80},
        {"\xDF\xBF", 0, 2, 0x7FF},
        {"\xE0\xA0\x80", 0, 3, 0x800},
        {"\xED\x9F\xBF", 0, 3, 0xD7FF},
        {"\xEE\x80\x80", 0, 3, 0xE000},
        {"\xEF\xBF\xBF", 0, 3, 0xFFFF},
        {"\xF0\x90\x80\x80", 0, 4, 0x10000},
        {"\xF4\x8F\xBF\xBF", 0, 4, 0x10FFFF},
        {"ab\xE2\x82\xAC", 2, 3, 0x20AC},
        {"\x80", 0, 0, 0},                  // stray continuation byte
        {"\xC3", 0, 0, 0},                  // cut after the lead byte
        {"ab\xE2\x82", 2, 0, 0},            // cut at the end of the text
        {"\xF0\x9F\x8F", 0, 0, 0},
        {"\xC3" "A", 0, 0, 0},              // no continuation byte
        {"\xE2\x28\xAC", 0, 0, 0},
        {"\xC0\x80", 0, 0, 0},              // overlong forms
        {"\xC1\xBF", 0, 0, 0},
        {"\xE0\x9F\xBF", 0, 0, 0},
        {"\xF0\x8F\xBF\xBF", 0, 0, 0},
        {"\xED\xA0\x80", 0, 0, 0},          // surrogates
        {"\xED\xBF\xBF", 0, 0, 0},
        {"\xF4\x90\x80\x80", 0, 0, 0},      // past U+10FFFF
        {"\xF8\x88\x80\x80\x80", 0, 0, 0},  // no lead byte of any length
        {"\xFF", 0, 0, 0},
    };
    for (const Case& c : cases) {
        char32_t cp = 0;
        const std::size_t length = utf8::decode(c.text, c.at, cp);
        EXPECT_EQ(length, c.length) << hex(c.text);
        if (c.length == 0) continue;
        EXPECT_EQ(cp, c.cp) << hex(c.text);
        std::string encoded;
        utf8::append(encoded, c.cp);
        EXPECT_EQ(encoded, c.text.substr(c.at)) << hex(c.text);
    }
}

// Each byte that starts no sequence is passed over alone, and the caller's
// choice stands for it; the sequences after it decode as ever.
TEST(Utf8, NextGivesTheCallersChoiceForEachInvalidByte) {
    const std::string_view text = "a\xE2\x82" "b\xC3\xA9\xFF";
    std::vector<char32_t> got;
    for (std::size_t i = 0; i < text.size();)
        got.push_back(utf8::next(text, i, [](unsigned char b) { return char32_t(0x110000 + b); }));
    EXPECT_EQ(got, (std::vector<char32_t>{U'a', 0x1100E2, 0x110082, U'b', 0xE9, 0x1100FF}));
}

TEST(Utf8, IsAscii) {
    EXPECT_TRUE(utf8::isAscii(""));
    EXPECT_TRUE(utf8::isAscii(std::string_view("tab\t nul\0 del\x7F", 14)));
    EXPECT_FALSE(utf8::isAscii("caf\xC3\xA9"));
    EXPECT_FALSE(utf8::isAscii("\x80"));
    EXPECT_FALSE(utf8::isAscii("ascii, then \xFF"));
}
