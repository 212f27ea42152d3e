// Writes the sample replay and carset: mksample [directory], by default
// "examples". Both files come out the same on every run.
#include <cstdio>
#include <exception>
#include <string>

#include "cstbuilder.h"
#include "rpybuilder.h"
#include "sample1967.h"

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "examples";
    try {
        rpyb::writeFile(dir + "/sample.rpy", rpyb::buildReplay(sample1967::replay()));
        rpyb::writeFile(dir + "/sample.cst", cstb::buildCarset(sample1967::carset()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mksample: %s\n", e.what());
        return 1;
    }
    std::printf("wrote %s/sample.rpy and %s/sample.cst\n", dir.c_str(), dir.c_str());
    return 0;
}
