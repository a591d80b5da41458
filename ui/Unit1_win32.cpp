/*
 * Describes the main window and its button in constant tables, which the constructor hands to
 * TForm; a click runs the check and shows the verdict.
 */
#include "ui/Unit1_win32.h"

#include "check/CheckCommand.h"

TfrmMain* frmMain = nullptr;

namespace {

// The button's bottom edge, 255 + 25 = 280, stays within the form's ClientHeight of 284.
constexpr TButtonDescription kButtons[] = {
    {.Name = L"Button1",
     .Left = 178,
     .Top = 255,
     .Width = 75,
     .Height = 25,
     .Caption = L"Считать",
     .TabOrder = 0,
     .OnClick = &Event<TfrmMain, &TfrmMain::Button1Click>},
};

constexpr TFormDescription kfrmMain = {
    .ClassName = L"TfrmMain",
    .Caption = L"Простое или нет число",
    .Left = 192,
    .Top = 107,
    .ClientWidth = 449,
    .ClientHeight = 284,
    .BorderStyle = bsSingle,
    .BorderIcons = biSystemMenu | biMinimize,
    .FontName = L"MS Sans Serif",
    .FontHeight = -11,
    .PixelsPerInch = 96,
    .TextHeight = 13,
    .Buttons = kButtons,
};

}  // namespace

// The base is constructed before Button1, so the form has its description when the lookup runs;
// the name must match the one in kButtons.
TfrmMain::TfrmMain() : TForm(kfrmMain), Button1(FindComponent(L"Button1")) {}

void TfrmMain::Button1Click(TObject /*Sender*/) {
    RunCheck([](std::string_view verdict) { Application->ShowMessage(verdict); });
}
