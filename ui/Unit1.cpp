/*
 * Builds the main window from its Qt form and shows the check's verdict in a message box.
 */
#include "ui/Unit1.h"

#include "check/CheckCommand.h"
#include "ui_Unit1.h"

TfrmMain* frmMain = nullptr;

TfrmMain::TfrmMain(QWidget* parent) : TForm(parent), form_(std::make_unique<Ui::TfrmMain>()) {
    Q_INIT_RESOURCE(primecheck);  // the form's icon lives in this static library
    form_->setupUi(this);
    Button1 = form_->Button1;
}

// Defaulted here because the unique_ptr needs the complete Ui::TfrmMain to delete it.
TfrmMain::~TfrmMain() = default;

void TfrmMain::Button1Click(QObject* /*Sender*/) {
    RunCheck([](std::string_view verdict) { Application->ShowMessage(verdict); });
}
