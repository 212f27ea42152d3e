// Carset files: loading, the "--cst-auto" search and the name lookups.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "exception.h"
#include "dini.h"
#include "enums.h"

// The loaded carset; loaded when it has at least one child section.
extern IniSection carset;
// The file that findCarset chose, empty until it chooses one.
extern std::string foundCarsetFile;
// Where "--cst-auto" looks, in order.
extern const std::array<std::string_view, 5> carsetDirs;

inline bool carsetLoaded(const IniSection& tree) { return !tree.sections.empty(); }

// Reads an ANSI carset file into tree. Returns the failure (its message
// prefixed with the path) and leaves tree alone when the file cannot be read,
// converted or parsed. An empty path does nothing.
std::optional<Exception> loadIni(IniSection& tree, const std::string& path);

// Looks through carsetDirs for the carset whose "CarDir" matches carsetDir
// ignoring case and, when one is chosen, loads it into carset and says so.
void findCarset(const std::string& carsetDir);

bool hasKey(std::string_view section, std::string_view key, const IniSection& tree);
// tree must hold at least one section. Throw Exception when the section or
// key is missing; cstShort also when the value is no 16-bit decimal number.
std::string cstString(std::string_view section, std::string_view key, const IniSection& tree);
std::int16_t cstShort(std::string_view section, std::string_view key, const IniSection& tree);

// "Year" of the loaded carset, 1967 when there is none or it is unusable.
std::int16_t carsetYear();

// The carset's own text for a make, empty when it has none. A carset must be
// loaded.
std::string cstTeam(CarMake make);
std::string cstChassis(CarMake make);
std::string cstEngine(CarMake make);

// Never empty: the carset's text, else the built-in name, else a text for an
// unknown make.
std::string teamName(CarMake make);
std::string chassisName(CarMake make);
std::string engineName(CarMake make);
