// libFuzzer target: the whole run of lapsift in one process, without files.
// The input is one byte of switches, then, when its bit 2 is set, the text of
// a carset up to a NUL byte, then the replay's bytes. The replay is loaded
// from memory, the carset straight into the loaded carset (as a named one
// would be, but a carset that fails to load is left out instead of ending
// the process), and both report writers run. A refusal is an Exception;
// anything else (a crash, a sanitizer report, another exception) is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "auxlib.h"
#include "data.h"
#include "dini.h"
#include "gemplus.h"
#include "globals.h"
#include "lapsift.h"
#include "report.h"
#include "rpylib.h"

namespace {

constexpr std::uint8_t laps = 1, noHeader = 2, withCarset = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t switches = data[0];
    const auto* rest = reinterpret_cast<const char*>(data + 1);
    std::size_t restSize = size - 1;

    // Every input starts from the state of a fresh process.
    setDefaultFlags();
    options.clear();
    cstFile.clear();
    carset = IniSection();
    std::vector<std::string> args{"lapsift"};
    if (switches & laps) args.push_back("--laps");
    if (switches & noHeader) args.push_back("--no-header");
    scanArguments(args);

    if (switches & withCarset) {
        const void* nul = std::memchr(rest, 0, restSize);
        const std::size_t textSize = nul ? static_cast<const char*>(nul) - rest : restSize;
        try {
            carset = IniSection::parseString(fromCodePage(std::string_view(rest, textSize), 0), false);
        } catch (const Exception&) {
        }
        const std::size_t used = nul ? textSize + 1 : textSize;
        rest += used;
        restSize -= used;
    }

    try {
        RpyFile file("fuzz.rpy", std::vector<unsigned char>(rest, rest + restSize));
        file.readFileChunk();
        std::unique_ptr<Data> loaded = createData(file.game());
        if (!loaded) return 0;
        loaded->load(file);
        std::size_t sum = Report(*loaded, Report::text).toString().size();
        sum += Report(*loaded, Report::semikv).toString().size();
        if (sum == 1) return 0;  // keeps the reports from being optimised away
    } catch (const Exception&) {
    }
    return 0;
}
