// What the input generators share: each number read whole, so that a typo
// stops the run instead of measuring some other input, and one line and an
// exit code for whatever else stops it.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

namespace generator {

// An argument that cannot be used: exit code 2, before any file is written.
struct BadArgument : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A valid request whose output cannot be built: exit code 1.
struct TooLarge : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// text as a whole number from 0 to max: digits only, no sign, nothing after.
template <class T>
T number(const char* what, const char* text, T max) {
    const std::string_view s(text);
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc{} || end != s.data() + s.size() || value > static_cast<std::uint64_t>(max))
        throw BadArgument(std::string(what) + " '" + text + "' is not a whole number from 0 to " +
                          std::to_string(max));
    return static_cast<T>(value);
}

// A replay counts its data in one 32-bit word, which the builder cuts
// silently. Checked on an estimate of the data first, so that a request far
// too large fails at once rather than after filling the memory, then on the
// replay built.
inline constexpr std::uint32_t replayMaxData = 0xFFFFFFFFu;

// The data a replay of these holds, headers of the top level aside: a
// driver record takes 152 bytes, a car's lap list 16 and 4 a lap word, a
// session's list 12.
inline double replayData(double drivers, double carLists, double lapWords, double sessions, double tapeBytes) {
    return 152 * drivers + 16 * carLists + 4 * lapWords + 12 * sessions + tapeBytes;
}

inline void replayFits(double dataBytes) {
    if (dataBytes > replayMaxData)
        throw TooLarge("the replay would hold more than " + std::to_string(replayMaxData) +
                       " bytes, all its size word can count");
}
inline void replayFits(const std::string& replay) { replayFits(static_cast<double>(replay.size() - 12)); }

// Runs a generator's work: 0 when the file is written, else a message on
// standard error and the exit code.
template <class Work>
int run(const char* program, const char* usage, Work work) {
    try {
        work();
        return 0;
    } catch (const BadArgument& e) {
        std::fprintf(stderr, "%s%s: %s\n", usage, program, e.what());
        return 2;
    } catch (const TooLarge& e) {
        std::fprintf(stderr, "%s: too large to build: %s\n", program, e.what());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: too large to build: out of memory\n", program);
    } catch (const std::length_error&) {
        std::fprintf(stderr, "%s: too large to build: longer than one text can hold\n", program);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
    }
    return 1;
}

}  // namespace generator
