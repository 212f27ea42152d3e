/*
 * Builds an Exception from a message and a source location, keeping only the base name:
 * "src/a.cpp" gives "a.cpp".
 */
#include "exception.h"

#include <string_view>

namespace {

std::string baseName(const char* path) {
    std::string_view p(path);
    auto cut = p.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? p : p.substr(cut + 1));
}

}  // namespace

Exception::Exception(const std::string& message, std::source_location where)
    : std::runtime_error(message), file_(baseName(where.file_name())), line_(static_cast<int>(where.line())) {}
