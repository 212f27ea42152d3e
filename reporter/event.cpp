/*
 * Finds drivers and entries by id and answers a miss with a shared placeholder object, so callers
 * get a valid reference without a null check. Entries builds its list and index together once, and
 * copies share both.
 */
#include "event.h"

std::string Driver::toString() const {
    return firstName + " " + lastName + " " + nation + " " + remark;
}

const Driver& Drivers::getDriver(std::uint32_t id) const {
    static const Driver none = [] {
        Driver d;
        d.remark = "invalid";
        return d;
    }();
    for (const Driver& d : list)
        if (d.id == id) return d;
    return none;
}

namespace {

std::uint32_t carIdOf(const Entry& e) { return e.carId; }

// One allocation, so that the index keeps alive the list it was built from.
struct IndexedEntries {
    std::vector<Entry> list;
    IdIndex byCarId;
};

}  // namespace

Entries::Entries(std::vector<Entry> entries) {
    auto both = std::make_shared<IndexedEntries>();
    both->list = std::move(entries);
    both->byCarId = IdIndex(both->list, carIdOf);
    // The aliasing constructor points at one member but owns the whole block, so either pointer
    // alone keeps list and index alive.
    list = std::shared_ptr<const std::vector<Entry>>(both, &both->list);
    byCarId_ = std::shared_ptr<const IdIndex>(both, &both->byCarId);
}

const std::vector<Entry>& Entries::items() const {
    static const std::vector<Entry> none;
    return list ? *list : none;
}

const Entry* Entries::find(std::uint32_t carId) const {
    static const IdIndex none;
    // If list was replaced from outside, the index sees another address or size and searches from
    // the front.
    return (byCarId_ ? *byCarId_ : none).find(items(), carId, carIdOf);
}

const Entry& Entries::getEntry(std::uint32_t carId) const {
    static const Entry none = [] {
        Entry e;
        e.notFound = true;
        return e;
    }();
    if (const Entry* e = find(carId)) return *e;
    return none;
}
