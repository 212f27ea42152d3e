// Messages, the console code page and the block writer of long tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// fromCodePage throws Exception; warning and error take a format.
#include "exception.h"
#include "format.h"
#include "textroom.h"

// Appends to a string through a block on the stack, for loops that write
// many thousand short lines: growing the string a line at a time costs more
// than writing the text. Nothing reaches out before flush(). No room it
// hands out goes past the block, in any build.
class BlockWriter {
public:
    static constexpr std::size_t blockSize = 4096;

    explicit BlockWriter(std::string& out) : out_(out) {}
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    // Room for `bytes` more (at most blockSize); commit() then takes the text
    // up to where the room has come.
    TextRoom room(std::size_t bytes) {
        if (bytes > blockSize) TextRoom::overrun();
        if (static_cast<std::size_t>(block_ + blockSize - end_) < bytes) flush();
        roomEnd_ = end_ + bytes;
        return {end_, roomEnd_};
    }
    void commit(const TextRoom& rest) {
        if (rest.at() < end_ || rest.at() > roomEnd_) TextRoom::overrun();
        end_ = rest.at();
    }
    void flush() {
        out_.append(block_, end_);
        end_ = roomEnd_ = block_;
    }

private:
    std::string& out_;
    char block_[blockSize];
    char* end_ = block_;
    char* roomEnd_ = block_;  // of the room handed out last
};

// The console output code page as it was at start-up.
extern std::uint32_t codePage;

// Zero-terminated bytes in a code page (0 = the system's ANSI code page) to
// UTF-8. Reads up to the first zero byte or the end of the view.
std::string fromCodePage(std::string_view bytes, std::uint32_t cp);

void warningText(std::string_view source, int line, const std::string& text);
[[noreturn]] void errorText(int exitCode, const std::string& text);
// The line of errorText alone, for main to end the run itself.
void errorLine(const std::string& text);

template <class... A>
void warning(std::string_view source, int line, std::string_view fmt, const A&... args) {
    warningText(source, line, format(fmt, args...));
}

template <class... A>
[[noreturn]] void error(int exitCode, std::string_view fmt, const A&... args) {
    errorText(exitCode, format(fmt, args...));
}
