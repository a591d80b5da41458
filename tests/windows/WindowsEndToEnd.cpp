// Works primecheck.exe as a person would: starts it in a directory of its own, finds its windows,
// presses "Считать", reads the box that opens and presses OK, and closes the window at the end.
// The tests InstalledPackage.* check the program that the Windows Installer package installed
// (tests/package/TryMsi.sh installs it first), against PATH-TO-primecheck.exe.
//   windows_end_to_end.exe PATH-TO-primecheck.exe
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <psapi.h>
#include <shlobj.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>

#include "tests/support/InputDirectory.h"

// Rectangles compared, and printed as LEFT,TOP-RIGHT,BOTTOM when a comparison fails; beside RECT
// itself, where the tests' comparisons look for them.
std::ostream& operator<<(std::ostream& out, const RECT& rect) {
    return out << rect.left << ',' << rect.top << '-' << rect.right << ',' << rect.bottom;
}

bool operator==(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

namespace {

std::wstring gProgram;  // the executable under test
constexpr wchar_t kCaption[] = L"Простое или нет число";

// The title the program derives from its file name "primecheck.exe".
constexpr wchar_t kTitle[] = L"primecheck";

// How long to wait for what the program does in answer to a message. Wine can take seconds to
// deliver a message to another process on a busy machine; every wait ends as soon as it can.
constexpr auto kPatience = std::chrono::seconds(60);
constexpr DWORD kPatienceMs = 60000;

// Polls `done` until it holds or the patience runs out; returns its last answer.
bool WaitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::wstring WindowText(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// What a person sees in a message box.
struct Box {
    HWND handle = nullptr;
    std::wstring caption;
    std::wstring text;
    HICON icon = nullptr;
    int buttons = 0;
    HWND ok = nullptr;
};

class Program : public InputDirectory {
protected:
    struct Search {
        DWORD process;  // 0: any
        const wchar_t* className;
        const wchar_t* caption;
        bool visible;
        HWND found;
    };

    static BOOL CALLBACK Matches(HWND window, LPARAM parameter) {
        auto& search = *reinterpret_cast<Search*>(parameter);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if ((search.process == 0 || process == search.process) &&
            ClassOf(window) == search.className && WindowText(window) == search.caption &&
            (!search.visible || IsWindowVisible(window))) {
            search.found = window;
            return FALSE;
        }
        return TRUE;
    }

    void TearDown() override {
        if (process_.hProcess) {
            TerminateProcess(process_.hProcess, 1);
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
        InputDirectory::TearDown();
    }

    // Starts the program in the test's directory, then waits for its main window.
    void Start(WORD showCommand = SW_SHOWNORMAL, bool expectMainWindow = true) {
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = showCommand;
        std::wstring commandLine = L"\"" + gProgram + L"\"";
        const std::wstring directory = std::filesystem::current_path().wstring();
        ASSERT_TRUE(CreateProcessW(gProgram.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                   nullptr, directory.c_str(), &startup, &process_));
        WaitForInputIdle(process_.hProcess, kPatienceMs);
        if (expectMainWindow) {
            main_ = WaitForWindow(L"TfrmMain", kCaption);
            ASSERT_NE(main_, nullptr)
                << "the main window did not appear" << (Ended() ? ": the program ended" : "");
            button_ = FindWindowExW(main_, nullptr, L"Button", L"Считать");
            ASSERT_NE(button_, nullptr);
        }
    }

    // The first window of the program's process of that class and caption that becomes visible
    // in time, or null; null as soon as the program has ended.
    HWND WaitForWindow(const wchar_t* className, const wchar_t* caption,
                       bool visible = true) const {
        Search search{process_.dwProcessId, className, caption, visible, nullptr};
        WaitUntil([&] {
            EnumWindows(Matches, reinterpret_cast<LPARAM>(&search));
            return search.found != nullptr || Ended();
        });
        return search.found;
    }

    bool Ended() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0; }

    // Presses "Считать" and reads the box that opens, without dismissing it.
    Box ClickCheck() {
        PostMessageW(button_, BM_CLICK, 0, 0);
        return ReadBox();
    }

    Box ReadBox() const {
        Box box;
        box.handle = WaitForWindow(L"#32770", kTitle);
        if (!box.handle) return box;
        box.caption = WindowText(box.handle);
        for (HWND child = GetWindow(box.handle, GW_CHILD); child;
             child = GetWindow(child, GW_HWNDNEXT)) {
            if (!IsWindowVisible(child)) continue;
            const std::wstring kind = ClassOf(child);
            const LONG style = GetWindowLongW(child, GWL_STYLE);
            if (kind == L"Button") {
                ++box.buttons;
                if (WindowText(child) == L"OK") box.ok = child;
            } else if (kind == L"Static" && (style & SS_TYPEMASK) == SS_ICON) {
                box.icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
            } else if (kind == L"Static" && !WindowText(child).empty()) {
                box.text = WindowText(child);
            }
        }
        return box;
    }

    // Presses OK and waits until the box is gone.
    void PressOk(const Box& box) const {
        ASSERT_NE(box.ok, nullptr);
        PostMessageW(box.ok, BM_CLICK, 0, 0);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box.handle); })) << "the box did not close";
    }

    // A key pressed and released on a control, as the keyboard delivers it.
    static void PressKey(HWND control, WPARAM key) {
        PostMessageW(control, WM_KEYDOWN, key, 0);
        PostMessageW(control, WM_KEYUP, key, 0xC0000001);
    }

    // Whether the check button has the keyboard focus in the program's window thread.
    bool ButtonHasFocus() const {
        GUITHREADINFO gui{};
        gui.cbSize = sizeof(gui);
        return GetGUIThreadInfo(GetWindowThreadProcessId(main_, nullptr), &gui) &&
               gui.hwndFocus == button_;
    }

    // Closes the main window and returns the exit code the program ended with.
    DWORD CloseAndWait() {
        PostMessageW(main_, WM_CLOSE, 0, 0);
        EXPECT_EQ(WaitForSingleObject(process_.hProcess, kPatienceMs), WAIT_OBJECT_0)
            << "the program did not end when its window was closed";
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }

    // Where the main window and its button are: the frame on the screen, the client area's size,
    // and the button within the client area.
    struct Layout {
        RECT frame{};
        RECT client{};
        RECT button{};
    };

    Layout MeasureLayout() const {
        Layout layout;
        GetWindowRect(main_, &layout.frame);
        GetClientRect(main_, &layout.client);
        GetWindowRect(button_, &layout.button);
        MapWindowPoints(nullptr, main_, reinterpret_cast<POINT*>(&layout.button), 2);
        return layout;
    }

    // Closes the window and forgets the ended program, so that another can be started.
    void CloseAndForget() {
        EXPECT_EQ(CloseAndWait(), 0u);
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
        process_ = {};
    }

    // Sends the main window a message whose lParam points to `data`, as the system sends it: in the
    // program's own memory, where the window reads it and may write its answer, which is returned.
    template <class Data>
    Data SendWithData(UINT message, WPARAM wParam, Data data, LRESULT* result = nullptr) const {
        void* remote = VirtualAllocEx(process_.hProcess, nullptr, sizeof(Data),
                                      MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        EXPECT_NE(remote, nullptr);
        if (!remote) return data;
        EXPECT_TRUE(WriteProcessMemory(process_.hProcess, remote, &data, sizeof(Data), nullptr));
        DWORD_PTR answer = 0;
        EXPECT_TRUE(SendMessageTimeoutW(main_, message, wParam, reinterpret_cast<LPARAM>(remote),
                                        SMTO_NORMAL, kPatienceMs, &answer))
            << "the window did not answer message " << message;
        EXPECT_TRUE(ReadProcessMemory(process_.hProcess, remote, &data, sizeof(Data), nullptr));
        VirtualFreeEx(process_.hProcess, remote, 0, MEM_RELEASE);
        if (result) *result = static_cast<LRESULT>(answer);
        return data;
    }

    // Moves the window to a screen of that density as Windows does with a window aware of each
    // screen's density: it asks the window for its frame's size there, then tells it the new
    // density with the frame it suggests, of that size at `place`. Returns the suggestion.
    RECT MoveToScreen(int pixelsPerInch, POINT place) const {
        RECT frame{};
        GetWindowRect(main_, &frame);
        LRESULT answered = FALSE;
        // Windows passes the frame scaled in proportion, for the window to correct.
        const SIZE size = SendWithData(WM_GETDPISCALEDSIZE, static_cast<WPARAM>(pixelsPerInch),
                                       SIZE{MulDiv(frame.right - frame.left, pixelsPerInch, 96),
                                            MulDiv(frame.bottom - frame.top, pixelsPerInch, 96)},
                                       &answered);
        EXPECT_TRUE(answered) << "the window left its size at " << pixelsPerInch
                              << " dpi to the system";
        const RECT suggested{place.x, place.y, place.x + size.cx, place.y + size.cy};
        const auto dpi = static_cast<WORD>(pixelsPerInch);
        SendWithData(WM_DPICHANGED, MAKEWPARAM(dpi, dpi), suggested);
        return suggested;
    }

    PROCESS_INFORMATION process_{};
    HWND main_ = nullptr;
    HWND button_ = nullptr;
};

