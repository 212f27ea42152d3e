// The report of one replay and where it is written.
#pragma once

#include <cstdint>
#include <string>

class Data;

// Format codes: 0 text, 4 semikv; any other code gives an empty report.
class Report {
public:
    static constexpr std::int32_t text = 0;
    static constexpr std::int32_t semikv = 4;

    Report(Data& data, std::int32_t format) : data_(data), format_(format) {}
    virtual ~Report() = default;

    // The text stays valid until the next report of the same format is made;
    // it is the writer's own buffer, which writeOutput may change.
    virtual std::string& toString();

private:
    Data& data_;
    std::int32_t format_;
};

// Writes the report to the console (outFile empty) or to outFile as UTF-8
// with CR LF line ends, whatever the platform: the file is a stored format.
// The text is used up: for a file its line ends are widened where it lies.
void writeOutput(std::string&& text, const std::string& outFile);
