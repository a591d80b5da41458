/*
 * Starts the Windows program, creates the main window and returns Run's result as exit code.
 */
#include "ui/Forms_win32.h"
#include "ui/Unit1_win32.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    TApplication application(instance);
    Application->Initialize();
    Application->CreateForm(frmMain);
    return Application->Run();
}
