// The main window: one button that checks the number in the input file.
#pragma once

#include "ui/Forms_qt.h"

namespace Ui {
class TfrmMain;
}

class TfrmMain : public TForm {
    Q_OBJECT

public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    TButton* Button1;

    // The check command. Catches nothing: its errors go to the window's dispatch.
    void Button1Click(QObject* Sender);

public slots:
    // Where the form's connection delivers a click of Button1.
    void Button1Click() {
        Dispatch([this] { Button1Click(Button1); });
    }

private:
    std::unique_ptr<Ui::TfrmMain> form_;
};

extern TfrmMain* frmMain;
