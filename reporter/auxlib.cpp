#include "auxlib.h"

#include <cstdlib>

#include "console.h"
#include "platform.h"

namespace {

std::string baseName(const char* path) {
    std::string_view p(path);
    auto cut = p.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? p : p.substr(cut + 1));
}

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Byte length of the first n code points of s (all of s when it is shorter).
std::size_t prefixBytes(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    while (i < s.size() && n > 0) {
        ++i;
        while (i < s.size() && isContinuation(static_cast<unsigned char>(s[i]))) ++i;
        --n;
    }
    return i;
}

struct Field {
    bool left = false;
    bool zero = false;
    std::size_t width = 0;
    bool hasPrecision = false;
    std::size_t precision = 0;
    char conv = 's';
};

void pad(std::string& out, std::string_view body, std::size_t length, const Field& field) {
    std::size_t fillCount = field.width > length ? field.width - length : 0;
    if (!field.left) out.append(fillCount, ' ');
    out += body;
    if (field.left) out.append(fillCount, ' ');
}

void formatInteger(std::string& out, std::int64_t value, const Field& field) {
    // Digits are built from the right end of a fixed buffer: this runs for
    // every number of a lap table, so it avoids allocations.
    char buf[96];
    char* end = buf + sizeof buf;
    char* p = end;
    bool negative = false;
    if (field.conv == 'x' || field.conv == 'X') {
        // Negative values print as their 32-bit pattern, as a C caller would see it.
        auto u = static_cast<std::uint64_t>(value);
        if (value < 0 && value >= INT32_MIN) u &= 0xFFFFFFFFu;
        const char* hex = field.conv == 'x' ? "0123456789abcdef" : "0123456789ABCDEF";
        do {
            *--p = hex[u % 16];
            u /= 16;
        } while (u != 0);
    } else {
        negative = value < 0;
        std::uint64_t u = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        do {
            *--p = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u != 0);
    }
    std::size_t zeros = 0;
    std::size_t digits = static_cast<std::size_t>(end - p);
    if (field.hasPrecision && digits < field.precision) zeros = field.precision - digits;
    if (field.zero && !field.left && !field.hasPrecision) {
        std::size_t room = field.width > (negative ? 1u : 0u) ? field.width - (negative ? 1 : 0) : 0;
        if (digits < room) zeros = room - digits;
    }
    std::size_t length = digits + zeros + (negative ? 1 : 0);
    std::size_t fillCount = field.width > length ? field.width - length : 0;
    if (!field.left) out.append(fillCount, ' ');
    if (negative) out += '-';
    out.append(zeros, '0');
    out.append(p, digits);
    if (field.left) out.append(fillCount, ' ');
}

void formatOne(std::string& out, const FmtArg& arg, const Field& field) {
    if (arg.isInt()) {
        formatInteger(out, arg.integer(), field);
        return;
    }
    std::string_view text = arg.text();
    if (field.hasPrecision) text = text.substr(0, prefixBytes(text, field.precision));
    pad(out, text, field.width == 0 ? 0 : utf8Length(text), field);
}

void appendPlain(std::string& out, const FmtArg& arg) {
    if (arg.isInt())
        out += std::to_string(arg.integer());
    else
        out += arg.text();
}

}  // namespace

Exception::Exception(const std::string& message, std::source_location where)
    : std::runtime_error(message), file_(baseName(where.file_name())), line_(static_cast<int>(where.line())) {}

std::size_t utf8Length(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if (!isContinuation(c)) ++n;
    return n;
}

std::string formatArgs(std::string_view fmt, std::span<const FmtArg> args) {
    std::string out;
    out.reserve(fmt.size() + 32);
    formatArgsTo(out, fmt, args);
    return out;
}

void formatArgsTo(std::string& out, std::string_view fmt, std::span<const FmtArg> args) {
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < fmt.size()) {
        std::size_t percent = fmt.find('%', i);
        if (percent == std::string_view::npos) {
            out += fmt.substr(i);
            break;
        }
        out += fmt.substr(i, percent - i);
        std::size_t start = percent;
        i = percent + 1;
        if (i < fmt.size() && fmt[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        Field field;
        for (; i < fmt.size(); ++i) {
            if (fmt[i] == '-')
                field.left = true;
            else if (fmt[i] == '0')
                field.zero = true;
            else if (fmt[i] != '+' && fmt[i] != ' ' && fmt[i] != '#')
                break;
        }
        while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') field.width = field.width * 10 + std::size_t(fmt[i++] - '0');
        if (i < fmt.size() && fmt[i] == '.') {
            ++i;
            field.hasPrecision = true;
            while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9')
                field.precision = field.precision * 10 + std::size_t(fmt[i++] - '0');
        }
        const std::string_view known = "sdiuxX";
        if (i >= fmt.size() || known.find(fmt[i]) == std::string_view::npos || next >= args.size()) {
            // Not a conversion we take, or nothing left to take: keep it as written.
            std::size_t end = i < fmt.size() ? i + 1 : i;
            out += fmt.substr(start, end - start);
            i = end;
            continue;
        }
        field.conv = fmt[i++];
        formatOne(out, args[next++], field);
    }
    for (; next < args.size(); ++next) appendPlain(out, args[next]);
}

std::uint32_t codePage = platform::consoleOutputCodePage();

std::string fromCodePage(std::string_view bytes, std::uint32_t cp) {
    return convertText(bytes, cp, Conversion::toUtf8);
}

void warningText(std::string_view source, int line, const std::string& text) {
    conErr.writeLineFmt("Warning: %s", format("(%s:%d) ", source, line) + text);
}

void errorText(int exitCode, const std::string& text) {
    conErr.writeLineFmt("Error: %s", text);
    std::exit(exitCode);
}
