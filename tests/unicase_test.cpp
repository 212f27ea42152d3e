#include "unicase.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "unicase_data.h"

TEST(Unicase, FullLowerCaseMapping) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"GEM+67", "gem+67", true},
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", true},  // Été
        // U+0130 lower-cases to two code points: i and U+0307.
        {"\xC4\xB0", "i\xCC\x87", true},
        {"\xC4\xB0", "i", false},
        // Capital sigma maps to the medial form only; sharp s is not "ss".
        {"\xCE\xA3", "\xCF\x83", true},
        {"\xCE\xA3", "\xCF\x82", false},
        {"\xE1\xBA\x9E", "\xC3\x9F", true},
        {"\xC3\x9F", "ss", false},
        // Outside the BMP: Deseret.
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", true},
        // Lengths differ, no trimming.
        {"a", "a ", false},
        {"a", "", false},
        {"", "", true},
    };
    for (const auto& c : cases) EXPECT_EQ(equalsIgnoreCase(c.a, c.b), c.equal) << c.a << " | " << c.b;
    EXPECT_EQ(lowerCase("\xC4\xB0"), (std::u32string{U'i', 0x0307}));
}

TEST(Unicase, InvalidBytesStayDistinct) {
    struct Case {
        const char* text;
        std::u32string decoded;
    };
    const Case cases[] = {
        {"a\xFF" "b", {U'a', 0xDCFF, U'b'}},
        {"\xC3", {0xDCC3}},
        {"\xC0\x80", {0xDCC0, 0xDC80}},                // overlong
        {"\xED\xA0\x80", {0xDCED, 0xDCA0, 0xDC80}},    // surrogate
    };
    for (const auto& c : cases) EXPECT_EQ(decodeUtf8(c.text), c.decoded) << c.text;
    EXPECT_FALSE(equalsIgnoreCase("\xFF", "\xFE"));
    EXPECT_FALSE(equalsIgnoreCase("\xC3", "\xEF\xBF\xBD"));
}

// The lookup is a binary search of each table: an entry out of order, or one
// code point twice, would make it miss.
TEST(UnicaseData, TablesAscendAndEveryEntryIsFound) {
    using namespace unicase_data;
    for (std::size_t i = 1; i < singles.size(); ++i)
        EXPECT_LT(singles[i - 1].from, singles[i].from) << "singles, entry " << i;
    for (std::size_t i = 1; i < multis.size(); ++i)
        EXPECT_LT(multis[i - 1].from, multis[i].from) << "multis, entry " << i;

    char32_t out[3];
    for (const Single& s : singles) {
        ASSERT_EQ(lowerCase(s.from, out), 1u) << std::hex << std::uint32_t(s.from);
        EXPECT_EQ(out[0], s.to) << std::hex << std::uint32_t(s.from);
    }
    for (const Multi& m : multis) {
        ASSERT_GE(m.count, 2u) << std::hex << std::uint32_t(m.from);
        ASSERT_LE(m.count, 3u) << std::hex << std::uint32_t(m.from);
        ASSERT_EQ(lowerCase(m.from, out), m.count) << std::hex << std::uint32_t(m.from);
        EXPECT_EQ(std::u32string(out, m.count), std::u32string(m.to, m.count)) << std::hex << std::uint32_t(m.from);
    }
}
