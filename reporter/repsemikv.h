// The "semikv" report: tables of key=value fields, each closed by ";", for
// programs to read.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "format.h"
#include "data.h"

// Written into the start line of every document.
constexpr int semikvVersion = 1;

// The whole document of the data object's first event, or an empty text when
// it has none. The text lives in a buffer of this module until the next call,
// which empties it first: the caller may change it meanwhile.
std::string& semikvReport(const Data& data);

// The tables of the document; each appends to the report buffer.
void semikvCarsetInfo(const DataGPL& data);
void semikvEvent(const Data& data);
void semikvEntryList(const Event& event);
void semikvBestLaps(const Event& event, const Session& session, std::string_view title);
void semikvRaceResults(const Event& event, const Session& session);
void semikvLaptimes(const Event& event);
// The length of what semikvLaptimes appends.
std::size_t semikvLaptimesLength(const Event& event);

// The template filled with the values, every ";" inside a text value written
// as U+037E so that a plain ";" always closes a field.
std::string kvFormat(std::string_view tmpl, std::span<const FmtArg> values);

// Appends kvFormat of the template and values to the report buffer.
void kvAppend(std::string_view tmpl, std::span<const FmtArg> values);

template <class... A>
void kv(std::string_view tmpl, const A&... values) {
    const std::array<FmtArg, sizeof...(A)> list{FmtArg(values)...};
    kvAppend(tmpl, list);
}
