// lapdeck's own small window layer over Win32 and the common controls: forms,
// docking, panels, labels, buttons, group boxes, radio buttons, check boxes, a
// status bar, the open-file dialog, a read-only text box, fonts and message
// boxes. Only what the program uses. Texts are UTF-8 here and UTF-16 only at
// the Win32 calls.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

std::wstring toWide(std::string_view utf8);
std::string toUtf8(std::wstring_view wide);

// The system's text for an error code, without the white space around it.
std::string systemMessage(DWORD code);

// A failure of the window system, with the system's reason.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct EventArgs {};
class Control;

// A list of handlers; raising it calls each in the order added.
class Event {
public:
    using Handler = std::function<void(Control& sender, EventArgs& e)>;
    void addHandler(Handler handler) { handlers_.push_back(std::move(handler)); }
    void raise(Control& sender, EventArgs& e) const;

private:
    std::vector<Handler> handlers_;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

enum class DockStyle { NONE, TOP, BOTTOM, FILL };
enum class BorderStyle { NONE, FIXED_SINGLE, FIXED_3D };
enum class ContentAlignment { TOP_LEFT, MIDDLE_LEFT, MIDDLE_CENTER };
enum class FontStyle { REGULAR, BOLD, ITALIC };
// A hint for the system's choice when the named font is not installed.
enum class FontPitch { ANY, FIXED };

class Font {
public:
    Font(const std::string& name, float points, FontStyle style = FontStyle::REGULAR,
         FontPitch pitch = FontPitch::ANY);
    explicit Font(const LOGFONTW& logFont);
    // One of the fonts that the system keeps (GetStockObject): used, never
    // deleted.
    static std::shared_ptr<Font> stock(int object);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    HFONT handle() const { return handle_; }

private:
    Font() = default;
    HFONT handle_ = nullptr;
    bool owned_ = true;
};

// The font of forms that were given none: the system's default GUI font, the
// classic dialog font that layouts in fixed pixels are made for. (The message
// font is wider and clips their captions.)
std::shared_ptr<Font> defaultFont();

class Control {
public:
    Control() = default;
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    std::string name;
    Event click;

    void text(const std::string& value) {
        text_ = value;
        applyText();
    }
    const std::string& text() const { return text_; }
    void setBounds(int x, int y, int width, int height);
    const Rect& bounds() const { return bounds_; }
    // Docked children take their edges in the order they were added; Tab
    // visits them by their place in the parent, top to bottom, after the
    // children that are not docked.
    void setDock(DockStyle dock);
    DockStyle dock() const { return dock_; }
    // A control without a font of its own shows its parent's.
    void setFont(std::shared_ptr<Font> font);
    HFONT effectiveFont() const;
    // Makes the window of this control inside the parent's and puts the
    // control last in the parent's docking order.
    void setParent(Control& parent);
    HWND handle() const { return hwnd_; }
    // The children in the order they were added.
    const std::vector<Control*>& controls() const { return children_; }

protected:
    // What a child control's window is made of.
    virtual const wchar_t* windowClass() const = 0;
    virtual DWORD windowStyle() const { return 0; }
    virtual DWORD windowExStyle() const { return 0; }
    virtual void created() {}
    virtual void command(WORD /*code*/) {}
    virtual void destroyed() {}
    // Background brush for a child that asks its parent for colours; null
    // leaves the system's choice.
    virtual HBRUSH childColor(HDC /*dc*/) { return nullptr; }
    virtual LRESULT message(UINT msg, WPARAM wp, LPARAM lp);
    virtual void applyText();

    void attach(HWND hwnd);
    void layout();
    void applyFont();
    Control* parent_ = nullptr;
    std::vector<Control*> children_;
    HWND hwnd_ = nullptr;
    std::string text_;
    Rect bounds_;
    DockStyle dock_ = DockStyle::NONE;
    std::shared_ptr<Font> font_;

private:
    static LRESULT CALLBACK subclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp,
                                         UINT_PTR id, DWORD_PTR data);
    static LRESULT dispatch(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR data);
};

class Panel : public Control {
protected:
    const wchar_t* windowClass() const override;
    DWORD windowExStyle() const override { return WS_EX_CONTROLPARENT; }
};

