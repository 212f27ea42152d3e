/*
 * Writes UTF-8 text to C streams and reads input by lines, converting to and from the console's
 * code pages when the mode or a terminal asks for it. put() passes text to writeOut(), which sends
 * whole characters and tells how far it came; then flushStream() turns a noted error into an
 * exception, except on stderr. The unsent tail waits in buf_ for flush(), and the next put() drops
 * it. readLine() fills line_, which has to be emptied before another line can be read.
 */
#include "console.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform.h"
#include "utf8.h"

namespace {

// Mode 1 always converts, -1 never, anything else only on a terminal.
bool convertsIn(std::int8_t mode, std::FILE* stream) {
    if (mode == 1) return true;
    if (mode == -1) return false;
    return platform::isTerminal(stream);
}

}  // namespace

ConsoleInput conIn(stdin);
ConsoleOutput conOut(stdout);
ConsoleOutput conErr(stderr);

ConsoleOutput::ConsoleOutput(std::FILE* stream) : stream_(stream), checked_(stream != stderr) {
    convert_ = isConsole();
}

bool ConsoleOutput::isConsole() const { return convertsIn(mode_, stream_); }

void ConsoleOutput::setMode(std::int8_t mode) {
    mode_ = mode;
    convert_ = isConsole();
}

void ConsoleOutput::flush() {
    // written_ counts what has gone out, so a second flush() does not repeat those bytes.
    written_ += writeOut(std::string_view(buf_).substr(written_));
    if (written_ == buf_.size()) {
        buf_.clear();
        written_ = 0;
    }
    flushStream();
}

void ConsoleOutput::noteWriteError() {
    // Keeps the first error. EIO stands in when errno is 0, since 0 means no error here.
    if (writeError_ == 0) writeError_ = errno != 0 ? errno : EIO;
}

void ConsoleOutput::flushStream() {
    if (std::fflush(stream_) != 0) noteWriteError();
    if (writeError_ == 0 || !checked_) {
        writeError_ = 0;
        return;
    }
    // The report is lost: that must not pass for success.
    const int err = writeError_;
    writeError_ = 0;
    throw ConsoleException(std::string("Cannot write standard output: ") + std::strerror(err));
}

void ConsoleOutput::write(std::string_view text) { put(text); }

// The newline goes in with the text: it is the last byte and ASCII, so writeOut() holds nothing
// back.
void ConsoleOutput::writeLine(std::string_view text) { put(std::string(text) + "\n"); }

void ConsoleOutput::put(std::string_view text) {
    // Text left by a failed conversion or a broken tail is dropped, so that
    // one bad message cannot hold back every later one. Only the tail that
    // waits is kept: a report can be large.
    buf_.clear();
    written_ = 0;
    try {
        buf_.assign(text.substr(writeOut(text)));
    } catch (...) {
        // A failed conversion keeps the whole text, which flush() can try again.
        buf_.assign(text);
        throw;
    }
    flushStream();
}

std::size_t ConsoleOutput::writeOut(std::string_view text) {
    // Only whole UTF-8 sequences go out; an incomplete or malformed tail waits.
    std::size_t end = text.size();
    std::size_t trail = 0;
    std::size_t pos = text.size();
    bool found = false;
    while (pos > 0) {
        unsigned char c = static_cast<unsigned char>(text[pos - 1]);
        if ((c & 0xC0) != 0x80) {
            found = true;
            break;
        }
        ++trail;
        --pos;
    }
    if (!found) return 0;
    std::size_t lead = pos - 1;
    unsigned char c = static_cast<unsigned char>(text[lead]);
    if (c < 0x80) {
        end = lead + 1;
    } else {
        int ones = 0;
        while (ones < 8 && (c & (0x80 >> ones))) ++ones;
        // The leading one bits give the length of the sequence. For 'a' E2 82, E2 asks for 3 bytes
        // but has 1 trail byte, so end is 1 and two bytes wait; with AC after them, all four go.
        end = (static_cast<std::size_t>(ones) == trail + 1) ? text.size() : lead;
    }

    std::string_view chunk = text.substr(0, end);
    auto send = [this](std::string_view bytes) {
        if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size())
            noteWriteError();
    };
    if (!convert_)
        send(chunk);
    else
        send(convertText(chunk, platform::consoleOutputCodePage(), Conversion::fromUtf8));
    return end;
}

ConsoleInput::ConsoleInput(std::FILE* stream) : stream_(stream) { convert_ = isConsole(); }

bool ConsoleInput::isConsole() const { return convertsIn(mode_, stream_); }

void ConsoleInput::setMode(std::int8_t mode) {
    mode_ = mode;
    convert_ = isConsole();
}

bool ConsoleInput::echo(bool on) { return platform::setConsoleEcho(on); }

void ConsoleInput::convertLine() {
    if (convert_) line_ = convertText(line_, platform::consoleInputCodePage(), Conversion::toUtf8);
}

std::string convertText(std::string_view text, std::uint32_t cp, Conversion way, std::source_location where) {
    text = text.substr(0, text.find('\0'));
    if (utf8::isAscii(text)) return std::string(text);
    try {
        if (way == Conversion::toUtf8) return platform::codePageToUtf8(text, cp);
        std::string out = platform::utf8ToCodePage(text, cp);
        // Without a zero byte find() gives npos, the largest size_t, and min() keeps the full
        // length.
        out.resize(std::min(out.size(), out.find('\0')));
        return out;
    } catch (const platform::SystemError& e) {
        throw Exception(std::string("Couldn't convert string: ") + e.what(), where);
    }
}

bool ConsoleInput::readLine() {
    // False means that line_ holds a line, true that the input has ended.
    if (!line_.empty()) return false;
    if (eof_) return true;
    for (;;) {
        unsigned char byte = 0;
        std::size_t got = std::fread(&byte, 1, 1, stream_);
        if (std::ferror(stream_))
            throw Exception("Read from console failed: " + platform::lastErrorText());
        if (got == 0) {
            // A last line without a line end is still handed out; the next call, with line_
            // emptied, returns true.
            eof_ = true;
            if (line_.empty()) return true;
            convertLine();
            return false;
        }
        if (byte == '\n') {
            // The CR has already ended the line, so the LF of a CR LF pair is skipped on the next
            // call: "ab" CR LF "cd" LF gives two lines, not three.
            if (lastWasCR_) {
                lastWasCR_ = false;
                continue;
            }
            line_ += '\n';
            convertLine();
            return false;
        }
        if (byte == '\r') {
            line_ += '\n';
            lastWasCR_ = true;
            convertLine();
            return false;
        }
        lastWasCR_ = false;
        line_ += static_cast<char>(byte);
    }
}
