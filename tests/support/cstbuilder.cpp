/*
 * Produces INI text for tests in two ways. The carset path fills a description, joins its parts as
 * UTF-8 and converts the whole text once at the end, so comment, values and extra text share one
 * encoding. The other path generates numbered ASCII sections in bulk, which need no conversion.
 */
#include "cstbuilder.h"

#include <stdexcept>

#include "cp1252.h"

namespace cstb {

CarsetDesc carset1967() {
    CarsetDesc c;
    // The en dash goes through the table of toWindows1252 (0x96), while the accented letter is a
    // direct cast (0xE8).
    c.name = "Grand Prix 1967 – Saison complète";
    c.carDir = "gp1967";
    c.physics = "gpl67";
    c.shortId = "GP67";
    c.year = "1967";
    c.cars = {
        {0, "Brabham Racing Organisation", "Brabham BT24", "Repco 740 V8"},
        {1, "Owen Racing Organisation", "BRM P83", "BRM P75 H16"},
        {2, "Cooper Car Company", "Cooper T81B", "Maserati Tipo 10 V12"},
        {3, "Anglo American Racers", "Eagle T1G", "Weslake 58 V12"},
        {4, "Scuderia Ferrari", "Ferrari 312/67", "Ferrari 242 V12"},
        {5, "Team Lotus", "Lotus 49", "Cosworth DFV V8"},
        {6, "Honda R&D Company", "Honda RA300", "Honda RA273E V12"},
    };
    return c;
}

std::string buildCarset(const CarsetDesc& c) {
    std::string text;
    auto line = [&](const std::string& s) { text += s + c.lineEnd; };
    auto key = [&](const char* k, const std::optional<std::string>& v) {
        // An empty string still writes "Year="; only a missing value drops the line.
        if (v) line(std::string(k) + "=" + *v);
    };
    if (!c.comment.empty()) line("; " + c.comment);
    line("[Carset]");
    key("Name", c.name);
    key("CarDir", c.carDir);
    key("Physics", c.physics);
    key("ShortID", c.shortId);
    key("Year", c.year);
    key("Engines", c.engines);
    for (const auto& car : c.cars) {
        line("");
        line("[Car" + std::to_string(car.make) + "]");
        key("Team", car.team);
        key("Name", car.name);
        key("Engine", car.engine);
    }
    // Added as it stands: extra must bring its own line ends.
    text += c.extra;
    return toWindows1252(text);
}

std::string manySections(long sections, bool inherit) {
    std::string text;
    // 16 bytes a section or more: a count that no memory holds fails here,
    // at once, rather than after the text has filled the memory.
    if (sections > 0) {
        const auto count = static_cast<std::size_t>(sections);
        if (count > text.max_size() / 16) throw std::length_error("manySections: too many sections");
        // The shortest section, "[s0]\r\nk0=value\r\n", has 16 bytes; longer ones let the string
        // grow as usual.
        text.reserve(16 * count);
    }
    for (long i = 0; i < sections; ++i) {
        text += "[s" + std::to_string(i);
        // s0 has no predecessor, so the chain starts at s1.
        if (inherit && i > 0) text += " : s" + std::to_string(i - 1);
        text += "]\r\nk" + std::to_string(i) + "=value\r\n";
    }
    return text;
}

}  // namespace cstb
