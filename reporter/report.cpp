#include "report.h"

#include <bit>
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

constexpr std::uint64_t eachByte(unsigned char c) { return 0x0101010101010101u * c; }

// Copies text to out with every "\n" as "\r\n" and returns the length
// written; out needs room for twice the text. Eight bytes are looked at a
// time: most words hold no line end and go out whole.
std::size_t copyWithCrLf(std::string_view text, char* out) {
    const char* p = text.data();
    const char* const end = p + text.size();
    char* o = out;
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        std::memcpy(o, p, 8);
        // A high bit for each byte that is "\n", exactly (no carries).
        const std::uint64_t x = word ^ eachByte('\n');
        const std::uint64_t low7 = eachByte(0x7F);
        const std::uint64_t lineEnds = ~(((x & low7) + low7) | x | low7);
        if (lineEnds == 0) {
            p += 8;
            o += 8;
            continue;
        }
        const int first = (std::endian::native == std::endian::little ? std::countr_zero(lineEnds)
                                                                       : std::countl_zero(lineEnds)) / 8;
        o += first;
        *o++ = '\r';
        *o++ = '\n';
        p += first + 1;
    }
    for (; p < end; ++p) {
        if (*p == '\n') *o++ = '\r';
        *o++ = *p;
    }
    return static_cast<std::size_t>(o - out);
}

// Writes text with CR LF line ends, whatever the platform: the file is a
// stored format. The runs between line ends go through one small buffer,
// never a second copy of the whole report. Returns errno of a failed write.
int writeWithCrLf(std::FILE* file, std::string_view text) {
    constexpr std::size_t block = 0x8000;
    const std::unique_ptr<char[]> buf(new char[2 * block]);
    // The blocks are large already: the stream's own buffer would only split
    // each into two writes.
    std::setvbuf(file, nullptr, _IONBF, 0);
    for (std::size_t start = 0; start < text.size(); start += block) {
        const std::size_t n = copyWithCrLf(text.substr(start, block), buf.get());
        if (std::fwrite(buf.get(), 1, n, file) != n) return errno != 0 ? errno : EIO;
    }
    return 0;
}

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
    // A full disk is the usual reason: name it.
    int err = writeWithCrLf(file.get(), text);
    if (std::fclose(file.release()) != 0 && err == 0) err = errno;
    if (err != 0) throw Exception("Cannot write output file " + outFile + ": " + std::strerror(err));
}
