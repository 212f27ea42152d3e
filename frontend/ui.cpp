/*
 * Wraps Win32 windows, controls, fonts and dialogs in C++ objects and runs the message loop. A
 * Form creates its window in its constructor, while other controls get theirs in setParent, so a
 * parent needs its window first; values set earlier wait in the object until then. Each window is
 * subclassed: messages enter subclassProc, go through dispatch, and reach the virtual message,
 * command, childColor and destroyed methods. Notifications arrive at the parent window, which
 * hands them to the child object they came from. Docked children are placed by layout whenever the
 * parent changes size or a child is added.
 */
#include "ui.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace ui {

namespace {

// Name of the window property that leads from a window handle back to its Control; attach sets it,
// and it is removed before the object or the window goes.
const wchar_t* const controlProp = L"lapdeck.control";
const wchar_t* const formClass = L"LapdeckForm";
const wchar_t* const panelClass = L"LapdeckPanel";
// The form whose destruction ends Application::run; null while no loop runs, so closing other
// forms posts no quit.
Form* mainFormOfLoop = nullptr;
// A failure inside a window procedure may not unwind through the system's
// frames: it is kept here, ends the message loop and is thrown again after.
std::exception_ptr pendingFailure;

// Registers a window class once: a name the module already knows returns early, so callers may ask
// each time they need it. The class procedure is plain DefWindowProcW because the behaviour comes
// from the subclass that attach installs.
void registerClass(const wchar_t* name) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    if (GetClassInfoExW(GetModuleHandleW(nullptr), name, &wc)) return;
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = name;
    if (!RegisterClassExW(&wc)) throw Error("RegisterClassExW: " + systemMessage(GetLastError()));
}

// Gives null for a null handle and for windows that carry no Control, such as those the system
// makes.
Control* controlOf(HWND hwnd) {
    return hwnd ? static_cast<Control*>(GetPropW(hwnd, controlProp)) : nullptr;
}

