// lapdeck: the main window that builds lapsift's command line from the user's
// choices, the runner that starts lapsift with a pipe on its output, and the
// window that shows what it printed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "logic.h"
#include "ui.h"

// Shows the output of one successful run.
class TextForm : public ui::Form {
public:
    TextForm();
    virtual ~TextForm() = default;
    // Puts the whole text into the box, replacing what was there.
    virtual void setText(const std::string& txt);

    ui::TextBox textBox;

private:
    void initialize();
};

class MainForm : public ui::Form {
public:
    MainForm();

    std::shared_ptr<TextForm> txtForm;
    ui::Button butOpenRPY, butOpenCST, butRun;
    ui::Label lblTop, lblRPY, lblCST;
    ui::Panel panelTop, panelMain, panelBottom1, panelBottom2, panelBottom3;
    ui::StatusBar sbar;
    ui::GroupBox gbFormat, gbOptions;
    ui::RadioButton rbFTxt, rbFSemikv;
    ui::CheckBox cboxToFile, cboxCstAuto;

    void butOpenRPYClick(ui::Control& sender, ui::EventArgs& e);
    void butOpenCSTClick(ui::Control& sender, ui::EventArgs& e);
    void cboxCstAutoClick(ui::Control& sender, ui::EventArgs& e);
    void butRunClick(ui::Control& sender, ui::EventArgs& e);
    void butHover(ui::Control& sender, ui::EventArgs& e);

    // Runs command with args, reports in the status bar and shows the output.
    bool execCmd(const std::string& command, const std::vector<std::string>& args);

    // The window's choices as one value, and back.
    deck::Choices choices() const;
    void applyChoices(const deck::Choices& c);

private:
    void initialize();
};

// Everything read from a pipe's read end until it ends, unchanged.
std::string ReadFromPipe(void* readEnd);

// What a run calls back while the child is being started.
struct RunHooks {
    std::function<void(const std::string&)> setupError;  // a box-worthy problem; the run goes on
    std::function<void(int)> started;                     // the start call's result
};

// Starts program with args in workDir, its standard output and error on one
// pipe and no standard input, reads that pipe to its end and waits for the
// child. Every handle is closed before it returns.
deck::RunResult runChild(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workDir, const RunHooks& hooks);

// The folder that holds the running program.
std::string programFolder();
// A path with the system's separators and no "." or ".." parts.
std::string normalizePath(const std::string& path);
bool isDirectory(const std::string& path);

extern std::string selectedRPY;
extern std::string selectedCST;
extern std::unique_ptr<MainForm> mainForm;
