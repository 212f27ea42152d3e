// UTF-8, one code point at a time: the program's one decoder and encoder.
// Depends on nothing else of ours, so that the platform layer can use it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace utf8 {

// Length (1 to 4) of the well-formed sequence at text[i], its code point in
// cp; 0 when the byte there starts none: a stray continuation byte, a cut
// sequence, an overlong form, a surrogate or a value past U+10FFFF.
constexpr std::size_t decode(std::string_view text, std::size_t i, char32_t& cp) noexcept {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    std::size_t length;
    char32_t least;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, least = 0x80, cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, least = 0x800, cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, least = 0x10000, cp = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() - i < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

// The code point at text[i], with i moved past it. A byte that starts no
// well-formed sequence is passed over alone and gives invalid(byte): what
// stands for it is the caller's choice.
template <class Invalid>
constexpr char32_t next(std::string_view text, std::size_t& i, Invalid invalid) {
    char32_t cp = 0;
    if (const std::size_t length = decode(text, i, cp); length != 0) {
        i += length;
        return cp;
    }
    return invalid(static_cast<unsigned char>(text[i++]));
}

// Appends the UTF-8 form of a code point up to U+10FFFF.
inline void append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// True when every byte is ASCII: text that every code page here reads alike.
constexpr bool isAscii(std::string_view text) noexcept {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace utf8
