/*
 * Checks how IniSection turns ini text into a tree of named sections, how lookups and %references%
 * resolve in it, and how it behaves when copied, moved, nested deeply or grown too large. Most
 * parsing rules sit in one table whose texts run through parsed(), which flattens the tree, or the
 * error, into a string to compare. The other tests build trees from short texts and check parent
 * links and addresses, since each child points at its holder and every copy or move has to set
 * those pointers anew. Name lookups are compared with a plain search in child order, and the last
 * tests cover nesting depth and the memory limit.
 */
#include "dini.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cstbuilder.h"
#include "testutil.h"

namespace {

// One line per section, depth first: "path{key=value|key=value}". Also
// checks that every child points back at its holder.
void dumpInto(const IniSection& s, const std::string& path, std::string& out) {
    out += path + "{";
    bool first = true;
    // The expected strings rely on keys coming out in sorted order, not in the order read:
    // ParseFileAddsToTheTree reads m before k and still expects "{k=v|m=2}".
    for (const auto& [k, v] : s.keys) {
        out += (first ? "" : "|") + k + "=" + v;
        first = false;
    }
    out += "}";
    for (const auto& child : s.sections) {
        EXPECT_EQ(child.parent, &s) << "bad parent link of " << child.name;
        out += " ";
        // A section path ends in "]", so that bracket is cut before the next name is added: "[a]"
        // and child "b" give "[a.b]". The root's path is empty, which is why its children take the
        // other branch and start a new bracket. An empty name still adds its dot, so "[a..b]"
        // shows up as "[a]", "[a.]" and "[a..b]".
        dumpInto(child, path.empty() ? "[" + child.name + "]" : path.substr(0, path.size() - 1) + "." + child.name + "]", out);
    }
}

std::string dump(const IniSection& s) {
    std::string out;
    dumpInto(s, "", out);
    return out;
}

// The tree's dump, or "error: " and the message.
std::string parsed(const std::string& text) {
    try {
        const IniSection root = IniSection::parseString(text, false);
        // These are EXPECT checks because an ASSERT returns without a value and would not compile
        // in a function that returns a string. The root's name is checked here since the dump
        // leaves it out.
        EXPECT_EQ(root.name, "root");
        EXPECT_EQ(root.parent, nullptr);
        return dump(root);
    } catch (const IniException& e) {
        // Only IniException becomes text to compare; an exception of an unrelated type leaves this
        // function and fails the test that called it.
        return std::string("error: ") + e.what();
    }
}

// One row of the parser table. The field expected holds either a whole dump or "error: " and the
// exact message, so a row fixes the full tree and not just one key.
struct ParseCase {
    const char* what;
    std::string text;
    std::string expected;
};

const ParseCase parseCases[] = {
    {"header and key, inner blanks kept", "[Carset]\nName = My Cars  \n", "{} [Carset]{Name=My Cars}"},
    {"empty text", "", "{}"},
    {"keys before the first header go to the root", "k=v\n[a]\nx=1", "{k=v} [a]{x=1}"},
    {"quotes", "a = \"My Cars\"\nb = \"\"\nc = \"x\nd = \"x\"y\"\ne = \"", "{a=My Cars|b=\"\"|c=\"x|d=x\"y|e=\"}"},
    {"first '=' splits", "key = a = b", "{key=a = b}"},
    {"empty key and empty value", "= v\nk =", "{=v|k=}"},
    {"no comment after a value", "k = x ; y", "{k=x ; y}"},
    {"comment lines, ';' only at the start", "; note\n  ;x\n[a]\n;k=v", "{} [a]{}"},
    {"'#' is no comment", "# note", "error: Syntax error at line 0"},
    {"lines counted from 0 with blank and comment lines", "\n; c\nbad", "error: Syntax error at line 2"},
    {"blanks inside brackets kept", "[ Carset ]\nk=1", "{} [ Carset ]{k=1}"},
    {"blanks around a parent stripped", "[Base]\nk=1\n[ Carset : Base ]", "{} [Base]{k=1} [Carset]{k=1}"},
    {"[] is a key line", "[]", "error: Syntax error at line 0"},
    {"[x is a key line", "[x", "error: Syntax error at line 0"},
    {"[a=b] is a header", "[a=b]", "{} [a=b]{}"},
    {"note after a header", "[Carset] ; note", "error: Syntax error at line 0"},
    {"[root] is a child", "k=0\n[root]\nk=1", "{k=0} [root]{k=1}"},
    {"repeated header merges, last value wins", "[a]\nx=1\ny=1\n[b]\n[a]\ny=2\nz=3", "{} [a]{x=1|y=2|z=3} [b]{}"},
    {"dotted header, then its top section", "[a.b]\nk=1\n[a]\nm=2", "{} [a]{m=2} [a.b]{k=1}"},
    {"two dots make an empty name", "[a..b]", "{} [a]{} [a.]{} [a..b]{}"},
    {"parent from the enclosing section and from the root",
     "[aa]\nk=1\n[ss]\n[ss.uu]\nm=2\n[b : aa]\n[x : .aa]\n[ss.t : uu]",
     "{} [aa]{k=1} [ss]{} [ss.uu]{m=2} [ss.t]{m=2} [b]{k=1} [x]{k=1}"},
    {"'.uu' looks at the top level", "[ss]\n[ss.uu]\nm=2\n[ss.t : .uu]", "error: Section 'uu' does not exists"},
    {"'.u' is two bytes", "[ss]\n[ss.u]\nm=2\n[ss.t : .u]", "error: Section 'u' does not exists"},
    {"a child keeps what its parent held at the header",
     "[aa]\nk=1\n[b : aa]\nm=2\n[aa]\nk=3\nn=4", "{} [aa]{k=3|n=4} [b]{k=1|m=2}"},
    {"one-letter parent ignored", "[c]\nk=3\n[b : c]", "{} [c]{k=3} [b]{}"},
    {"two-letter parent copied", "[cc]\nk=3\n[b : cc]", "{} [cc]{k=3} [b]{k=3}"},
    {"one-letter missing parent ignored", "[b : z]", "{} [b]{}"},
    {"missing parent", "[b : zz]", "error: Section 'zz' does not exists"},
    {"parent replaces keys of a re-opened section", "[aa]\nk=1\n[b]\nz=9\n[b : aa]\ny=2", "{} [aa]{k=1} [b]{k=1|y=2}"},
    {"byte-order mark before a header", "\xEF\xBB\xBF[Carset]\nName=x", "error: Syntax error at line 0"},
    {"byte-order mark is part of a key", "\xEF\xBB\xBFk=v", "{\xEF\xBB\xBFk=v}"},
    {"CR LF", "[a]\r\nk = v\r\n\r\nbad\r\n", "error: Syntax error at line 3"},
    {"CR LF tree", "[a]\r\nk = v\r\n", "{} [a]{k=v}"},
    {"lone CR", "[a]\rk=v\rm=w", "{} [a]{k=v|m=w}"},
    {"other line breaks", "a=1\vb=2\fc=3\xC2\x85" "d=4\xE2\x80\xA8" "e=5\xE2\x80\xA9" "f=6", "{a=1|b=2|c=3|d=4|e=5|f=6}"},
    {"empty lines between breaks are counted", "\r\r\n\v\xE2\x80\xA8x", "error: Syntax error at line 4"},
    {"0x1C-0x1F are text", "a=1\x1E" "b=2\x1F", "{a=1\x1E" "b=2\x1F}"},
    {"Unicode white space stripped", "k =\xC2\xA0v\xE3\x80\x80\xE2\x80\x8A\xE1\x9A\x80", "{k=v}"},
    {"U+FEFF is no white space", "k = \xEF\xBB\xBFv", "{k=\xEF\xBB\xBFv}"},
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay in the same
// one as ParseCase. Reports then show the description instead of the raw struct.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.what; }

class ParseString : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseString, GivesTreeOrError) {
    EXPECT_EQ(parsed(GetParam().text), GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseString, testing::ValuesIn(parseCases),
                         [](const testing::TestParamInfo<ParseString::ParamType>& test) {
                             // Test names must be unique and may not hold blanks or punctuation,
                             // so the descriptions cannot serve as names. The row's index does, as
                             // in "text0"; inserting a row renames the ones after it.
                             return "text" + std::to_string(test.index);
                         });

TEST(IniSection, LookupsAndTheirErrors) {
    IniSection root = IniSection::parseString("[a]\nk=v\n[a.b]\n[a.b.c]\nx=1\n[a2]", false);
    EXPECT_TRUE(root.hasSection("a"));
    EXPECT_FALSE(root.hasSection("b"));  // only direct children
    EXPECT_EQ(root.getSection("a").getKey("k"), "v");
    // An empty path names the section itself, and comparing addresses shows that a reference into
    // the tree comes back, not a copy.
    EXPECT_EQ(&root.getSectionByPath(""), &root);
    EXPECT_EQ(root.getSectionByPath("a.b.c").getKey("x"), "1");
    EXPECT_EQ(&root.getSectionByPath("a.b.c").topParent(), &root);
    EXPECT_EQ(&root.topParent(), &root);

    // Runs a lookup and returns the text of its IniException, or "no error" if it went through, so
    // a lookup that wrongly succeeds shows up as a plain string mismatch.
    auto message = [](auto&& f) {
        try {
            f();
        } catch (const IniException& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    // Key and section names are case sensitive: "K" and "A" fail although "k" and "a" exist.
    EXPECT_EQ(message([&] { root.getSection("a").getKey("K"); }), "Key 'K' does not exists");
    EXPECT_EQ(message([&] { root.getSection("A"); }), "Section 'A' does not exists");
    // The walk gets through "a2" and fails on the next step, so the message names only the missing
    // part "b", not the whole path.
    EXPECT_EQ(message([&] { root.getSectionByPath("a2.b"); }), "Section 'b' does not exists");
}

TEST(IniSection, FirstChildOfANameAnswers) {
    IniSection root;
    // Unlike a repeated header, which merges into the section already there, addSection appends a
    // second child of the same name.
    root.addSection("x").keys["n"] = "1";
    root.addSection("x").keys["n"] = "2";
    EXPECT_EQ(root.getSection("x").getKey("n"), "1");
}

// Walks every link and checks it points into the given tree.
void expectLinked(const IniSection& s) {
    for (const auto& child : s.sections) {
        EXPECT_EQ(child.parent, &s);
        expectLinked(child);
    }
}

TEST(IniSection, LinksSurviveCopyMoveAndGrowth) {
    const std::string text = "[a.b.c]\nk=1\n[d]\n[d.e]\n";
    IniSection original = IniSection::parseString(text, false);
    // Held across the growth of another branch: adding 100 children under "d" must not move the
    // section this reference points to.
    IniSection& deep = original.getSectionByPath("a.b.c");
    for (int i = 0; i < 100; ++i) original.getSection("d").addSection(std::to_string(i));
    EXPECT_EQ(&original.getSectionByPath("a.b.c"), &deep);
    expectLinked(original);

    IniSection copy = original;
    expectLinked(copy);
    // A copied root is a root again, and its sections must lead up to the copy. A parent pointer
    // taken over unchanged would still lead into the original.
    EXPECT_EQ(copy.parent, nullptr);
    EXPECT_EQ(&copy.getSectionByPath("a.b.c").topParent(), &copy);
    // The new value proves that the copy shares no keys with the original. It also marks this
    // tree, so that the check for "2" after the move assignment below tells it from the "1" that
    // assigned held before.
    copy.getSectionByPath("a.b.c").keys["k"] = "2";
    EXPECT_EQ(deep.getKey("k"), "1");

    IniSection moved = std::move(copy);
    expectLinked(moved);
    EXPECT_EQ(&moved.getSectionByPath("a.b.c").topParent(), &moved);

    IniSection assigned;
    assigned = original;
    expectLinked(assigned);
    assigned = std::move(moved);
    expectLinked(assigned);
    EXPECT_EQ(assigned.getSectionByPath("a.b.c").getKey("k"), "2");

    std::vector<IniSection> many;
    for (int i = 0; i < 20; ++i) many.push_back(original);  // reallocations move them
    for (const auto& t : many) {
        expectLinked(t);
        EXPECT_EQ(&t.getSectionByPath("a.b.c").topParent(), &t);
    }
}

TEST(IniSection, AssigningAPartOfItselfKeepsLinks) {
    IniSection root = IniSection::parseString("[a.b]\nk=1\n[x]", false);
    // The source lies inside the target, so dropping the target's old children first would destroy
    // what is still to be read. Afterwards the root holds what "a" held: "b" has moved up one
    // level and "x" is gone.
    root = root.getSection("a");
    EXPECT_EQ(dump(root), "{} [b]{k=1}");

    IniSection other = IniSection::parseString("[a.b.c]\nk=1", false);
    IniSection& a = other.getSection("a");
    // The same overlap one level down, with a move. The section takes over the name, keys and
    // children of "b" but keeps its own place in the tree, so its parent is still other.
    a = std::move(a.getSection("b"));
    EXPECT_EQ(dump(other), "{} [b]{} [b.c]{k=1}");
    EXPECT_EQ(a.name, "b");
    EXPECT_EQ(a.parent, &other);
}

TEST(IniSection, SplitLimit) {
    using V = std::vector<std::string>;
    // The limit is the greatest number of parts, and the last part keeps the separators left over:
    // 2 gives "a" and "b=c". A limit of 0 acts as 1, and empty text gives one empty part, not
    // none.
    EXPECT_EQ(IniSection::splitLimit("a=b=c", '=', 2), (V{"a", "b=c"}));
    EXPECT_EQ(IniSection::splitLimit("a=b=c", '=', 3), (V{"a", "b", "c"}));
    EXPECT_EQ(IniSection::splitLimit("a=b=c", '=', 9), (V{"a", "b", "c"}));
    EXPECT_EQ(IniSection::splitLimit("a=b", '=', 1), (V{"a=b"}));
    EXPECT_EQ(IniSection::splitLimit("a=b", '=', 0), (V{"a=b"}));
    EXPECT_EQ(IniSection::splitLimit("=", '=', 2), (V{"", ""}));
    EXPECT_EQ(IniSection::splitLimit("", '=', 2), (V{""}));
}

TEST(IniSection, ExpandsReferences) {
    // A reference names a key by its path from the section it stands in, and a leading dot starts
    // at the root instead: "%s.k%" in the root and "%.s.k%" in "s.t" both give "v". A single
    // percent sign with no partner stays as text.
    const IniSection root = IniSection::parseString(
        "r = x %s.k% y %s.k% z\n"
        "one = 50%\n"
        "= E\n"
        "[s]\n"
        "k = v\n"
        "a = %b%\n"
        "b = %k%%k%\n"
        "top = %.one%-%.s.t.deep%\n"
        "[s.t]\n"
        "deep = longer value\n"
        "up = %.s.k%\n",
        true);
    EXPECT_EQ(root.getKey("r"), "x v y v z");
    EXPECT_EQ(root.getKey("one"), "50%");
    const IniSection& s = root.getSection("s");
    EXPECT_EQ(s.getKey("a"), "%k%%k%");  // b was not yet expanded, and is not rescanned
    EXPECT_EQ(s.getKey("b"), "vv");
    // The value put in for "%.one%" ends in a percent sign itself. It must not pair up with the
    // one that opens "%.s.t.deep%", which is why inserted text is skipped and not scanned again.
    EXPECT_EQ(s.getKey("top"), "50%-longer value");
    EXPECT_EQ(root.getSectionByPath("s.t").getKey("up"), "v");

    // A missing key and a missing section on the way to a key both throw. With expansion off, the
    // same text is kept as it stands.
    EXPECT_THROW(IniSection::parseString("a = %nokey%", true), IniException);
    EXPECT_THROW(IniSection::parseString("a = %s.k%", true), IniException);
    IniSection noExpand = IniSection::parseString("a = %nokey%", false);
    EXPECT_EQ(noExpand.getKey("a"), "%nokey%");
}

TEST(IniSection, EmptyReferenceNamesTheEmptyKey) {
    // Two percent signs side by side are a reference to the key with the empty name, not an
    // escaped percent sign. In "s", "%%%.%" splits into "%%", which gives the section's own "S",
    // and "%.%", which gives the root's "E".
    const IniSection root = IniSection::parseString("= E\nv = <%%>\n[s]\n= S\nw = %%%.%", true);
    EXPECT_EQ(root.getKey("v"), "<E>");
    EXPECT_EQ(root.getSection("s").getKey("w"), "SE");
}

TEST(IniSection, ParseFileAddsToTheTree) {
    const auto path = std::filesystem::temp_directory_path() / "lapsift_dini_test.ini";
    {
        // Binary mode keeps the CR LF pairs as written on every platform. The inner block closes
        // the stream, so the text is on disk before parseFile reads it.
        std::ofstream f(path, std::ios::binary);
        f << "top = %a.k%\r\n[a]\r\nk = v\r\n[b : .a]";
    }
    IniSection root = IniSection::parseString("old = 1\n[a]\nm = 2", false);
    root.parseFile(path.string(), true);
    // The file merges into what the tree already held. "b" inherits m=2, which came from the
    // earlier text, along with k=v from the file, and the last line counts although no line break
    // ends it.
    EXPECT_EQ(dump(root), "{old=1|top=v} [a]{k=v|m=2} [b]{k=v|m=2}");

    {
        std::ofstream f(path, std::ios::binary);
        f << "[a]\n\nbad\n";
    }
    try {
        IniSection other;
        other.parseFile(path.string(), false);
        ADD_FAILURE() << "no error";
    } catch (const IniException& e) {
        EXPECT_STREQ(e.what(), "Syntax error at line 2");
    }
    // The file is removed first, so the same path now names nothing and the last check covers a
    // file that cannot be opened.
    std::filesystem::remove(path);
    IniSection missing;
    EXPECT_THROW(missing.parseFile(path.string(), false), Exception);
}

// The first child of that name by a plain search, as lookups answered
// before they had an index.
const IniSection* firstNamed(const IniSection& s, std::string_view name) {
    for (const auto& child : s.sections)
        if (child.name == name) return &child;
    return nullptr;
}

// Every lookup by name in the tree, for the given names and the names of the
// children, answers as the plain search does.
void expectIndexAgrees(const IniSection& root, const std::vector<std::string>& names) {
    // An explicit list of sections still to visit takes the place of recursion. The pointers stay
    // valid because the tree is not changed during the walk.
    std::vector<const IniSection*> pending{&root};
    while (!pending.empty()) {
        const IniSection* s = pending.back();
        pending.pop_back();
        // Starts afresh from the given names for each section, so each one is also asked for names
        // it does not have and the failing lookups are covered too.
        std::vector<std::string> asked = names;
        for (const auto& child : s->sections) {
            asked.push_back(child.name);
            pending.push_back(&child);
        }
        for (const auto& name : asked) {
            const IniSection* first = firstNamed(*s, name);
            EXPECT_EQ(s->hasSection(name), first != nullptr) << s->name << " / " << name;
            if (first) EXPECT_EQ(&s->getSection(name), first) << s->name << " / " << name;
            else EXPECT_THROW(s->getSection(name), IniException) << s->name << " / " << name;
        }
    }
}

TEST(IniSection, IndexedLookupsAnswerAsAPlainSearch) {
    const std::vector<std::string> names{"a", "b", "c", "", "x", "root", "a.b", "A"};
    // Gives nested sections, empty names from the doubled and the lone dot, and a header that
    // opens "a" again. The parent ".b" is two bytes long, so it is really looked up and "b" has to
    // come before it.
    IniSection root = IniSection::parseString("[a.b]\n[c]\n[a..x]\n[b : a]\n[a]\n[.]\n[c.a : .b]", false);
    // Duplicates only come from addSection: the first answers.
    int added = 0;
    // The number stored under "n" tells the duplicates apart: the two added "x" hold 1 and 3, the
    // two added "c" hold 0 and 4.
    for (const char* n : {"c", "x", "a", "x", "c"}) root.addSection(n).keys["n"] = std::to_string(added++);
    // The expression takes only the seven values 0, 2, 4, 6, 8, 10 and 1, so 500 children share
    // seven names and each name has about 71 duplicates.
    for (int i = 0; i < 500; ++i) root.getSection("x").addSection(std::to_string(i % 7 * 13 % 11));
    expectIndexAgrees(root, names);
    EXPECT_EQ(root.getSection("c").keys.size(), 0u);  // the parsed one, not the added one

    IniSection copy = root;
    expectIndexAgrees(copy, names);
    EXPECT_NE(&copy.getSection("a"), &root.getSection("a"));
    IniSection moved = std::move(copy);
    expectIndexAgrees(moved, names);
    IniSection assigned;
    assigned = moved;
    expectIndexAgrees(assigned, names);
    assigned = std::move(moved);
    expectIndexAgrees(assigned, names);

    // A child assigned from a section of another name is found under it.
    IniSection& firstC = assigned.getSection("c");
    // The assignment changes the child's name from "c" to "b" while it stays in its place. That
    // place is ahead of the old "b", so lookups of "b" must now give this child, and lookups of
    // "c" the one added later.
    firstC = assigned.getSection("b");
    EXPECT_EQ(firstC.name, "b");
    expectIndexAgrees(assigned, names);
    EXPECT_EQ(&assigned.getSection("b"), &firstC);
    // A child moved out of is no longer found under its name; the next of
    // that name takes its place.
    IniSection taken = std::move(assigned.getSection("x"));
    expectIndexAgrees(assigned, names);
    expectIndexAgrees(taken, names);
    // The first "x", with n=1, was moved out, so the second one, added with n=3, answers now.
    EXPECT_EQ(assigned.getSection("x").getKey("n"), "3");
    // A part of the tree assigned over the tree itself.
    assigned = std::move(assigned.getSection("a"));
    expectIndexAgrees(assigned, names);
    EXPECT_TRUE(assigned.hasSection("b"));
}

TEST(IniSection, FindsChildrenByNameAmongMany) {
    std::string text;
    // The 20000 headers use 5000 names, so each section is opened four times and gathers four
    // keys. "s4321" gets k4321, k9321, k14321 and k19321.
    for (int i = 0; i < 20000; ++i) text += "[s" + std::to_string(i % 5000) + "]\nk" + std::to_string(i) + "=v\n";
    const IniSection root = IniSection::parseString(text, false);
    ASSERT_EQ(root.sections.size(), 5000u);
    int i = 0;
    for (const auto& child : root.sections) {
        EXPECT_EQ(child.name, "s" + std::to_string(i));  // file order
        EXPECT_EQ(child.keys.size(), 4u);
        ++i;
    }
    EXPECT_EQ(root.getSection("s4321").getKey("k19321"), "v");
}

// Walks down through the first children; returns the depth reached.
std::size_t depthOf(const IniSection& s, const IniSection** deepest = nullptr) {
    std::size_t depth = 0;
    const IniSection* at = &s;
    // Goes down in a loop, so the helper itself cannot run out of stack on the trees it measures.
    // A section without children gives depth 0 and is its own deepest.
    while (!at->sections.empty()) {
        EXPECT_EQ(at->sections.front().parent, at);
        at = &at->sections.front();
        ++depth;
    }
    if (deepest) *deepest = at;
    return depth;
}

TEST(IniSection, AnyDepthFitsTheStack) {
    // Deep enough to overflow the stack of any build if a walk recursed.
    constexpr std::size_t dots = 100000;
    // A header of n dots holds n+1 empty names, so the tree is dots + 1 levels deep. The value
    // "<%k%%.top%>" joins a key of the deepest section with one of the root, giving "<vT>".
    std::string text = "top = T\n[" + std::string(dots, '.') + "]\nk = v\nr = <%k%%.top%>\n";
    // A comment long enough for the memory that many sections take.
    text += "; " + std::string(dots * IniSection::sectionCost("") / 20, 'x') + "\n";
    {
        // The block ends the life of these trees before the next parse, so destroying a tree this
        // deep is tested here as well.
        IniSection root = IniSection::parseString(text, true);
        const IniSection* deepest = nullptr;
        ASSERT_EQ(depthOf(root, &deepest), dots + 1);
        EXPECT_EQ(deepest->getKey("r"), "<vT>");
        EXPECT_EQ(&deepest->topParent(), &root);

        IniSection copy = root;
        const IniSection* copyDeepest = nullptr;
        ASSERT_EQ(depthOf(copy, &copyDeepest), dots + 1);
        EXPECT_EQ(&copyDeepest->topParent(), &copy);
        EXPECT_EQ(copyDeepest->getKey("r"), "<vT>");

        IniSection moved = std::move(copy);
        EXPECT_EQ(depthOf(moved), dots + 1);
        moved = root;  // drops the old deep tree
        moved = IniSection();
        root.expandReferences();
        root = root.getSection("");  // a part of itself: the old tree above it goes
        // The new root was the old root's first child, so the tree is one level shallower than
        // before.
        EXPECT_EQ(depthOf(root), dots);
    }
    // A carset that deep in a file, with references left alone.
    const IniSection again = IniSection::parseString(text, false);
    EXPECT_EQ(depthOf(again), dots + 1);
}

// n headers that each copy the keys of aa again, after aa with one key of a
// 1000-byte value.
std::string copiesOfAa(std::size_t n) {
    std::string text = "[aa]\nk=" + std::string(1000, 'v') + "\n";
    for (std::size_t i = 0; i < n; ++i) text += "[bb : aa]\n";
    return text;
}

// The line is counted from 0, as in the syntax errors.
std::string limitFailure(std::size_t line, std::size_t limit) {
    return "Sections and keys at line " + std::to_string(line) + " exceed the memory limit of " +
           std::to_string(limit) + " bytes";
}

TEST(IniSection, TreesStayWithinAMemoryLimit) {
    constexpr std::size_t mib = std::size_t{1} << 20;
    // The limit is 24 times the text size but at least 1 MiB. mib / 24 rounds down to 43690, and
    // 24 times that is 1048560, just under 1 MiB, so the minimum still applies there.
    EXPECT_EQ(IniSection::memoryLimit(0), mib);
    EXPECT_EQ(IniSection::memoryLimit(mib / 24), mib);
    EXPECT_EQ(IniSection::memoryLimit(mib), 24 * mib);
    // What the containers really take, and more than the text that makes it.
    EXPECT_GE(IniSection::sectionCost(""), sizeof(IniSection) + 3 * sizeof(void*));
    // A section's name has to count for more than twice its length, while a key's value below
    // needs to count only once.
    EXPECT_GT(IniSection::sectionCost(std::string(100, 's')), IniSection::sectionCost("") + 200);
    EXPECT_GE(IniSection::keyCost("", ""), 2 * sizeof(std::string) + 3 * sizeof(void*));
    EXPECT_GT(IniSection::keyCost("k", std::string(100, 'v')), IniSection::keyCost("k", "") + 100);

    // Every copy of an inherited key counts, exactly up to the limit.
    const std::size_t key = IniSection::keyCost("k", std::string(1000, 'v'));
    // Takes off both sections and the key that "aa" holds itself; what is left, divided by the
    // cost of one key, is the number of copies that still fit. The division rounds down, so one
    // more copy goes over the limit.
    const std::size_t fits =
        (mib - IniSection::sectionCost("aa") - IniSection::sectionCost("bb") - key) / key;
    // The sum above assumes a limit of exactly 1 MiB, which holds only while the text is shorter
    // than mib / 24 bytes.
    ASSERT_LT(copiesOfAa(fits + 1).size(), mib / 24);
    EXPECT_EQ(IniSection::parseString(copiesOfAa(fits), false).getSection("bb").getKey("k").size(), 1000u);
    EXPECT_EQ(failure([&] { IniSection::parseString(copiesOfAa(fits + 1), false); }),
              limitFailure(2 + fits, mib));
    // The limit grows with the text, or with the file it came from.
    const std::string padded = copiesOfAa(fits + 1) + "; " + std::string(mib / 16, 'x') + "\n";
    EXPECT_NO_THROW(IniSection::parseString(padded, false));
    EXPECT_NO_THROW(IniSection::parseString(copiesOfAa(fits + 1), false, mib / 16));

    // Texts whose every few bytes would make a section or a key of a hundred
    // and more: each is refused part of the way in, never after.
    struct Shape {
        const char* what;
        std::string text;
    };
    std::string oneByteKeys;
    for (int s = 0; oneByteKeys.size() < mib / 2; ++s) {
        oneByteKeys += "[s" + std::to_string(s) + "]\n";
        for (char k = 'A'; k <= 'Z'; ++k) oneByteKeys += std::string(1, k) + "=\n";
    }
    std::string dotted = "[a";
    while (dotted.size() < mib / 2) dotted += ".a";
    const Shape shapes[] = {
        {"one header of dots", "[" + std::string(mib / 2, '.') + "]\nk=v\n"},
        {"one header of nested names", dotted + "]\nk=v\n"},
        {"keys of one byte", oneByteKeys},
        {"a chain of inheriting sections", cstb::inheritanceChain(10000)},
    };
    for (const Shape& shape : shapes) {
        // Only the start of the message and the limit are compared, since the line where the limit
        // is reached differs from shape to shape. Each text has to be longer than mib / 24 bytes,
        // or the message would give the 1 MiB minimum instead of 24 times its size.
        const std::string message = failure([&] { IniSection::parseString(shape.text, false); });
        EXPECT_EQ(message.rfind("Sections and keys at line ", 0), 0u) << shape.what << ": " << message;
        EXPECT_NE(message.find(" exceed the memory limit of " + std::to_string(24 * shape.text.size()) +
                               " bytes"),
                  std::string::npos)
            << shape.what << ": " << message;
    }

    // parseFile counts the same way.
    const auto path = std::filesystem::temp_directory_path() / "lapsift_dini_limit.ini";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before it is parsed.
    std::ofstream(path, std::ios::binary) << copiesOfAa(fits + 1);
    IniSection fromFile;
    EXPECT_EQ(failure([&] { fromFile.parseFile(path.string(), false); }), limitFailure(2 + fits, mib));
    std::filesystem::remove(path);
}

}  // namespace
