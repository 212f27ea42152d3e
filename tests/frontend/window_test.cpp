// The windows themselves, built but never shown. Wine needs a display for
// them; without one these tests are skipped.
#include "app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <utility>

namespace {

bool canMakeWindows() {
    static const bool can = [] {
        HWND probe = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
        if (probe) DestroyWindow(probe);
        return probe != nullptr;
    }();
    return can;
}

#define REQUIRE_WINDOWS() \
    if (!canMakeWindows()) GTEST_SKIP() << "no display for windows"

void userClick(ui::Control& control) { SendMessageW(control.handle(), BM_CLICK, 0, 0); }

HFONT fontOf(const ui::Control& control) {
    return reinterpret_cast<HFONT>(SendMessageW(control.handle(), WM_GETFONT, 0, 0));
}

// The width of the control's caption drawn in the control's font, and the
// name of the face that the system found for it.
std::pair<int, std::string> captionWidth(const ui::Control& control) {
    HDC dc = GetDC(control.handle());
    HGDIOBJ old = SelectObject(dc, fontOf(control));
    std::wstring text = ui::toWide(control.text());
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    SelectObject(dc, old);
    ReleaseDC(control.handle(), dc);
    return {static_cast<int>(size.cx), ui::toUtf8(face)};
}

// Closes every message box of this thread once it is up, noting its caption
// and what the main window's status bar says at that moment. It looks from a
// timer, which the box's own message loop runs, so it needs no activation
// (other tests' windows on the same display may hold that).
class BoxWatch {
public:
    struct Seen {
        std::string caption, status;
    };
    explicit BoxWatch(const ui::StatusBar& bar) : bar_(bar) {
        current_ = this;
        timer_ = SetTimer(nullptr, 0, 20, &BoxWatch::tick);
    }
    ~BoxWatch() {
        KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    BoxWatch(const BoxWatch&) = delete;
    BoxWatch& operator=(const BoxWatch&) = delete;
    std::vector<Seen> seen;

private:
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
        if (current_) EnumThreadWindows(GetCurrentThreadId(), &BoxWatch::closeBox, 0);
    }
    static BOOL CALLBACK closeBox(HWND hwnd, LPARAM) {
        wchar_t cls[16] = {};
        GetClassNameW(hwnd, cls, 16);
        if (std::wstring(cls) != L"#32770" || !IsWindowVisible(hwnd)) return TRUE;
        auto& closed = current_->closed_;
        if (std::find(closed.begin(), closed.end(), hwnd) != closed.end()) return TRUE;
        closed.push_back(hwnd);
        wchar_t caption[64] = {};
        GetWindowTextW(hwnd, caption, 64);
        current_->seen.push_back({ui::toUtf8(caption), current_->bar_.text()});
        PostMessageW(hwnd, WM_COMMAND, IDOK, 0);
        return TRUE;
    }
    static BoxWatch* current_;
    const ui::StatusBar& bar_;
    UINT_PTR timer_ = 0;
    std::vector<HWND> closed_;
};
BoxWatch* BoxWatch::current_ = nullptr;

RECT boundsIn(const ui::Control& control, const ui::Control& parent) {
    RECT r;
    GetWindowRect(control.handle(), &r);
    MapWindowPoints(HWND_DESKTOP, parent.handle(), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace

TEST(MainWindow, DefaultsAndClickWiring) {
    REQUIRE_WINDOWS();
    selectedRPY.clear();
    selectedCST.clear();
    MainForm form;
    EXPECT_EQ(deck::buildArguments(form.choices()),
              (std::vector<std::string>{"--no-std-conv", "--format=txt", "--cst-auto"}));

    // A carset chosen from the dialog, then the user ticks "auto CST" again.
    auto c = form.choices();
    deck::chooseReplay(c, "C:\\GPL Replays\\monza 67.rpy");
    deck::chooseCarset(c, "C:\\Carsets\\gem plus.cst");
    form.applyChoices(c);
    EXPECT_EQ(form.lblCST.text(), "gem plus.cst");
    EXPECT_FALSE(form.cboxCstAuto.checked());
    EXPECT_EQ(selectedCST, "C:\\Carsets\\gem plus.cst");  // setting the box raised no click
    userClick(form.cboxCstAuto);
    EXPECT_TRUE(form.cboxCstAuto.checked());
    EXPECT_EQ(selectedCST, "");
    EXPECT_EQ(form.lblCST.text(), "");

    userClick(form.rbFSemikv);
    userClick(form.cboxToFile);
    EXPECT_FALSE(form.rbFTxt.checked());
    EXPECT_EQ(deck::buildArguments(form.choices()),
              (std::vector<std::string>{"--no-std-conv", "C:\\GPL Replays\\monza 67.rpy", "--format=semikv",
                                        "--cst-auto", "-osame", "--force"}));
    selectedRPY.clear();
}

TEST(MainWindow, DockedRowsKeepTheirHeightsWhenResized) {
    REQUIRE_WINDOWS();
    MainForm form;
    for (int height : {210, 400}) {
        SCOPED_TRACE(height);
        form.setClientSize(290, height);
        RECT client;
        GetClientRect(form.handle(), &client);
        RECT top = boundsIn(form.panelTop, form), main = boundsIn(form.panelMain, form),
             b3 = boundsIn(form.panelBottom3, form), b2 = boundsIn(form.panelBottom2, form),
             b1 = boundsIn(form.panelBottom1, form), bar = boundsIn(form.sbar, form);
        EXPECT_EQ(top.top, 0);
        EXPECT_EQ(top.bottom, 20);
        EXPECT_EQ(main.top, 20);
        EXPECT_EQ(main.bottom, b3.top);
        EXPECT_EQ(b3.bottom - b3.top, 20);
        EXPECT_EQ(b3.bottom, b2.top);
        EXPECT_EQ(b2.bottom - b2.top, 20);
        EXPECT_EQ(b2.bottom, b1.top);
        EXPECT_EQ(b1.bottom - b1.top, 48);
        EXPECT_EQ(b1.bottom, bar.top);
        EXPECT_EQ(bar.bottom, client.bottom);
        EXPECT_EQ(main.right - main.left, client.right);
    }
}

TEST(OutputWindow, TakesTextBeyondTheLengthLimitAndKeepsItReadOnly) {
    REQUIRE_WINDOWS();
    auto form = std::make_shared<TextForm>();
    std::string text;
    while (text.size() < 200000) text += "Pos  No  Driver               Time      \r\n";
    form->setText(text);
    EXPECT_EQ(GetWindowTextLengthW(form->textBox.handle()), static_cast<int>(text.size()));
    EXPECT_EQ(SendMessageW(form->textBox.handle(), EM_GETLIMITTEXT, 0, 0), 65535);
    LONG_PTR style = GetWindowLongPtrW(form->textBox.handle(), GWL_STYLE);
    EXPECT_TRUE(style & ES_READONLY);
    EXPECT_TRUE(style & ES_MULTILINE);
    EXPECT_TRUE(style & WS_VSCROLL);
    EXPECT_FALSE(style & WS_HSCROLL);
    EXPECT_TRUE(style & ES_AUTOHSCROLL);  // no word wrap

    RECT client;
    GetClientRect(form->handle(), &client);
    auto want = deck::outputClientSize(GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN),
                                       GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL));
    EXPECT_EQ(client.right, want.width);
    // The system keeps a window within its largest tracking size.
    RECT frame{0, 0, want.width, want.height};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(form->handle(), GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(form->handle(), GWL_EXSTYLE)));
    if (frame.bottom - frame.top <= GetSystemMetrics(SM_CYMAXTRACK)) {
        EXPECT_EQ(client.bottom, want.height);
    }
    DestroyWindow(form->handle());
}


