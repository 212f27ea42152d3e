#include "auxlib.h"

#include <cstdlib>

#include "console.h"
#include "platform.h"

std::uint32_t codePage = platform::consoleOutputCodePage();

void initCodePage() { codePage = platform::consoleOutputCodePage(); }

std::string fromCodePage(std::string_view bytes, std::uint32_t cp) {
    auto end = bytes.find('\0');
    if (end != std::string_view::npos) bytes = bytes.substr(0, end);
    bool ascii = true;
    for (unsigned char c : bytes)
        if (c >= 0x80) ascii = false;
    if (ascii) return std::string(bytes);
    try {
        return platform::codePageToUtf8(bytes, cp);
    } catch (const platform::SystemError& e) {
        throw Exception(std::string("Couldn't convert string: ") + e.what());
    }
}

void warningText(std::string_view source, int line, const std::string& text) {
    conErr.writeLineFmt("Warning: %s", format("(%s:%d) ", source, line) + text);
}

void errorText(int exitCode, const std::string& text) {
    errorLine(text);
    std::exit(exitCode);
}

void errorLine(const std::string& text) { conErr.writeLineFmt("Error: %s", text); }
