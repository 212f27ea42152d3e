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
//   mkbigcarset <out.cst> chain|flat <sections>
//   mkbigcarset <out.cst> dots|nested|keys|inherit <bytes>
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

}  // namespace

int main(int argc, char** argv) {
    const std::string shape = argc > 2 ? argv[2] : "";
    const bool counted = shape == "chain" || shape == "flat";
    if (argc != 4 || !(counted || shape == "dots" || shape == "nested" || shape == "keys" || shape == "inherit")) {
        std::fprintf(stderr,
                     "usage: mkbigcarset <out.cst> chain|flat <sections>\n"
                     "       mkbigcarset <out.cst> dots|nested|keys|inherit <bytes>\n");
        return 2;
    }
    const long n = std::atol(argv[3]);

    if (!counted) {
        rpyb::writeFile(argv[1], shaped(shape, static_cast<std::size_t>(n)));
        return 0;
    }
    cstb::CarsetDesc c = cstb::carset1967();
    c.extra += c.lineEnd + cstb::manySections(n, shape == "chain");
    rpyb::writeFile(argv[1], cstb::buildCarset(c));
    return 0;
}
