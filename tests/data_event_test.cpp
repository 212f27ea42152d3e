#include <gtest/gtest.h>

#include "data.h"

namespace {

Driver driver(std::uint32_t id, std::string first, std::string last, std::string nation,
              std::string remark) {
    Driver d;
    d.id = id;
    d.firstName = std::move(first);
    d.lastName = std::move(last);
    d.nation = std::move(nation);
    d.remark = std::move(remark);
    return d;
}

Entry entry(std::uint32_t carId, std::int16_t number, std::string team) {
    Entry e;
    e.carId = carId;
    e.number = number;
    e.team = std::move(team);
    return e;
}

void expectDefaultEntry(const Entry& e) {
    EXPECT_TRUE(e.notFound);
    EXPECT_EQ(e.team, "SomeTeam");
    EXPECT_EQ(e.chassis, "SomeCar");
    EXPECT_EQ(e.engine, "SomeEngine");
    EXPECT_EQ(e.carClass, "");
    EXPECT_EQ(e.make, CarMake::Brabham);
    EXPECT_EQ(e.carId, 0u);
    EXPECT_EQ(e.number, 0);
    EXPECT_EQ(e.year, 0);
    EXPECT_TRUE(e.drivers.list.empty());
}

}  // namespace

TEST(EventModel, GetEntryWithoutMatchGivesTheDefaultEntry) {
    expectDefaultEntry(Entries().getEntry(0));
    expectDefaultEntry(Entries(std::vector<Entry>{}).getEntry(0));
    expectDefaultEntry(Entries({entry(3, 12, "Lotus")}).getEntry(4));
}

TEST(EventModel, GetEntryReturnsTheFirstOfEqualCarIds) {
    const Entries entries({entry(3, 12, "Lotus"), entry(5, 1, "Ferrari"), entry(5, 2, "BRM")});
    const Entry found = entries.getEntry(5);
    EXPECT_FALSE(found.notFound);
    EXPECT_EQ(found.number, 1);
    EXPECT_EQ(found.team, "Ferrari");
    EXPECT_EQ(entries.getEntry(3).team, "Lotus");
    EXPECT_EQ(entries.getEntry(0xFFFFFFFFu).team, "SomeTeam");
}

TEST(EventModel, GetDriver) {
    Drivers drivers;
    drivers.list = {driver(7, "Ann", "Lee", "FRA", ""), driver(7, "Bob", "Ray", "GBR", "")};
    EXPECT_EQ(drivers.getDriver(7).firstName, "Ann");

    const Driver none = Entries().getEntry(1).drivers.getDriver(0);
    EXPECT_EQ(none.id, 0u);
    EXPECT_EQ(none.firstName, "");
    EXPECT_EQ(none.lastName, "");
    EXPECT_EQ(none.nation, "");
    EXPECT_EQ(none.remark, "invalid");
    EXPECT_EQ(drivers.getDriver(8).remark, "invalid");
}

TEST(EventModel, DriverTextKeepsAllBlanks) {
    EXPECT_EQ(Drivers().getDriver(0).toString(), "   invalid");
    EXPECT_EQ(driver(1, "Ann", "Lee", "FRA", "").toString(), "Ann Lee FRA ");
    EXPECT_EQ(driver(1, "Ann", "Lee", "", "GEM+ 2.2.7").toString(), "Ann Lee  GEM+ 2.2.7");
    EXPECT_EQ(driver(1, "Jörg", "Müller", "GER", "GEM+ 2.1.0").toString(),
              "Jörg Müller GER GEM+ 2.1.0");
}

TEST(EventModel, CopiesShareTheEntryList) {
    Event event;
    event.entries = Entries({entry(3, 12, "Lotus")});
    const Event copy = event;
    EXPECT_EQ(copy.entries.list.get(), event.entries.list.get());

    Entries kept = event.entries;
    event = Event();
    EXPECT_EQ(kept.getEntry(3).number, 12);
    EXPECT_TRUE(event.entries.items().empty());
}
