// The data object of one replay, which reads it and builds its event.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "enums.h"
#include "event.h"

// ---------------------------------------------------------------------------
// The data object of one replay: the replay's texts, its one event and, for
// GPL, the carset's description of itself. Filled once by load, then only
// read by the report writers.

class RpyFile;
class RpyGPL;
class DataGPL;

// What the loaded carset says of itself in its section "Carset". A key that
// is missing or unusable leaves its field empty or 0.
struct CarsetInfo {
    std::string name;      // "Name"
    std::string carDir;    // "CarDir"
    std::string physics;   // "Physics"
    std::string shortId;   // "ShortID"
    std::int16_t year = 0; // "Year"
};

class DataI {
public:
    virtual ~DataI() = default;
    // file's readFileChunk must have accepted it. file must outlive the
    // data object: records and laps are views into its image.
    virtual void load(RpyFile& file) = 0;
};

class DataObj {
public:
    explicit DataObj(Game forGame) : game(forGame) {}
    virtual ~DataObj() = default;
    virtual void noop() {}

    Game game;
};

class Data : public DataObj, public DataI {
public:
    explicit Data(Game forGame) : DataObj(forGame) {}
    ~Data() override;

    void load(RpyFile& file) override = 0;
    virtual void callNoop();
    // Only for a data object whose game is GPL.
    virtual DataGPL& asGPL();
    virtual const DataGPL& asGPL() const;
    virtual std::string gameName() const;
    // The replay texts and every event, for debugging.
    virtual std::string dataText() const;

    std::uint32_t version = 0;   // the top chunk's version
    std::string track;           // texts of the replay header
    std::string saver1;
    std::string saver2;
    std::uint32_t headerValue = 0;
    std::vector<Event> events;   // exactly one after load
};

class DataGPL : public Data {
public:
    DataGPL();
    ~DataGPL() override;

    // Reads the replay, loads the carset (named, or searched for with
    // "cst-auto") and builds the event. Replaces every field.
    void load(RpyFile& file) override;
    std::string gameName() const override;
    virtual std::int16_t getSubVersion() const;
    // None before load.
    virtual const RpyGPL* getRpy() const;

    // Kept for the life of the object: the event's timings read its laps.
    std::unique_ptr<RpyGPL> rpy;
    std::int16_t subVersion = 36;
    CarsetInfo cstInfo;
};

// The data object for a game: a DataGPL for GPL, none for UNK, N4 and N2K3;
// N2K2 and IRAC throw "Not implemented".
std::unique_ptr<Data> createData(Game game);

// The description of the loaded carset; all empty without one.
CarsetInfo carsetInfo();

// The replay's one event. Loads the named carset (a failure throws
// ExitException with exit code 2) or searches for one with "cst-auto".
std::vector<Event> makeEvent(const RpyGPL& rpy);
// One entry with one driver per driver record, in file order.
std::vector<Entry> makeEntries(const RpyGPL& rpy);
// One session per replay session list whose id the weekend knows; every
// session's timing shares entries.
std::vector<Session> makeSessions(const RpyGPL& rpy, const Entries& entries);

// Debugging texts; every line ends in "\n".
std::string eventText(const Event& event);
std::string entryLine(const Entry& entry);