TEST_F(Program, WindowIsLaidOutAsDescribed) {
    Start();
    const auto [frame, client, button] = MeasureLayout();
    EXPECT_EQ(frame.left, 192);
    EXPECT_EQ(frame.top, 107);
    EXPECT_EQ(client.right, 449);
    EXPECT_EQ(client.bottom, 284);
    EXPECT_EQ(button.left, 178);
    EXPECT_EQ(button.top, 255);
    EXPECT_EQ(button.right - button.left, 75);
    EXPECT_EQ(button.bottom - button.top, 25);

    const LONG style = GetWindowLongW(main_, GWL_STYLE);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_FALSE(IsZoomed(main_));
    EXPECT_EQ(CloseAndWait(), 0u);
}

// The icon group that the windows show: one image, 32 by 32 in 16 colours.
TEST(ProgramFile, CarriesItsOwnIcon) {
    HMODULE file = LoadLibraryExW(gProgram.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(file, nullptr);
    HRSRC group = FindResourceW(file, L"MAINICON", MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    ASSERT_NE(group, nullptr);
    const auto* directory = static_cast<const BYTE*>(LockResource(LoadResource(file, group)));
    ASSERT_NE(directory, nullptr);
    // GRPICONDIR: reserved, type, count (16 bits each), then entries of width, height, colours.
    const WORD count = *reinterpret_cast<const WORD*>(directory + 4);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(directory[6], 32);
    EXPECT_EQ(directory[7], 32);
    EXPECT_EQ(directory[8], 16);
    FreeLibrary(file);
}

// What the manifest declares to Windows: the per-monitor awareness of screen densities that
// Windows 10 and 11 read, with the form Windows 8.1 reads; the user's own rights; every Windows
// the program supports, up to 10 and 11; the common controls 6; and the program's architecture,
// without which Windows ignores it all.
TEST(ProgramFile, ManifestDeclaresWhatCurrentWindowsAsks) {
    HMODULE file = LoadLibraryExW(gProgram.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(file, nullptr);
    HRSRC resource = FindResourceW(file, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    ASSERT_NE(resource, nullptr) << "no manifest";
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(file, resource)));
    ASSERT_NE(bytes, nullptr);
    const std::string manifest(bytes, SizeofResource(file, resource));
    FreeLibrary(file);

    const std::string architecture = sizeof(void*) == 8 ? "amd64" : "x86";
    const std::pair<const char*, std::string> declarations[] = {
        {"per-monitor awareness v2",
         R"(<dpiAwareness xmlns="http://schemas\.microsoft\.com/SMI/2016/WindowsSettings">)"
         R"(\s*PerMonitorV2, PerMonitor\s*</dpiAwareness>)"},
        {"per-monitor awareness before Windows 10",
         R"(<dpiAware xmlns="http://schemas\.microsoft\.com/SMI/2005/WindowsSettings">)"
         R"(\s*true/pm\s*</dpiAware>)"},
        {"the user's own rights",
         R"(<trustInfo xmlns="urn:schemas-microsoft-com:asm\.v3">[\s\S]*)"
         R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>[\s\S]*</trustInfo>)"},
        {"Windows 10 and 11",
         R"(<compatibility xmlns="urn:schemas-microsoft-com:compatibility\.v1">[\s\S]*)"
         R"(<supportedOS Id="\{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a\}"/>[\s\S]*</compatibility>)"},
        {"common controls 6",
         R"(name="Microsoft\.Windows\.Common-Controls" version="6\.0\.0\.0"\s+)"
         R"(processorArchitecture=")" +
             architecture + R"(")"},
        {"the program's architecture",
         R"(<assemblyIdentity type="win32" name="primecheck" version="[0-9.]+"\s+)"
         R"(processorArchitecture=")" +
             architecture + R"("/>)"},
    };
    for (const auto& [what, pattern] : declarations) {
        EXPECT_TRUE(std::regex_search(manifest, std::regex(pattern))) << "not declared: " << what;
    }
}

