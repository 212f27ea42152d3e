// libFuzzer target: any bytes, as UTF-8 text, through the INI reader, then
// every lookup on the tree it gives (or the IniException that refuses the
// text). The lookups are checked against plain walks of the tree, and a copy
// and a move must give the same tree. Anything else than an IniException
// from the parse (a crash, a sanitizer report, a wrong answer) is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dini.h"
#include "gemplus.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// The first child of that name by a plain search.
const IniSection* firstNamed(const IniSection& s, std::string_view name) {
    for (const auto& child : s.sections)
        if (child.name == name) return &child;
    return nullptr;
}

// A text of the whole tree, depth first; built without recursion, as a tree
// may be deeper than the stack.
std::string dump(const IniSection& root) {
    std::string out;
    std::vector<std::pair<const IniSection*, std::size_t>> pending{{&root, 0}};
    while (!pending.empty()) {
        const auto [s, depth] = pending.back();
        pending.pop_back();
        out += std::to_string(depth) + "[" + s->name + "]";
        for (const auto& [k, v] : s->keys) out += k + "=" + v + "\n";
        for (auto it = s->sections.rbegin(); it != s->sections.rend(); ++it) pending.emplace_back(&*it, depth + 1);
    }
    return out;
}

constexpr std::size_t maxPathDepth = 16;

// Every section: its links, the lookups of its children by name, its keys,
// and for the shallow ones their path from the root.
void checkLookups(const IniSection& root) {
    struct At {
        const IniSection* section;
        std::size_t depth;
        std::string path;
    };
    std::vector<At> pending{{&root, 0, ""}};
    while (!pending.empty()) {
        At at = std::move(pending.back());
        pending.pop_back();
        const IniSection& s = *at.section;
        std::set<std::string_view> names;
        for (const auto& child : s.sections) {
            check(child.parent == &s);
            // A parse never makes two children of one name, so each child
            // is the first of its name.
            check(names.insert(child.name).second);
            check(s.hasSection(child.name));
            check(&s.getSection(child.name) == &child);
            // Paths get long in deep trees; the shallow part is enough.
            std::string path;
            if (at.depth < maxPathDepth) path = at.depth == 0 ? child.name : at.path + "." + child.name;
            pending.push_back({&child, at.depth + 1, std::move(path)});
        }
        for (const char* name : {"", "Carset", "\xFF"}) check(s.hasSection(name) == (firstNamed(s, name) != nullptr));
        for (const auto& [k, v] : s.keys) check(&s.getKey(k) == &v);
        if (at.depth <= maxPathDepth) {
            // Names hold no dots, so the path leads back here (an empty
            // path is the root itself).
            if (!at.path.empty()) check(&root.getSectionByPath(at.path) == &s);
            check(&s.topParent() == &root);
        }
    }
}

// Runs f and tells whether it threw Exception. Throws are few on purpose:
// under AddressSanitizer each one makes the next calls slow.
template <class F>
bool throws(F f) {
    try {
        f();
    } catch (const Exception&) {
        return true;
    }
    return false;
}

// The carset lookups of the program on the tree, for its own sections and
// keys and for those that the program asks for.
void checkCarsetLookups(const IniSection& tree) {
    if (!carsetLoaded(tree)) {
        check(!hasKey("Carset", "CarDir", tree));
        return;
    }
    check(throws([&] { tree.getSection("\xFF"); }) == !tree.hasSection("\xFF"));
    for (const auto& s : tree.sections) {
        if (&tree.getSection(s.name) != &s) continue;
        for (const auto& [k, v] : s.keys) {
            check(hasKey(s.name, k, tree));
            check(cstString(s.name, k, tree) == v);
        }
    }
    bool missingTried = false;
    for (const char* section : {"Carset", "Car0", "Car6", "Car-1"}) {
        for (const char* key : {"Name", "CarDir", "Year", "Team", "Engine", "Engines", ""}) {
            if (hasKey(section, key, tree)) {
                check(cstString(section, key, tree) == tree.getSection(section).getKey(key));
            } else if (!missingTried) {
                missingTried = true;
                check(throws([&] { cstString(section, key, tree); }));
            }
        }
    }
    if (hasKey("Carset", "Year", tree)) throws([&] { cstShort("Carset", "Year", tree); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    IniSection root;
    try {
        root = IniSection::parseString(text, false);
    } catch (const IniException&) {
        return 0;
    }
    checkLookups(root);
    checkCarsetLookups(root);

    const std::string before = dump(root);
    IniSection copy = root;
    check(dump(copy) == before);
    checkLookups(copy);
    IniSection moved = std::move(copy);
    check(dump(moved) == before);
    checkLookups(moved);
    // A part of the tree over the whole.
    if (!moved.sections.empty()) {
        const std::string part = dump(moved.sections.front());
        moved = std::move(moved.sections.front());
        check(dump(moved) == part);
        checkLookups(moved);
    }
    return 0;
}
