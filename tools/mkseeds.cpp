// Writes the seed corpora of the fuzz targets: mkseeds <dir> fills <dir>/rpy
// with built replays, <dir>/ini with carset texts and <dir>/run with inputs
// of the whole run (a switch byte, a carset text and a NUL byte when bit 2
// is set, the replay).
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "cstbuilder.h"
#include "rpybuilder.h"
#include "sample1967.h"

namespace {

std::vector<rpyb::ReplayDesc> replays() {
    rpyb::ReplayDesc small = rpyb::smallReplay();
    small.tapeBytes = 16;

    rpyb::ReplayDesc bare = small;
    bare.drivers.clear();
    bare.sessions.clear();
    bare.tapeBytes = 0;

    rpyb::ReplayDesc odd = small;
    odd.version = 0x00001F02;
    odd.header.firstSession = 3;
    odd.header.lastSession = 1;
    odd.weekend.entries = {rpyb::SessionEntryDesc::testingOf(60.0f), rpyb::SessionEntryDesc::practiceOf(0, true)};
    odd.sessions.push_back(rpyb::SessionDesc{});

    rpyb::ReplayDesc sample = sample1967::replay();
    sample.tapeBytes = 64;
    return {small, bare, odd, sample};
}

std::vector<std::string> carsets() {
    cstb::CarsetDesc lf = cstb::carset1967();
    lf.lineEnd = "\n";
    lf.engines = "V8";
    lf.year = "1968a";
    lf.cars[2].team.reset();
    lf.cars.push_back({9, "Team Nine", std::nullopt, "Nine"});

    cstb::CarsetDesc features = cstb::carset1967();
    features.year = "+1968";
    features.extra =
        "[Base]\r\nTeam = \"Base team\"\r\nEngine=\r\n[Car7 : Base]\r\nName = seven ; no comment\r\n"
        "[a.b.c]\r\nk = v\r\n[a..d : .Base]\r\n[a.b.e : c]\r\n[x : .a.b.c]\r\n= empty key\r\n"
        "[ Spaced ]\r\n\xA0k =\xA0v\r\n[root]\r\n[Car0]\r\nTeam=again\r\n";

    return {cstb::buildCarset(cstb::carset1967()), cstb::buildCarset(lf), cstb::buildCarset(features),
            cstb::buildCarset(sample1967::carset())};
}

// Deep nesting (the unit tests go far deeper: a deep seed makes every run
// slow), and a chain of inheriting sections that copies more than the reader
// allows.
std::string deepText() { return "[" + std::string(300, '.') + "]\r\nk=v\r\n"; }

std::string chainText() { return cstb::inheritanceChain(300); }

// UTF-8 text for the INI reader itself: its white space and line breaks.
std::string unicodeText() {
    return "k\xE3\x80\x80=\xE2\x80\x8Av\xC2\x85[s]\xE2\x80\xA8x=1\xE2\x80\xA9[s.t : .s]\vy=2\f;c\r"
           "\xEF\xBB\xBF=bom\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkseeds <directory>\n");
        return 2;
    }
    const std::string dir = argv[1];
    try {
        for (const char* sub : {"rpy", "ini", "run"}) std::filesystem::create_directories(dir + "/" + sub);
        const auto rpys = replays();
        const auto csts = carsets();
        int n = 0;
        auto put = [&](const char* sub, const std::string& bytes) {
            rpyb::writeFile(dir + "/" + sub + "/seed" + std::to_string(n++), bytes);
        };

        std::vector<std::string> built;
        for (const auto& r : rpys) {
            built.push_back(rpyb::buildReplay(r));
            put("rpy", built.back());
        }
        for (const auto& c : csts) put("ini", c);
        put("ini", unicodeText());
        put("ini", deepText());
        put("ini", chainText());

        // Switches: 1 "--laps", 2 "--no-header", 4 a carset first.
        const char laps = 1, noHeader = 2, withCarset = 4;
        for (std::size_t i = 0; i < built.size(); ++i) {
            put("run", std::string(1, i % 2 ? laps : noHeader) + built[i]);
            put("run", std::string(1, withCarset | laps) + csts[i % csts.size()] + '\0' + built[i]);
        }
        put("run", std::string(1, withCarset | laps | noHeader) + csts[3] + '\0' + built[3]);
        put("run", std::string(1, 0) + built[3]);
        put("run", std::string(1, withCarset) + chainText() + '\0' + built[0]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkseeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
