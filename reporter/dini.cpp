#include "dini.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform.h"

namespace {

// UTF-8 forms of the white-space code points.
constexpr std::array<std::string_view, 25> whiteSpace{
    " ",            "\t",           "\n",           "\v",           "\f",
    "\r",           "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80",
    "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85",
    "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
    "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
};

std::size_t whiteAtFront(std::string_view s) {
    for (auto w : whiteSpace)
        if (s.starts_with(w)) return w.size();
    return 0;
}

std::size_t whiteAtBack(std::string_view s) {
    for (auto w : whiteSpace)
        if (s.ends_with(w)) return w.size();
    return 0;
}

// Length of the line break at text[i], or 0.
std::size_t breakAt(std::string_view text, std::size_t i) {
    switch (text[i]) {
    case '\n':
    case '\v':
    case '\f':
        return 1;
    case '\r':
        return i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
    default:
        break;
    }
    const std::string_view rest = text.substr(i);
    if (rest.starts_with("\xC2\x85")) return 2;
    if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9")) return 3;
    return 0;
}

// Calls f with each piece of text cut at every delimiter, empty pieces
// included, without holding them all: a path can have millions.
template <class F>
void forEachPiece(std::string_view text, char delimiter, F f) {
    for (;;) {
        const std::size_t at = text.find(delimiter);
        f(text.substr(0, at));
        if (at == std::string_view::npos) return;
        text.remove_prefix(at + 1);
    }
}

// What the allocator hands out for a request of n bytes: its own word in
// front, rounded up to 16 bytes.
constexpr std::size_t allocation(std::size_t n) { return (n + sizeof(void*) + 15) / 16 * 16; }

// A node of a std::map or std::set: its colour and three links, then the value.
constexpr std::size_t mapNode(std::size_t value) { return allocation(4 * sizeof(void*) + value); }

// The bytes a string keeps outside itself.
std::size_t textCost(std::string_view s) {
    static const std::size_t inPlace = std::string().capacity();
    return s.size() > inPlace ? allocation(s.size() + 1) : 0;
}

}  // namespace

std::string_view stripIni(std::string_view text) {
    while (std::size_t n = whiteAtFront(text)) text.remove_prefix(n);
    while (std::size_t n = whiteAtBack(text)) text.remove_suffix(n);
    return text;
}

// The running position of a parse and the memory its tree has taken.
struct IniSection::ParseState {
    IniSection* current;
    std::size_t limit;
    std::size_t used = 0;

    // Counts bytes that line index is about to add, before they are taken.
    void spend(std::size_t bytes, std::size_t index) {
        if (bytes > limit - used)
            throw IniException("Sections and keys at line " + std::to_string(index) +
                               " exceed the memory limit of " + std::to_string(limit) + " bytes");
        used += bytes;
    }
};

std::size_t IniSection::memoryLimit(std::size_t sourceSize) {
    constexpr std::size_t floor = std::size_t{1} << 20;
    constexpr std::size_t times = 24;
    return sourceSize > floor / times ? times * sourceSize : floor;
}

std::size_t IniSection::sectionCost(std::string_view sectionName) {
    // The list's node, and the parent's index entry with its own copy of the name.
    return allocation(2 * sizeof(void*) + sizeof(IniSection)) +
           mapNode(sizeof(std::string) + sizeof(IniSection*)) + 2 * textCost(sectionName);
}

std::size_t IniSection::keyCost(std::string_view key, std::string_view value) {
    return mapNode(2 * sizeof(std::string)) + textCost(key) + textCost(value);
}

IniSection::IniSection(const IniSection& other) : name(other.name), keys(other.keys) {
    // Level by level through a list of pending pairs rather than by recursion.
    try {
        std::vector<std::pair<const IniSection*, IniSection*>> pending{{&other, this}};
        while (!pending.empty()) {
            const auto [from, to] = pending.back();
            pending.pop_back();
            for (const auto& child : from->sections) {
                IniSection& copy = to->addSection(child.name);
                copy.keys = child.keys;
                pending.emplace_back(&child, &copy);
            }
        }
    } catch (...) {
        dropChildren();
        throw;
    }
}

IniSection::IniSection(IniSection&& other) noexcept
    : name(std::move(other.name)),
      sections(std::move(other.sections)),
      keys(std::move(other.keys)),
      index_(std::move(other.index_)) {
    // The children's nodes moved over whole, so the index still points at them.
    other.leaveName(name);
    adoptChildren();
}

