/*
 * The windowed front end of lapsift: it lets the user pick a replay, a carset and options, runs
 * lapsift.exe as a hidden child process and shows what it printed. A click handler takes a
 * snapshot of the form with choices(), lets a deck function change it and writes it back with
 * applyChoices(). Run turns the snapshot into arguments, and execCmd passes them to runChild,
 * which collects output and exit code through a pipe. deck::judge then decides on status text,
 * error box and output window. The chosen paths live in two globals shared by these handlers,
 * because the labels show file names only.
 */
#include "app.h"

#include <exception>

// Full paths of the chosen files, empty while nothing is chosen. applyChoices is where they are
// set, together with their labels.
std::string selectedRPY;
std::string selectedCST;
std::unique_ptr<MainForm> mainForm;

namespace {

// Owns one kernel handle for the length of a run.
class Handle {
public:
    // Copying is deleted because two owners would close the same handle twice.
    Handle() = default;
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // For calls that fill in a handle. It overwrites without closing, so use it on an empty Handle
    // only.
    HANDLE* out() { return &h_; }
    HANDLE get() const { return h_; }
    // Clears the handle after closing it, so that an early close() makes the one in the destructor
    // do nothing. runChild relies on this for the write end.
    void close() {
        if (h_ && h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
        h_ = nullptr;
    }

private:
    HANDLE h_ = nullptr;
};

void errorBox(const std::string& text, const std::string& caption) {
    ui::msgBox(text, caption, ui::MsgBoxButtons::OK, ui::MsgBoxIcon::ERROR_ICON);
}

}  // namespace

// ---- runner ----

std::string ReadFromPipe(void* readEnd) {
    std::string text;
    char buffer[128];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) || n == 0) break;
        text.append(buffer, n);
    }
    return text;
}

// Runs the program to its end and returns its output with the way the run ended; it shows nothing
// itself and reports through the hooks. Each return sets result.end first, and the Handle objects
// close whatever was opened by then.
deck::RunResult runChild(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workDir, const RunHooks& hooks) {
    deck::RunResult result;
    std::wstring line = ui::toWide(deck::buildCommandLine(program, args));
    std::vector<wchar_t> cmdLine(line.begin(), line.end());  // CreateProcessW may write to it
    cmdLine.push_back(L'\0');

    SECURITY_ATTRIBUTES sa{};
    sa.nLength = sizeof sa;
    // Makes both pipe ends inheritable, which the write end needs to reach the child. The read end
    // loses the flag again below.
    sa.bInheritHandle = TRUE;
    Handle readEnd, writeEnd;
    if (!CreatePipe(readEnd.out(), writeEnd.out(), &sa, 0)) {
        // Without a pipe the child's output would be lost: do not start it.
        result.end = deck::RunEnd::pipeFailed;
        return result;
    }
    // Only the write end goes to the child.
    if (!SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0) && hooks.setupError)
        hooks.setupError(deck::inheritErrorText);

    STARTUPINFOW si{};
    si.cb = sizeof si;
    // Without STARTF_USESTDHANDLES the pipe handles below would be ignored, and without
    // STARTF_USESHOWWINDOW so would SW_HIDE.
    si.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    // Output and errors share one pipe, so the text keeps the order in which the child wrote them.
    si.hStdOutput = writeEnd.get();
    si.hStdError = writeEnd.get();
    PROCESS_INFORMATION pi{};
    std::wstring folder = ui::toWide(workDir);
    // Handle inheritance (TRUE) must be on, or the child could not use the write end. A null
    // folder starts the child in this process's current directory.
    BOOL started = CreateProcessW(nullptr, cmdLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                  nullptr, folder.empty() ? nullptr : folder.c_str(), &si, &pi);
    if (!started) {
        result.end = deck::RunEnd::startFailed;
        result.systemText = ui::systemMessage(GetLastError());
        return result;
    }
    Handle process, thread;
    *process.out() = pi.hProcess;
    *thread.out() = pi.hThread;
    if (hooks.started) hooks.started(started);
    // Now only the child holds a write end, so the pipe ends when it closes
    // its output.
    writeEnd.close();

    // Read before waiting: a child that fills the pipe blocks until someone reads, so waiting
    // first could leave both sides stuck. The time limit below therefore starts counting only once
    // the output has ended.
    result.output = ReadFromPipe(readEnd.get());
    switch (WaitForSingleObject(process.get(), deck::waitLimitMs)) {
    case WAIT_OBJECT_0:
        break;
    case WAIT_TIMEOUT:
        result.end = deck::RunEnd::timedOut;
        // Output read before a timeout is dropped, while the two failures below keep it.
        result.output.clear();
        return result;
    default:
        result.end = deck::RunEnd::waitFailed;
        return result;
    }
    DWORD code = 0;
    if (!GetExitCodeProcess(process.get(), &code)) {
        result.end = deck::RunEnd::noExitCode;
        return result;
    }
    result.end = deck::RunEnd::exited;
    // Windows exit codes are unsigned; as a signed number 0xC0000005 becomes -1073741819.
    result.exitCode = static_cast<std::int32_t>(code);
    return result;
}

