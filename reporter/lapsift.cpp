/*
 * Runs the program from the command line to the written report. main passes runLapsift to
 * runGuarded, which turns exceptions into a message and an exit code. runLapsift sets the default
 * flags, scans the arguments into an ArgScan and into the global flags and options, checks the
 * file names and calls makeReport, which opens the replay, picks a reader by its game, loads the
 * data and writes the report. The output name is checked against the named inputs before that
 * work, but against a carset found by the search only after loading.
 */
#include "lapsift.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

#include "auxlib.h"
#include "chunkfile.h"
#include "console.h"
#include "data.h"
#include "gemplus.h"
#include "globals.h"
#include "platform.h"
#include "report.h"
#include "rpylib.h"

namespace {

// Starts with a blank because printUsage puts the program name directly before it.
const char* const usageText =
    " [OPTION] <REPLAY>\n"
    "Make reports from replay files (.rpy)\n"
    "\n"
    "  --cst <file>       use GEM+ carset (.cst) file for string data\n"
    "  --cst-auto         try to detect and find the correct carset file\n"
    "  -o <output>        output file (UTF-8 encoded)\n"
    "  -osame             output file with same name as replay (.txt extension)\n"
    "  --force            overwrite existing file\n"
    "  --format=txt       output format: text (default)\n"
    "  --format=semikv    output format: semicolon delimited key=value\n"
    "  --no-header        do not display replay information\n"
    "  --convert=<yes|no> force codepage conversion (Windows only)\n"
    "  --laps             dump all laptimes of all cars\n"
    "  --help             display this text and exit\n"
    "  --version          output version information and exit\n";

// Only regular files are read: a FIFO would hang the run, a device might
// never end.
void checkReadable(const std::string& path, int exitCode) {
    const platform::Attributes a = platform::attributes(path);
    if (!a.ok || a.directory) error(exitCode, "cannot read %s: no such file", path);
    if (!a.regular) error(exitCode, "cannot read %s: %s", path, a.notRegular());
}

// Overwriting a file that the run reads would lose it, under any of its names.
void refuseAsOutput(const std::string& outFile, const std::string& input, const char* what) {
    // An empty name means that no such file was given, so there is nothing to compare.
    if (!outFile.empty() && !input.empty() && platform::sameFile(outFile, input))
        throw ExitException(1, format("output file %s is the %s file itself", outFile, what));
}

// Asks on standard error; only "y" or "Y" as the first typed byte agrees.
bool confirmOverwrite(const std::string& outFile) {
    conErr.writeFmt("Output file %s already exists. Overwrite ? (Y/N): ", outFile);
    // End of input gives EOF, which counts as a refusal, and so does a blank typed before the "y".
    int c = std::fgetc(stdin);
    return c == 'y' || c == 'Y';
}

}  // namespace

void setDefaultFlags() {
    flags[Flag::REPLAY_INFO] = true;
    flags[Flag::EVENT_INFO] = true;
    flags[Flag::ENTRY_LIST] = true;
    flags[Flag::PRACTICE_RESULTS] = true;
    // Flag has no names for 4 and 6; they get entries all the same, so that the map holds every
    // number from 0 to 7.
    flags[static_cast<Flag>(4)] = false;
    flags[Flag::RACE_RESULTS] = true;
    flags[static_cast<Flag>(6)] = false;
    flags[Flag::LAPTIMES] = false;
}

