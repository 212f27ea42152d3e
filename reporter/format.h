// The printf-style formatter that every message and report line goes through.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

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

// Number of code points in UTF-8 text (a stray byte counts as one).
std::size_t utf8Length(std::string_view s);
