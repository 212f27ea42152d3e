// Writes a carset of many sections for timing lapsift's carset reading: the
// 1967 carset and then either
//   chain: [s0], [s1 : s0], [s2 : s1] ... each inheriting from the one before
//   flat:  [s0], [s1], [s2] ...
// with one key of its own in each.
//   mkbigcarset <out.cst> chain|flat <sections>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cstbuilder.h"
#include "rpybuilder.h"

int main(int argc, char** argv) {
    const std::string shape = argc > 2 ? argv[2] : "";
    if (argc != 4 || (shape != "chain" && shape != "flat")) {
        std::fprintf(stderr, "usage: mkbigcarset <out.cst> chain|flat <sections>\n");
        return 2;
    }
    const long sections = std::atol(argv[3]);

    cstb::CarsetDesc c = cstb::carset1967();
    c.extra += c.lineEnd + cstb::manySections(sections, shape == "chain");
    rpyb::writeFile(argv[1], cstb::buildCarset(c));
    return 0;
}