// A path that does not fit is cut and the returned length equals the buffer size, so only a
// smaller length proves it whole. The buffer then doubles, from 260 to 520 and so on.
std::string programFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) throw ui::Error("GetModuleFileNameW: " + ui::systemMessage(GetLastError()));
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    return deck::folderPart(ui::toUtf8(path));
}

// Makes a path absolute, or returns it unchanged when Windows cannot. The first call returns the
// size with the closing null, the second the length without it: for C:\a that is 5, then 4. A
// second result not below the size means the buffer was too small.
std::string normalizePath(const std::string& path) {
    std::wstring wide = ui::toWide(path);
    DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::wstring full(n, L'\0');
    n = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
    if (n == 0 || n >= full.size()) return path;
    full.resize(n);
    return ui::toUtf8(full);
}

bool isDirectory(const std::string& path) {
    DWORD attributes = GetFileAttributesW(ui::toWide(path).c_str());
    // The invalid value has every bit set, the directory bit included, so it must be ruled out
    // first.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// ---- output window ----

TextForm::TextForm() { initialize(); }

void TextForm::initialize() {
    text("lapsift output");
    auto size = deck::outputClientSize(GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN),
                                       GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL));
    setClientSize(size.width, size.height);
    setStartPosition(ui::FormStartPosition::CENTER_SCREEN);

    textBox.name = "textBox";
    textBox.setDock(ui::DockStyle::FILL);
    textBox.setBorderStyle(ui::BorderStyle::NONE);
    textBox.setBounds(0, 0, 60, 20);
    textBox.setReadOnly(true);
    textBox.setMultiline(true);
    // Wrapped lines would break the columns of a report.
    textBox.setWordWrap(false);
    textBox.setMaxLength(65535);
    textBox.setVerticalScrollBar(true);
    textBox.setParent(*this);
}

void TextForm::setText(const std::string& txt) { textBox.text(txt); }

// ---- main window ----

MainForm::MainForm() { initialize(); }

