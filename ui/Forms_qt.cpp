#include "ui/Forms_qt.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSpacerItem>

#include "ui/SharedIconStyle_qt.h"
#include "ui/ShellText.h"

TApplication* Application = nullptr;

TApplication::TApplication(int& argc, char** argv)
    : app_(argc, argv),
      title_(QString::fromStdString(
          ApplicationTitle(QCoreApplication::applicationFilePath().toStdString()))) {
    Application = this;
    QApplication::setStyle(new TSharedIconStyle);  // the application owns it
}

TApplication::~TApplication() {
    mainForm_ = nullptr;
    forms_.clear();
    if (Application == this) Application = nullptr;
}

void TApplication::Adopt(TForm* form) {
    forms_.emplace_back(form);
    if (!mainForm_) mainForm_ = form;
}

int TApplication::Run() {
    if (!mainForm_) return 0;
    mainForm_->show();
    return QApplication::exec();
}

namespace {

// A modal box with one OK button that Enter, Esc and the title bar's close all answer. Without a
// parent Qt centres it on the screen; application modality keeps the main window from input.
void ShowBox(const QString& caption, const QString& text, QMessageBox::Icon icon) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    // QMessageBox sizes itself to its text alone; a short verdict would cut the caption off.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int captionWidth = box.fontMetrics().horizontalAdvance(caption) * 3 / 2 + 96;
        grid->addItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    box.exec();
}

}  // namespace

void TApplication::ShowMessage(std::string_view text) const {
    ShowBox(title_, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
            QMessageBox::NoIcon);
}

void TApplication::HandleException(const std::exception& error) const {
    ShowBox(title_, QString::fromStdString(ErrorBoxText(error.what())), QMessageBox::Critical);
}

TForm::TForm(QWidget* parent) : QWidget(parent) { ApplyFrame(); }

void TForm::setClientWidth(int width) {
    resize(width, height());
    ApplyFrame();
}

void TForm::setClientHeight(int height) {
    resize(width(), height);
    ApplyFrame();
}

void TForm::setBorderStyle(TBorderStyle style) {
    borderStyle_ = style;
    ApplyFrame();
}

void TForm::setBorderIcons(TBorderIcons icons) {
    borderIcons_ = icons;
    ApplyFrame();
}

void TForm::ApplyFrame() {
    if (borderStyle_ == bsSingle) {
        setFixedSize(size());
    } else {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (borderIcons_ & biSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (borderIcons_ & biMinimize) flags |= Qt::WindowMinimizeButtonHint;
    if (borderIcons_ & biMaximize) flags |= Qt::WindowMaximizeButtonHint;
    setWindowFlags(flags);
}

void TButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!event->isAutoRepeat()) click();
        return;
    }
    QPushButton::keyPressEvent(event);
}
