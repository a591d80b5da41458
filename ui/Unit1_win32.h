// The main window: one button that checks the number in the input file.
#pragma once

#include "ui/Forms_win32.h"

class TfrmMain : public TForm {
public:
    TfrmMain();

    TObject Button1;

    // The check command. Catches nothing: its errors go to the window's dispatch.
    void Button1Click(TObject Sender);
};

extern TfrmMain* frmMain;