IniSection::~IniSection() { dropChildren(); }

void IniSection::dropChildren() noexcept {
    index_.clear();
    // Each section is destroyed after its children have been spliced to the
    // end of the list, so it has none left to destroy itself.
    std::list<IniSection> pending;
    pending.swap(sections);
    while (!pending.empty()) {
        pending.splice(pending.end(), pending.front().sections);
        pending.pop_front();
    }
}

IniSection& IniSection::operator=(const IniSection& other) {
    // Through a copy: other may be a section inside this tree.
    if (this != &other) *this = IniSection(other);
    return *this;
}

IniSection& IniSection::operator=(IniSection&& other) {
    if (this == &other) return *this;
    // Take other's contents out first: other may live inside this->sections.
    std::string n = std::move(other.name);
    std::list<IniSection> s = std::move(other.sections);
    std::map<std::string, std::string> k = std::move(other.keys);
    std::map<std::string, IniSection*, std::less<>> i = std::move(other.index_);
    other.leaveName(n);
    const bool renamed = name != n;
    name = std::move(n);
    dropChildren();
    sections = std::move(s);
    keys = std::move(k);
    index_ = std::move(i);
    adoptChildren();
    // A child that takes another name must be found under it.
    if (renamed && parent) parent->reindex();
    return *this;
}

void IniSection::leaveName(const std::string& oldName) noexcept {
    name.clear();
    index_.clear();
    if (!parent || oldName.empty()) return;
    // The parent finds the next child of the old name, if any, instead of
    // this one; without allocating, as a move must not fail.
    auto& siblings = parent->index_;
    const auto it = siblings.find(oldName);
    if (it == siblings.end() || it->second != this) return;
    auto pos = std::find_if(parent->sections.begin(), parent->sections.end(),
                            [this](const IniSection& c) { return &c == this; });
    while (++pos != parent->sections.end()) {
        if (pos->name == oldName) {
            it->second = &*pos;
            return;
        }
    }
    siblings.erase(it);
}

void IniSection::adoptChildren() {
    for (auto& child : sections) child.parent = this;
}

void IniSection::reindex() {
    // Built aside: when memory runs out, the old index stays whole.
    std::map<std::string, IniSection*, std::less<>> fresh;
    for (auto& child : sections) fresh.try_emplace(child.name, &child);
    index_.swap(fresh);
}

IniSection& IniSection::addSection(std::string sectionName) {
    IniSection& child = sections.emplace_back(std::move(sectionName), this);
    index_.try_emplace(child.name, &child);
    return child;
}

IniSection* IniSection::findSection(std::string_view sectionName) {
    const auto it = index_.find(sectionName);
    return it == index_.end() ? nullptr : it->second;
}

IniSection IniSection::parseString(std::string_view text, bool expand) {
    return parseString(text, expand, text.size());
}

IniSection IniSection::parseString(std::string_view text, bool expand, std::size_t sourceSize) {
    IniSection root;
    ParseState state{&root, memoryLimit(sourceSize)};
    std::size_t index = 0;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t len = breakAt(text, i);
        if (len == 0) {
            ++i;
            continue;
        }
        root.parseLine(text.substr(start, i - start), index++, state);
        i += len;
        start = i;
    }
    if (start < text.size()) root.parseLine(text.substr(start), index, state);
    if (expand) root.expandReferences();
    return root;
}

void IniSection::parseFile(const std::string& path, bool expand) {
    std::string text;
    try {
        text = platform::readWholeFile(path, maxFileBytes);
    } catch (const platform::SystemError& e) {
        throw Exception(e.what());
    }
    ParseState state{this, memoryLimit(text.size())};
    std::size_t index = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        parseLine(std::string_view(text).substr(start, end - start), index++, state);
        start = end + 1;
    }
    if (expand) expandReferences();
}