TEST_F(Program, HiddenApplicationWindowOwnsTheMainWindowAndCarriesTheTitle) {
    Start();
    HWND application = GetWindow(main_, GW_OWNER);
    ASSERT_NE(application, nullptr);
    EXPECT_EQ(WindowText(application), kTitle);
    EXPECT_TRUE(IsWindowVisible(application));
    RECT size{};
    GetWindowRect(application, &size);
    EXPECT_EQ(size.right - size.left, 0);
    HMENU systemMenu = GetSystemMenu(application, FALSE);
    for (UINT command : {SC_MAXIMIZE, SC_SIZE, SC_MOVE}) {
        EXPECT_EQ(GetMenuState(systemMenu, command, MF_BYCOMMAND), static_cast<UINT>(-1))
            << command;
    }
    EXPECT_EQ(CloseAndWait(), 0u);
}

TEST_F(Program, VerdictsForPrimeAndNonPrime) {
    Start();
    for (const auto& [input, verdict] :
         {std::pair{"17", L"Простое"}, std::pair{"2147483647", L"Простое"},
          std::pair{"513", L"Не простое"}, std::pair{"-1", L"Не простое"}}) {
        WriteInput(input);
        const Box box = ClickCheck();
        ASSERT_NE(box.handle, nullptr) << input;
        EXPECT_EQ(box.caption, kTitle);
        EXPECT_EQ(box.text, verdict) << input;
        EXPECT_EQ(box.icon, nullptr) << input;
        EXPECT_EQ(box.buttons, 1);
        EXPECT_FALSE(IsWindowEnabled(main_)) << "the main window takes input under the box";
        EXPECT_TRUE(InputIsOpen()) << "the file was released before the verdict was dismissed";
        PressOk(box);
        EXPECT_TRUE(WaitUntil([&] { return !InputIsOpen(); })) << "the file was not released";
    }
    EXPECT_EQ(CloseAndWait(), 0u);
}

