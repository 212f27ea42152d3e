/*
 * Formats warnings and errors for standard error and converts code-page bytes to UTF-8.
 */
#include "auxlib.h"

#include <cstdlib>

#include "console.h"
#include "platform.h"

std::uint32_t codePage = platform::consoleOutputCodePage();

std::string fromCodePage(std::string_view bytes, std::uint32_t cp) {
    return convertText(bytes, cp, Conversion::toUtf8);
}

void warningText(std::string_view source, int line, const std::string& text) {
    // The text goes in as an argument, so a percent sign in it starts no format.
    conErr.writeLineFmt("Warning: %s", format("(%s:%d) ", source, line) + text);
}

void errorText(int exitCode, const std::string& text) {
    errorLine(text);
    std::exit(exitCode);
}

void errorLine(const std::string& text) { conErr.writeLineFmt("Error: %s", text); }
