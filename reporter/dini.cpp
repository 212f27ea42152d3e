#include "dini.h"

#include <array>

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

// Cuts at every delimiter; empty pieces are kept.
std::vector<std::string_view> splitAll(std::string_view text, char delimiter) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(delimiter, start);
        if (at == std::string_view::npos) break;
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

}  // namespace

std::string_view stripIni(std::string_view text) {
    while (std::size_t n = whiteAtFront(text)) text.remove_prefix(n);
    while (std::size_t n = whiteAtBack(text)) text.remove_suffix(n);
    return text;
}

IniSection::IniSection(const IniSection& other)
    : name(other.name), sections(other.sections), keys(other.keys) {
    adoptChildren();
}

IniSection::IniSection(IniSection&& other) noexcept
    : name(std::move(other.name)), sections(std::move(other.sections)), keys(std::move(other.keys)) {
    adoptChildren();
}

IniSection& IniSection::operator=(const IniSection& other) {
    // Through a copy: other may be a section inside this tree.
    if (this != &other) *this = IniSection(other);
    return *this;
}

IniSection& IniSection::operator=(IniSection&& other) noexcept {
    if (this == &other) return *this;
    // Take other's contents out first: other may live inside this->sections.
    std::string n = std::move(other.name);
    std::list<IniSection> s = std::move(other.sections);
    std::map<std::string, std::string> k = std::move(other.keys);
    name = std::move(n);
    sections = std::move(s);
    keys = std::move(k);
    adoptChildren();
    return *this;
}

void IniSection::adoptChildren() {
    for (auto& child : sections) child.parent = this;
}

IniSection& IniSection::addSection(std::string sectionName) {
    sections.emplace_back(std::move(sectionName), this);
    return sections.back();
}

IniSection IniSection::parseString(std::string_view text, bool expand) {
    IniSection root;
    IniSection* current = &root;
    std::size_t index = 0;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t len = breakAt(text, i);
        if (len == 0) {
            ++i;
            continue;
        }
        root.parseLine(text.substr(start, i - start), index++, current);
        i += len;
        start = i;
    }
    if (start < text.size()) root.parseLine(text.substr(start), index, current);
    if (expand) root.expandReferences();
    return root;
}

void IniSection::parseFile(const std::string& path, bool expand) {
    std::string text;
    try {
        text = platform::readWholeFile(path);
    } catch (const platform::SystemError& e) {
        throw Exception(e.what());
    }
    IniSection* current = this;
    std::size_t index = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        parseLine(std::string_view(text).substr(start, end - start), index++, current);
        start = end + 1;
    }
    if (expand) expandReferences();
}

void IniSection::parseLine(std::string_view line, std::size_t index, IniSection*& current) {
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
        for (std::string_view part : splitAll(sectionName, '.')) {
            current = current->hasSection(part) ? &current->getSection(part)
                                                : &current->addSection(std::string(part));
        }
        // A one-byte parent name is ignored.
        if (parentName.size() >= 2) {
            const IniSection& from =
                parentName.front() == '.' ? getSectionByPath(parentName.substr(1))
                                          : current->parent->getSectionByPath(parentName);
            current->keys = from.keys;
        }
        return;
    }

    const std::vector<std::string> parts = splitLimit(s, '=', 2);
    if (parts.size() < 2) throw IniException("Syntax error at line " + std::to_string(index));
    std::string_view value = stripIni(parts[1]);
    if (value.size() >= 3 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    current->keys[std::string(stripIni(parts[0]))] = std::string(value);
}

const std::string& IniSection::getKey(const std::string& key) const {
    const auto it = keys.find(key);
    if (it == keys.end()) throw IniException("Key '" + key + "' does not exists");
    return it->second;
}

bool IniSection::hasSection(std::string_view sectionName) const {
    for (const auto& child : sections)
        if (child.name == sectionName) return true;
    return false;
}

IniSection& IniSection::getSection(std::string_view sectionName) {
    for (auto& child : sections)
        if (child.name == sectionName) return child;
    throw IniException("Section '" + std::string(sectionName) + "' does not exists");
}

const IniSection& IniSection::getSection(std::string_view sectionName) const {
    return const_cast<IniSection*>(this)->getSection(sectionName);
}

IniSection& IniSection::getSectionByPath(std::string_view path) {
    if (path.empty()) return *this;
    IniSection* section = this;
    for (std::string_view part : splitAll(path, '.')) section = &section->getSection(part);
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
    for (auto& [key, value] : keys) value = expandValue(value);
    for (auto& child : sections) child.expandReferences();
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
