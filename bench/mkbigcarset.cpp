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
#include <limits>
#include <string>

#include "cstbuilder.h"
#include "dini.h"
#include "generator.h"
#include "rpybuilder.h"

namespace {

std::string shaped(const std::string& shape, std::size_t bytes) {
    // Room for the whole carset first (a shape goes a few hundred bytes past
    // its size at most): a size that no memory holds fails here, at once,
    // not after the loops below have filled the memory.
    std::string text;
    text.reserve(bytes + 512);
    if (shape == "dots") {
        text.append("[").append(bytes, '.').append("]\r\nk=v\r\n");
        return text;
    }
    if (shape == "nested") {
        text = "[a";
        while (text.size() + 2 <= bytes) text += ".a";
        text += "]\r\nk=v\r\n";
        return text;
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
        text.append("[").append(dots, '.').append("]\r\nk=v\r\n");
        if (shape == "line")
            text.append("[v]\r\nv=").append(value).append("\r\n");
        else if (shape == "year")
            text.append("[Carset]\r\nYear=").append(value).append("\r\n");
        else if (shape == "name")
            text.append("[Car0]\r\nName=").append(value).append(";\r\n[Carset : Car0]\r\n");
        else if (shape == "parent")
            text.append("[x : ").append(value).append("]\r\n");
        else
            text.append("[Carset]\r\nCarDir=").append(value).append("\r\n");
        return text;
    }
    // inherit: each copy stays in a section of its own; the first section
    // and its key take well below the 64 KiB left over.
    const std::string value(1000, 'v');
    text.append("[aa]\r\nk=").append(value).append("\r\n");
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
    text.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) text += shape == "semicolons" ? ";" : shape == "accents" ? "\u00E9" : "x";
    c.cars.clear();
    c.cars.push_back({0, text, text, text});
    c.extra = c.lineEnd;
    for (int make = 1; make < 7; ++make) c.extra += "[Car" + std::to_string(make) + " : Car0]" + c.lineEnd;
    return cstb::buildCarset(c);
}

const char* const usage =
    "usage: mkbigcarset <out.cst> chain|flat <sections>\n"
    "       mkbigcarset <out.cst> dots|nested|keys|inherit|line|year|cardir|name|parent <bytes>\n"
    "       mkbigcarset <out.cst> shared|semicolons|accents|named <N>\n";

void write(const std::string& shape, bool counted, bool texts, char** argv) {
    const long n = generator::number(counted ? "sections" : texts ? "N" : "bytes", argv[3],
                                     std::numeric_limits<long>::max());
    if (texts) {
        rpyb::writeFile(argv[1], shown(shape, static_cast<std::size_t>(n)));
    } else if (!counted) {
        rpyb::writeFile(argv[1], shaped(shape, static_cast<std::size_t>(n)));
    } else {
        cstb::CarsetDesc c = cstb::carset1967();
        c.extra += c.lineEnd + cstb::manySections(n, shape == "chain");
        rpyb::writeFile(argv[1], cstb::buildCarset(c));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string shape = argc > 2 ? argv[2] : "";
    const bool counted = shape == "chain" || shape == "flat";
    const bool texts = shape == "shared" || shape == "semicolons" || shape == "accents" || shape == "named";
    if (argc != 4 || !(counted || texts || shape == "dots" || shape == "nested" || shape == "keys" ||
                       shape == "inherit" || shape == "line" || shape == "year" || shape == "cardir" ||
                       shape == "name" || shape == "parent")) {
        std::fputs(usage, stderr);
        return 2;
    }
    return generator::run("mkbigcarset", usage, [&] { write(shape, counted, texts, argv); });
}
