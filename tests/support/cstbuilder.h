// Builds carset files (.cst): INI text in Windows-1252 bytes.
//
//   cstb::CarsetDesc c = cstb::carset1967();   // or fill one yourself
//   c.year = "1968";
//   c.cars[4].team.reset();                    // Car4 without "Team"
//   rpyb::writeFile(path, cstb::buildCarset(c));
//
// Output, with CR LF line ends by default:
//   ; <comment>
//   [Carset]
//   Name=...  CarDir=...  Physics=...  ShortID=...  Year=...  (Engines=...)
//   [Car<make>]
//   Team=...  Name=...  Engine=...
// A key whose value is none is left out. Texts are UTF-8 and are written in
// Windows-1252 (bytes that are not valid UTF-8 pass unchanged).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cstb {

// Section "Car<make>".
struct CarsetCar {
    int make = 0;
    std::optional<std::string> team;
    std::optional<std::string> name;     // the chassis
    std::optional<std::string> engine;
};

struct CarsetDesc {
    std::string comment = "GEM+ carset";  // first line, after "; "; empty: no comment line
    std::optional<std::string> name;
    std::optional<std::string> carDir;
    std::optional<std::string> physics;
    std::optional<std::string> shortId;
    std::optional<std::string> year;      // text, so that a bad number can be written
    std::optional<std::string> engines;   // present only in some carsets
    std::vector<CarsetCar> cars;
    std::string extra;                    // raw UTF-8 text appended at the end
    std::string lineEnd = "\r\n";
};

// A 1967 carset with all seven makes (Car0..Car6) and CarDir "gp1967", the
// car directory of rpyb::smallReplay() and of the sample replay.
CarsetDesc carset1967();

std::string buildCarset(const CarsetDesc& c);

// INI text of sections s0, s1, ... each with one key of its own ("k5=value");
// CR LF line ends. With inherit, each inherits the keys of the one before
// ("[s5 : s4]"): the keys copied grow with the square of the number of
// sections.
std::string manySections(long sections, bool inherit);
inline std::string inheritanceChain(int sections) { return manySections(sections, true); }

}  // namespace cstb
