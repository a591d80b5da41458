#include "ui/Forms_win32.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "ui/ShellText.h"

TApplication* Application = nullptr;

namespace {

constexpr wchar_t kApplicationClass[] = L"TApplication";
constexpr wchar_t kProgramIcon[] = L"MAINICON";

std::wstring Widen(std::string_view text) {
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
    return wide;
}

std::wstring ExecutablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

void RegisterClassOnce(HINSTANCE instance, const wchar_t* name, WNDPROC procedure) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    if (GetClassInfoExW(instance, name, &existing)) return;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = name;
    RegisterClassExW(&windowClass);
}

// How the program was started: shown normally, maximised, or minimised without activation.
int StartupShowCommand() {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    GetStartupInfoW(&startup);
    if (!(startup.dwFlags & STARTF_USESHOWWINDOW)) return SW_SHOWNORMAL;
    switch (startup.wShowWindow) {
        case SW_SHOWMAXIMIZED:
        case SW_SHOWMINNOACTIVE:
            return startup.wShowWindow;
        default:
            return SW_SHOWNORMAL;
    }
}

// The program's icon in the title bar and on the task bar, at the sizes the system uses there.
void SetProgramIcon(HWND window, HINSTANCE instance) {
    for (auto [kind, width, height] : {std::tuple{ICON_BIG, SM_CXICON, SM_CYICON},
                                       std::tuple{ICON_SMALL, SM_CXSMICON, SM_CYSMICON}}) {
        HANDLE icon = LoadImageW(instance, kProgramIcon, IMAGE_ICON, GetSystemMetrics(width),
                                 GetSystemMetrics(height), LR_SHARED);
        SendMessageW(window, WM_SETICON, kind, reinterpret_cast<LPARAM>(icon));
    }
}

// A function of user32 that older Windows lack, looked up when the program runs, so that the
// program still starts there (and imports nothing they miss); null where it is missing.
template <class Function>
Function NewerFunction(const char* name) {
    const FARPROC function = GetProcAddress(GetModuleHandleW(L"user32.dll"), name);
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(function));
}

// The density of the screen the window is on; before Windows 10, which cannot tell a window's own,
// the system's.
int PixelsPerInch(HWND window) {
    static const auto dpiForWindow = NewerFunction<decltype(&GetDpiForWindow)>("GetDpiForWindow");
    if (dpiForWindow) return static_cast<int>(dpiForWindow(window));
    HDC screen = GetDC(nullptr);
    const int pixelsPerInch = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return pixelsPerInch;
}

DWORD FormStyle(const TFormDescription& description) {
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN;
    if (description.BorderStyle == bsSizeable) style |= WS_THICKFRAME;
    if (description.BorderIcons & biSystemMenu) style |= WS_SYSMENU;
    if (description.BorderIcons & biMinimize) style |= WS_MINIMIZEBOX;
    if (description.BorderIcons & biMaximize) style |= WS_MAXIMIZEBOX;
    return style;
}

// A length of the layout as the window's text height scales it.
struct TScale {
    int numerator = 1;
    int denominator = 1;
    int operator()(int value) const { return MulDiv(value, numerator, denominator); }
};

// The form's font on a screen of that density, which the caller deletes, and the scale of its
// layout: on a screen of another density than the designed one the font follows the density, and
// the layout follows the text height that font then has.
std::pair<HFONT, TScale> ScaledFont(const TFormDescription& description, int pixelsPerInch) {
    const bool rescale = pixelsPerInch != description.PixelsPerInch;
    const int fontHeight =
        rescale ? MulDiv(description.FontHeight, pixelsPerInch, description.PixelsPerInch)
                : description.FontHeight;
    HFONT font = CreateFontW(fontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_SWISS, description.FontName);
    TScale scale;
    if (rescale) {
        HDC screen = GetDC(nullptr);
        HGDIOBJ previous = SelectObject(screen, font);
        TEXTMETRICW metrics{};
        GetTextMetricsW(screen, &metrics);
        SelectObject(screen, previous);
        ReleaseDC(nullptr, screen);
        scale = {metrics.tmHeight, description.TextHeight};
    }
    return {font, scale};
}

bool IsButton(HWND window) {
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    return lstrcmpiW(className, L"Button") == 0;
}

}  // namespace

