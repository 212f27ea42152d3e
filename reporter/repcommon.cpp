#include "repcommon.h"

#include <algorithm>

std::vector<const Entry*> entriesByNumber(const Entries& entries) {
    std::vector<const Entry*> sorted;
    sorted.reserve(entries.items().size());
    for (const Entry& entry : entries.items()) sorted.push_back(&entry);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Entry* a, const Entry* b) { return a->number < b->number; });
    return sorted;
}

std::string driverName(const Driver& d) { return d.firstName + " " + d.lastName; }

RowCar rowCar(const Event& event, std::uint32_t carId, std::uint32_t driverId) {
    const Entry& entry = event.entries.getEntry(carId);
    return {entry.number, driverName(entry.drivers.getDriver(driverId))};
}