// The window's pixel sizes were laid out for the classic dialog font; in a
// wider one "semikv" and "auto CST" lose their last letters.
TEST(MainWindow, CaptionsShowWholeInTheDefaultGuiFont) {
    REQUIRE_WINDOWS();
    MainForm form;
    const HFONT gui = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    const int checkMark = GetSystemMetrics(SM_CXMENUCHECK);
    const int edge = GetSystemMetrics(SM_CXEDGE);
    TEXTMETRICW metrics{};
    {
        HDC dc = GetDC(form.handle());
        HGDIOBJ old = SelectObject(dc, gui);
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(form.handle(), dc);
    }
    // What each kind needs beside its caption: the check mark, the 3-D
    // border on both sides, or the frame's indent on both sides.
    const std::pair<const ui::Control*, int> captioned[] = {
        {&form.rbFTxt, checkMark},        {&form.rbFSemikv, checkMark},
        {&form.cboxCstAuto, checkMark},   {&form.cboxToFile, checkMark},
        {&form.butOpenRPY, 2 * edge},     {&form.butOpenCST, 2 * edge},
        {&form.butRun, 2 * edge},         {&form.gbFormat, 2 * metrics.tmAveCharWidth},
        {&form.gbOptions, 2 * metrics.tmAveCharWidth},
    };
    for (const auto& [control, reserve] : captioned) {
        SCOPED_TRACE(control->text());
        EXPECT_EQ(fontOf(*control), gui);
        auto [width, face] = captionWidth(*control);
        EXPECT_LE(width + reserve, control->bounds().width) << "in " << face;
    }
    EXPECT_EQ(fontOf(form.sbar), gui);
    EXPECT_EQ(fontOf(form.lblTop), gui);
    // Only the path labels have a font of their own.
    EXPECT_NE(fontOf(form.lblRPY), gui);
    EXPECT_EQ(fontOf(form.lblRPY), fontOf(form.lblCST));
}

