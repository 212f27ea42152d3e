// UTF-8 to Windows-1252 bytes, for building test files.
#pragma once

#include <string>
#include <string_view>

// Converts UTF-8 text to Windows-1252. Bytes that are not valid UTF-8 pass
// unchanged, so raw bytes can be given too. A character that Windows-1252
// lacks throws std::invalid_argument.
std::string toWindows1252(std::string_view utf8);
