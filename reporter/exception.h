// The failure type of lapsift: a message and where it was raised.
#pragma once

#include <source_location>
#include <stdexcept>
#include <string>

// Every failure of lapsift carries its message and where it was raised.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message,
                       std::source_location where = std::source_location::current());
    // Base name of the source file that raised it.
    const std::string& file() const { return file_; }
    int line() const { return line_; }
    // Name of the failure's kind, shown when nothing catches it.
    virtual const char* kind() const { return "Exception"; }

private:
    std::string file_;
    int line_;
};

// A failure that ends the run as error() does: "Error: " and the message on
// standard error, then the exit code. Code below main throws it instead of
// ending the process; main writes the line and returns the code.
class ExitException : public Exception {
public:
    ExitException(int exitCode, const std::string& message,
                  std::source_location where = std::source_location::current())
        : Exception(message, where), exitCode_(exitCode) {}
    int exitCode() const { return exitCode_; }
    const char* kind() const override { return "ExitException"; }

private:
    int exitCode_;
};
