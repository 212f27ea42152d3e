// The event model of a replay: entries, drivers and sessions, plain values.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "enums.h"

// The first element of each id in a list that no longer changes, found
// without a search from the front: a replay may hold many thousand cars, and
// every row of every table looks its car up. A list other than the one it
// was built from (one set from outside) is searched from the front as before.
class IdIndex {
public:
    IdIndex() = default;
    template <class T, class IdOf>
    IdIndex(const std::vector<T>& list, IdOf idOf) : data_(list.data()), size_(list.size()) {
        // Sorted and searched: a lookup takes a few steps whatever the ids,
        // and no choice of ids can make it slow.
        keys_.reserve(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) keys_.push_back(std::uint64_t{idOf(list[i])} << 32 | i);
        // Of equal ids the first place sorts first and is the one kept.
        std::sort(keys_.begin(), keys_.end());
        keys_.erase(std::unique(keys_.begin(), keys_.end(),
                                [](std::uint64_t a, std::uint64_t b) { return a >> 32 == b >> 32; }),
                    keys_.end());
    }

    // The first element of list whose id is id, or nullptr.
    template <class T, class IdOf>
    const T* find(const std::vector<T>& list, std::uint32_t id, IdOf idOf) const {
        if (list.data() != data_ || list.size() != size_) {
            for (const T& item : list)
                if (idOf(item) == id) return &item;
            return nullptr;
        }
        const auto at = std::lower_bound(keys_.begin(), keys_.end(), std::uint64_t{id} << 32);
        if (at == keys_.end() || *at >> 32 != id) return nullptr;
        return &list[static_cast<std::uint32_t>(*at)];
    }

private:
    const void* data_ = nullptr;
    std::size_t size_ = 0;
    // Id in the high half, place in the low half, one per id.
    std::vector<std::uint64_t> keys_;
};

// ---------------------------------------------------------------------------
// Event model: plain values. Lists are filled once when the event is built
// and never change afterwards, so copies may share them.

class Timing;

struct Driver {
    std::uint32_t id = 0;
    std::string firstName;
    std::string lastName;
    std::string nation;
    // "GEM+ 2.x.y" from the driver record, "invalid" for a driver not found.
    std::string remark;
    std::int8_t carsetFlag = 0;
    std::int8_t extraFlag = 0;

    // First name, last name, nation and remark, one blank between each, an
    // empty field included.
    std::string toString() const;
};

struct Drivers {
    std::vector<Driver> list;

    // The first driver with this id, or a driver with remark "invalid" and
    // everything else empty. A search from the front: an entry of a replay
    // has one driver.
    const Driver& getDriver(std::uint32_t id) const;
};

struct Entry {
    CarMake make = CarMake::Brabham;
    std::uint32_t carId = 0;
    std::string carClass;
    std::string team = "SomeTeam";
    std::string chassis = "SomeCar";
    std::string engine = "SomeEngine";
    Drivers drivers;
    std::int16_t number = 0;
    std::int16_t year = 0;
    // Set only in the entry that getEntry makes up when no car matches.
    bool notFound = false;
};

struct Entries {
    // Shared and immutable: the event and every session's timing hold the
    // same list, so none of them can outlive it.
    std::shared_ptr<const std::vector<Entry>> list;

    Entries() = default;
    explicit Entries(std::vector<Entry> entries);

    // The entries in replay order; empty when none were set.
    const std::vector<Entry>& items() const;
    // The first entry with this car id, or nullptr.
    const Entry* find(std::uint32_t carId) const;
    // The first entry with this car id, or a default entry with notFound set.
    const Entry& getEntry(std::uint32_t carId) const;

private:
    // Built with the list and shared like it.
    std::shared_ptr<const IdIndex> byCarId_;
};

struct Session {
    SessT type = SessT::TESTING;
    // 32767: no lap limit.
    std::int32_t maxLaps = 0;
    std::int32_t maxSecs = 0;
    std::shared_ptr<Timing> timing;
};

struct Event {
    std::string track;
    std::string carsetDir;
    Entries entries;
    std::vector<Session> sessions;
};
