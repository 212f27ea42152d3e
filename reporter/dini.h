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
    // A parse refuses a tree that would take more memory than
    // memoryLimit(sourceSize): its sections, its keys and the copies that
    // inheritance ([child : parent]) makes, each as the containers lay it
    // out. sourceSize is that of the file the text came from (a code page's
    // text grows in UTF-8), by default the text's own.
    static IniSection parseString(std::string_view text, bool expand);
    static IniSection parseString(std::string_view text, bool expand, std::size_t sourceSize);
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

    // The memory a parse of sourceSize bytes may give its tree: 24 times the
    // source, at least 1 MiB. Any shape of text stays a small multiple of its
    // size: a byte of it can otherwise make a section of some 270 bytes.
    static std::size_t memoryLimit(std::size_t sourceSize);
    // What a section of that name and a key with that value take.
    static std::size_t sectionCost(std::string_view sectionName);
    static std::size_t keyCost(std::string_view key, std::string_view value);
    // The largest INI file that is read: far above any real carset, and a
    // file that never ends stops here.
    static constexpr std::size_t maxFileBytes = std::size_t{64} << 20;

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