// Builds the window with its starting choices: text format, automatic carset, no output to file.
void MainForm::initialize() {
    text("lapsift GUI");
    setSizable(true);
    setClientSize(290, 210);
    setStartPosition(ui::FormStartPosition::CENTER_SCREEN);

    sbar.name = "sbar";
    sbar.setDock(ui::DockStyle::BOTTOM);
    sbar.setParent(*this);

    panelTop.name = "panelTop";
    panelTop.setBounds(0, 0, 100, 20);
    panelTop.setDock(ui::DockStyle::TOP);
    panelTop.setParent(*this);

    lblTop.name = "lblTop";
    lblTop.setParent(panelTop);

    panelBottom1.name = "panelBottom1";
    panelBottom1.setBounds(0, 0, 100, 48);
    panelBottom1.setDock(ui::DockStyle::BOTTOM);
    panelBottom1.setParent(*this);

    panelBottom2.name = "panelBottom2";
    panelBottom2.setBounds(0, 0, 100, 20);
    panelBottom2.setDock(ui::DockStyle::BOTTOM);
    panelBottom2.setParent(*this);

    panelBottom3.name = "panelBottom3";
    panelBottom3.setBounds(0, 0, 100, 20);
    panelBottom3.setDock(ui::DockStyle::BOTTOM);
    panelBottom3.setParent(*this);

    panelMain.name = "panelMain";
    panelMain.setBounds(0, 0, 0, 0);
    panelMain.setDock(ui::DockStyle::FILL);
    panelMain.setParent(*this);

    auto pathFont = std::make_shared<ui::Font>("Microsoft Sans Serif", 8.0f, ui::FontStyle::REGULAR);

    butOpenRPY.name = "butOpenRPY";
    butOpenRPY.text("RPY");
    butOpenRPY.setBounds(10, 0, 28, 20);
    butOpenRPY.setParent(panelBottom3);

    lblRPY.name = "lblRPY";
    lblRPY.setBounds(42, 0, 238, 20);
    lblRPY.setBorderStyle(ui::BorderStyle::FIXED_3D);
    lblRPY.setTextAlign(ui::ContentAlignment::MIDDLE_LEFT);
    lblRPY.setFont(pathFont);
    lblRPY.setParent(panelBottom3);

    butOpenCST.name = "butOpenCST";
    butOpenCST.text("CST");
    butOpenCST.setBounds(10, 0, 28, 20);
    butOpenCST.setParent(panelBottom2);

    lblCST.name = "lblCST";
    lblCST.setBounds(42, 0, 238, 20);
    lblCST.setBorderStyle(ui::BorderStyle::FIXED_3D);
    lblCST.setTextAlign(ui::ContentAlignment::MIDDLE_LEFT);
    lblCST.setFont(pathFont);
    lblCST.setParent(panelBottom2);

    gbFormat.name = "gbFormat";
    gbFormat.text("format");
    gbFormat.setBounds(10, 10, 65, 60);
    gbFormat.setParent(panelMain);

    rbFTxt.name = "rbFText";
    rbFTxt.text("text");
    rbFTxt.setBounds(6, 16, 50, 20);
    rbFTxt.setChecked(true);
    rbFTxt.setParent(gbFormat);

    rbFSemikv.name = "rbFSemikv";
    rbFSemikv.text("semikv");
    rbFSemikv.setBounds(6, 36, 50, 20);
    rbFSemikv.setChecked(false);
    rbFSemikv.setParent(gbFormat);

    gbOptions.name = "gbOptions";
    gbOptions.text("options");
    gbOptions.setBounds(85, 10, 75, 60);
    gbOptions.setParent(panelMain);

    cboxCstAuto.name = "cboxCstAuto";
    cboxCstAuto.text("auto CST");
    cboxCstAuto.setBounds(6, 16, 60, 20);
    cboxCstAuto.setChecked(true);
    cboxCstAuto.setParent(gbOptions);

    cboxToFile.name = "cboxToFile";
    cboxToFile.text("output to file");
    cboxToFile.setBounds(10, 10, 100, 24);
    cboxToFile.setChecked(false);
    cboxToFile.setParent(panelBottom1);

    butRun.name = "butRun";
    butRun.text("Run");
    butRun.setBounds(120, 10, 50, 24);
    butRun.setParent(panelBottom1);

    // The handlers keep a pointer to this form, so it must stay at its address while they can
    // fire.
    butOpenRPY.click.addHandler([this](ui::Control& s, ui::EventArgs& e) { butOpenRPYClick(s, e); });
    butOpenCST.click.addHandler([this](ui::Control& s, ui::EventArgs& e) { butOpenCSTClick(s, e); });
    cboxCstAuto.click.addHandler([this](ui::Control& s, ui::EventArgs& e) { cboxCstAutoClick(s, e); });
    butRun.click.addHandler([this](ui::Control& s, ui::EventArgs& e) { butRunClick(s, e); });
}

deck::Choices MainForm::choices() const {
    deck::Choices c;
    c.replay = selectedRPY;
    c.carset = selectedCST;
    c.formatText = rbFTxt.checked();
    c.formatSemikv = rbFSemikv.checked();
    c.cstAuto = cboxCstAuto.checked();
    c.toFile = cboxToFile.checked();
    return c;
}

