// The plain-text report: aligned columns for a fixed-width font.
#pragma once

#include <string>
#include <string_view>

#include "data.h"

// The whole report of the data object's first event, or an empty text when it
// has none. The text lives in a buffer of this module until the next call,
// which empties it first: the caller may change it meanwhile.
std::string& txtReport(const Data& data);

// The parts of the report; each appends to the report buffer.
void txtCarsetInfo(const DataGPL& data);
void txtEvent(const Data& data);
void txtEntryList(const Event& event);
void txtBestLaps(const Event& event, const Session& session, std::string_view title);
void txtRaceResults(const Event& event, const Session& session);