class Label : public Control {
public:
    void setBorderStyle(BorderStyle style) { border_ = style; }
    void setTextAlign(ContentAlignment align) { align_ = align; }

protected:
    const wchar_t* windowClass() const override { return L"STATIC"; }
    DWORD windowStyle() const override;
    DWORD windowExStyle() const override;

private:
    BorderStyle border_ = BorderStyle::NONE;
    ContentAlignment align_ = ContentAlignment::TOP_LEFT;
};

class Button : public Control {
protected:
    const wchar_t* windowClass() const override { return L"BUTTON"; }
    DWORD windowStyle() const override { return BS_PUSHBUTTON | WS_TABSTOP; }
    void command(WORD code) override;
};

class GroupBox : public Control {
protected:
    const wchar_t* windowClass() const override { return L"BUTTON"; }
    DWORD windowStyle() const override { return BS_GROUPBOX; }
    DWORD windowExStyle() const override { return WS_EX_CONTROLPARENT; }
};

// A check box or radio button: a button with a check state.
class CheckableButton : public Button {
public:
    // Setting the state from the program raises no click.
    void setChecked(bool checked);
    bool checked() const;

protected:
    void created() override;

private:
    bool checked_ = false;
};

class CheckBox : public CheckableButton {
protected:
    DWORD windowStyle() const override { return BS_AUTOCHECKBOX | WS_TABSTOP; }
};

// Radio buttons with one parent form one group: checking one unchecks the rest.
class RadioButton : public CheckableButton {
protected:
    DWORD windowStyle() const override;
};

class StatusBar : public Control {
protected:
    void applyText() override;
    const wchar_t* windowClass() const override;
    DWORD windowStyle() const override { return SBARS_SIZEGRIP; }
    void created() override;
};

// Multi-line text box. The length limit only bounds typing: the program can
// always put in the whole text.
class TextBox : public Control {
public:
    void setBorderStyle(BorderStyle style) { border_ = style; }
    void setReadOnly(bool on) { readOnly_ = on; }
    void setMultiline(bool on) { multiline_ = on; }
    void setWordWrap(bool on) { wordWrap_ = on; }
    void setMaxLength(int length);
    void setVerticalScrollBar(bool on) { vScroll_ = on; }

protected:
    const wchar_t* windowClass() const override { return L"EDIT"; }
    DWORD windowStyle() const override;
    DWORD windowExStyle() const override;
    void created() override;
    void applyText() override;
    HBRUSH childColor(HDC dc) override;

private:
    BorderStyle border_ = BorderStyle::FIXED_3D;
    bool readOnly_ = false;
    bool multiline_ = false;
    bool wordWrap_ = true;
    bool vScroll_ = false;
    int maxLength_ = 32767;
};

enum class FormStartPosition { DEFAULT_LOCATION, CENTER_SCREEN };

// A top-level window. A form made by make_shared keeps itself alive while its
// window is shown, so a form that nobody holds stays open until closed.
// Like a dialog, it hands the keyboard focus to a control: when it becomes
// active, to the control that had it last, else to its first tab stop.
class Form : public Control, public std::enable_shared_from_this<Form> {
public:
    Form();
    void setSizable(bool on);
    void setClientSize(int width, int height);
    void setStartPosition(FormStartPosition position) { start_ = position; }
    // The form stays in front of its owner and closes with it.
    void setOwner(Form& owner);
    void show();

protected:
    const wchar_t* windowClass() const override;
    void destroyed() override;
    LRESULT message(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    HWND lastFocus_ = nullptr;
    FormStartPosition start_ = FormStartPosition::DEFAULT_LOCATION;
    bool shownOnce_ = false;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    std::shared_ptr<Form> self_;
};

class OpenFileDialog {
public:
    void setInitialDirectory(const std::string& folder) { initialDirectory_ = folder; }
    // "Description|pattern|Description|pattern".
    void setFilter(const std::string& filter) { filter_ = filter; }
    // Only an existing file in an existing folder is accepted. False when
    // closed without a choice; the file name is then empty.
    bool showDialog();
    const std::string& fileName() const { return fileName_; }

private:
    std::string initialDirectory_;
    std::string filter_;
    std::string fileName_;
};

enum class MsgBoxButtons { OK };
enum class MsgBoxIcon { NONE, ERROR_ICON };
// Waits until the user closes the box.
void msgBox(const std::string& text, const std::string& caption, MsgBoxButtons buttons,
            MsgBoxIcon icon);

class Application {
public:
    // The themed common controls; call before any window exists.
    static void enableVisualStyles();
    // Shows the form and runs the message loop until it closes.
    static void run(Form& mainForm);
};

}  // namespace ui
