#include <gtest/gtest.h>

#include "enums.h"

TEST(Enums, MemberNamesAndCasts) {
    EXPECT_EQ(toString(Game::GPL), "GPL");
    EXPECT_EQ(toString(Game::N2K3), "N2K3");
    EXPECT_EQ(toString(SessT::PRACTICE), "PRACTICE");
    EXPECT_EQ(toString(static_cast<SessT>(5)), "cast(SessT)5");
    EXPECT_EQ(toString(static_cast<SessT>(-1)), "cast(SessT)-1");
    EXPECT_EQ(toString(CarClass::AT), "AT");
    EXPECT_EQ(toString(static_cast<CarClass>(9)), "cast(CarClass)9");
    EXPECT_EQ(toString(CarMake::Honda), "Honda");
}