TEST(MainWindow, TabGoesFromTopToBottom) {
    REQUIRE_WINDOWS();
    MainForm form;
    form.show();
    SetFocus(form.handle());  // as when it becomes active: the first tab stop
    std::vector<HWND> order{GetFocus()};
    for (int i = 0; i < 6; ++i) {
        MSG tab{GetFocus(), WM_KEYDOWN, VK_TAB, 0, 0, {}};
        ASSERT_TRUE(IsDialogMessageW(form.handle(), &tab));
        order.push_back(GetFocus());
    }
    const std::vector<HWND> want{form.rbFTxt.handle(),     form.cboxCstAuto.handle(), form.butOpenRPY.handle(),
                                 form.butOpenCST.handle(), form.cboxToFile.handle(),  form.butRun.handle(),
                                 form.rbFTxt.handle()};
    EXPECT_EQ(order, want);
    DestroyWindow(form.handle());
}

// The output window takes the keys (Page Down, Ctrl+End, Ctrl+A, Ctrl+C) in
// its text box at once; closed, it gives them back where they were.
TEST(OutputWindow, OpensWithTheKeyboardInItsTextBox) {
    REQUIRE_WINDOWS();
    MainForm form;
    form.show();
    SetFocus(form.butRun.handle());
    std::string child = deck::joinPath(programFolder(), DECK_CHILD_EXE);
    ASSERT_TRUE(form.execCmd(child, {"exit", "0", "Replay Info\r\n"}));
    ASSERT_TRUE(form.txtForm);
    EXPECT_EQ(GetActiveWindow(), form.txtForm->handle());
    EXPECT_EQ(GetFocus(), form.txtForm->textBox.handle());
    DestroyWindow(form.txtForm->handle());
    // Which window the system activates next may be another test's.
    SetActiveWindow(form.handle());
    EXPECT_EQ(GetFocus(), form.butRun.handle());
    DestroyWindow(form.handle());
}

// The sample replay, its car folder renamed, written to path: no carset that
// a user keeps beside the program matches it.
void writeReplayForCarFolder(const std::filesystem::path& path, const std::string& carDir) {
    std::ifstream in(LAPSIFT_SAMPLE_RPY, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const std::size_t at = bytes.find(std::string("gp1967\0", 7));
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, carDir.size() + 1, carDir + '\0');  // within the field's 97 bytes
    std::ofstream(path, std::ios::binary) << bytes;
}

