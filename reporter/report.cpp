#include "report.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

#include "console.h"
#include "data.h"
#include "platform.h"
#include "repsemikv.h"
#include "reptxt.h"

const std::string& Report::toString() {
    static const std::string none;
    switch (format_) {
        case text: return txtReport(data_);
        case semikv: return semikvReport(data_);
        default:
            conErr.writeLine("Output format not supported");
            return none;
    }
}

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

void writeOutput(const std::string& text, const std::string& outFile) {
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
    // Converted a block at a time: a report can be large.
    int err = 0;
    std::string bytes;
    constexpr std::size_t block = 0x10000;
    bytes.reserve(2 * block);
    for (std::size_t start = 0; start < text.size() && err == 0; start += block) {
        bytes.clear();
        for (char c : std::string_view(text).substr(start, block)) {
            if (c == '\n') bytes += '\r';
            bytes += c;
        }
        // A full disk is the usual reason: name it.
        if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) err = errno;
    }
    if (std::fclose(file.release()) != 0 && err == 0) err = errno;
    if (err != 0) throw Exception("Cannot write output file " + outFile + ": " + std::strerror(err));
}