struct ErrorCase {
    const char* name;
    const char* input;  // null: no input file
    bool holdOpenForWriting;
    const wchar_t* message;
};

class ProgramError : public Program, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ProgramError, ShowsErrorBoxThenWindowStaysUsable) {
    if (GetParam().input) WriteInput(GetParam().input);
    HANDLE writer = INVALID_HANDLE_VALUE;
    if (GetParam().holdOpenForWriting) {
        writer = CreateFileW(InputPath().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    }
    Start();
    const Box error = ClickCheck();
    ASSERT_NE(error.handle, nullptr);
    EXPECT_EQ(error.caption, kTitle);
    EXPECT_EQ(error.text, GetParam().message);
    EXPECT_NE(error.icon, nullptr) << "the error box has no icon";
    EXPECT_EQ(error.buttons, 1);
    PressOk(error);
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);

    WriteInput("17");
    const Box verdict = ClickCheck();
    EXPECT_EQ(verdict.text, L"Простое");
    PressOk(verdict);
    EXPECT_EQ(CloseAndWait(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramError,
    ::testing::Values(ErrorCase{"MissingFile", nullptr, false, L"File not found."},
                      ErrorCase{"InvalidNumber", "17abc\r\n", false, L"Invalid numeric input."},
                      ErrorCase{"NoNumber", "  \r\n", false, L"Read beyond end of file."},
                      ErrorCase{"HeldOpenForWriting", "17", true, L"I/O error 32."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Program, ClosingRightAfterAnErrorEndsTheProgram) {
    Start();
    PressOk(ClickCheck());
    EXPECT_EQ(CloseAndWait(), 0u);
}

TEST_F(Program, FocusedButtonRunsTheCheckOnEnterAndSpace) {
    Start();
    WriteInput("17");
    GUITHREADINFO gui{};
    gui.cbSize = sizeof(gui);
    ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(main_, nullptr), &gui));
    EXPECT_EQ(gui.hwndFocus, button_);

    for (WPARAM key : {VK_RETURN, VK_SPACE}) {
        PressKey(button_, key);
        const Box box = ReadBox();
        EXPECT_EQ(box.text, L"Простое") << key;
        PressOk(box);
        EXPECT_TRUE(WaitUntil([&] { return ButtonHasFocus(); }))
            << "the button lost the focus to the box";
    }
    EXPECT_EQ(CloseAndWait(), 0u);
}

TEST_F(Program, MinimisingTheWindowMinimisesTheProgram) {
    Start();
    HWND application = GetWindow(main_, GW_OWNER);
    PostMessageW(main_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(WaitUntil([&] { return IsIconic(application) != FALSE; }));
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(main_) == FALSE; }));

    PostMessageW(application, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(main_) != FALSE; }));
    EXPECT_FALSE(IsIconic(main_));
    EXPECT_EQ(CloseAndWait(), 0u);
}

TEST_F(Program, MaximisedShowStateOpensTheWindowMaximised) {
    Start(SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsZoomed(main_));
    EXPECT_EQ(CloseAndWait(), 0u);
}

TEST_F(Program, MinimisedShowStateStartsMinimisedAndShowsTheWindowOnRestore) {
    Start(SW_SHOWMINNOACTIVE, false);
    HWND application = WaitForWindow(L"TApplication", kTitle);
    ASSERT_NE(application, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return IsIconic(application) != FALSE; }));
    HWND hidden = WaitForWindow(L"TfrmMain", kCaption, false);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(IsWindowVisible(hidden));

    PostMessageW(application, WM_SYSCOMMAND, SC_RESTORE, 0);
    main_ = WaitForWindow(L"TfrmMain", kCaption);
    ASSERT_NE(main_, nullptr);
    EXPECT_EQ(CloseAndWait(), 0u);
}

