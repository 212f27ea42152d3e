/*
 * Tests the event model's lookups: entries by car id, drivers by id, and what comes back when
 * nothing matches. Entries holds its list through a shared pointer to constant data, so copies
 * share one list. find gives a pointer into that list or null, while getEntry gives the same
 * element or a default entry marked notFound. Where ids repeat, the first in list order wins, and
 * the large test holds the lookup to a plain search from the front.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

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

// The default entry has car id 0, which is also a valid id, so a caller has to test notFound and
// not the id.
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
    // No list at all, an empty list and a list without the id give the same answer.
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

    // The default entry has no drivers, and getDriver answers an empty list too, so the two calls
    // can be chained without a check between them. A missing driver is known by the remark
    // "invalid".
    const Driver none = Entries().getEntry(1).drivers.getDriver(0);
    EXPECT_EQ(none.id, 0u);
    EXPECT_EQ(none.firstName, "");
    EXPECT_EQ(none.lastName, "");
    EXPECT_EQ(none.nation, "");
    EXPECT_EQ(none.remark, "invalid");
    EXPECT_EQ(drivers.getDriver(8).remark, "invalid");
}

// Four fields are joined by three blanks even when some are empty. A driver not found therefore
// starts with three blanks, and an empty remark leaves one at the end.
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

    // kept has its own share of the list, so resetting the event leaves the entries alive.
    Entries kept = event.entries;
    event = Event();
    EXPECT_EQ(kept.getEntry(3).number, 12);
    EXPECT_TRUE(event.entries.items().empty());
}

namespace {

// The first entry with the id, searched from the front.
const Entry* firstEntry(const std::vector<Entry>& list, std::uint32_t carId) {
    for (const Entry& e : list)
        if (e.carId == carId) return &e;
    return nullptr;
}

}  // namespace

TEST(EventModel, IndexedLookupsMatchASearchFromTheFront) {
    // Many entries whose ids repeat, in no order; each entry's number is its
    // place in the list. Ids close together and ids far apart (both ends of
    // the range among them).
    for (const bool farApart : {false, true}) {
        SCOPED_TRACE(farApart ? "ids far apart" : "ids close together");
        // Seeded anew in each pass with the same number, so both passes draw the same ids and
        // differ just where 0xFFFFFFFF is put in.
        std::mt19937 rng(11);
        std::vector<Entry> list;
        for (int i = 0; i < 3000; ++i) {
            std::uint32_t id = 1 + rng() % 2000;
            if (farApart && i % 500 == 7) id = 0xFFFFFFFFu;
            // Places 8, 508 and so on get id 0 in both passes, so 0 is looked up as a real id and
            // place 8 must win.
            if (i % 500 == 8) id = 0;
            list.push_back(entry(id, static_cast<std::int16_t>(i), "Team" + std::to_string(i)));
        }
        const Entries entries(list);
        const Entries copy = entries;
        ASSERT_EQ(entries.items().size(), list.size());
        for (std::size_t i = 0; i < list.size(); ++i) ASSERT_EQ(entries.items()[i].number, list[i].number);

        std::vector<std::uint32_t> ids = {0u, 0xFFFFFFFFu, 0xFFFFFFFEu, 2001u, 2002u, 5999u, 6000u};
        // Some of these ids may not have been drawn; the search from the front decides what to
        // expect.
        for (std::uint32_t id = 1; id <= 2000; ++id) ids.push_back(id);
        for (const std::uint32_t id : ids) {
            const Entry* want = firstEntry(list, id);
            for (const Entries* e : {&entries, &copy}) {
                const Entry* got = e->find(id);
                if (!want) {
                    EXPECT_EQ(got, nullptr) << id;
                    EXPECT_TRUE(e->getEntry(id).notFound) << id;
                    continue;
                }
                ASSERT_NE(got, nullptr) << id;
                EXPECT_EQ(got->number, want->number) << id;
                // The number is the place in the list, so this shows that find points at the
                // element itself, not at a copy.
                EXPECT_EQ(got, &e->items()[static_cast<std::size_t>(want->number)]) << id;
                EXPECT_EQ(&e->getEntry(id), got) << id;
            }
        }
    }
}

TEST(EventModel, ListSetFromOutsideIsStillSearched) {
    Entries entries({entry(3, 12, "Lotus"), entry(5, 1, "Ferrari")});
    // Replaces the list behind the object's back. Id 5 was at place 1 and is now at 0, so a lookup
    // relying on the old places would give Honda instead of BRM.
    entries.list = std::make_shared<const std::vector<Entry>>(
        std::vector<Entry>{entry(5, 2, "BRM"), entry(4, 9, "Honda"), entry(5, 3, "Eagle")});
    EXPECT_EQ(entries.getEntry(5).team, "BRM");
    EXPECT_EQ(entries.getEntry(4).team, "Honda");
    EXPECT_TRUE(entries.getEntry(3).notFound);
}
