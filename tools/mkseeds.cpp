// Writes a seed corpus of built replays for the fuzz target: mkseeds <dir>.
#include <cstdio>
#include <exception>
#include <string>

#include "rpybuilder.h"
#include "sample1967.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkseeds <directory>\n");
        return 2;
    }
    const std::string dir = argv[1];
    try {
        int n = 0;
        auto put = [&](const rpyb::ReplayDesc& d) {
            rpyb::writeFile(dir + "/seed" + std::to_string(n++) + ".rpy", rpyb::buildReplay(d));
        };
        rpyb::ReplayDesc small = rpyb::smallReplay();
        small.tapeBytes = 16;
        put(small);

        rpyb::ReplayDesc bare = small;
        bare.drivers.clear();
        bare.sessions.clear();
        bare.tapeBytes = 0;
        put(bare);

        rpyb::ReplayDesc odd = small;
        odd.version = 0x00001F02;
        odd.header.firstSession = 3;
        odd.header.lastSession = 1;
        odd.weekend.entries = {rpyb::SessionEntryDesc::testingOf(60.0f),
                               rpyb::SessionEntryDesc::practiceOf(0, true)};
        odd.sessions.push_back(rpyb::SessionDesc{});
        put(odd);

        rpyb::ReplayDesc sample = sample1967::replay();
        sample.tapeBytes = 64;
        put(sample);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkseeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