// Options take effect on the globals as they are met, so those before a "--help" or an invalid
// option have already been applied when the scan stops.
ArgScan scanArguments(const std::vector<std::string>& args) {
    ArgScan scan;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--cst") {
            // An empty optional marks a value still to come. The next argument that is no known
            // option fills it, even if it starts with a dash: "--cst --laps a.cst" turns the lap
            // times on and then takes a.cst.
            scan.cstName.reset();
        } else if (a == "--cst-auto") {
            // Indexing creates an empty entry, and its presence is all that hasOption tests.
            options["cst-auto"];
        } else if (a == "-o") {
            scan.outFile.reset();
        } else if (a == "-osame") {
            options["osame"];
        } else if (a == "--force") {
            options["force"];
        } else if (a == "--format=txt") {
            options["format"].push_back("txt");
        } else if (a == "--format=semikv") {
            options["format"].push_back("semikv");
        } else if (a == "--no-header") {
            flags[Flag::REPLAY_INFO] = false;
            flags[Flag::EVENT_INFO] = false;
        } else if (a == "--laps") {
            flags[Flag::LAPTIMES] = true;
        } else if (a == "--convert=yes") {
            conOut.setMode(1);
            conErr.setMode(1);
        } else if (a == "--convert=no" || a == "--no-std-conv") {
            conOut.setMode(-1);
            conErr.setMode(-1);
        } else if (a == "--help") {
            scan.stop = ArgScan::Stop::help;
            return scan;
        } else if (a == "--version") {
            scan.stop = ArgScan::Stop::version;
            return scan;
        } else if (!scan.cstName) {
            // The carset comes before the output file when both values are pending: "--cst -o a b"
            // makes a the carset and b the output.
            scan.cstName = a;
        } else if (!scan.outFile) {
            scan.outFile = a;
        } else if (!a.empty() && a[0] == '-') {
            scan.stop = ArgScan::Stop::invalidOption;
            scan.invalidArg = a;
            return scan;
        } else {
            // A later name replaces an earlier one, so the last one given is the replay.
            scan.replayFile = a;
        }
    }
    return scan;
}

// Swaps the extension for ".txt" by scanning back from the end. The scan stops at a separator, so
// a dot in a folder name is left alone: "a.b/race" gives "a.b/race.txt".
std::string sameNameOutput(const std::string& replayFile) {
    auto isSep = [](char c) { return c == '\\' || c == '/' || c == ':'; };
    std::size_t cut = replayFile.size();
    for (std::size_t i = replayFile.size(); i > 0; --i) {
        char c = replayFile[i - 1];
        if (isSep(c)) break;
        // A dot that begins the file name starts no extension: "dir/.rpy" becomes "dir/.rpy.txt".
        if (c == '.' && i >= 2 && !isSep(replayFile[i - 2])) {
            cut = i - 1;
            break;
        }
    }
    return replayFile.substr(0, cut) + ".txt";
}

void printUsage(const std::string& argv0) {
    conOut.writeLine("\nUsage: " + platform::programBaseName(argv0) + usageText);
}

void printVersion(const std::string& argv0) {
    conOut.writeLine(platform::programBaseName(argv0) + " " + lapsiftVersion +
                     "\n\nWritten by the lapsift development team.");
}

int runLapsift(const std::vector<std::string>& args) {
    // Must come before scanArguments, which changes single flags for "--no-header" and "--laps".
    setDefaultFlags();
    platform::widenConsoleBuffer();
    const std::string argv0 = args.empty() ? std::string("lapsift") : args[0];
    // The first argument is the program name, so a size of 1 means that the user gave none.
    if (args.size() <= 1) {
        printUsage(argv0);
        return 3;
    }

    ArgScan scan = scanArguments(args);
    switch (scan.stop) {
        case ArgScan::Stop::help:
            printUsage(argv0);
            std::exit(0);
        case ArgScan::Stop::version:
            printVersion(argv0);
            std::exit(0);
        case ArgScan::Stop::invalidOption:
            conErr.writeLineFmt("invalid option '%s'", scan.invalidArg);
            printUsage(argv0);
            return -1;
        case ArgScan::Stop::none:
            break;
    }

    if (!scan.replayFile) error(1, "need replay file as parameter");
    const std::string replayFile = *scan.replayFile;
    checkReadable(replayFile, 1);
    const std::string cstName = scan.cstName.value_or("");
    if (!cstName.empty()) checkReadable(cstName, 2);
    cstFile = cstName;

    std::string outFile = scan.outFile.value_or("");
    // A name given with "-o" wins over "-osame".
    if (hasOption("osame") && outFile.empty()) outFile = sameNameOutput(replayFile);
    // Comes before the overwrite question and holds with "--force" too. "-osame" with a replay
    // called race.txt yields race.txt again and is refused here.
    refuseAsOutput(outFile, replayFile, "replay");
    refuseAsOutput(outFile, cstName, "carset");
    // A dangling symbolic link counts: writing through it creates a file.
    if (!outFile.empty() && platform::entryExists(outFile) && !hasOption("force") &&
        !confirmOverwrite(outFile))
        return 4;

    return makeReport(replayFile, outFile);
}

