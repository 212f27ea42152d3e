#include "report.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "console.h"
#include "data.h"
#include "platform.h"
#include "repsemikv.h"
#include "reptxt.h"

std::string& Report::toString() {
    static std::string none;
    switch (format_) {
        case text: return txtReport(data_);
        case semikv: return semikvReport(data_);
        default:
            conErr.writeLine("Output format not supported");
            none.clear();  // whoever had it may have changed it
            return none;
    }
}

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The line ends in text. Sixteen byte-sized counters side by side, which the
// compiler turns into vector code: several times faster than std::count.
std::size_t countLineEnds(std::string_view text) {
    constexpr std::size_t lanes = 16;
    std::size_t total = 0;
    const char* p = text.data();
    std::size_t left = text.size();
    while (left >= lanes) {
        // No counter may pass 255.
        const std::size_t rounds = std::min<std::size_t>(left / lanes, 255);
        std::array<unsigned char, lanes> counts{};
        for (std::size_t r = 0; r < rounds; ++r, p += lanes)
            for (std::size_t k = 0; k < lanes; ++k) counts[k] += p[k] == '\n';
        for (unsigned char c : counts) total += c;
        left -= rounds * lanes;
    }
    for (; left > 0; --left, ++p) total += *p == '\n';
    return total;
}

// Turns every "\n" of text into "\r\n" where it lies: the text grows by its
// number of line ends (the report's buffer has room reserved for most), and
// from the back each run from a line end moves once to its final place, as
// far as the number of line ends up to it.
void widenLineEnds(std::string& text) {
    const std::size_t size = text.size();
    std::size_t lineEnds = countLineEnds(text);
    if (lineEnds == 0) return;
    text.resize(size + lineEnds);
    char* const begin = text.data();
    constexpr std::size_t shortRun = 64;
    std::size_t end = size;  // of the part not yet moved
    for (; lineEnds > 0; --lineEnds) {
        const std::size_t lf = platform::findLastByte(std::string_view(begin, end), '\n');
        if (end - lf <= shortRun && lineEnds >= shortRun) {
            // Most runs are short lines, where a move of a fixed size beats
            // memmove's choice by length. It takes bytes from before the run
            // too (there are at least lineEnds); they land below the run's
            // place, which later runs write over, and with a gap of lineEnds
            // as wide as the move, never on a byte still unread.
            char piece[shortRun];
            std::memcpy(piece, begin + end - shortRun, shortRun);
            std::memcpy(begin + end - shortRun + lineEnds, piece, shortRun);
        } else {
            std::memmove(begin + lf + lineEnds, begin + lf, end - lf);
        }
        begin[lf + lineEnds - 1] = '\r';
        end = lf;
    }
}

}  // namespace

void writeOutput(std::string&& text, const std::string& outFile) {
    if (outFile.empty()) {
        conOut.write(text);
        return;
    }
    std::string shown;
    try {
        shown = platform::absolutePath(outFile, platform::AbsoluteRule::output);
    } catch (const platform::SystemError& e) {
        throw Exception("Cannot read the working folder for output file " + outFile + ": " + e.what());
    }
    conErr.writeLineFmt("Writing output to file %s", shown);
    std::unique_ptr<std::FILE, FileCloser> file;
    try {
        file.reset(platform::openFile(outFile, "wb"));
    } catch (const platform::SystemError& e) {
        throw Exception("Cannot open output file " + outFile + ": " + e.what());
    }
    widenLineEnds(text);
    // One write of the whole text: the stream's buffer would only split it.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    int err = 0;
    if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size()) err = errno != 0 ? errno : EIO;
    // A full disk is the usual reason: name it.
    if (std::fclose(file.release()) != 0 && err == 0) err = errno;
    if (err != 0) throw Exception("Cannot write output file " + outFile + ": " + std::strerror(err));
}