void IniSection::parseLine(std::string_view line, std::size_t index, ParseState& state) {
    IniSection*& current = state.current;
    const std::string_view s = stripIni(line);
    if (s.empty() || s.front() == ';') return;

    if (s.size() >= 3 && s.front() == '[' && s.back() == ']') {
        current = this;
        const std::string_view header = s.substr(1, s.size() - 2);
        std::string_view sectionName = header;
        std::string_view parentName;
        if (const std::size_t colon = header.find(':'); colon != std::string_view::npos) {
            sectionName = stripIni(header.substr(0, colon));
            parentName = stripIni(header.substr(colon + 1));
        }
        forEachPiece(sectionName, '.', [&](std::string_view part) {
            if (IniSection* child = current->findSection(part)) {
                current = child;
            } else {
                state.spend(sectionCost(part), index);
                current = &current->addSection(std::string(part));
            }
        });
        // A one-byte parent name is ignored.
        if (parentName.size() >= 2) {
            const IniSection& from =
                parentName.front() == '.' ? getSectionByPath(parentName.substr(1))
                                          : current->parent->getSectionByPath(parentName);
            // Each inheritance copies; a chain of them could otherwise make a
            // small text take gigabytes.
            std::size_t copied = 0;
            for (const auto& [key, value] : from.keys) copied += keyCost(key, value);
            state.spend(copied, index);
            current->keys = from.keys;
        }
        return;
    }

    const std::vector<std::string> parts = splitLimit(s, '=', 2);
    if (parts.size() < 2) throw IniException("Syntax error at line " + std::to_string(index));
    std::string_view value = stripIni(parts[1]);
    if (value.size() >= 3 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    std::string key(stripIni(parts[0]));
    const auto it = current->keys.lower_bound(key);
    if (it != current->keys.end() && it->first == key) {
        state.spend(textCost(value), index);
        it->second = value;
    } else {
        state.spend(keyCost(key, value), index);
        current->keys.emplace_hint(it, std::move(key), value);
    }
}

const std::string& IniSection::getKey(const std::string& key) const {
    const auto it = keys.find(key);
    if (it == keys.end()) throw IniException("Key '" + key + "' does not exists");
    return it->second;
}

bool IniSection::hasSection(std::string_view sectionName) const {
    return index_.contains(sectionName);
}

IniSection& IniSection::getSection(std::string_view sectionName) {
    if (IniSection* child = findSection(sectionName)) return *child;
    throw IniException("Section '" + std::string(sectionName) + "' does not exists");
}

const IniSection& IniSection::getSection(std::string_view sectionName) const {
    return const_cast<IniSection*>(this)->getSection(sectionName);
}

IniSection& IniSection::getSectionByPath(std::string_view path) {
    if (path.empty()) return *this;
    IniSection* section = this;
    forEachPiece(path, '.', [&](std::string_view part) { section = &section->getSection(part); });
    return *section;
}

const IniSection& IniSection::getSectionByPath(std::string_view path) const {
    return const_cast<IniSection*>(this)->getSectionByPath(path);
}

IniSection& IniSection::topParent() {
    IniSection* top = this;
    while (top->parent) top = top->parent;
    return *top;
}

const IniSection& IniSection::topParent() const {
    return const_cast<IniSection*>(this)->topParent();
}

void IniSection::expandReferences() {
    // Depth first, each section before its children, through a stack.
    std::vector<IniSection*> pending{this};
    while (!pending.empty()) {
        IniSection* section = pending.back();
        pending.pop_back();
        for (auto& [key, value] : section->keys) value = section->expandValue(value);
        for (auto it = section->sections.rbegin(); it != section->sections.rend(); ++it)
            pending.push_back(&*it);
    }
}

// A reference with an empty name, "%%" or "%.%", names the empty key (which
// a line starting with "=" can set) of this section or of the top.
std::string IniSection::expandValue(const std::string& value) {
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t open = value.find('%', pos);
        const std::size_t close =
            open == std::string::npos ? std::string::npos : value.find('%', open + 1);
        if (close == std::string::npos) {
            out.append(value, pos);
            return out;
        }
        out.append(value, pos, open - pos);
        std::string_view ref = std::string_view(value).substr(open + 1, close - open - 1);
        IniSection* base = this;
        if (ref.starts_with('.')) {
            base = &topParent();
            ref.remove_prefix(1);
        }
        const std::size_t lastDot = ref.rfind('.');
        const std::string_view path = lastDot == std::string_view::npos ? "" : ref.substr(0, lastDot);
        const std::string key(lastDot == std::string_view::npos ? ref : ref.substr(lastDot + 1));
        out += base->getSectionByPath(path).getKey(key);
        pos = close + 1;
    }
}

std::vector<std::string> IniSection::splitLimit(std::string_view text, char delimiter, int limit) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    int cuts = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == delimiter && cuts < limit - 1) {
            parts.emplace_back(text.substr(start, i - start));
            start = i + 1;
            ++cuts;
        }
    }
    parts.emplace_back(text.substr(start));
    return parts;
}
