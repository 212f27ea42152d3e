// Case-insensitive comparison by the Unicode full lower-case mapping.
#pragma once

#include <string>
#include <string_view>

// Writes the full lower-case mapping of one code point (1 to 3 code points)
// into out and returns how many; a code point without a mapping maps to
// itself.
std::size_t lowerCase(char32_t cp, char32_t out[3]);

// UTF-8 to code points. A byte that starts no valid sequence becomes one
// code point of its own (U+DC80..U+DCFF), so that two different invalid
// texts never decode alike.
std::u32string decodeUtf8(std::string_view text);

// Every code point of the text replaced by its full lower-case mapping.
std::u32string lowerCase(std::string_view text);

// True when both texts are equal after the full lower-case mapping.
bool equalsIgnoreCase(std::string_view a, std::string_view b);
