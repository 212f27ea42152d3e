/*
 * Re-encodes UTF-8 text as single Windows-1252 bytes in one pass over the input. Code points that
 * equal their byte are cast directly; the others are searched for in a table whose index is the
 * byte's distance from 0x80.
 */
#include "cp1252.h"

#include <array>
#include <cstdint>
#include <stdexcept>

#include "utf8.h"

namespace {

// Code points of the bytes 0x80..0x9F; 0 where the code page has none.
constexpr std::array<char32_t, 32> high{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

std::string toWindows1252(std::string_view text) {
    std::string out;
    // Each step consumes at least one byte and appends exactly one, so the output never outgrows
    // this.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t n = utf8::decode(text, i, cp);
        if (n == 0) {
            out += text[i++];
            continue;
        }
        i += n;
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        // U+2013 is found at index 22 and gives 0x96. Control codes U+0080..U+009F are not in the
        // table, so they throw.
        std::size_t k = 0;
        while (k < high.size() && (high[k] == 0 || high[k] != cp)) ++k;
        if (k == high.size())
            throw std::invalid_argument("character U+" + std::to_string(std::uint32_t(cp)) +
                                        " has no Windows-1252 byte");
        out += static_cast<char>(0x80 + k);
    }
    return out;
}
