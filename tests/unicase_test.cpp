#include "unicase.h"

#include <gtest/gtest.h>

TEST(Unicase, FullLowerCaseMapping) {
    EXPECT_TRUE(equalsIgnoreCase("GEM+67", "gem+67"));
    EXPECT_TRUE(equalsIgnoreCase("\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89"));  // Été
    // U+0130 lower-cases to two code points: i and U+0307.
    EXPECT_EQ(lowerCase("\xC4\xB0"), (std::u32string{U'i', 0x0307}));
    EXPECT_TRUE(equalsIgnoreCase("\xC4\xB0", "i\xCC\x87"));
    EXPECT_FALSE(equalsIgnoreCase("\xC4\xB0", "i"));
    // Capital sigma maps to the medial form only; sharp s is not "ss".
    EXPECT_TRUE(equalsIgnoreCase("\xCE\xA3", "\xCF\x83"));
    EXPECT_FALSE(equalsIgnoreCase("\xCE\xA3", "\xCF\x82"));
    EXPECT_TRUE(equalsIgnoreCase("\xE1\xBA\x9E", "\xC3\x9F"));
    EXPECT_FALSE(equalsIgnoreCase("\xC3\x9F", "ss"));
    // Outside the BMP: Deseret.
    EXPECT_TRUE(equalsIgnoreCase("\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"));
    // Lengths differ, no trimming.
    EXPECT_FALSE(equalsIgnoreCase("a", "a "));
    EXPECT_FALSE(equalsIgnoreCase("a", ""));
    EXPECT_TRUE(equalsIgnoreCase("", ""));
}

TEST(Unicase, InvalidBytesStayDistinct) {
    EXPECT_EQ(decodeUtf8("a\xFF" "b"), (std::u32string{U'a', 0xDCFF, U'b'}));
    EXPECT_EQ(decodeUtf8("\xC3"), (std::u32string{0xDCC3}));
    EXPECT_EQ(decodeUtf8("\xC0\x80"), (std::u32string{0xDCC0, 0xDC80}));  // overlong
    EXPECT_EQ(decodeUtf8("\xED\xA0\x80"), (std::u32string{0xDCED, 0xDCA0, 0xDC80}));  // surrogate
    EXPECT_FALSE(equalsIgnoreCase("\xFF", "\xFE"));
    EXPECT_FALSE(equalsIgnoreCase("\xC3", "\xEF\xBF\xBD"));
}
