/*
 * Starts the Qt program, creates the main window and returns Run's result as exit code.
 */
#include "ui/Forms_qt.h"
#include "ui/Unit1.h"

int main(int argc, char** argv) {
    const TApplication application(argc, argv);
    Application->Initialize();
    Application->CreateForm(frmMain);
    return Application->Run();
}
