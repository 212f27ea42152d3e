#include "gemplus.h"

#include <algorithm>
#include <cassert>
#include <new>
#include <utility>
#include <vector>

#include "auxlib.h"
#include "console.h"
#include "platform.h"
#include "rpylib.h"
#include "unicase.h"

IniSection carset;
std::string foundCarsetFile;

const std::array<std::string_view, 5> carsetDirs{
    "cst",
    ".",
    "/GPL/Mods/GEM+",
    "C:/Sierra/gpl/Mods/GEM+",
    "C:/Program Files (x86)/GPL/Mods/GEM+",
};

namespace {

// The tree of a carset file; throws what fails. A carset is always ANSI
// text; a NUL byte ends it. Its bytes go before the tree is made, which may
// take many times as much.
IniSection readCarset(const std::string& path) {
    std::size_t size = 0;
    std::string text;
    {
        const std::string bytes = platform::readWholeFile(path, IniSection::maxFileBytes);
        size = bytes.size();
        text = fromCodePage(bytes, 0);
    }
    return IniSection::parseString(text, false, size);
}

}  // namespace

std::optional<Exception> loadIni(IniSection& tree, const std::string& path) {
    if (path.empty()) return std::nullopt;
    try {
        tree = readCarset(path);
    } catch (const std::exception& e) {
        return Exception(path + ": " + e.what());
    }
    return std::nullopt;
}

namespace {

// The absolute paths of the ".cst" files directly in dir, in byte order.
std::vector<std::string> carsetFilesIn(std::string dir) {
    dir = platform::windowsFolder(dir);
    if (dir.empty()) return {};
    std::replace(dir.begin(), dir.end(), '/', platform::pathSeparator());
    const platform::Attributes dirAttr = platform::attributes(dir);
    if (!dirAttr.ok || !dirAttr.directory) return {};

    std::vector<platform::DirEntry> entries;
    try {
        entries = platform::listDirectory(dir);
    } catch (const platform::SystemError& e) {
        throw Exception(dir + ": " + e.what());
    }

    std::vector<std::string> files;
    for (const auto& entry : entries) {
        const std::string path = dir + platform::pathSeparator() + entry.name;
        if (!path.ends_with(".cst")) continue;
        // An entry that has gone since the listing is passed over like any
        // file that cannot be loaded, and so is a FIFO or a device.
        const platform::Attributes attr = platform::attributes(path);
        if (!attr.ok || !attr.regular) continue;
        files.push_back(platform::absolutePath(path, platform::AbsoluteRule::search));
    }
    // std::string compares bytes as unsigned values.
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

std::string lookupFailure(std::string_view section, std::string_view key, const IniSection& tree) {
    // The tree does not know its file; its carset name is the best hint.
    std::string source = "(unnamed carset)";
    if (tree.hasSection("Carset")) {
        const auto& keys = tree.getSection("Carset").keys;
        if (auto it = keys.find("Name"); it != keys.end()) source = "'" + it->second + "'";
    }
    return format("CST error: can't find key '%s' in section '%s' reading file %s", key, section, source);
}

const std::string* findValue(std::string_view section, std::string_view key, const IniSection& tree) {
    if (!tree.hasSection(section)) return nullptr;
    const auto& keys = tree.getSection(section).keys;
    const auto it = keys.find(std::string(key));
    return it == keys.end() ? nullptr : &it->second;
}

// An optional sign and decimal digits, nothing else, within 16 bits.
std::optional<std::int16_t> parseShort(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        i = 1;
    }
    if (i == text.size()) return std::nullopt;
    std::int32_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
        if (value > 32768) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > 32767) return std::nullopt;
    return static_cast<std::int16_t>(value);
}

std::string carText(CarMake make, const char* key) {
    assert(carsetLoaded(carset) && carset.name == "root");
    const std::string* value = findValue("Car" + std::to_string(static_cast<std::int32_t>(make)), key, carset);
    return value ? *value : std::string();
}

