// Messages, the console code page and the printf-style formatter.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <source_location>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "textroom.h"

// Every failure of lapsift carries its message and where it was raised.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message,
                       std::source_location where = std::source_location::current());
    // Base name of the source file that raised it.
    const std::string& file() const { return file_; }
    int line() const { return line_; }
    // Name of the failure's kind, shown when nothing catches it.
    virtual const char* kind() const { return "Exception"; }

private:
    std::string file_;
    int line_;
};

// One argument of a format: a text or an integer (kept in 64 bits, so
// unsigned 32-bit values print as unsigned).
class FmtArg {
public:
    FmtArg(std::string_view s) : text_(s) {}
    FmtArg(const std::string& s) : text_(s) {}
    FmtArg(const char* s) : text_(s ? s : "") {}
    template <class T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
    FmtArg(T v) : isInt_(true), int_(static_cast<std::int64_t>(v)) {}
    template <class T>
        requires std::is_enum_v<T>
    FmtArg(T v) : isInt_(true), int_(static_cast<std::int64_t>(v)) {}

    bool isInt() const { return isInt_; }
    std::int64_t integer() const { return int_; }
    std::string_view text() const { return text_; }

private:
    bool isInt_ = false;
    std::int64_t int_ = 0;
    std::string_view text_;
};

// printf-style formatting: "%s", "%d", "%x", "%X", "%%", flags "-" and "0",
// width and precision. Widths and precisions count code points; a field is
// cut only by a precision. Arguments that no conversion takes are appended
// as plain text.
std::string formatArgs(std::string_view format, std::span<const FmtArg> args);
// The same, appended to out: report writers build their text in one buffer.
void formatArgsTo(std::string& out, std::string_view format, std::span<const FmtArg> args);

template <class... A>
std::string format(std::string_view fmt, const A&... args) {
    const std::array<FmtArg, sizeof...(A)> list{FmtArg(args)...};
    return formatArgs(fmt, list);
}

template <class... A>
void appendFormat(std::string& out, std::string_view fmt, const A&... args) {
    const std::array<FmtArg, sizeof...(A)> list{FmtArg(args)...};
    formatArgsTo(out, fmt, list);
}

// Appends to a string through a block on the stack, for loops that write
// many thousand short lines: growing the string a line at a time costs more
// than writing the text. Nothing reaches out before flush().
class BlockWriter {
public:
    static constexpr std::size_t blockSize = 4096;

    explicit BlockWriter(std::string& out) : out_(out) {}
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    // Room for `bytes` more (at most blockSize); commit() then takes the text
    // up to where the room has come.
    TextRoom room(std::size_t bytes) {
        assert(bytes <= blockSize);
        if (static_cast<std::size_t>(block_ + blockSize - end_) < bytes) flush();
        return {end_, end_ + bytes};
    }
    void commit(const TextRoom& rest) {
        assert(end_ <= rest.at() && rest.at() <= block_ + blockSize);
        end_ = rest.at();
    }
    void flush() {
        out_.append(block_, end_);
        end_ = block_;
    }

private:
    std::string& out_;
    char block_[blockSize];
    char* end_ = block_;
};

// Number of code points in UTF-8 text (a stray byte counts as one).
std::size_t utf8Length(std::string_view s);

// The console output code page as it was at start-up.
extern std::uint32_t codePage;

// Zero-terminated bytes in a code page (0 = the system's ANSI code page) to
// UTF-8. Reads up to the first zero byte or the end of the view.
std::string fromCodePage(std::string_view bytes, std::uint32_t cp);

void warningText(std::string_view source, int line, const std::string& text);
[[noreturn]] void errorText(int exitCode, const std::string& text);

template <class... A>
void warning(std::string_view source, int line, std::string_view fmt, const A&... args) {
    warningText(source, line, format(fmt, args...));
}

template <class... A>
[[noreturn]] void error(int exitCode, std::string_view fmt, const A&... args) {
    errorText(exitCode, format(fmt, args...));
}
