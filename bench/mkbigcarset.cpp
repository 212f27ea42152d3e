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
    for (long i = 0; i < sections; ++i) {
        const std::string name = "s" + std::to_string(i);
        c.extra += c.lineEnd + "[" + name;
        if (shape == "chain" && i > 0) c.extra += " : s" + std::to_string(i - 1);
        c.extra += "]" + c.lineEnd + "k" + std::to_string(i) + "=v" + c.lineEnd;
    }
    rpyb::writeFile(argv[1], cstb::buildCarset(c));
    return 0;
}
