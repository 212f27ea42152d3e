/*
 * Compares texts regardless of case by decoding UTF-8 to code points, mapping each through two
 * sorted tables and comparing the results.
 */
#include "unicase.h"

#include <algorithm>

#include "unicase_data.h"
#include "utf8.h"

std::size_t lowerCase(char32_t cp, char32_t out[3]) {
    using namespace unicase_data;
    // Both tables must be ascending by from; the search stops at the first entry not below cp,
    // hence the equality check.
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

std::u32string decodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    // A lone byte 0xE9 gives U+DCE9, which valid text cannot produce because decode rejects
    // encoded surrogates.
    for (std::size_t i = 0; i < text.size();)
        out.push_back(utf8::next(text, i, [](unsigned char b) { return char32_t(0xDC00 + b); }));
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
    // Nothing is normalized, so a precomposed é and an e with a combining accent stay unequal.
    return lowerCase(a) == lowerCase(b);
}