// The program that the Windows Installer package installed, as the user finds it: in the user's
// own programs folder, the very program under test, and in the Start menu a shortcut with the
// program's icon that starts it in the user's Documents, where it reads in.txt.
class InstalledPackage : public Program {
protected:
    static std::filesystem::path KnownFolder(REFKNOWNFOLDERID id) {
        wchar_t* path = nullptr;
        EXPECT_EQ(SHGetKnownFolderPath(id, 0, nullptr, &path), S_OK);
        std::filesystem::path folder = path ? path : L"";
        CoTaskMemFree(path);
        return folder;
    }

    static std::string ReadFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        EXPECT_TRUE(in.good()) << "cannot read " << path;
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Whether two paths name the same file, as Windows compares names: without regard to case,
    // nor to a trailing backslash.
    static bool SamePath(std::filesystem::path a, std::filesystem::path b) {
        const std::wstring x = a.lexically_normal().wstring();
        const std::wstring y = b.lexically_normal().wstring();
        const auto trimmed = [](const std::wstring& name) {
            return name.size() > 3 && name.back() == L'\\' ? name.substr(0, name.size() - 1) : name;
        };
        return CompareStringOrdinal(trimmed(x).c_str(), -1, trimmed(y).c_str(), -1, TRUE) ==
               CSTR_EQUAL;
    }

    // The image of the program's icon (its one image), as the program file holds it.
    static std::string ProgramIconImage(const std::wstring& program) {
        HMODULE file = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        EXPECT_NE(file, nullptr);
        if (!file) return {};
        std::string image;
        if (HRSRC group = FindResourceW(file, L"MAINICON", MAKEINTRESOURCEW(14))) {
            // GRPICONDIR, whose first entry names the image's resource after 12 bytes.
            const auto* directory =
                static_cast<const BYTE*>(LockResource(LoadResource(file, group)));
            const WORD id = *reinterpret_cast<const WORD*>(directory + 6 + 12);
            if (HRSRC icon = FindResourceW(file, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(3))) {
                image.assign(static_cast<const char*>(LockResource(LoadResource(file, icon))),
                             SizeofResource(file, icon));
            }
        }
        FreeLibrary(file);
        return image;
    }

    // The image of an icon file with one image: its ICONDIR's first entry gives the image's size
    // and place after 8 and 12 bytes.
    static std::string IconFileImage(const std::string& file) {
        if (file.size() < 6 + 16) return {};
        DWORD size = 0;
        DWORD offset = 0;
        file.copy(reinterpret_cast<char*>(&size), 4, 6 + 8);
        file.copy(reinterpret_cast<char*>(&offset), 4, 6 + 12);
        return offset <= file.size() ? file.substr(offset, size) : std::string();
    }

    // Takes on the program that shows its main window, started by another, as the one under test.
    void TakeStartedProgram() {
        main_ = WaitForWindow(L"TfrmMain", kCaption);
        ASSERT_NE(main_, nullptr) << "the main window did not appear";
        GetWindowThreadProcessId(main_, &process_.dwProcessId);
        process_.hProcess = OpenProcess(PROCESS_ALL_ACCESS, FALSE, process_.dwProcessId);
        ASSERT_NE(process_.hProcess, nullptr);
        button_ = FindWindowExW(main_, nullptr, L"Button", L"Считать");
        ASSERT_NE(button_, nullptr);
    }
};

