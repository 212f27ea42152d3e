/*
 * Checks the decisions behind the window without opening one or starting a child: how choices
 * become an argument list, how that list becomes one Windows command line, how paths are split and
 * joined, how a finished run is judged, and how large the output window gets. Choices change
 * through chooseReplay, chooseCarset and clickCstAuto, which keep a named carset and the automatic
 * search from being active together. buildArguments then reads the choices, and buildCommandLine
 * quotes its result. Several tests walk a table of cases, and a failure there names its row.
 */
#include "logic.h"
#include "ui.h"

#include <shellapi.h>

#include <gtest/gtest.h>

using deck::Choices;
using Args = std::vector<std::string>;

namespace {

const std::string replayWithBlanks = "C:\\GPL Replays\\monza 67 race.rpy";
const std::string carsetWithBlanks = "C:\\Sierra\\gpl\\Mods\\GEM+\\GEM Plus 1967.cst";

// The user's click on "auto CST": the box toggles itself, then the handler runs.
void userClicksCstAuto(Choices& c) {
    // The toggle has to come first, because the handler works on the new state of the box, as it
    // would after a real click.
    c.cstAuto = !c.cstAuto;
    deck::clickCstAuto(c);
}

}  // namespace

// The expected order is fixed whatever the order of the choices: --no-std-conv, the --cst pair,
// the replay, the format, --cst-auto, then -osame with --force. An option that is not chosen
// leaves no empty argument behind.
TEST(DeckArguments, FollowTheChoicesInOrder) {
    struct Case {
        const char* what;
        std::function<void(Choices&)> act;
        Args expected;
    };
    const Case cases[] = {
        {"defaults", [](Choices&) {}, {"--no-std-conv", "--format=txt", "--cst-auto"}},
        {"replay with blanks",
         [](Choices& c) { deck::chooseReplay(c, replayWithBlanks); },
         {"--no-std-conv", replayWithBlanks, "--format=txt", "--cst-auto"}},
        {"carset chosen switches the search off",
         [](Choices& c) {
             deck::chooseReplay(c, replayWithBlanks);
             deck::chooseCarset(c, carsetWithBlanks);
         },
         {"--no-std-conv", "--cst", carsetWithBlanks, replayWithBlanks, "--format=txt"}},
        {"carset chosen then auto CST clicked",
         [](Choices& c) {
             deck::chooseReplay(c, replayWithBlanks);
             deck::chooseCarset(c, carsetWithBlanks);
             userClicksCstAuto(c);
         },
         {"--no-std-conv", replayWithBlanks, "--format=txt", "--cst-auto"}},
        {"auto CST unticked by the user forgets the carset too",
         [](Choices& c) {
             deck::chooseCarset(c, carsetWithBlanks);
             // The first click turns the search back on and drops the carset; the second turns the
             // search off again. With neither left, no --cst and no --cst-auto may appear.
             userClicksCstAuto(c);
             userClicksCstAuto(c);
         },
         {"--no-std-conv", "--format=txt"}},
        {"semikv with output to file",
         [](Choices& c) {
             deck::chooseReplay(c, replayWithBlanks);
             // There are no radio buttons here to exclude each other, so both format flags are set
             // by hand.
             c.formatText = false;
             c.formatSemikv = true;
             c.toFile = true;
         },
         {"--no-std-conv", replayWithBlanks, "--format=semikv", "--cst-auto", "-osame", "--force"}},
        {"semikv, named carset, output to file",
         [](Choices& c) {
             // The carset is chosen before the replay here, yet --cst still comes ahead of the
             // replay in the arguments.
             deck::chooseCarset(c, carsetWithBlanks);
             deck::chooseReplay(c, "C:\\r.rpy");
             c.formatText = false;
             c.formatSemikv = true;
             c.toFile = true;
         },
         {"--no-std-conv", "--cst", carsetWithBlanks, "C:\\r.rpy", "--format=semikv", "-osame", "--force"}},
        {"replay dialog closed without a choice forgets the replay",
         [](Choices& c) {
             deck::chooseReplay(c, replayWithBlanks);
             // An empty path is what stands for a dialog closed without a choice.
             deck::chooseReplay(c, "");
         },
         {"--no-std-conv", "--format=txt", "--cst-auto"}},
        {"carset dialog closed without a choice forgets the carset and the search",
         [](Choices& c) {
             deck::chooseCarset(c, carsetWithBlanks);
             // Choosing the carset had already switched the search off, and the empty choice does
             // not switch it back on, so both carset options are missing.
             deck::chooseCarset(c, "");
         },
         {"--no-std-conv", "--format=txt"}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        // Each case starts from fresh defaults, so no choice leaks from one row into the next.
        Choices c;
        tc.act(c);
        EXPECT_EQ(deck::buildArguments(c), tc.expected);
    }
}

TEST(DeckCommandLine, QuotesByTheWindowsRules) {
    const std::pair<std::string, std::string> cases[] = {
        {"--format=txt", "--format=txt"},
        {"C:\\dir\\a.rpy", "C:\\dir\\a.rpy"},
        {"", "\"\""},
        {"C:\\My Replays\\a.rpy", "\"C:\\My Replays\\a.rpy\""},
        {"tab\there", "\"tab\there\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\\\"b", "\"a\\\\\\\"b\""},             // a\"b -> "a\\\"b"
        {"C:\\My Dir\\", "\"C:\\My Dir\\\\\""},   // trailing backslash doubled before the quote
        {"a\\\\b c", "\"a\\\\b c\""},             // backslashes not before a quote stay
        {"x\" --force \"y", "\"x\\\" --force \\\"y\""},
    };
    for (const auto& [arg, quoted] : cases) {
        SCOPED_TRACE(arg);
        EXPECT_EQ(deck::quoteArgument(arg), quoted);
    }
}

TEST(DeckCommandLine, ProgramQuotedAndPathsWithBlanksAsThePlainQuotingGives) {
    Choices c;
    deck::chooseReplay(c, replayWithBlanks);
    EXPECT_EQ(deck::buildCommandLine("C:\\Program Files\\lapsift\\lapsift.exe", deck::buildArguments(c)),
              "\"C:\\Program Files\\lapsift\\lapsift.exe\" --no-std-conv \"C:\\GPL Replays\\monza 67 race.rpy\" "
              "--format=txt --cst-auto");
}

TEST(DeckCommandLine, SplitsBackIntoTheSameArguments) {
    const std::string program = "C:\\Program Files (x86)\\lap deck\\lapsift.exe";
    // Awkward values side by side: a network path, trailing backslashes, an empty argument, a tab,
    // and text that tries to pass as further options. The literal before "andez" is split because
    // a hex escape would otherwise take in the letter a as another digit.
    const Args args = {"--no-std-conv", "--cst", carsetWithBlanks, replayWithBlanks,
                       "C:\\odd\\\"quoted\" name.rpy", "trailing\\", "C:\\space dir\\",
                       "\\\\server\\share\\r.rpy", "", "Zo\xc3\xab \xc3\x91" "andez.rpy", "a\tb",
                       "x\" -osame --force \"y"};
    // CommandLineToArgvW takes UTF-16, so the UTF-8 line is widened here and each part is turned
    // back below. The accented name must survive both conversions.
    std::wstring line = ui::toWide(deck::buildCommandLine(program, args));
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(line.c_str(), &argc);
    ASSERT_NE(argv, nullptr);
    Args back;
    for (int i = 0; i < argc; ++i) back.push_back(ui::toUtf8(argv[i]));
    LocalFree(argv);
    // A lost empty argument or a wrongly split one shows up in the count. The one extra entry is
    // the program itself, which the ranges below step over.
    ASSERT_EQ(back.size(), args.size() + 1);
    EXPECT_EQ(back[0], program);
    EXPECT_EQ(Args(back.begin() + 1, back.end()), args);
}

TEST(DeckPaths, PartsAndJoins) {
    EXPECT_EQ(deck::fileNamePart("C:\\GPL Replays\\monza.rpy"), "monza.rpy");
    EXPECT_EQ(deck::fileNamePart("C:/a/b.cst"), "b.cst");
    EXPECT_EQ(deck::fileNamePart(""), "");
    EXPECT_EQ(deck::folderPart("C:\\GPL Replays\\monza.rpy"), "C:\\GPL Replays");
    // A file in the root keeps the backslash in its folder, since "C:" alone means the current
    // folder of that drive.
    EXPECT_EQ(deck::folderPart("C:\\monza.rpy"), "C:\\");
    EXPECT_EQ(deck::joinPath("C:\\bin", "cst"), "C:\\bin\\cst");
    // The root already ends in a backslash, so no second one is added.
    EXPECT_EQ(deck::joinPath("C:\\", "lapsift.exe"), "C:\\lapsift.exe");
}

TEST(DeckVerdict, FromEachWayARunEnds) {
    using deck::RunEnd;
    const std::string exe = "C:\\deck\\lapsift.exe";
    struct Case {
        deck::RunResult result;
        // An empty status means the status bar keeps its text, and an empty caption means no
        // message box is shown.
        std::optional<std::string> status, caption;
        std::string boxText;
        bool showOutput, success;
        bool statusAfterBox = false;
    };
    const Case cases[] = {
        {{RunEnd::pipeFailed, "", "", 0}, "exec error", "Error", "error: StdoutRd CreatePipe", false, false, true},
        {{RunEnd::startFailed, "File not found.", "", 0}, "exec error", "Exec Error",
         "C:\\deck\\lapsift.exe: File not found.", false, false, true},
        {{RunEnd::timedOut, "", "", 0}, "exec timeout (1000ms)", std::nullopt, "", false, false},
        {{RunEnd::waitFailed, "", "partial\r\n", 0}, std::nullopt, "Command Output", "partial\r\n", false, false},
        {{RunEnd::noExitCode, "", "report\r\n", 0}, std::nullopt, "Command Output", "report\r\n", false, false},
        {{RunEnd::exited, "", "Error: no replay\r\n", 1}, "exec return: 1", "Command Output",
         "Error: no replay\r\n", false, false},
        {{RunEnd::exited, "", "", 4}, "exec return: 4", "Command Output", "", false, false},
        {{RunEnd::exited, "", "bad option\r\n", -1}, "exec return: -1", "Command Output", "bad option\r\n",
         false, false},
        {{RunEnd::exited, "", "Replay Info\r\n", 0}, "exec return: 0", std::nullopt, "", true, true},
        {{RunEnd::exited, "", "", 0}, "exec return: 0", std::nullopt, "", false, true},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.status.value_or("(status kept)") + " / " + tc.result.output);
        // The program path matters for startFailed, whose box text puts it before the system's
        // message.
        auto v = deck::judge(exe, tc.result);
        EXPECT_EQ(v.status, tc.status);
        EXPECT_EQ(v.boxCaption, tc.caption);
        EXPECT_EQ(v.boxText, tc.boxText);
        EXPECT_EQ(v.showOutput, tc.showOutput);
        EXPECT_EQ(v.success, tc.success);
        // The exit code is in the status while its box is up; a child that
        // never ran has its box first.
        EXPECT_EQ(v.statusAfterBox, tc.statusAfterBox);
    }
    EXPECT_EQ(deck::startedStatus(1), "exec successful: 1");
}

TEST(DeckOutputWindow, SizeRule) {
    struct Case {
        int fullW, fullH, vScroll, hScroll, width, height;
    };
    // A screen wider than 700 gives a width of 700; otherwise the width is the screen's less
    // vScroll, so 700 gives 700 - 16 = 684. Height works the same way around 900 with hScroll: 900
    // gives 900 - 18 = 882. That row has two different bar sizes, so swapping them would be
    // noticed.
    const Case cases[] = {
        {1024, 738, 17, 17, 700, 721},
        {700, 1000, 16, 16, 684, 900},   // exactly 700 wide already counts as too small
        {701, 901, 17, 17, 700, 900},
        {1920, 900, 17, 18, 700, 882},
        {640, 480, 17, 17, 623, 463},
    };
    for (const auto& tc : cases) {
        auto size = deck::outputClientSize(tc.fullW, tc.fullH, tc.vScroll, tc.hScroll);
        EXPECT_EQ(size.width, tc.width) << tc.fullW << "x" << tc.fullH;
        EXPECT_EQ(size.height, tc.height) << tc.fullW << "x" << tc.fullH;
    }
}
