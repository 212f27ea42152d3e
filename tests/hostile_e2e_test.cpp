// lapsift off the happy path: hostile inputs and failing surroundings. Each
// case must end by itself, with its exit code and a message that says what
// went wrong; none may crash, hang or report success while losing the report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "cstbuilder.h"
#include "process.h"
#include "rpybuilder.h"
#include "testutil.h"

namespace {

struct RunSetup {
    std::vector<std::string> args;
    RunOptions options;
    // A command that runs lapsift with the arguments that follow it.
    std::vector<std::string> through = {};
};

struct HostileCase {
    const char* name;
    // Prepares the files of the case in dir and says how to run lapsift.
    std::function<RunSetup(const TempDir& dir)> prepare;
    int exitCode;
    // Standard error must hold this text ("" takes any).
    std::string errPart;
    // Cases that need what only POSIX has (FIFOs, /proc, /dev/full).
    bool posixOnly = false;
    // A file below the case's folder that the run must leave as it was.
    std::string unchanged = {};
    // Standard error must not hold this text ("" checks nothing).
    std::string errAbsent = {};
    // Runs under a limit of address space, which a sanitizer's own
    // reservations exceed.
    bool limitsMemory = false;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

RunOptions stdoutTo(const std::string& path) {
    RunOptions o;
    o.stdoutPath = path;
    return o;
}

// Standard input holds this answer to lapsift's question.
RunOptions answering(const std::string& text) {
    RunOptions o;
    o.stdinText = text;
    return o;
}

RunOptions stdoutClosed() {
    RunOptions o;
    o.closeStdout = true;
    return o;
}

bool onWindows() { return LAPSIFT_EXE[std::char_traits<char>::length(LAPSIFT_EXE) - 1] == 'e'; }

std::string nullDevice() { return onWindows() ? "NUL" : "/dev/null"; }

// The small replay (car directory gp1967) as race.rpy in dir.
std::string replayIn(const TempDir& dir) {
    return dir.write("race.rpy", rpyb::buildReplay(rpyb::smallReplay()));
}

// A carset for the small replay at rel below dir, folders made as needed.
std::string carsetAt(const TempDir& dir, const std::string& rel) {
    std::filesystem::create_directories(std::filesystem::path(dir.file(rel)).parent_path());
    return dir.write(rel, cstb::buildCarset(cstb::carset1967()));
}

RunOptions withEnv(std::vector<std::string> env) {
    RunOptions options;
    options.env = std::move(env);
    return options;
}

std::string fifoAt(const TempDir& dir, const std::string& rel) {
    std::filesystem::create_directories(std::filesystem::path(dir.file(rel)).parent_path());
    if (!makeFifo(dir.file(rel))) throw std::runtime_error("cannot make a FIFO " + dir.file(rel));
    return dir.file(rel);
}

// A carset with a section nested deeper than any stack could recurse, and a
// comment that makes it large enough for the memory of its sections.
std::string deepCarset() {
    return "[" + std::string(400000, '.') + "]\r\nk=v\r\n; " + std::string(5000000, 'x') + "\r\n";
}

// A carset for "gp1967" whose sections each inherit from the one before:
// its copies of keys would grow with the square of its length.
std::string chainCarset() { return "[Carset]\r\nCarDir=gp1967\r\n" + cstb::inheritanceChain(10000); }

// One header of a million dots: a million sections from as many bytes.
std::string dotsCarset() { return "[" + std::string(1000000, '.') + "]\r\nk=v\r\n"; }

// A file that claims more than the most a carset may hold, without taking
// the disk space.
std::string hugeCarset(const TempDir& dir, const std::string& rel) {
    std::filesystem::create_directories(std::filesystem::path(dir.file(rel)).parent_path());
    const std::string path = dir.write(rel, "");
    std::filesystem::resize_file(path, (std::uintmax_t{64} << 20) + 1);
    return path;
}

// The search's choice among n carsets for gp1967 in ./cst, a.cst to the
// n-th letter: those named in plain have no "Engines" key.
RunSetup searchAmong(const TempDir& dir, const std::string& names, const std::string& plain) {
    std::filesystem::create_directory(dir.file("cst"));
    for (char name : names) {
        cstb::CarsetDesc c = cstb::carset1967();
        if (plain.find(name) == std::string::npos) c.engines = "V8";
        dir.write("cst/" + std::string(1, name) + ".cst", cstb::buildCarset(c));
    }
    return RunSetup{{"--cst-auto", replayIn(dir)}, {}};
}

// The report of a run limited to files of 1 KiB (ulimit -f).
RunSetup underFileSizeLimit(const TempDir& dir, std::vector<std::string> args, RunOptions options = {}) {
    args.push_back(replayIn(dir));
    return RunSetup{std::move(args), std::move(options), {"/usr/bin/prlimit", "--fsize=1024"}};
}

// A carset for "gp1967" that takes more than 24 MiB to load, and a run of
// lapsift with it under an address-space limit of 24 MiB (ulimit -v), in
// which a run with the built-in names fits.
RunSetup underMemoryLimit(const TempDir& dir, std::vector<std::string> args) {
    std::filesystem::create_directory(dir.file("cst"));
    dir.write("cst/big.cst", "[Carset]\r\nCarDir=gp1967\r\n[Car0]\r\nTeam=" + std::string(12 << 20, 'x') + "\r\n");
    args.push_back(replayIn(dir));
    return RunSetup{std::move(args), {}, {"/usr/bin/prlimit", "--as=25165824"}};
}

// A replay whose tape makes the file larger than the address space that a
// limit of 24 MiB leaves (ulimit -v), without taking the disk space: room
// for the whole file is reserved as it is opened.
RunSetup replayBeyondMemoryLimit(const TempDir& dir) {
    const std::string path = replayIn(dir);
    std::filesystem::resize_file(path, std::uintmax_t{64} << 20);
    return RunSetup{{path}, {}, {"/usr/bin/prlimit", "--as=25165824"}};
}

// A run on the replay with the carset named with "--cst", or found by
// "--cst-auto" in ./cst.
RunSetup withCarset(const TempDir& dir, const std::string& name, const std::string& bytes, bool search) {
    if (!search) return RunSetup{{replayIn(dir), "--cst", dir.write(name, bytes)}, {}};
    std::filesystem::create_directory(dir.file("cst"));
    dir.write("cst/" + name, bytes);
    return RunSetup{{replayIn(dir), "--cst-auto"}, {}};
}

const HostileCase hostileCases[] = {
    {"missing replay",
     [](const TempDir& dir) { return RunSetup{{dir.file("none.rpy")}, {}}; },
     1, "Error: cannot read "},
    // Only regular files are read: a FIFO would block the run for good, a
    // device might never end.
    {"FIFO as the replay",
     [](const TempDir& dir) { return RunSetup{{fifoAt(dir, "f.rpy")}, {}}; },
     1, "f.rpy: it is a FIFO, not a regular file\n", true},
    {"FIFO as the carset",
     [](const TempDir& dir) { return RunSetup{{"--cst", fifoAt(dir, "f.cst"), replayIn(dir)}, {}}; },
     2, "f.cst: it is a FIFO, not a regular file\n", true},
    {"FIFO among the carsets searched",
     [](const TempDir& dir) {
         fifoAt(dir, "cst/a.cst");
         carsetAt(dir, "cst/b.cst");
         return RunSetup{{"--cst-auto", replayIn(dir)}, {}};
     },
     0, "/cst/b.cst\n", true},
    {"endless device as the carset",
     [](const TempDir& dir) { return RunSetup{{"--cst", "/dev/zero", replayIn(dir)}, {}}; },
     2, "Error: cannot read /dev/zero: it is a character device, not a regular file\n", true},
    {"null device as the replay",
     [](const TempDir&) { return RunSetup{{nullDevice()}, {}}; },
     1, ": it is a character device, not a regular file\n"},
    {"null device as the carset",
     [](const TempDir& dir) { return RunSetup{{"--cst", nullDevice(), replayIn(dir)}, {}}; },
     2, ": it is a character device, not a regular file\n"},
    // A carset that cannot be read is a failure, not an empty carset.
    {"carset that fails to read",
     [](const TempDir& dir) { return RunSetup{{"--cst", "/proc/self/mem", replayIn(dir)}, {}}; },
     2, "Error: /proc/self/mem: Input/output error\n", true},
    // The game's drive C under wine.
    {"carset in the wine prefix",
     [](const TempDir& dir) {
         carsetAt(dir, "prefix/drive_c/Sierra/gpl/Mods/GEM+/gp67.cst");
         return RunSetup{{"--cst-auto", replayIn(dir)}, withEnv({"WINEPREFIX=" + dir.file("prefix")})};
     },
     0, "/prefix/drive_c/Sierra/gpl/Mods/GEM+/gp67.cst\n", true},
    {"carset in the home's wine prefix",
     [](const TempDir& dir) {
         carsetAt(dir, "home/.wine/drive_c/Program Files (x86)/GPL/Mods/GEM+/gp67.cst");
         return RunSetup{{"--cst-auto", replayIn(dir)}, withEnv({"WINEPREFIX", "HOME=" + dir.file("home")})};
     },
     0, "/home/.wine/drive_c/Program Files (x86)/GPL/Mods/GEM+/gp67.cst\n", true},
    // A report that standard output does not take is a failure.
    {"report to a full standard output",
     [](const TempDir& dir) { return RunSetup{{replayIn(dir)}, stdoutTo("/dev/full")}; },
     1, "Cannot write standard output: ", true},
    {"report to a closed standard output",
     [](const TempDir& dir) { return RunSetup{{replayIn(dir)}, stdoutClosed()}; },
     1, "Cannot write standard output: "},
    {"usage to a full standard output",
     [](const TempDir&) { return RunSetup{{"--help"}, stdoutTo("/dev/full")}; },
     1, "Cannot write standard output: ", true},
    {"version to a closed standard output",
     [](const TempDir&) { return RunSetup{{"--version"}, stdoutClosed()}; },
     1, "Cannot write standard output: "},
    // A dangling link is a name under which something exists; no answer to
    // the question leaves it alone.
    {"dangling link as the output",
     [](const TempDir& dir) {
         std::filesystem::create_symlink(dir.file("gone.txt"), dir.file("link.txt"));
         return RunSetup{{replayIn(dir), "-o", "link.txt"}, {}};
     },
     4, "Output file link.txt already exists. Overwrite ? (Y/N): ", true},
    // The named carset is refused as the output, before any question.
    {"carset named as the output",
     [](const TempDir& dir) {
         dir.write("mine.cst", cstb::buildCarset(cstb::carset1967()));
         return RunSetup{{"--cst", "mine.cst", "-o", "mine.cst", "--force", replayIn(dir)}, {}};
     },
     1, "Error: output file mine.cst is the carset file itself"},
    {"carset under another name as the output",
     [](const TempDir& dir) {
         dir.write("mine.cst", cstb::buildCarset(cstb::carset1967()));
         return RunSetup{{"--cst", "mine.cst", "-o", "./mine.cst", replayIn(dir)}, answering("y\n")};
     },
     1, "Error: output file ./mine.cst is the carset file itself"},
    // No recursion that the depth of a carset's sections controls.
    {"deeply nested carset",
     [](const TempDir& dir) { return withCarset(dir, "d.cst", deepCarset(), false); }, 0, ""},
    {"deeply nested carset in a search folder",
     [](const TempDir& dir) { return withCarset(dir, "d.cst", deepCarset(), true); }, 0, ""},
    {"carset inheriting in a long chain",
     [](const TempDir& dir) { return withCarset(dir, "c.cst", chainCarset(), false); },
     2, "c.cst: Sections and keys at line "},
    // Skipped like any carset that fails to load.
    {"carset inheriting in a long chain in a search folder",
     [](const TempDir& dir) { return withCarset(dir, "c.cst", chainCarset(), true); }, 0, ""},
    // Memory stays a small multiple of the carset, whatever its shape.
    {"carset of a million empty sections",
     [](const TempDir& dir) { return withCarset(dir, "d.cst", dotsCarset(), false); },
     2, "d.cst: Sections and keys at line 0 exceed the memory limit of 24000216 bytes\n"},
    {"carset of a million empty sections beside one that matches",
     [](const TempDir& dir) {
         carsetAt(dir, "cst/b.cst");
         return withCarset(dir, "a.cst", dotsCarset(), true);
     },
     0, "/cst/b.cst\n"},
    // A carset is read up to a limit, and a file past it not at all.
    {"carset larger than a carset may be",
     [](const TempDir& dir) { return RunSetup{{"--cst", hugeCarset(dir, "big.cst"), replayIn(dir)}, {}}; },
     2, "big.cst: the file is too large: more than 64 MiB\n"},
    {"carset larger than a carset may be beside one that matches",
     [](const TempDir& dir) {
         hugeCarset(dir, "cst/a.cst");
         carsetAt(dir, "cst/b.cst");
         return RunSetup{{"--cst-auto", replayIn(dir)}, {}};
     },
     0, "/cst/b.cst\n"},
    {"carset file that never ends",
     [](const TempDir& dir) { return RunSetup{{"--cst", "/proc/self/pagemap", replayIn(dir)}, {}}; },
     2, "Error: /proc/self/pagemap: the file is too large: more than 64 MiB\n", true},
    // The search keeps only the trees it may still choose; the choice is as
    // before: the only match, else the first without "Engines", else none.
    {"search with one match that lists engines",
     [](const TempDir& dir) { return searchAmong(dir, "a", ""); }, 0, "/cst/a.cst\n"},
    {"search with the first plain match among many",
     [](const TempDir& dir) { return searchAmong(dir, "abcdefghij", "hj"); }, 0, "/cst/h.cst\n"},
    {"search with a plain first match",
     [](const TempDir& dir) { return searchAmong(dir, "abc", "ac"); }, 0, "/cst/a.cst\n"},
    {"search where every match lists engines",
     [](const TempDir& dir) { return searchAmong(dir, "abcd", ""); }, 0, "", false, "", "Using carset file"},
    // The carset that the search chose is an input too, under any name.
    {"searched carset as the output",
     [](const TempDir& dir) {
         carsetAt(dir, "cst/gp.cst");
         return RunSetup{{"--cst-auto", "--force", "-o", "cst/gp.cst", replayIn(dir)}, {}};
     },
     1, "Error: output file cst/gp.cst is the carset file itself\n", false, "cst/gp.cst"},
    {"searched carset as the output, overwrite agreed",
     [](const TempDir& dir) {
         carsetAt(dir, "cst/gp.cst");
         return RunSetup{{"--cst-auto", "-o", "./cst/gp.cst", replayIn(dir)}, answering("y\n")};
     },
     1, "Error: output file ./cst/gp.cst is the carset file itself\n", false, "cst/gp.cst"},
    // The question about an existing output comes before the search.
    {"searched carset as the output, overwrite declined",
     [](const TempDir& dir) {
         carsetAt(dir, "cst/gp.cst");
         return RunSetup{{"--cst-auto", "-o", "cst/gp.cst", replayIn(dir)}, answering("n\n")};
     },
     4, "Output file cst/gp.cst already exists. Overwrite ? (Y/N): ", false, "cst/gp.cst", "Using carset file"},
    {"searched carset through a hard link as the output",
     [](const TempDir& dir) {
         std::filesystem::create_hard_link(carsetAt(dir, "cst/gp.cst"), dir.file("hard.txt"));
         return RunSetup{{"--cst-auto", "--force", "-o", "hard.txt", replayIn(dir)}, {}};
     },
     1, "Error: output file hard.txt is the carset file itself\n", false, "cst/gp.cst"},
    {"searched carset through a symbolic link as the output",
     [](const TempDir& dir) {
         std::filesystem::create_symlink(carsetAt(dir, "cst/gp.cst"), dir.file("link.txt"));
         return RunSetup{{"--cst-auto", "--force", "-o", "link.txt", replayIn(dir)}, {}};
     },
     1, "Error: output file link.txt is the carset file itself\n", true, "cst/gp.cst"},
    // Only the carset that the run uses is an input: one that the search read
    // and passed over is an output file like any other.
    {"searched carset passed over as the output",
     [](const TempDir& dir) {
         RunSetup setup = searchAmong(dir, "ab", "b");
         setup.args.insert(setup.args.begin(), {"--force", "-o", "cst/a.cst"});
         return setup;
     },
     0, "Writing output to file ", false, "cst/b.cst", "is the carset file itself"},
    // Memory running out is no fault of the carset: the named one is refused
    // as one that cannot be read, and the search ends the run rather than
    // pass it over and report the built-in names as success.
    {"named carset that memory does not hold",
     [](const TempDir& dir) { return underMemoryLimit(dir, {"--cst", "cst/big.cst"}); },
     2, "Error: cst/big.cst: std::bad_alloc\n", true, "", "", true},
    {"searched carset that memory does not hold",
     [](const TempDir& dir) { return underMemoryLimit(dir, {"--cst-auto", "-o", "r.txt"}); },
     1, "std::exception: std::bad_alloc\n", true, "", "Writing output to file", true},
    {"replay larger than the address space left",
     [](const TempDir& dir) { return replayBeyondMemoryLimit(dir); },
     1, "race.rpy: Cannot allocate memory\n", true, "", "", true},
    // A file-size limit reached is a failed write, not a silent death.
    {"report file past the file-size limit",
     [](const TempDir& dir) { return underFileSizeLimit(dir, {"--laps", "-o", "r.txt"}); },
     1, "Cannot write output file r.txt: File too large\n", true},
    {"report on standard output past the file-size limit",
     [](const TempDir& dir) { return underFileSizeLimit(dir, {"--laps"}, stdoutTo(dir.file("r.txt"))); },
     1, "Cannot write standard output: File too large\n", true},
};

}  // namespace

class Hostile : public testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, EndsWithItsCodeAndMessage) {
    const HostileCase& c = GetParam();
    if (c.posixOnly && onWindows()) GTEST_SKIP() << "POSIX only";
#if defined(__SANITIZE_ADDRESS__)
    if (c.limitsMemory) GTEST_SKIP() << "no address-space limit under the sanitizer";
#endif
    TempDir dir;
    RunSetup setup = c.prepare(dir);
    setup.options.timeoutMs = 20000;
    if (setup.options.workDir.empty()) setup.options.workDir = dir.path();
    const std::string kept = c.unchanged.empty() ? "" : readFileBytes(dir.file(c.unchanged));
    std::string exe = LAPSIFT_EXE;
    if (!setup.through.empty()) {
        setup.args.insert(setup.args.begin(), exe);
        setup.args.insert(setup.args.begin(), setup.through.begin() + 1, setup.through.end());
        exe = setup.through.front();
    }
    const RunResult r = runProgram(exe, setup.args, setup.options);
    ASSERT_FALSE(r.timedOut) << c.name << ": still running after 20 s";
    EXPECT_EQ(exitByte(r.exitCode), exitByte(c.exitCode)) << c.name << "\n" << r.err;
    // Paths in messages, with either separator.
    std::string err = lf(r.err);
    std::replace(err.begin(), err.end(), '\\', '/');
    EXPECT_NE(err.find(c.errPart), std::string::npos) << c.name << "\n" << r.err;
    if (!c.errAbsent.empty()) {
        EXPECT_EQ(err.find(c.errAbsent), std::string::npos) << c.name << "\n" << r.err;
    }
    if (!c.unchanged.empty()) {
        EXPECT_EQ(readFileBytes(dir.file(c.unchanged)), kept) << c.name << ": " << c.unchanged << " changed";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Hostile, testing::ValuesIn(hostileCases),
                         [](const testing::TestParamInfo<HostileCase>& test) {
                             std::string name;
                             for (const char* p = test.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });
