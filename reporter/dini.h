// INI text as a tree of sections.
#pragma once

#include <list>
#include <map>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "exception.h"

class IniException : public Exception {
public:
    explicit IniException(const std::string& message,
                          std::source_location where = std::source_location::current())
        : Exception(message, where) {}
    const char* kind() const override { return "IniException"; }
};

// One section and everything below it. Children live in a std::list, so a
// child keeps its address while the tree grows; copying or moving a section
// re-points its children at the new place. A copied or moved section keeps
// the parent of the object it lands in (none for a freshly constructed one).
//
// Children are found by name through an index that addSection, parsing,
// copies, moves and assignments keep up to date: add children through
// addSection, and leave `sections` and a child's `name` otherwise alone.
//
// No operation recurses into the tree, so any depth fits the stack.
struct IniSection {
    std::string name = "root";
    IniSection* parent = nullptr;
    std::list<IniSection> sections;
    std::map<std::string, std::string> keys;

    IniSection() = default;
    explicit IniSection(std::string sectionName, IniSection* parentSection = nullptr)
        : name(std::move(sectionName)), parent(parentSection) {}
    IniSection(const IniSection& other);
    IniSection(IniSection&& other) noexcept;
    IniSection& operator=(const IniSection& other);
    // Not noexcept: a child that takes another name is re-indexed in its parent.
    IniSection& operator=(IniSection&& other);
    ~IniSection();

    // A new tree from UTF-8 text; references are expanded when expand is set.
    // Inherited keys ([child : parent]) are copies, so a parse refuses to copy
    // more than inheritLimit(text size) bytes of them in all, each key
    // counting its name, its value and 32 bytes.
    static IniSection parseString(std::string_view text, bool expand);
    // Adds the lines of a file to this tree.
    void parseFile(const std::string& path, bool expand);

    // Throws IniException when the key is missing.
    const std::string& getKey(const std::string& key) const;
    bool hasSection(std::string_view sectionName) const;
    // First direct child of that name; throws IniException when there is none.
    IniSection& getSection(std::string_view sectionName);
    const IniSection& getSection(std::string_view sectionName) const;
    // Follows the dot-separated names from here; an empty path is this section.
    IniSection& getSectionByPath(std::string_view path);
    const IniSection& getSectionByPath(std::string_view path) const;
    IniSection& topParent();
    const IniSection& topParent() const;
    // Replaces every %name% in the values of this section and all below it.
    void expandReferences();
    // Appends a child that points back at this section.
    IniSection& addSection(std::string sectionName);

    static std::vector<std::string> splitLimit(std::string_view text, char delimiter, int limit);

    // Bytes of inherited keys that a parse of a text of textSize bytes may
    // copy: 16 times the text, at least 1 MiB.
    static std::size_t inheritLimit(std::size_t textSize);

private:
    struct ParseState;

    void adoptChildren();
    void reindex();
    // After a move out of this section: it has no name, and its parent no
    // longer finds it under oldName.
    void leaveName(const std::string& oldName) noexcept;
    // First direct child of that name, or none.
    IniSection* findSection(std::string_view sectionName);
    // Takes the children and everything below them apart one at a time, so
    // that no destructor recurses.
    void dropChildren() noexcept;
    // Applies one line to the tree rooted here.
    void parseLine(std::string_view line, std::size_t index, ParseState& state);
    std::string expandValue(const std::string& value);

    // The first child of each name.
    std::map<std::string, IniSection*, std::less<>> index_;
};

// The INI white-space set removed from both ends of UTF-8 text.
std::string_view stripIni(std::string_view text);
