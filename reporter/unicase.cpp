#include "unicase.h"

#include <algorithm>

#include "unicase_data.h"

const char* unicaseVersion() { return unicase_data::unicodeVersion; }

std::size_t lowerCase(char32_t cp, char32_t out[3]) {
    using namespace unicase_data;
    auto s = std::lower_bound(singles.begin(), singles.end(), cp,
                              [](const Single& e, char32_t c) { return e.from < c; });
    if (s != singles.end() && s->from == cp) {
        out[0] = s->to;
        return 1;
    }
    auto m = std::lower_bound(multis.begin(), multis.end(), cp,
                              [](const Multi& e, char32_t c) { return e.from < c; });
    if (m != multis.end() && m->from == cp) {
        std::copy(m->to, m->to + m->count, out);
        return m->count;
    }
    out[0] = cp;
    return 1;
}

namespace {

// Length and value of the well-formed sequence at text[i], or 0.
std::size_t decodeOne(std::string_view text, std::size_t i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t len;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, min = 0x80, cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, min = 0x800, cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, min = 0x10000, cp = b0 & 0x07;
    } else {
        return 0;
    }
    if (text.size() - i < len) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

}  // namespace

std::u32string decodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp;
        const std::size_t n = decodeOne(text, i, cp);
        if (n == 0) {
            out.push_back(0xDC00 + static_cast<unsigned char>(text[i]));
            ++i;
        } else {
            out.push_back(cp);
            i += n;
        }
    }
    return out;
}

std::u32string lowerCase(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (char32_t cp : decodeUtf8(text)) {
        char32_t buf[3];
        const std::size_t n = lowerCase(cp, buf);
        out.append(buf, n);
    }
    return out;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return lowerCase(a) == lowerCase(b);
}
