// Run-wide switches set by main before the replay is opened, then only read.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "enums.h"

// Report sections that are on. main sets all entries 0..7.
extern std::map<Flag, bool> flags;
// Command-line options by key: "cst-auto", "osame", "force" (presence only),
// "format" (one element per format switch, in order).
extern std::map<std::string, std::vector<std::string>> options;
// The carset named with "--cst"; empty when none.
extern std::string cstFile;

inline bool flagOn(Flag f) {
    auto it = flags.find(f);
    return it != flags.end() && it->second;
}

inline bool hasOption(const std::string& key) { return options.count(key) != 0; }

// The program's version, shown by "--version" and in the semikv report.
extern const char* const lapsiftVersion;