TEST_F(InstalledPackage, ShortcutStartsTheProgramInDocuments) {
    const std::filesystem::path installed =
        KnownFolder(FOLDERID_LocalAppData) / L"Programs" / L"primecheck" / L"primecheck.exe";
    ASSERT_TRUE(std::filesystem::is_regular_file(installed)) << "not installed: " << installed;
    EXPECT_TRUE(ReadFile(installed) == ReadFile(gProgram))
        << installed << " is not " << std::filesystem::path(gProgram);

    // Read as Explorer reads it.
    const std::filesystem::path shortcut =
        KnownFolder(FOLDERID_Programs) / L"Простое или нет число.lnk";
    ASSERT_TRUE(std::filesystem::is_regular_file(shortcut)) << "no shortcut " << shortcut;
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    IShellLinkW* link = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                               reinterpret_cast<void**>(&link)),
              S_OK);
    IPersistFile* file = nullptr;
    ASSERT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
    ASSERT_EQ(file->Load(shortcut.c_str(), STGM_READ), S_OK);
    wchar_t target[MAX_PATH] = {};
    wchar_t directory[MAX_PATH] = {};
    wchar_t icon[MAX_PATH] = {};
    int iconIndex = -1;
    EXPECT_EQ(link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH), S_OK);
    EXPECT_EQ(link->GetWorkingDirectory(directory, MAX_PATH), S_OK);
    EXPECT_EQ(link->GetIconLocation(icon, MAX_PATH, &iconIndex), S_OK);
    file->Release();
    link->Release();
    CoUninitialize();
    const std::filesystem::path documents = KnownFolder(FOLDERID_Documents);
    EXPECT_TRUE(SamePath(target, installed)) << "the shortcut starts " << target;
    EXPECT_TRUE(SamePath(directory, documents)) << "the shortcut starts it in " << directory;
    EXPECT_EQ(iconIndex, 0);
    const std::string programIcon = ProgramIconImage(gProgram);
    ASSERT_FALSE(programIcon.empty()) << "the program has no icon";
    EXPECT_TRUE(IconFileImage(ReadFile(icon)) == programIcon)
        << "the shortcut's icon " << std::filesystem::path(icon) << " is not the program's";

    // Started as Explorer starts it, from the shortcut; only Documents holds in.txt.
    const std::filesystem::path input = documents / L"in.txt";
    std::ofstream(input, std::ios::binary) << "17";
    SHELLEXECUTEINFOW start{};
    start.cbSize = sizeof(start);
    start.fMask = SEE_MASK_NOASYNC;
    start.lpFile = shortcut.c_str();
    start.nShow = SW_SHOWNORMAL;
    ASSERT_TRUE(ShellExecuteExW(&start)) << "the shortcut did not start, error " << GetLastError();
    TakeStartedProgram();
    wchar_t image[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    ASSERT_TRUE(QueryFullProcessImageNameW(process_.hProcess, 0, image, &size));
    EXPECT_TRUE(SamePath(image, installed)) << "the shortcut started " << image;
    const Box box = ClickCheck();
    EXPECT_EQ(box.text, L"Простое") << "in " << directory;
    PressOk(box);
    EXPECT_EQ(CloseAndWait(), 0u);
    std::filesystem::remove(input);
}

// Tests run in a Wine prefix set to another pixel density by RunAtDpi.sh, which names it in
// PRIMECHECK_TEST_DPI: they fail where that density is not in effect.
// Run as a program of its own with this option, the driver exits with the density that a window of
// a program started now gets, as primecheck's window would.
constexpr std::wstring_view kSystemDpiOption = L"--system-dpi";

