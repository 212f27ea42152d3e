// Writes large carsets for timing lapsift's carset reading and measuring its
// memory. The 1967 carset and then
//   chain:   [s0], [s1 : s0], [s2 : s1] ... each inheriting from the one before
//   flat:    [s0], [s1], [s2] ...
// with one key of its own in each, N sections; or a carset of about N bytes
// in one of the shapes that make the most memory of their bytes:
//   dots:    one header of dots, [.....], a section per byte
//   nested:  one header of nested names, [a.a.a...], a section per two bytes
//   keys:    sections of one-byte keys with empty values, LF line ends
//   inherit: [aa] with a key of 1000 bytes, then as many [bN : aa] as the
//            memory limit lets copy it, padded with a comment
// and, for the bytes that loading and reading a carset copy besides its
// sections and keys, a header of dots that takes the memory limit but for
// one value of "€" (three bytes in UTF-8) that fills the rest of the bytes:
//   line:    the value last, in a key line of its own
//   year:    the value as the "Year" of [Carset], read for every car
//   cardir:  the value as the "CarDir" of [Carset], compared by --cst-auto
//   name:    the value and a ";" as the "Name" of [Car0], which [Carset]
//            inherits, without "Year": each car's missing year names the
//            carset in a message, and semikv escapes the name as the
//            carset's and as make 0's chassis
//   parent:  the value as the name of a missing section that a header
//            inherits from: the carset is refused, its error quoting it
// Carsets for CarDir gp1967 (the sample replay and mkbigreplay's) whose
// texts the report shows, N bytes each:
//   shared:     [Car0] with Team, Name and Engine of N letters, which the
//               six other makes inherit ([CarN : Car0])
//   semicolons: the same of N ";", which semikv escapes
//   accents:    the same of N "é", which the console's conversion copies
//               as a text that grows
//   named:      a [Carset] Name of N letters
//   mkbigcarset <out.cst> chain|flat <sections>
//   mkbigcarset <out.cst> dots|nested|keys|inherit|line|year|cardir <bytes>
//   mkbigcarset <out.cst> shared|semicolons|accents|named <N>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cstbuilder.h"
#include "dini.h"
#include "rpybuilder.h"

namespace {

std::string shaped(const std::string& shape, std::size_t bytes) {
    std::string text;
    if (shape == "dots") return "[" + std::string(bytes, '.') + "]\r\nk=v\r\n";
    if (shape == "nested") {
        text = "[a";
        while (text.size() + 2 <= bytes) text += ".a";
        return text + "]\r\nk=v\r\n";
    }
    if (shape == "keys") {
        for (long s = 0; text.size() < bytes; ++s) {
            text += "[s" + std::to_string(s) + "]\n";
            for (char k = '!'; k <= '~'; ++k)
                if (k != '=' && k != ';' && k != '[') text += std::string(1, k) + "=\n";
        }
        return text;
    }
    if (shape == "line" || shape == "year" || shape == "cardir" || shape == "name" || shape == "parent") {
        // Dots for what the limit leaves of 24 bytes a byte after the value
        // (three bytes of UTF-8 a byte, and a key) and 64 KiB to spare.
        const std::size_t limit = IniSection::memoryLimit(bytes);
        const std::size_t section = IniSection::sectionCost("");
        const std::size_t spare = (std::size_t{64} << 10) + IniSection::keyCost("k", "v") +
                                  2 * IniSection::sectionCost("Carset");
        // An inherited value is kept twice.
        const std::size_t copies = shape == "name" ? 2 : 1;
        std::size_t dots = 0;
        while (dots < bytes && (dots + 1) * section + copies * 3 * (bytes - dots) + spare < limit) ++dots;
        const std::string value(bytes > dots + 40 ? bytes - dots - 40 : 0, '\x80');
        text = "[" + std::string(dots, '.') + "]\r\nk=v\r\n";
        if (shape == "line") return text + "[v]\r\nv=" + value + "\r\n";
        if (shape == "year") return text + "[Carset]\r\nYear=" + value + "\r\n";
        if (shape == "name") return text + "[Car0]\r\nName=" + value + ";\r\n[Carset : Car0]\r\n";
        if (shape == "parent") return text + "[x : " + value + "]\r\n";
        return text + "[Carset]\r\nCarDir=" + value + "\r\n";
    }
    // inherit: each copy stays in a section of its own; the first section
    // and its key take well below the 64 KiB left over.
    const std::string value(1000, 'v');
    text = "[aa]\r\nk=" + value + "\r\n";
    const std::size_t copies = (IniSection::memoryLimit(bytes) - (std::size_t{64} << 10)) /
                               (IniSection::sectionCost("b0") + IniSection::keyCost("k", value));
    for (std::size_t i = 0; i < copies; ++i) text += "[b" + std::to_string(i) + " : aa]\r\n";
    if (text.size() + 4 < bytes) text += "; " + std::string(bytes - text.size() - 4, 'x') + "\r\n";
    return text;
}

// A carset for gp1967 whose texts the report shows, each of n bytes.
std::string shown(const std::string& shape, std::size_t n) {
    cstb::CarsetDesc c = cstb::carset1967();
    if (shape == "named") {
        c.name = std::string(n, 'N');
        return cstb::buildCarset(c);
    }
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += shape == "semicolons" ? ";" : shape == "accents" ? "\u00E9" : "x";
    c.cars.clear();
    c.cars.push_back({0, text, text, text});
    c.extra = c.lineEnd;
    for (int make = 1; make < 7; ++make) c.extra += "[Car" + std::to_string(make) + " : Car0]" + c.lineEnd;
    return cstb::buildCarset(c);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string shape = argc > 2 ? argv[2] : "";
    const bool counted = shape == "chain" || shape == "flat";
    const bool texts = shape == "shared" || shape == "semicolons" || shape == "accents" || shape == "named";
    if (argc != 4 || !(counted || texts || shape == "dots" || shape == "nested" || shape == "keys" ||
                       shape == "inherit" || shape == "line" || shape == "year" || shape == "cardir" ||
                       shape == "name" || shape == "parent")) {
        std::fprintf(stderr,
                     "usage: mkbigcarset <out.cst> chain|flat <sections>\n"
                     "       mkbigcarset <out.cst> dots|nested|keys|inherit|line|year|cardir|name|parent <bytes>\n"
                     "       mkbigcarset <out.cst> shared|semicolons|accents|named <N>\n");
        return 2;
    }
    const long n = std::atol(argv[3]);

    if (texts) {
        rpyb::writeFile(argv[1], shown(shape, static_cast<std::size_t>(n)));
        return 0;
    }
    if (!counted) {
        rpyb::writeFile(argv[1], shaped(shape, static_cast<std::size_t>(n)));
        return 0;
    }
    cstb::CarsetDesc c = cstb::carset1967();
    c.extra += c.lineEnd + cstb::manySections(n, shape == "chain");
    rpyb::writeFile(argv[1], cstb::buildCarset(c));
    return 0;
}
