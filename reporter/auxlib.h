// Messages, the console code page and the block writer of long tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// fromCodePage throws Exception; warning and error take a format.
#include "exception.h"
#include "format.h"

// Appends to a string through a block on the stack, for loops that write
// many thousand short lines: growing the string a line at a time costs more
// than writing the text. Nothing reaches out before flush().
class BlockWriter {
public:
    static constexpr std::size_t blockSize = 4096;

    explicit BlockWriter(std::string& out) : out_(out) {}
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    // Where to write at least `bytes` (at most blockSize); commit() then
    // takes the text up to the end it is given.
    char* room(std::size_t bytes) {
        if (static_cast<std::size_t>(block_ + blockSize - end_) < bytes) flush();
        return end_;
    }
    void commit(char* end) { end_ = end; }
    void flush() {
        out_.append(block_, end_);
        end_ = block_;
    }

private:
    std::string& out_;
    char block_[blockSize];
    char* end_ = block_;
};

// The console output code page as it was at start-up.
extern std::uint32_t codePage;
void initCodePage();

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