DWORD SystemDpiOfANewProgram() {
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    std::wstring commandLine = L"\"" + path + L"\" " + std::wstring(kSystemDpiOption);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
        ADD_FAILURE() << "could not start " << std::filesystem::path(path);
        return 0;
    }
    DWORD dpi = 0;
    if (WaitForSingleObject(process.hProcess, 60'000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.hProcess, &dpi);
    } else {
        ADD_FAILURE() << "the program started to tell the density did not end";
        TerminateProcess(process.hProcess, 1);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return dpi;
}

class HighDpi : public Program {
protected:
    void SetUp() override {
        Program::SetUp();
        const wchar_t* asked = _wgetenv(L"PRIMECHECK_TEST_DPI");
        ASSERT_NE(asked, nullptr) << "no density asked for: run through RunAtDpi.sh";
        pixelsPerInch_ = _wtoi(asked);
        ASSERT_NE(pixelsPerInch_, 96) << "the designed density is asked for";
        HDC screen = GetDC(nullptr);
        const int inEffect = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        ASSERT_EQ(inEffect, pixelsPerInch_) << "the density asked for is not in effect";
    }

    // The screen's density for the programs started while it lives. Wine has one screen, whose
    // density every program reads from the prefix's settings when it starts.
    class ScreenDensity {
    public:
        explicit ScreenDensity(int pixelsPerInch) : previous_(Read()) { Write(pixelsPerInch); }
        ~ScreenDensity() { Write(previous_); }
        ScreenDensity(const ScreenDensity&) = delete;
        ScreenDensity& operator=(const ScreenDensity&) = delete;

    private:
        static constexpr wchar_t kKey[] = L"Control Panel\\Desktop";
        static constexpr wchar_t kValue[] = L"LogPixels";
        static DWORD Read() {
            DWORD value = 0;
            DWORD size = sizeof(value);
            RegGetValueW(HKEY_CURRENT_USER, kKey, kValue, RRF_RT_REG_DWORD, nullptr, &value, &size);
            return value;
        }
        static void Write(DWORD value) {
            EXPECT_EQ(
                RegSetKeyValueW(HKEY_CURRENT_USER, kKey, kValue, REG_DWORD, &value, sizeof(value)),
                ERROR_SUCCESS);
        }
        DWORD previous_;
    };

    int pixelsPerInch_ = 0;
};

// The font follows the density, and the client area and the button follow the font's text height
// against the designed 13 pixels, all by the same factor; the window's position is not scaled.
TEST_F(HighDpi, ScalesTheLayoutByTheTextHeight) {
    Start();
    const auto [frame, client, button] = MeasureLayout();
    EXPECT_EQ(frame.left, 192);
    EXPECT_EQ(frame.top, 107);
    // The one text height that gives the client width must give every other size too.
    int textHeight = 0;
    for (int candidate = 14; candidate < 64 && !textHeight; ++candidate) {
        if (MulDiv(449, candidate, 13) == client.right) textHeight = candidate;
    }
    ASSERT_NE(textHeight, 0) << "client width " << client.right << " is no scaling of 449";
    EXPECT_EQ(client.bottom, MulDiv(284, textHeight, 13));
    EXPECT_EQ(button.left, MulDiv(178, textHeight, 13));
    EXPECT_EQ(button.top, MulDiv(255, textHeight, 13));
    EXPECT_EQ(button.right - button.left, MulDiv(75, textHeight, 13));
    EXPECT_EQ(button.bottom - button.top, MulDiv(25, textHeight, 13));
    EXPECT_EQ(CloseAndWait(), 0u);
}

// Started on a screen of 96 dpi and moved to one of this density, the window is laid out as when
// it opens on this density, where the system suggests; moved back, it is as it was, and it answers.
TEST_F(HighDpi, MovedToAnotherDensityIsLaidOutAsStartedThere) {
    Start();
    const Layout startedHigh = MeasureLayout();
    CloseAndForget();
    {
        const ScreenDensity designed(96);
        // Wine 10 keeps the density its session started with for every window of a program started
        // in it, so there the start at 96 dpi that this test needs cannot be made: a new program's
        // window tells.
        if (const DWORD newProgramDpi = SystemDpiOfANewProgram(); newProgramDpi != 96) {
            std::cout << "SKIPPED: this Wine starts no program at 96 dpi in a session at "
                      << pixelsPerInch_ << " dpi (a new program gets " << newProgramDpi << ")\n";
            GTEST_SKIP();
        }
        Start();
    }
    const Layout startedLow = MeasureLayout();
    ASSERT_EQ(startedLow.client.right, 449) << "the program did not start at 96 dpi";

    const RECT toHigh = MoveToScreen(pixelsPerInch_, {300, 200});
    const Layout high = MeasureLayout();
    std::cout << "started at " << pixelsPerInch_ << " dpi: frame " << startedHigh.frame
              << ", client " << startedHigh.client << ", button " << startedHigh.button
              << "\nmoved there from 96 dpi: suggested " << toHigh << ", frame " << high.frame
              << ", client " << high.client << ", button " << high.button << '\n';
    EXPECT_EQ(toHigh.right - toHigh.left, startedHigh.frame.right - startedHigh.frame.left);
    EXPECT_EQ(toHigh.bottom - toHigh.top, startedHigh.frame.bottom - startedHigh.frame.top);
    EXPECT_EQ(high.frame.left, toHigh.left);
    EXPECT_EQ(high.frame.top, toHigh.top);
    EXPECT_NEAR(high.client.right, startedHigh.client.right, 2);
    EXPECT_NEAR(high.client.bottom, startedHigh.client.bottom, 2);
    for (auto [moved, started] : {std::pair{high.button.left, startedHigh.button.left},
                                  std::pair{high.button.top, startedHigh.button.top},
                                  std::pair{high.button.right, startedHigh.button.right},
                                  std::pair{high.button.bottom, startedHigh.button.bottom}}) {
        EXPECT_NEAR(moved, started, 1)
            << "button at " << high.button << ", started at " << startedHigh.button;
    }

    MoveToScreen(96, {startedLow.frame.left, startedLow.frame.top});
    const Layout low = MeasureLayout();
    EXPECT_EQ(low.frame, startedLow.frame);
    EXPECT_EQ(low.client, startedLow.client);
    EXPECT_EQ(low.button, startedLow.button);

    WriteInput("17");
    const Box box = ClickCheck();
    EXPECT_EQ(box.text, L"Простое");
    PressOk(box);
    EXPECT_EQ(CloseAndWait(), 0u);
}

// What a click could leave behind in the program's process: its GDI and USER objects, its kernel
// handles and its private memory (the commit charge). A count the system does not keep reads 0.
struct Footprint {
    DWORD gdiObjects = 0;
    DWORD userObjects = 0;
    DWORD handles = 0;
    std::size_t privateBytes = 0;
};

Footprint MeasureFootprint(HANDLE process) {
    Footprint footprint;
    footprint.gdiObjects = GetGuiResources(process, GR_GDIOBJECTS);
    footprint.userObjects = GetGuiResources(process, GR_USEROBJECTS);
    if (!GetProcessHandleCount(process, &footprint.handles)) footprint.handles = 0;
    PROCESS_MEMORY_COUNTERS memory{};
    if (GetProcessMemoryInfo(process, &memory, sizeof(memory))) {
        footprint.privateBytes = memory.PagefileUsage;
    }
    return footprint;
}

// Five hundred clicks as a person would make them: Enter on the focused button, wait for the box,
// Enter on its OK, with the input file rotating through a prime, an invalid number, no file and
// an empty file. After a warm-up the window is still there, the private memory has grown by at
// most 512 KiB, and the objects and handles are as many as before, where the system counts them.
TEST_F(Program, SoakLeavesNothingBehind) {
    constexpr int kClicks = 500;
    constexpr int kWarmUpClicks = 50;
    constexpr std::size_t kMaxGrowth = 512 * 1024;
    Start();
    const auto buttonHasFocus = [&] { return ButtonHasFocus(); };

    Footprint warm;
    const auto start = std::chrono::steady_clock::now();
    for (int click = 1; click <= kClicks; ++click) {
        switch (click % 4) {
            case 1:
                WriteInput("2147483647\r\n");
                break;
            case 2:
                WriteInput("abc\r\n");
                break;
            case 3:
                std::filesystem::remove(InputPath());
                break;
            default:
                WriteInput("");
        }
        ASSERT_TRUE(WaitUntil(buttonHasFocus)) << "the button lost the focus, click " << click;
        PressKey(button_, VK_RETURN);
        const Box box = ReadBox();
        ASSERT_NE(box.ok, nullptr) << "no box with OK, click " << click;
        PressKey(box.ok, VK_RETURN);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box.handle); })) << "click " << click;
        // Released a moment after its box closes; the next click's writing must not race it.
        ASSERT_TRUE(WaitUntil([&] { return !InputIsOpen(); }))
            << "the file was not released, click " << click;
        if (click == kWarmUpClicks) warm = MeasureFootprint(process_.hProcess);
    }
    ASSERT_TRUE(WaitUntil(buttonHasFocus));
    const Footprint end = MeasureFootprint(process_.hProcess);
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    std::printf(
        "soak: %d clicks in %lld s; private memory %zu KiB after %d, %zu KiB at the end; "
        "GDI objects %lu, then %lu; USER objects %lu, then %lu; handles %lu, then %lu\n",
        kClicks, static_cast<long long>(seconds.count()), warm.privateBytes / 1024, kWarmUpClicks,
        end.privateBytes / 1024, warm.gdiObjects, end.gdiObjects, warm.userObjects, end.userObjects,
        warm.handles, end.handles);

    EXPECT_TRUE(IsWindowVisible(main_)) << "the window is gone";
    ASSERT_NE(warm.privateBytes, 0u) << "the system reports no private memory";
    EXPECT_LE(end.privateBytes, warm.privateBytes + kMaxGrowth);
    // A count that reads 0 throughout is one the system does not keep (Wine keeps none of these):
    // it is named, and the rest decide.
    for (const auto& [what, before, after] :
         {std::tuple{"GDI objects", warm.gdiObjects, end.gdiObjects},
          std::tuple{"USER objects", warm.userObjects, end.userObjects},
          std::tuple{"handles", warm.handles, end.handles}}) {
        if (before == 0 && after == 0) {
            std::printf("soak: the system counts no %s (0 throughout): not checked\n", what);
        } else {
            EXPECT_EQ(after, before) << what;
        }
    }
    EXPECT_EQ(CloseAndWait(), 0u);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 2 && std::wstring_view(argv[1]) == kSystemDpiOption) {
        // As primecheck declares itself, and of a window of its own, as primecheck reads it.
        SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
        HWND window = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPED, 192, 107, 100, 100, nullptr,
                                      nullptr, nullptr, nullptr);
        const UINT dpi = GetDpiForWindow(window);
        DestroyWindow(window);
        return static_cast<int>(dpi);
    }
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: windows_end_to_end PATH-TO-primecheck.exe\n");
        return 2;
    }
    SetProcessDPIAware();  // read the screen's real density, not a virtual 96
    gProgram = std::filesystem::absolute(argv[1]).wstring();
    return RUN_ALL_TESTS();
}