void writeCarset(const std::filesystem::path& path, const std::string& name, const std::string& carDir) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << "[Carset]\r\nName=" << name << "\r\nCarDir=" << carDir << "\r\n";
}

// lapsift looks for "auto CST" carsets in its working folder, so where the
// window runs it decides which carsets a user can put beside lapdeck: those
// beside the program, never those of the folder lapdeck was started from.
TEST(MainWindow, RunsTheChildInTheProgramsOwnFolder) {
    REQUIRE_WINDOWS();
    namespace fs = std::filesystem;
    const std::string folder = programFolder();
    const std::string tag = "deck" + std::to_string(GetCurrentProcessId());
    const fs::path start = fs::temp_directory_path() / ("lapdeck start " + tag);
    const fs::path ours = fs::path(folder) / "cst";
    const bool madeOurs = fs::create_directories(ours);
    fs::create_directories(start);
    const fs::path before = fs::current_path();
    struct Cleanup {
        std::function<void()> undo;
        ~Cleanup() { undo(); }
    } cleanup{[&] {
        fs::current_path(before);
        fs::remove(ours / (tag + ".cst"));
        if (madeOurs) fs::remove(ours);
        fs::remove_all(start);
        selectedRPY.clear();
    }};
    ASSERT_NO_FATAL_FAILURE(writeReplayForCarFolder(start / "race.rpy", tag));
    writeCarset(start / "cst" / (tag + ".cst"), "start folder", tag);
    writeCarset(ours / (tag + ".cst"), "program folder", tag);
    fs::current_path(start);

    MainForm form;
    auto c = form.choices();
    deck::chooseReplay(c, (start / "race.rpy").string());
    form.applyChoices(c);
    struct Case {
        const char* what;
        std::function<bool()> run;
        std::string shows;
    };
    const Case cases[] = {
        {"the working folder",
         [&] { return form.execCmd(deck::joinPath(folder, DECK_CHILD_EXE), {"cwd"}); }, folder},
        {"auto CST with the real lapsift",
         [&] {
             userClick(form.butRun);
             return form.sbar.text() == "exec return: 0";
         },
         "Using carset file " + deck::joinPath(deck::joinPath(folder, "cst"), tag + ".cst")},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        form.txtForm.reset();
        EXPECT_TRUE(tc.run()) << form.sbar.text();
        ASSERT_TRUE(form.txtForm);
        EXPECT_NE(form.txtForm->textBox.text().find(tc.shows), std::string::npos) << form.txtForm->textBox.text();
        DestroyWindow(form.txtForm->handle());
    }
    DestroyWindow(form.handle());
}

// A run that could not start shows its box first and then "exec error"; a
// child's exit code is in the status bar while its output box is up.
TEST(MainWindow, StatusAndBoxInTheOrderOfTheRun) {
    REQUIRE_WINDOWS();
    MainForm form;
    form.show();
    std::string folder = programFolder();
    struct Case {
        std::string program;
        std::vector<std::string> args;
        std::string caption, statusWhileBoxIsUp, statusAfter;
    };
    const Case cases[] = {
        {deck::joinPath(folder, "no such folder\\lapsift.exe"), {"--no-std-conv"}, "Exec Error",
         "exec return: 0", "exec error"},
        {deck::joinPath(folder, DECK_CHILD_EXE), {"exit", "1", "Error: no replay"}, "Command Output",
         "exec return: 1", "exec return: 1"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.caption);
        form.sbar.text("exec return: 0");  // left by an earlier run
        BoxWatch watch(form.sbar);
        EXPECT_FALSE(form.execCmd(tc.program, tc.args));
        ASSERT_EQ(watch.seen.size(), 1u);
        EXPECT_EQ(watch.seen[0].caption, tc.caption);
        EXPECT_EQ(watch.seen[0].status, tc.statusWhileBoxIsUp);
        EXPECT_EQ(form.sbar.text(), tc.statusAfter);
    }
    DestroyWindow(form.handle());
}
