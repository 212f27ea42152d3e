// Room for text written by hand, for the loops that write a line per lap.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>

#include "exception.h"

// Text that would go past the end of its room: a writer summed the room of a
// line wrong. Raised in every build, before a byte lands outside the room.
class TextRoomOverrun : public Exception {
public:
    using Exception::Exception;
    const char* kind() const override { return "TextRoomOverrun"; }
};

// Where the next byte goes and where the room ends. The routines that fill
// it take it and give it back by value, so that both stay in registers; every
// write is checked against the end.
class TextRoom {
public:
    constexpr TextRoom(char* at, char* end) noexcept : at_(at), end_(end) {}

    char* at() const { return at_; }
    std::size_t left() const { return static_cast<std::size_t>(end_ - at_); }

    // The next n bytes, for the caller to fill; the room goes on after them.
    char* take(std::size_t n) {
        if (n > left()) overrun();
        return std::exchange(at_, at_ + n);
    }
    void put(std::string_view text) { std::memcpy(take(text.size()), text.data(), text.size()); }
    void put(char c) { *take(1) = c; }

    // For a routine that may write ahead of where its text ends (blanks laid
    // first, the text over them): where it writes, with at least n bytes of
    // room. after() then gives the room from the end of its text, which the
    // routine keeps within the n bytes (its tests try every width).
    char* reserve(std::size_t n) const {
        if (n > left()) overrun();
        return at_;
    }
    TextRoom after(char* textEnd) const {
        assert(at_ <= textEnd && textEnd <= end_);
        return {textEnd, end_};
    }

    // Out of the way of the loops that check.
    [[noreturn, gnu::cold, gnu::noinline]] static void overrun() {
        throw TextRoomOverrun("a line is longer than the room summed for it");
    }

private:
    char* at_;
    char* end_;
};