// Puts sibling windows last in their window order, in the order given. What is
// already in place is not moved, so resizing repaints nothing for it.
void placeLast(const std::vector<HWND>& order) {
    if (order.empty()) return;
    HWND at = GetWindow(order.front(), GW_HWNDLAST);
    // Compares from the back: if the last siblings already match the order, nothing is moved.
    auto it = order.rbegin();
    while (it != order.rend() && at == *it) {
        ++it;
        at = GetWindow(at, GW_HWNDPREV);
    }
    if (it == order.rend()) return;
    // Each window goes to the very bottom in turn, so the last one named ends last. With siblings
    // C, B, A and the order B, C this gives C, A, B and then A, B, C.
    for (HWND hwnd : order) SetWindowPos(hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

}  // namespace

std::wstring toWide(std::string_view utf8) {
    // The conversion call treats a length of zero as an error, so empty text is answered here.
    if (utf8.empty()) return {};
    // Invalid bytes become U+FFFD rather than failing the whole text.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

std::string toUtf8(std::wstring_view wide) {
    if (wide.empty()) return {};
    // The first call only measures, the second fills the string. The length is passed explicitly,
    // so no terminator is counted.
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n,
                        nullptr, nullptr);
    return utf8;
}

// Turns a system error code into trimmed text. System messages usually end in a line break, which
// would spoil a status line or a box. A code the system has no text for gives its number, for
// example "error 12345".
std::string systemMessage(DWORD code) {
    wchar_t* buffer = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                             reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = n ? toUtf8(std::wstring_view(buffer, n)) : "error " + std::to_string(code);
    // The system allocated the buffer, so it has to be freed with LocalFree, after the text has
    // been copied out.
    if (buffer) LocalFree(buffer);
    const char* blanks = " \t\r\n";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The handlers share one sender and one EventArgs, so a later one sees what an earlier one
// changed. An exception skips the remaining handlers and passes to the caller.
void Event::raise(Control& sender, EventArgs& e) const {
    for (const auto& handler : handlers_) handler(sender, e);
}

Font::Font(const std::string& name, float points, FontStyle style, FontPitch pitch) {
    HDC dc = GetDC(nullptr);
    int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    LOGFONTW lf{};
    // A negative height asks for the height of the characters rather than of the whole cell. A
    // point is 1/72 inch: 10 points at 96 dpi is 13.33, rounded to 13 and stored as -13.
    lf.lfHeight = -static_cast<LONG>(std::lround(points * static_cast<float>(dpi) / 72.0f));
    lf.lfWeight = style == FontStyle::BOLD ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = style == FontStyle::ITALIC;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = CLEARTYPE_QUALITY;
    if (pitch == FontPitch::FIXED) lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    // Cuts the name to leave room for the terminator, which the zeroed structure already supplies.
    std::wstring face = toWide(name).substr(0, LF_FACESIZE - 1);
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    handle_ = CreateFontIndirectW(&lf);
    if (!handle_) throw Error("CreateFontIndirectW failed for " + name);
}

Font::Font(const LOGFONTW& logFont) {
    handle_ = CreateFontIndirectW(&logFont);
    if (!handle_) throw Error("CreateFontIndirectW failed");
}

// Stock objects belong to the system, so owned_ is cleared and the destructor leaves the handle
// alone.
std::shared_ptr<Font> Font::stock(int object) {
    std::shared_ptr<Font> font(new Font);
    font->handle_ = static_cast<HFONT>(GetStockObject(object));
    font->owned_ = false;
    if (!font->handle_) throw Error("GetStockObject failed for font " + std::to_string(object));
    return font;
}

Font::~Font() {
    if (handle_ && owned_) DeleteObject(handle_);
}

// The font is fetched on the first call and shared by later ones.
std::shared_ptr<Font> defaultFont() {
    static std::shared_ptr<Font> font = Font::stock(DEFAULT_GUI_FONT);
    return font;
}

// ---- Control ----

Control::~Control() {
    if (hwnd_) {
        // Detach first: the window must not call back into a dying object.
        RemoveWindowSubclass(hwnd_, subclassProc, 1);
        // With the subclass gone, the DestroyWindow below no longer reaches dispatch for this
        // window, so destroyed() is not called from there.
        RemovePropW(hwnd_, controlProp);
        HWND hwnd = hwnd_;
        hwnd_ = nullptr;
        DestroyWindow(hwnd);
    }
    // Parent and children hold plain pointers to each other and do not own one another. Both
    // directions are cut here, so either side may be destroyed first.
    if (parent_) std::erase(parent_->children_, this);
    for (Control* child : children_) child->parent_ = nullptr;
}

// Without a window there is nothing to update: text_ is handed over when setParent creates it.
void Control::applyText() {
    if (hwnd_) SetWindowTextW(hwnd_, toWide(text_).c_str());
}

// An undocked control moves at once. For a docked one the parent decides the place, and of these
// bounds layout uses only the height, and that only for top and bottom docking.
void Control::setBounds(int x, int y, int width, int height) {
    bounds_ = {x, y, width, height};
    if (hwnd_ && dock_ == DockStyle::NONE) MoveWindow(hwnd_, x, y, width, height, TRUE);
    if (parent_ && dock_ != DockStyle::NONE) parent_->layout();
}

void Control::setDock(DockStyle dock) {
    dock_ = dock;
    if (parent_) parent_->layout();
}

void Control::setFont(std::shared_ptr<Font> font) {
    font_ = std::move(font);
    applyFont();
}

// Looks for a font on the control itself, then up through its parents, and ends at the default
// font.
HFONT Control::effectiveFont() const {
    if (font_) return font_->handle();
    if (parent_) return parent_->effectiveFont();
    return defaultFont()->handle();
}

// Passes a font change down the tree. A child with a font of its own is left out together with
// everything below it, since that subtree inherits from the child.
void Control::applyFont() {
    if (hwnd_) SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(effectiveFont()), TRUE);
    for (Control* child : children_)
        if (!child->font_) child->applyFont();
}

// Gives the control its window, once only; moving to another parent is refused. The order matters:
// attach connects the window to the object, then the font is set, then created() sends what needs
// a live window, and the parent lays out last because created() may change the height.
void Control::setParent(Control& parent) {
    if (parent_ || hwnd_) throw Error("control " + name + " already has a parent");
    if (!parent.hwnd_) throw Error("parent of " + name + " has no window");
    // The control joins the parent's list before its window is made, because
    // RadioButton::windowStyle searches that list for earlier radio buttons.
    parent_ = &parent;
    parent.children_.push_back(this);
    HWND hwnd = CreateWindowExW(windowExStyle(), windowClass(), toWide(text_).c_str(),
                                WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | windowStyle(), bounds_.x,
                                bounds_.y, bounds_.width, bounds_.height, parent.hwnd_, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) throw Error("CreateWindowExW (" + name + "): " + systemMessage(GetLastError()));
    attach(hwnd);
    applyFont();
    created();
    // Also for an undocked child: it goes before the docked ones for Tab.
    parent.layout();
}

// Connects a window with this object through the property and the subclass. The subclass is
// identified by procedure and id 1, so removal has to name the same pair.
void Control::attach(HWND hwnd) {
    hwnd_ = hwnd;
    SetPropW(hwnd, controlProp, this);
    SetWindowSubclass(hwnd, subclassProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

// Docks children in the order they were added, each taking its strip from the area still free. In
// a client area 300 high, a top child of 50 and a bottom child of 20 leave y 50 to 280 for a fill
// child added after them.
void Control::layout() {
    if (!hwnd_) return;
    RECT client;
    GetClientRect(hwnd_, &client);
    RECT area = client;
    // Tab follows the window order of siblings, at first the order they were
    // made in: put the docked ones there by their place, top edge first,
    // then the fill, then the bottom edge upwards.
    std::vector<HWND> tops, fills, bottoms;
    for (Control* child : children_) {
        if (!child->hwnd_ || child->dock_ == DockStyle::NONE) continue;
        auto& row = child->dock_ == DockStyle::TOP ? tops : child->dock_ == DockStyle::FILL ? fills : bottoms;
        row.push_back(child->hwnd_);
        int width = std::max(0, static_cast<int>(area.right - area.left));
        // The height is cut to what is left and never goes below zero, so a small window squeezes
        // the later children.
        int height = std::max(0, std::min(child->bounds_.height, static_cast<int>(area.bottom - area.top)));
        switch (child->dock_) {
        case DockStyle::TOP:
            MoveWindow(child->hwnd_, area.left, area.top, width, height, TRUE);
            area.top += height;
            break;
        case DockStyle::BOTTOM:
            MoveWindow(child->hwnd_, area.left, area.bottom - height, width, height, TRUE);
            area.bottom -= height;
            break;
        case DockStyle::FILL:
            MoveWindow(child->hwnd_, area.left, area.top, width,
                       std::max(0, static_cast<int>(area.bottom - area.top)), TRUE);
            // A fill child uses up the area, so a top or bottom child added after it gets height
            // 0. Add the fill child last.
            area.top = area.bottom;
            break;
        case DockStyle::NONE:
            break;
        }
    }
    tops.insert(tops.end(), fills.begin(), fills.end());
    // The first child docked to the bottom sits lowest. Reversing the list makes the window order
    // run down the screen, with that child at the end.
    tops.insert(tops.end(), bottoms.rbegin(), bottoms.rend());
    placeLast(tops);
}

// Passes the message on to the control's own window procedure. Overrides end here for whatever
// they do not handle themselves.
LRESULT Control::message(UINT msg, WPARAM wp, LPARAM lp) {
    return DefSubclassProc(hwnd_, msg, wp, lp);
}

LRESULT CALLBACK Control::subclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id,
                                       DWORD_PTR data) {
    try {
        return dispatch(hwnd, msg, wp, lp, id, data);
    } catch (...) {
        // Only the first failure is kept; a later one, raised while the loop is ending, does not
        // replace it.
        if (!pendingFailure) pendingFailure = std::current_exception();
        PostQuitMessage(1);
        return 0;
    }
}

// Deals with the messages common to all controls, then leaves the rest to the virtual message().
// The object comes from the subclass data, not from the window property.
LRESULT Control::dispatch(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<Control*>(data);
    switch (msg) {
    case WM_COMMAND:
        // Child controls report to their parent window: hand the event on.
        if (Control* child = controlOf(reinterpret_cast<HWND>(lp)); child && child->parent_ == self) {
            // The high word holds the notification code, such as BN_CLICKED. Controls are told
            // apart by window handle, since setParent gives them no id.
            child->command(HIWORD(wp));
            return 0;
        }
        break;
    // Read-only edit boxes ask for their colours with the STATIC message, so it is handled along
    // with the others. A null brush from the child falls through to the default colours.
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
        if (Control* child = controlOf(reinterpret_cast<HWND>(lp)); child && child->parent_ == self)
            if (HBRUSH brush = child->childColor(reinterpret_cast<HDC>(wp)))
                return reinterpret_cast<LRESULT>(brush);
        break;
    case WM_SIZE: {
        // The window handles its new size first, then its children are placed. Moving a child that
        // has children sends it WM_SIZE in turn, so the layout works its way down the tree.
        LRESULT r = self->message(msg, wp, lp);
        self->layout();
        return r;
    }
    case WM_DESTROY:
        if (self == mainFormOfLoop) {
            // Cleared before the quit is posted, so the pointer does not outlive the window.
            mainFormOfLoop = nullptr;
            PostQuitMessage(0);
        }
        break;
    case WM_NCDESTROY: {
        RemoveWindowSubclass(hwnd, subclassProc, 1);
        RemovePropW(hwnd, controlProp);
        // This is the last message a window gets. Clearing hwnd_ first keeps the destructor, which
        // destroyed() may trigger, from destroying the window a second time; the result is held in
        // a local because self may be gone by then.
        self->hwnd_ = nullptr;
        LRESULT r = DefSubclassProc(hwnd, msg, wp, lp);
        self->destroyed();  // may delete self
        return r;
    }
    default:
        break;
    }
    return self->message(msg, wp, lp);
}

// ---- controls ----

const wchar_t* Panel::windowClass() const {
    // Registered on first use, as this runs just before the window is created.
    registerClass(panelClass);
    return panelClass;
}

DWORD Label::windowStyle() const {
    // SS_NOPREFIX shows an ampersand as it is instead of underlining the next letter.
    DWORD style = SS_NOPREFIX;
    switch (align_) {
    case ContentAlignment::TOP_LEFT:
        style |= SS_LEFT;
        break;
    case ContentAlignment::MIDDLE_LEFT:
        // SS_CENTERIMAGE centres vertically but keeps the text to one line, so only TOP_LEFT and
        // its plain SS_LEFT can wrap.
        style |= SS_LEFTNOWORDWRAP | SS_CENTERIMAGE;
        break;
    case ContentAlignment::MIDDLE_CENTER:
        style |= SS_CENTER | SS_CENTERIMAGE;
        break;
    }
    if (border_ == BorderStyle::FIXED_SINGLE) style |= WS_BORDER;
    return style;
}

DWORD Label::windowExStyle() const { return border_ == BorderStyle::FIXED_3D ? WS_EX_CLIENTEDGE : 0; }

void Button::command(WORD code) {
    // Buttons report other events through the same message; only a click reaches the handlers.
    if (code != BN_CLICKED) return;
    EventArgs e;
    click.raise(*this, e);
}

void CheckableButton::setChecked(bool checked) {
    // Remembered as well, so that a state set before the window exists can be applied in
    // created().
    checked_ = checked;
    // BM_SETCHECK sends no BN_CLICKED, so no click handler runs.
    if (hwnd_) SendMessageW(hwnd_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// While there is a window, it holds the true state: clicks by the user are not written back to
// checked_.
bool CheckableButton::checked() const {
    if (!hwnd_) return checked_;
    return SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void CheckableButton::created() { SendMessageW(hwnd_, BM_SETCHECK, checked_ ? BST_CHECKED : BST_UNCHECKED, 0); }

DWORD RadioButton::windowStyle() const {
    // The first radio button of a parent starts its group.
    bool first = true;
    if (parent_)
        for (Control* sibling : parent_->controls()) {
            if (sibling == this) break;
            if (dynamic_cast<RadioButton*>(sibling)) first = false;
        }
    // WS_GROUP on the first button alone puts the later ones in its group, where choosing one
    // clears the others. Tab stops once for the group, and the arrow keys move inside it.
    return BS_AUTORADIOBUTTON | (first ? WS_GROUP | WS_TABSTOP : 0);
}

const wchar_t* StatusBar::windowClass() const { return STATUSCLASSNAMEW; }

void StatusBar::created() {
    // Simple mode shows one text across the whole bar, addressed by SB_SIMPLEID.
    SendMessageW(hwnd_, SB_SIMPLE, TRUE, 0);
    RECT r;
    GetWindowRect(hwnd_, &r);
    // The bar picks its own height when it is created. Taking it over here lets the parent's
    // layout, which setParent runs next, reserve the right strip.
    bounds_.height = r.bottom - r.top;
    SendMessageW(hwnd_, SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(toWide(text_).c_str()));
}

void StatusBar::applyText() {
    if (!hwnd_) return;
    SendMessageW(hwnd_, SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(toWide(text_).c_str()));
    // Runs block the message loop: show the new text now.
    UpdateWindow(hwnd_);
}

DWORD TextBox::windowStyle() const {
    DWORD style = WS_TABSTOP;
    if (multiline_) style |= ES_MULTILINE | ES_AUTOVSCROLL;
    // An edit control wraps long lines only when it has no horizontal scrolling, so the style is
    // left out just for multiline boxes with word wrap.
    if (!multiline_ || !wordWrap_) style |= ES_AUTOHSCROLL;
    if (readOnly_) style |= ES_READONLY;
    if (vScroll_) style |= WS_VSCROLL;
    if (border_ == BorderStyle::FIXED_SINGLE) style |= WS_BORDER;
    return style;
}

DWORD TextBox::windowExStyle() const { return border_ == BorderStyle::FIXED_3D ? WS_EX_CLIENTEDGE : 0; }

void TextBox::created() {
    SendMessageW(hwnd_, EM_SETLIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
    // Goes through applyText so that the limit set above is lifted for a long starting text.
    if (!text_.empty()) applyText();
}

HBRUSH TextBox::childColor(HDC dc) {
    // A null brush tells dispatch to keep the default colours for a box the user can type in.
    if (!readOnly_) return nullptr;
    // A read-only box would turn grey; the text reads better on white.
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    // A system colour brush belongs to the system, so nobody has to delete it.
    return GetSysColorBrush(COLOR_WINDOW);
}

void TextBox::setMaxLength(int length) {
    maxLength_ = length;
    if (hwnd_) SendMessageW(hwnd_, EM_SETLIMITTEXT, static_cast<WPARAM>(length), 0);
}

void TextBox::applyText() {
    if (!hwnd_) return;
    std::wstring wide = toWide(text_);
    // The limit is for typing; lift it while the program puts the text in.
    if (wide.size() > static_cast<std::size_t>(maxLength_))
        SendMessageW(hwnd_, EM_SETLIMITTEXT, wide.size(), 0);
    SetWindowTextW(hwnd_, wide.c_str());
    // Puts the typing limit back. Text already in the box stays even if it is longer; the user
    // just cannot add to it.
    SendMessageW(hwnd_, EM_SETLIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
}

// ---- Form ----

Form::Form() {
    registerClass(formClass);
    // WS_EX_CONTROLPARENT lets Tab reach controls inside the form. WS_VISIBLE is missing on
    // purpose of the order of calls: the window exists from here on, so controls can be added, but
    // stays hidden until show().
    HWND hwnd = CreateWindowExW(WS_EX_CONTROLPARENT, formClass, L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                CW_USEDEFAULT, CW_USEDEFAULT, 300, 300, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) throw Error("CreateWindowExW (form): " + systemMessage(GetLastError()));
    attach(hwnd);
    applyFont();
}

const wchar_t* Form::windowClass() const { return formClass; }

void Form::setSizable(bool on) {
    if (!hwnd_) return;
    LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
    style = on ? (style | WS_THICKFRAME | WS_MAXIMIZEBOX) : (style & ~(WS_THICKFRAME | WS_MAXIMIZEBOX));
    SetWindowLongPtrW(hwnd_, GWL_STYLE, style);
    // A different frame needs a different outer size for the same client area, so a size asked for
    // earlier is worked out again.
    if (clientWidth_ > 0) setClientSize(clientWidth_, clientHeight_);
}

// Sets the inner size and derives the outer one from the current styles. If the frame takes 8
// pixels at the sides and bottom and 31 at the top, 700 x 900 becomes the rectangle -8, -31, 708,
// 908, which is 716 x 939.
void Form::setClientSize(int width, int height) {
    clientWidth_ = width;
    clientHeight_ = height;
    if (!hwnd_) return;
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE)));
    SetWindowPos(hwnd_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    // Called directly because the system sends no WM_SIZE when the outer size stays the same.
    layout();
}

// For a top-level window this value is the owner: the form stays above it and is destroyed along
// with it.
void Form::setOwner(Form& owner) {
    if (hwnd_ && owner.hwnd_) SetWindowLongPtrW(hwnd_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner.hwnd_));
}

void Form::show() {
    if (!hwnd_) return;
    // Centred only the first time, so a form that is shown again stays where the user moved it.
    if (!shownOnce_ && start_ == FormStartPosition::CENTER_SCREEN) {
        RECT window;
        GetWindowRect(hwnd_, &window);
        MONITORINFO info{};
        info.cbSize = sizeof info;
        GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &info);
        const RECT& work = info.rcWork;
        int x = work.left + ((work.right - work.left) - (window.right - window.left)) / 2;
        int y = work.top + ((work.bottom - work.top) - (window.bottom - window.top)) / 2;
        // A window larger than the work area would get a negative offset. Starting at the work
        // area's edge keeps its title bar in reach: with 1040 available and a height of 1100, y
        // would be -30 and becomes 0.
        SetWindowPos(hwnd_, nullptr, std::max(static_cast<int>(work.left), x),
                     std::max(static_cast<int>(work.top), y), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    shownOnce_ = true;
    // A form held by a shared_ptr also holds itself while its window lives, so the caller may let
    // go of it. For a form not held that way, lock() gives null and the caller keeps it alive.
    if (!self_) self_ = weak_from_this().lock();
    ShowWindow(hwnd_, SW_SHOW);
    UpdateWindow(hwnd_);
}

LRESULT Form::message(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_ACTIVATE:
        if (LOWORD(wp) == WA_INACTIVE) {
            HWND focus = GetFocus();
            // Only the handle is remembered. By the time the focus returns the control may be
            // gone, hidden or disabled, so WM_SETFOCUS tests it again.
            if (focus && IsChild(hwnd_, focus)) lastFocus_ = focus;
        }
        break;
    case WM_SETFOCUS: {
        // The form itself does nothing with keys: the control that had them
        // last gets them back, or the first one that takes Tab (the text box
        // of an output window, so the keys for reading work at once).
        HWND target = lastFocus_ && IsChild(hwnd_, lastFocus_) && IsWindowVisible(lastFocus_) &&
                              IsWindowEnabled(lastFocus_)
                          ? lastFocus_
                          : GetNextDlgTabItem(hwnd_, nullptr, FALSE);
        if (target) {
            SetFocus(target);
            return 0;
        }
        break;
    }
    default:
        break;
    }
    return Control::message(msg, wp, lp);
}

// Runs once the window is gone and drops the hold that show() took. Moving it to a local empties
// the member before the object can end.
void Form::destroyed() {
    // Releasing the last holder ends this object: nothing may follow.
    auto keep = std::move(self_);
}

// ---- dialogs and boxes ----

bool OpenFileDialog::showDialog() {
    std::wstring filter = toWide(filter_);
    // The system wants names and patterns separated by null characters and the list closed by two
    // of them, so the bars in "Text|*.txt" become nulls and two more are added.
    std::replace(filter.begin(), filter.end(), L'|', L'\0');
    filter.push_back(L'\0');
    filter.push_back(L'\0');
    std::wstring folder = toWide(initialDirectory_);
    // Room for the longest path the system can return. The leading null starts the dialog with an
    // empty file name.
    std::vector<wchar_t> file(32768, L'\0');

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = GetActiveWindow();
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    bool chosen = GetOpenFileNameW(&ofn) != 0;
    // Closing the dialog and a failing dialog look the same here: an empty name, which also
    // replaces an earlier one.
    fileName_ = chosen ? toUtf8(file.data()) : std::string();
    return chosen;
}

// Shows an OK button whatever buttons are asked for, and returns only after the user has closed
// the box.
void msgBox(const std::string& text, const std::string& caption, MsgBoxButtons, MsgBoxIcon icon) {
    UINT type = MB_OK | (icon == MsgBoxIcon::ERROR_ICON ? MB_ICONERROR : 0);
    MessageBoxW(GetActiveWindow(), toWide(text).c_str(), toWide(caption).c_str(), type);
}

void Application::enableVisualStyles() {
    // The manifest in the program's resources picks version 6 of the common
    // controls; this loads their classes.
    INITCOMMONCONTROLSEX icc{};
    icc.dwSize = sizeof icc;
    icc.dwICC = ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_WIN95_CLASSES;
    InitCommonControlsEx(&icc);
}

// Shows the form and handles messages until it is destroyed or a handler fails. A failure caught
// in subclassProc is thrown again from here, so the caller sees it as an ordinary exception.
void Application::run(Form& mainForm) {
    mainFormOfLoop = &mainForm;
    mainForm.show();
    MSG msg;
    // Zero means the quit message and -1 an error; both end the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Tab and arrow keys move between controls as in a dialog.
        HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
        // Only windows under a form of this library get dialog keys. A message handled that way
        // must not be dispatched a second time.
        if (root && controlOf(root) && IsDialogMessageW(root, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    mainFormOfLoop = nullptr;
    // The stored failure is cleared as it is thrown, so a later loop does not raise it again.
    if (pendingFailure) std::rethrow_exception(std::exchange(pendingFailure, nullptr));
}

}  // namespace ui
