// Console streams: UTF-8 inside, the console's code page outside.
#pragma once

#include <cstdint>
#include <cstdio>
#include <source_location>
#include <string>
#include <string_view>

#include "exception.h"
#include "format.h"

class ConsoleException : public Exception {
public:
    using Exception::Exception;
    const char* kind() const override { return "ConsoleException"; }
};

class ConsoleOutput {
public:
    // stream must be stdout or stderr. A write that stdout does not take
    // throws ConsoleException "Cannot write standard output: <reason>".
    explicit ConsoleOutput(std::FILE* stream);
    virtual ~ConsoleOutput() = default;

    virtual void flush();
    virtual bool convert() const { return convert_; }
    virtual void setConvert(bool on) { convert_ = on; }
    virtual std::int8_t mode() const { return mode_; }
    virtual void setMode(std::int8_t mode);
    virtual void forceMode(bool on) { setMode(on ? 1 : -1); }

    void write(std::string_view text);
    void writeLine(std::string_view text);
    template <class... A>
    void writeFmt(std::string_view fmt, const A&... args) {
        put(format(fmt, args...));
    }
    template <class... A>
    void writeLineFmt(std::string_view fmt, const A&... args) {
        put(format(fmt, args...) + "\n");
    }

    // For tests: the text waiting to be written and how much of it is out.
    const std::string& pending() const { return buf_; }
    std::size_t written() const { return written_; }

private:
    bool isConsole() const;
    // Writes the whole UTF-8 sequences at the start of text; returns their length.
    std::size_t writeOut(std::string_view text);
    void put(std::string_view text);
    // fflush, then the first write failure since the last check, if any.
    void flushStream();
    void noteWriteError();

    std::string buf_;
    std::size_t written_ = 0;
    bool convert_ = true;
    std::int8_t mode_ = 0;
    std::FILE* stream_;
    // Standard error is not checked: a failure there has nowhere to be told.
    bool checked_;
    int writeError_ = 0;
};

class ConsoleInput {
public:
    // stream must be stdin (tests may hand any readable stream).
    explicit ConsoleInput(std::FILE* stream);
    virtual ~ConsoleInput() = default;

    virtual bool echo(bool on);
    // True when the input has ended and no line was read; otherwise the line
    // (ending in "\n" unless the input cut it) is in line().
    virtual bool readLine();
    virtual bool convert() const { return convert_; }
    virtual void setConvert(bool on) { convert_ = on; }
    virtual std::int8_t mode() const { return mode_; }
    virtual void setMode(std::int8_t mode);
    virtual void forceMode(bool on) { setMode(on ? 1 : -1); }

    std::string& line() { return line_; }
    bool eof() const { return eof_; }

private:
    bool isConsole() const;
    void convertLine();

    std::string line_;
    bool eof_ = false;
    bool convert_ = true;
    std::int8_t mode_ = 0;
    bool lastWasCR_ = false;
    std::FILE* stream_;
};

extern ConsoleInput conIn;
extern ConsoleOutput conOut;
extern ConsoleOutput conErr;

enum class Conversion { toUtf8, fromUtf8 };
// Zero-terminated text between a code page (0 = the system's ANSI code page)
// and UTF-8, either way: it ends at its first zero byte, and so does what it
// becomes in a code page. ASCII passes as it is. A failure of the system's
// conversion is the Exception "Couldn't convert string: <reason>", raised
// where the caller stands.
std::string convertText(std::string_view text, std::uint32_t cp, Conversion way,
                        std::source_location where = std::source_location::current());