int makeReport(const std::string& replayFile, const std::string& outFile) {
    // Declared first so that it goes last: the data views its image.
    std::unique_ptr<RpyFile> replay;
    // Only a failure to open the file is given the code -1 here; other exceptions travel on to
    // runGuarded.
    try {
        replay = std::make_unique<RpyFile>(replayFile);
    } catch (const FileAttributeException& e) {
        error(-1, " accessing file ", e.what());
    }
    replay->readFileChunk();
    std::unique_ptr<Data> data = createData(replay->game());
    // A game without a reader shows up as a null pointer. The message names the game through
    // toString, or gives its number if it has no name.
    if (!data) throw Exception("No reader for the replay's game " + toString(replay->game()));
    data->load(*replay);
    // The search chose its carset only now, after any question.
    refuseAsOutput(outFile, foundCarsetFile, "carset");

    std::unique_ptr<Report> report;
    auto formats = options.find("format");
    if (formats == options.end()) {
        report = std::make_unique<Report>(*data, Report::text);
    } else {
        // Each pass replaces the report before it, so the last format wins: "--format=txt
        // --format=semikv" writes semikv.
        for (const auto& f : formats->second)
            report = std::make_unique<Report>(*data, f == "semikv" ? Report::semikv : Report::text);
    }
    // The whole text is made before writeOutput is entered, so a failure while building it happens
    // before any writing starts.
    writeOutput(std::move(report->toString()), outFile);
    return 0;
}

void reportFailure(const std::string& kind, const std::string& where, const std::string& message) {
    std::string text = "\n" + kind + where + ": " + message + "\n";
    // Only a terminal gets the code page's bytes; a redirected standard error receives UTF-8.
    if (platform::isTerminal(stderr)) {
        try {
            text = convertText(text, codePage, Conversion::fromUtf8);
        } catch (const Exception&) {
            // Shown as UTF-8 then: a garbled line beats no line.
        }
    }
    // The line below goes straight to stderr, past conErr, so text that conErr still holds must go
    // out first to keep the order.
    conErr.flush();
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// Runs body and returns its code, or 1 after a reported failure. The handlers go from the derived
// type to the base: ExitException is an Exception, and Exception is a std::exception, so another
// order would lose the exit code or the place of the failure.
int runGuarded(const std::function<int()>& body) {
    try {
        try {
            return body();
        } catch (const ExitException& e) {
            // As error() would have ended it; a failure to write the line is
            // handled below like any other.
            errorLine(e.what());
            return e.exitCode();
        }
    } catch (const Exception& e) {
        reportFailure(e.kind(), format("@%s(%d)", e.file(), e.line()), e.what());
    } catch (const platform::SystemError& e) {
        // Nothing wrapped it: what the system was asked for and where stand in.
        const Exception where(e.step().empty() ? e.what() : e.step() + ": " + e.what(), e.where());
        reportFailure("SystemError", format("@%s(%d)", where.file(), where.line()), where.what());
    } catch (const std::exception& e) {
        reportFailure("std::exception", "", e.what());
    }
    return 1;
}

int main(int argc, char** argv) {
    platform::initProcess();
    // The arguments are fetched inside the guarded body, so that a failure there is reported like
    // any other.
    return runGuarded([&] { return runLapsift(platform::arguments(argc, argv)); });
}
