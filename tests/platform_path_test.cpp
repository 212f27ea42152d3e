// Platform services that lapsift's output side relies on: the absolute form
// of the output name and whether a name is taken.
#include <gtest/gtest.h>

#include <filesystem>
#include <span>

#include "platform.h"
#include "process.h"

namespace {

// Chosen at run time, so both tables compile on every platform and one of them is used.
bool windowsRules() { return platform::pathSeparator() == '\\'; }

// The directory plays the part of the working folder. It is passed as text, so the folders in the
// tables need not exist.
struct PathCase {
    const char* directory;
    const char* name;
    platform::AbsoluteRule rule;
    const char* shown;
};

constexpr auto output = platform::AbsoluteRule::output;
constexpr auto search = platform::AbsoluteRule::search;

const PathCase windowsCases[] = {
    {"C:\\games\\gpl", "out.txt", output, "C:\\games\\gpl\\out.txt"},
    {"C:\\games\\gpl", "..\\out.txt", output, "C:\\games\\gpl\\..\\out.txt"},
    {"C:\\games\\gpl", "\\out.txt", output, "C:\\out.txt"},
    {"C:\\games\\gpl", "/out.txt", output, "C:/out.txt"},
    {"C:\\games\\gpl", "D:\\out.txt", output, "D:\\out.txt"},
    {"C:\\games\\gpl", "d:/out.txt", output, "d:/out.txt"},
    {"C:\\games\\gpl", "\\\\srv\\share\\out.txt", output, "\\\\srv\\share\\out.txt"},
    {"C:\\", "out.txt", output, "C:\\out.txt"},
    {"C:\\", "out.txt", search, "C:\\\\out.txt"},
    // A network folder: a rooted name goes below its share, not its "drive".
    {"\\\\server\\share\\dir", "\\name", output, "\\\\server\\share\\name"},
    {"\\\\server\\share\\dir\\sub", "/name", output, "\\\\server\\share/name"},
    {"\\\\server\\share", "\\name", output, "\\\\server\\share\\name"},
    {"\\\\server\\share\\", "\\name", output, "\\\\server\\share\\name"},
    {"//server/share/dir", "\\name", output, "//server/share\\name"},
    {"\\\\server\\share\\dir", "rel.txt", output, "\\\\server\\share\\dir\\rel.txt"},
    {"\\\\server\\share\\", "rel.txt", output, "\\\\server\\share\\rel.txt"},
    {"\\\\?\\UNC\\server\\share\\dir", "\\name", output, "\\\\?\\UNC\\server\\share\\name"},
    {"\\\\?\\C:\\dir", "\\name", output, "\\\\?\\C:\\name"},
    {"\\\\server\\share\\dir", "\\GPL\\Mods\\GEM+\\a.cst", search, "\\\\server\\share\\GPL\\Mods\\GEM+\\a.cst"},
};

// A rooted name is already absolute here and replaces the directory. The root folder shows the
// same difference between the rules: /out.txt for output, //out.txt for search.
const PathCase posixCases[] = {
    {"/home/u", "out.txt", output, "/home/u/out.txt"},
    {"/home/u", "../out.txt", output, "/home/u/../out.txt"},
    {"/home/u", "/tmp/out.txt", output, "/tmp/out.txt"},
    {"/", "out.txt", output, "/out.txt"},
    {"/", "out.txt", search, "//out.txt"},
    {"/home/u", "cst/a.cst", search, "/home/u/cst/a.cst"},
};

}  // namespace

TEST(AbsolutePathIn, JoinsByThePlatformsRules) {
    // Both arms are made spans because bare arrays of different lengths would decay to pointers
    // here and lose their sizes.
    const std::span<const PathCase> cases = windowsRules() ? std::span<const PathCase>(windowsCases)
                                                           : std::span<const PathCase>(posixCases);
    for (const PathCase& c : cases)
        EXPECT_EQ(platform::absolutePathIn(c.directory, c.name, c.rule), c.shown)
            << c.directory << " + " << c.name << (c.rule == search ? " (search)" : "");
}

// The search keeps one such path for every carset file it sees: from a deep
// working folder a doubled block per path was the largest part of the run.
TEST(AbsolutePathIn, HoldsABlockOfItsOwnSize) {
    const char sep = platform::pathSeparator();
    // Each pass of the loop adds 251 characters, so 16 passes take the folder to 4016 characters
    // on POSIX and 4018 with the drive in front.
    std::string deep = windowsRules() ? "C:" : "";
    while (deep.size() < 3800) deep += sep + std::string(250, 'd');
    // This name has 3007 characters by itself, so the result passes the 3000 mark even though a
    // rooted name drops the deep folder.
    const std::string rooted = std::string(1, sep) + std::string(3000, 'r') + sep + "a.cst";
    for (const std::string& name : {std::string("cst") + sep + "a.cst", rooted})
        for (auto rule : {output, search}) {
            // The capacity is measured on the returned string itself; a copy could get a fresh
            // block of fitting size and hide the spare room.
            const std::string shown = platform::absolutePathIn(deep, name, rule);
            EXPECT_GT(shown.size(), 3000u);
            // Some standard libraries round a string's block up to a multiple of 16, which leaves
            // at most 15 characters unused. A block doubled while growing would exceed that by
            // far.
            EXPECT_LE(shown.capacity(), shown.size() + 15) << name.substr(0, 8) << (rule == search ? " (search)" : "");
        }
}

TEST(AbsolutePathIn, AgreesWithTheWorkingFolder) {
    // Read once for all comparisons, so the working folder must not change while the loop runs.
    const std::string here = platform::currentDirectory();
    for (const char* name : {"out.txt", "sub/out.txt"})
        for (auto rule : {output, search})
            EXPECT_EQ(platform::absolutePath(name, rule), platform::absolutePathIn(here, name, rule)) << name;
}

TEST(EntryExists, AnythingUnderTheNameCounts) {
    TempDir dir;
    dir.write("file.txt", "x");
    std::filesystem::create_directory(dir.file("folder"));
    EXPECT_TRUE(platform::entryExists(dir.file("file.txt")));
    EXPECT_TRUE(platform::entryExists(dir.file("folder")));
    EXPECT_FALSE(platform::entryExists(dir.file("none.txt")));
    // A missing parent folder also gives a plain false.
    EXPECT_FALSE(platform::entryExists(dir.file("none/file.txt")));

    std::error_code ec;
    // The target is never created, so the link dangles. The error code form keeps a refusal, as on
    // Windows without the needed right, from throwing, and the test is then skipped after the
    // checks above have run.
    std::filesystem::create_symlink(dir.file("gone.txt"), dir.file("link.txt"), ec);
    if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
    // The link itself takes up the name, although attributes, which follows it to the target,
    // finds nothing. Testing for a free name through attributes would therefore miss a dangling
    // link.
    EXPECT_TRUE(platform::entryExists(dir.file("link.txt")));
    EXPECT_FALSE(platform::attributes(dir.file("link.txt")).ok);  // its target is gone
}
