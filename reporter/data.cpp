#include "data.h"

// ---------------------------------------------------------------------------
// Event model

std::string Driver::toString() const {
    return firstName + " " + lastName + " " + nation + " " + remark;
}

Driver Drivers::getDriver(std::uint32_t id) const {
    for (const Driver& d : list)
        if (d.id == id) return d;
    Driver none;
    none.remark = "invalid";
    return none;
}

const std::vector<Entry>& Entries::items() const {
    static const std::vector<Entry> none;
    return list ? *list : none;
}

const Entry* Entries::find(std::uint32_t carId) const {
    for (const Entry& e : items())
        if (e.carId == carId) return &e;
    return nullptr;
}

Entry Entries::getEntry(std::uint32_t carId) const {
    if (const Entry* e = find(carId)) return *e;
    Entry none;
    none.notFound = true;
    return none;
}
