// Our small application framework over the Win32 API: the application object with its hidden
// application window, and the base class of windows built from a form description (a table of
// data, read by TForm when the window is created).
#pragma once

#include <windows.h>

#include <exception>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TForm;

using TObject = HWND;  // the sender of an event
using TNotifyEvent = void (*)(TForm& form, TObject sender);

// Binds a form's event handler method into a description table.
template <class Form, void (Form::*Handler)(TObject)>
void Event(TForm& form, TObject sender) {
    (static_cast<Form&>(form).*Handler)(sender);
}

enum TBorderStyle { bsSizeable, bsSingle };
enum TBorderIcon : unsigned { biSystemMenu = 0x1, biMinimize = 0x2, biMaximize = 0x4 };

struct TButtonDescription {
    const wchar_t* Name;
    int Left, Top, Width, Height;
    const wchar_t* Caption;
    int TabOrder;
    TNotifyEvent OnClick;
};

// Sizes in pixels as laid out at PixelsPerInch, with the font's text height TextHeight.
struct TFormDescription {
    const wchar_t* ClassName;
    const wchar_t* Caption;
    int Left, Top, ClientWidth, ClientHeight;
    TBorderStyle BorderStyle;
    unsigned BorderIcons;
    const wchar_t* FontName;
    int FontHeight;
    int PixelsPerInch, TextHeight;
    std::span<const TButtonDescription> Buttons;
};

// The application object: the hidden application window that stands for the program on the
// task bar, the main window, the message loop, the title and the display of escaping errors.
class TApplication {
public:
    explicit TApplication(HINSTANCE instance);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    void Initialize() {}  // everything is ready once the object exists
    // Creates a window, owned by the application; the first one created becomes the main window.
    template <class Form>
    void CreateForm(Form*& reference) {
        reference = new Form();
        forms_.emplace_back(reference);
        if (!mainForm_) mainForm_ = reference;
    }
    // Shows the main window in the state the program was started with and processes messages
    // until it is closed; returns the exit code.
    int Run();

    HINSTANCE Instance() const { return instance_; }
    HWND Handle() const { return handle_; }
    const std::wstring& Title() const { return title_; }
    TForm* MainForm() const { return mainForm_; }

    // Minimises the program to its task bar button; restoring it shows the main window again.
    void Minimize();

    // Shows a modal message box captioned with the title, with no icon and one OK button.
    void ShowMessage(std::string_view text) const;
    // Shows the error in a modal error box; the program goes on.
    void HandleException(const std::exception& error) const;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND ActiveOwner() const;
    void ShowMainForm(int showCommand);

    HINSTANCE instance_;
    std::wstring title_;
    HWND handle_ = nullptr;
    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
};

extern TApplication* Application;

// Base of every window: creates it from its description, with the controls, the font and the
// scaling for the screen, and dispatches its messages.
class TForm {
public:
    explicit TForm(const TFormDescription& description);
    virtual ~TForm();
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    HWND Handle() const { return handle_; }
    // The control created for the description's entry of that name, or null.
    HWND FindComponent(std::wstring_view name) const;

private:
    struct Control {
        const TButtonDescription* description;
        HWND handle;
    };

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    // Lays the window out for a screen of that density: at creation where it was created, and
    // when it moves to a screen of another density at the place the system suggests.
    void LayOut(int pixelsPerInch, const RECT* suggested);
    // The frame's size on a screen of that density.
    SIZE FrameSize(int pixelsPerInch) const;

    const TFormDescription& description_;
    HWND handle_ = nullptr;
    HFONT font_ = nullptr;
    std::vector<Control> controls_;
};