TApplication::TApplication(HINSTANCE instance)
    : instance_(instance), title_(ApplicationTitle(ExecutablePath())) {
    Application = this;
    RegisterClassOnce(instance_, kApplicationClass, WindowProc);
    // The application window is never seen itself: it has no size, and it gives the program its
    // task bar button, captioned with the title.
    const int centreX = GetSystemMetrics(SM_CXSCREEN) / 2;
    const int centreY = GetSystemMetrics(SM_CYSCREEN) / 2;
    handle_ = CreateWindowExW(0, kApplicationClass, title_.c_str(),
                              WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                              centreX, centreY, 0, 0, nullptr, nullptr, instance_, nullptr);
    SetProgramIcon(handle_, instance_);
    HMENU systemMenu = GetSystemMenu(handle_, FALSE);
    for (UINT command : {SC_MAXIMIZE, SC_SIZE, SC_MOVE})
        DeleteMenu(systemMenu, command, MF_BYCOMMAND);
}

TApplication::~TApplication() {
    mainForm_ = nullptr;
    forms_.clear();
    if (handle_) DestroyWindow(handle_);
    if (Application == this) Application = nullptr;
}

int TApplication::Run() {
    if (!mainForm_) return 0;
    const int show = StartupShowCommand();
    if (show == SW_SHOWMINNOACTIVE) {
        ShowWindow(handle_, SW_SHOWMINNOACTIVE);  // the window appears when the program is restored
    } else {
        ShowWindow(handle_, SW_SHOWNA);
        ShowMainForm(show);
    }

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Like a dialog's buttons, a focused button is pressed by Enter as well as by Space.
        if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN &&
            IsButton(message.hwnd)) {
            SendMessageW(message.hwnd, BM_CLICK, 0, 0);
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

void TApplication::Minimize() {
    ShowWindow(handle_, SW_MINIMIZE);
    if (mainForm_) ShowWindow(mainForm_->Handle(), SW_HIDE);
}

void TApplication::ShowMainForm(int showCommand) {
    ShowWindow(mainForm_->Handle(), showCommand);
    SetForegroundWindow(mainForm_->Handle());
}

HWND TApplication::ActiveOwner() const {
    HWND main = mainForm_ ? mainForm_->Handle() : nullptr;
    return main && IsWindowVisible(main) ? main : handle_;
}

void TApplication::ShowMessage(std::string_view text) const {
    MessageBoxW(ActiveOwner(), Widen(text).c_str(), title_.c_str(), MB_OK);
}

void TApplication::HandleException(const std::exception& error) const {
    MessageBoxW(ActiveOwner(), Widen(ErrorBoxText(error.what())).c_str(), title_.c_str(),
                MB_OK | MB_ICONSTOP);
}

LRESULT CALLBACK TApplication::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TApplication* self = Application;
    HWND main = self && self->mainForm_ ? self->mainForm_->Handle() : nullptr;
    switch (message) {
        case WM_SYSCOMMAND:
            // Restoring the program brings back the main window, which was hidden while it was
            // minimised, or not yet shown when it started minimised.
            if ((wParam & 0xFFF0) == SC_RESTORE && main) {
                const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
                self->ShowMainForm(SW_SHOW);
                return result;
            }
            break;
        case WM_SETFOCUS:
            // Activation that reaches the application window (its task bar button) goes on to the
            // main window, unless a modal box has disabled it.
            if (main && IsWindowVisible(main) && IsWindowEnabled(main)) SetFocus(main);
            return 0;
        case WM_CLOSE:
            if (main) {
                PostMessageW(main, WM_CLOSE, 0, 0);
                return 0;
            }
            break;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

TForm::TForm(const TFormDescription& description) : description_(description) {
    HINSTANCE instance = Application->Instance();
    RegisterClassOnce(instance, description.ClassName, WindowProc);
    // Created without a size: its layout depends on the density of the screen it opens on.
    handle_ = CreateWindowExW(0, description.ClassName, description.Caption, FormStyle(description),
                              description.Left, description.Top, 0, 0, Application->Handle(),
                              nullptr, instance, this);
    SetProgramIcon(handle_, instance);
    CreateControls();
    LayOut(PixelsPerInch(handle_), nullptr);
}

TForm::~TForm() {
    if (handle_) {
        SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);  // no more messages to this object
        DestroyWindow(handle_);
    }
    if (font_) DeleteObject(font_);
}

void TForm::CreateControls() {
    std::vector<const TButtonDescription*> byTabOrder;
    for (const TButtonDescription& button : description_.Buttons) byTabOrder.push_back(&button);
    std::stable_sort(byTabOrder.begin(), byTabOrder.end(),
                     [](auto* a, auto* b) { return a->TabOrder < b->TabOrder; });

    for (const TButtonDescription* button : byTabOrder) {
        HWND control = CreateWindowExW(0, L"BUTTON", button->Caption,
                                       WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0,
                                       0, handle_, nullptr, Application->Instance(), nullptr);
        controls_.push_back({button, control});
    }
}

void TForm::LayOut(int pixelsPerInch, const RECT* suggested) {
    const auto [font, scale] = ScaledFont(description_, pixelsPerInch);
    for (const Control& control : controls_) {
        const TButtonDescription& button = *control.description;
        SetWindowPos(control.handle, nullptr, scale(button.Left), scale(button.Top),
                     scale(button.Width), scale(button.Height), SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(control.handle, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    if (font_) DeleteObject(font_);
    font_ = font;

    if (suggested) {
        SetWindowPos(handle_, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        const SIZE frame = FrameSize(pixelsPerInch);
        SetWindowPos(handle_, nullptr, 0, 0, frame.cx, frame.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Where the frame is not the one the layout needs (a suggestion scaled from the old frame, as
    // Windows 8.1 makes it, or a frame drawn at the system's density, as Wine draws it), it is made
    // so that the client area has the layout's size.
    RECT client{};
    RECT frame{};
    GetClientRect(handle_, &client);
    GetWindowRect(handle_, &frame);
    const int missingWidth = scale(description_.ClientWidth) - client.right;
    const int missingHeight = scale(description_.ClientHeight) - client.bottom;
    if ((missingWidth != 0 || missingHeight != 0) && !IsZoomed(handle_)) {
        SetWindowPos(handle_, nullptr, 0, 0, frame.right - frame.left + missingWidth,
                     frame.bottom - frame.top + missingHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

SIZE TForm::FrameSize(int pixelsPerInch) const {
    const auto [font, scale] = ScaledFont(description_, pixelsPerInch);
    DeleteObject(font);
    RECT frame{0, 0, scale(description_.ClientWidth), scale(description_.ClientHeight)};
    const DWORD style = FormStyle(description_);
    static const auto adjustForDpi =
        NewerFunction<decltype(&AdjustWindowRectExForDpi)>("AdjustWindowRectExForDpi");
    if (adjustForDpi) {
        adjustForDpi(&frame, style, FALSE, 0, static_cast<UINT>(pixelsPerInch));
    } else {
        AdjustWindowRectEx(&frame, style, FALSE, 0);
    }
    return {frame.right - frame.left, frame.bottom - frame.top};
}

HWND TForm::FindComponent(std::wstring_view name) const {
    for (const Control& control : controls_) {
        if (name == control.description->Name) return control.handle;
    }
    return nullptr;
}

// The window's message dispatch: the one place where an error that escapes an event handler is
// caught, before it could unwind through the system's code.
LRESULT CALLBACK TForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        static_cast<TForm*>(create->lpCreateParams)->handle_ = window;
    }
    auto* form = reinterpret_cast<TForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form) return DefWindowProcW(window, message, wParam, lParam);
    try {
        return form->Dispatch(message, wParam, lParam);
    } catch (const std::exception& error) {
        Application->HandleException(error);
        return 0;
    }
}

LRESULT TForm::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    const bool isMain = this == Application->MainForm();
    switch (message) {
        case WM_COMMAND:
            if (HIWORD(wParam) == BN_CLICKED) {
                for (const Control& control : controls_) {
                    if (control.handle == reinterpret_cast<HWND>(lParam) &&
                        control.description->OnClick) {
                        control.description->OnClick(*this, control.handle);
                        return 0;
                    }
                }
            }
            break;
        case WM_ACTIVATE:
            // The first control has the keyboard focus whenever the window becomes active.
            if (LOWORD(wParam) != WA_INACTIVE && !controls_.empty()) {
                SetFocus(controls_.front().handle);
                return 0;
            }
            break;
        case WM_SYSCOMMAND:
            // Minimising the main window minimises the program: its task bar button stands for it.
            if ((wParam & 0xFFF0) == SC_MINIMIZE && isMain) {
                Application->Minimize();
                return 0;
            }
            break;
        case WM_GETDPISCALEDSIZE:
            // Asked before a move to a screen of another density: the frame's size there, which
            // the system then suggests.
            *reinterpret_cast<SIZE*>(lParam) = FrameSize(static_cast<int>(wParam));
            return TRUE;
        case WM_DPICHANGED:
            LayOut(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
            return 0;
        case WM_DESTROY:
            if (isMain) PostQuitMessage(0);
            break;
        case WM_NCDESTROY: {
            const LRESULT result = DefWindowProcW(handle_, message, wParam, lParam);
            SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
            handle_ = nullptr;
            return result;
        }
        default:
            break;
    }
    return DefWindowProcW(handle_, message, wParam, lParam);
}
