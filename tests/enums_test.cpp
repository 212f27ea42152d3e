/*
 * Checks that toString gives a known enum value its bare name and prints an unknown one as a cast
 * with its number.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "enums.h"

TEST(Enums, MemberNamesAndCasts) {
    EXPECT_EQ(toString(Game::GPL), "GPL");
    EXPECT_EQ(toString(Game::N2K3), "N2K3");
    EXPECT_EQ(toString(SessT::PRACTICE), "PRACTICE");
    // A number without a name must still be readable, so 5 becomes "cast(SessT)5" rather than an
    // empty string or a neighbouring name.
    EXPECT_EQ(toString(static_cast<SessT>(5)), "cast(SessT)5");
    EXPECT_EQ(toString(static_cast<SessT>(-1)), "cast(SessT)-1");
    EXPECT_EQ(toString(CarClass::AT), "AT");
    EXPECT_EQ(toString(static_cast<CarClass>(9)), "cast(CarClass)9");
    EXPECT_EQ(toString(CarMake::Honda), "Honda");
}

// Make and class are signed in the driver records.
TEST(Enums, NegativeMakeAndClassPrintSigned) {
    EXPECT_EQ(toString(static_cast<CarClass>(-1)), "cast(CarClass)-1");
    // Both ends of the 32-bit range, where a wrong conversion would change the sign.
    EXPECT_EQ(toString(static_cast<CarClass>(INT32_MIN)), "cast(CarClass)-2147483648");
    EXPECT_EQ(toString(static_cast<CarClass>(INT32_MAX)), "cast(CarClass)2147483647");
    EXPECT_EQ(toString(static_cast<CarMake>(-1)), "cast(CarMake)-1");
    EXPECT_EQ(toString(static_cast<CarMake>(7)), "cast(CarMake)7");
}