// Writes back every choice, not just the one clicked, since one click may change several.
void MainForm::applyChoices(const deck::Choices& c) {
    lblRPY.text(deck::fileNamePart(c.replay));
    selectedRPY = c.replay;
    lblCST.text(deck::fileNamePart(c.carset));
    selectedCST = c.carset;
    rbFTxt.setChecked(c.formatText);
    rbFSemikv.setChecked(c.formatSemikv);
    // Set from here: raises no click, so a carset just chosen stays.
    cboxCstAuto.setChecked(c.cstAuto);
    cboxToFile.setChecked(c.toFile);
}

void MainForm::butOpenRPYClick(ui::Control&, ui::EventArgs&) {
    ui::OpenFileDialog dialog;
    dialog.setInitialDirectory(selectedRPY.empty() ? programFolder() : deck::folderPart(selectedRPY));
    dialog.setFilter("Replay files (*.rpy)|*.rpy|All files (*.*)|*.*");
    dialog.showDialog();
    auto c = choices();
    deck::chooseReplay(c, dialog.fileName());
    applyChoices(c);
}

void MainForm::butOpenCSTClick(ui::Control&, ui::EventArgs&) {
    ui::OpenFileDialog dialog;
    std::string carsetFolder = normalizePath(deck::joinPath(programFolder(), "cst"));
    // Starts in the folder of the current carset, else in "cst" beside the program if that exists,
    // else in the program's folder.
    if (!selectedCST.empty())
        dialog.setInitialDirectory(deck::folderPart(selectedCST));
    else if (isDirectory(carsetFolder))
        dialog.setInitialDirectory(carsetFolder);
    else
        dialog.setInitialDirectory(programFolder());
    dialog.setFilter("Carset files (*.cst)|*.cst|All files (*.*)|*.*");
    dialog.showDialog();
    auto c = choices();
    deck::chooseCarset(c, dialog.fileName());
    applyChoices(c);
}

void MainForm::cboxCstAutoClick(ui::Control&, ui::EventArgs&) {
    auto c = choices();
    deck::clickCstAuto(c);
    applyChoices(c);
}

void MainForm::butRunClick(ui::Control&, ui::EventArgs&) {
    std::string lapsift = normalizePath(deck::joinPath(programFolder(), "lapsift.exe"));
    execCmd(lapsift, deck::buildArguments(choices()));
}

void MainForm::butHover(ui::Control&, ui::EventArgs&) {}

// Returns only when the run is over, and tells whether the verdict counts it as a success.
bool MainForm::execCmd(const std::string& command, const std::vector<std::string>& args) {
    RunHooks hooks;
    hooks.setupError = [](const std::string& text) { errorBox(text, deck::errorCaption); };
    // Called before the output is read, so the status bar is set at the start of the run.
    hooks.started = [this](int result) { sbar.text(deck::startedStatus(result)); };
    deck::RunResult result = runChild(command, args, programFolder(), hooks);

    deck::Verdict verdict = deck::judge(command, result);
    auto setStatus = [&] {
        // A verdict without a status leaves the text set at the start.
        if (verdict.status) sbar.text(*verdict.status);
    };
    // The verdict chooses whether the status changes before or after the error box; exactly one of
    // the two calls runs.
    if (!verdict.statusAfterBox) setStatus();
    if (verdict.boxCaption) errorBox(verdict.boxText, *verdict.boxCaption);
    if (verdict.statusAfterBox) setStatus();
    if (verdict.showOutput) {
        auto form = std::make_shared<TextForm>();
        txtForm = form;
        form->setOwner(*this);
        // Reports are aligned in columns: where the font is missing, take
        // another of fixed pitch.
        form->setFont(std::make_shared<ui::Font>("Lucida Console", 10.0f, ui::FontStyle::REGULAR,
                                                 ui::FontPitch::FIXED));
        form->setText(result.output);
        form->show();
    }
    return verdict.success;
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    try {
        ui::Application::enableVisualStyles();
        mainForm = std::make_unique<MainForm>();
        ui::Application::run(*mainForm);
        return 0;
    } catch (const std::exception& e) {
        ui::msgBox(e.what(), "Fatal Error", ui::MsgBoxButtons::OK, ui::MsgBoxIcon::ERROR_ICON);
        return 1;
    }
}