std::string chooseName(CarMake make, std::string (*fromCarset)(CarMake),
                       const std::array<std::string_view, 7>& builtIn, const char* unknown) {
    if (carsetLoaded(carset)) {
        std::string name = fromCarset(make);
        if (!name.empty()) return name;
    }
    const auto index = static_cast<std::int32_t>(make);
    if (index >= 0 && static_cast<std::size_t>(index) < builtIn.size())
        return std::string(builtIn[static_cast<std::size_t>(index)]);
    // The low byte of the record's bits: a make of -1 is 255.
    return unknown + std::to_string(static_cast<std::uint32_t>(index) & 0xFF);
}

}  // namespace

void findCarset(const std::string& carsetDir) {
    foundCarsetFile.clear();
    std::vector<std::string> files;
    for (std::string_view dir : carsetDirs) {
        const auto found = carsetFilesIn(std::string(dir));
        files.insert(files.end(), found.begin(), found.end());
    }

    // Of all the matches, only two may still be chosen: the first, should it
    // stay the only one, and among several the first that lists no engines
    // (a carset that lists them is a variant and yields). Only their trees
    // are kept.
    struct Candidate {
        std::string file;
        IniSection tree;
    };
    std::optional<Candidate> first;
    std::optional<Candidate> firstPlain;  // when it is not the first
    bool firstIsPlain = false;
    std::size_t matches = 0;
    for (const auto& file : files) {
        IniSection tree;
        try {
            tree = readCarset(file);
        } catch (const std::bad_alloc&) {
            // Says nothing of the file: passing it over would report success
            // with another carset's names, or the built-in ones.
            throw;
        } catch (const std::exception&) {
            continue;
        }
        if (!carsetLoaded(tree)) continue;
        const std::string* dir = findValue("Carset", "CarDir", tree);
        if (!dir || !equalsIgnoreCase(*dir, carsetDir)) continue;
        const bool plain = !hasKey("Carset", "Engines", tree);
        if (++matches == 1) {
            firstIsPlain = plain;
            first = Candidate{file, std::move(tree)};
        } else if (plain && !firstIsPlain && !firstPlain) {
            firstPlain = Candidate{file, std::move(tree)};
        }
    }

    std::optional<Candidate>& chosen = matches == 1 || firstIsPlain ? first : firstPlain;
    if (!chosen) return;
    carset = std::move(chosen->tree);
    foundCarsetFile = chosen->file;
    conErr.writeLineFmt("Using carset file %s", chosen->file);
}

bool hasKey(std::string_view section, std::string_view key, const IniSection& tree) {
    return carsetLoaded(tree) && findValue(section, key, tree) != nullptr;
}

std::string cstString(std::string_view section, std::string_view key, const IniSection& tree) {
    assert(carsetLoaded(tree));
    const std::string* value = findValue(section, key, tree);
    if (!value) throw Exception(lookupFailure(section, key, tree));
    return *value;
}

std::int16_t cstShort(std::string_view section, std::string_view key, const IniSection& tree) {
    const std::string text = cstString(section, key, tree);
    const auto value = parseShort(text);
    if (!value) throw Exception(format("Can't convert '%s' to a 16-bit integer", text));
    return *value;
}

std::int16_t carsetYear() {
    std::int16_t year = 1967;
    if (carsetLoaded(carset)) {
        try {
            year = cstShort("Carset", "Year", carset);
        } catch (const Exception&) {
        }
    }
    return year;
}

std::string cstTeam(CarMake make) { return carText(make, "Team"); }
std::string cstChassis(CarMake make) { return carText(make, "Name"); }
std::string cstEngine(CarMake make) { return carText(make, "Engine"); }

std::string teamName(CarMake make) { return chooseName(make, cstTeam, teamNames, "unkTeam"); }
std::string chassisName(CarMake make) { return chooseName(make, cstChassis, chassisNames, "unkMake"); }
std::string engineName(CarMake make) { return chooseName(make, cstEngine, engineNames, "unkEngine"); }
