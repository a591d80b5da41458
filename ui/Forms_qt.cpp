#include "ui/Forms_qt.h"

#include <unistd.h>

#include <QGridLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QSpacerItem>
#include <climits>
#include <string_view>

#include "ui/SharedIconStyle_qt.h"
#include "ui/ShellText.h"
#include "ui/X11Frame_qt.h"

TApplication* Application = nullptr;

namespace {

// The bytes of the running executable's path, as Linux gives them; argv[0] where it cannot. (The C
// library's readlink: std::filesystem's would cost every start-up some 200 KB of libstdc++ pages.)
std::string ExecutablePath(const char* argv0) {
    std::string path(PATH_MAX, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0 || static_cast<std::size_t>(length) == path.size()) return argv0 ? argv0 : "";
    path.resize(static_cast<std::size_t>(length));
    return path;
}

}  // namespace

// Wayland lets no client place its windows, so the form's position would be lost there. Where an
// X server answers (as Xwayland does on Wayland desktops) the program uses X11; where DISPLAY
// names none, Qt goes on to Wayland, the next platform of the list. A platform the user chose
// (QT_QPA_PLATFORM, or -platform) is respected, and with no X at all Qt runs the program as a
// Wayland client.
TApplication::PlatformChoice::PlatformChoice() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
}

TApplication::TApplication(int& argc, char** argv)
    : app_(argc, argv), title_(ApplicationTitle(ExecutablePath(argc > 0 ? argv[0] : nullptr))) {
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

// The margins the window manager's frame adds around a window. A window gets its frame only once
// it is shown: until then it is taken to be framed as the program's main window is.
QMargins ExpectedFrameMargins() {
    const TForm* main = Application ? Application->MainForm() : nullptr;
    if (!main || !main->isVisible()) return {};
    const QRect frame = main->frameGeometry();
    const QRect client = main->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

// A message box whose frame is centred on the screen. Qt would place it before it has its final
// size, and without its frame.
class TMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);  // gives the box its final size
        if (event->spontaneous()) return;
        const QMargins margins = ExpectedFrameMargins();
        QRect frame(QPoint(), size().grownBy(margins));
        frame.moveCenter(screen()->geometry().center());
        setGeometry(QRect(frame.topLeft() + QPoint(margins.left(), margins.top()), size()));
    }
};

// A modal box with one OK button that Enter, Esc and the title bar's close all answer, centred on
// the screen; application modality keeps the main window from input.
void ShowBox(const QString& caption, const QString& text, QMessageBox::Icon icon) {
    TMessageBox box(icon, caption, text, QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    // QMessageBox sizes itself to its text alone; a short verdict would cut the caption off.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int captionWidth = (box.fontMetrics().horizontalAdvance(caption) * 3 / 2) + 96;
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

void TForm::setLeft(int left) {
    position_.setX(left);
    positioned_ = true;
}

void TForm::setTop(int top) {
    position_.setY(top);
    positioned_ = true;
}

void TForm::setIcon(const QString& pngFile) {
    icon_ = pngFile;
    // Read as the PNG it is: left to guess the format, Qt would load every image format plugin
    // to ask it, which costs start-up time and memory.
    QImageReader reader(pngFile, "png");
    reader.setAutoDetectImageFormat(false);
    setWindowIcon(QPixmap::fromImage(reader.read()));
}

// The form's position is in device pixels, but Qt scales a window's position by the screen's
// density or scale factor along with its size. The window is given the position in Qt's coordinates
// that comes nearest, and is then created, still hidden, and put exactly there.
void TForm::setVisible(bool visible) {
    if (visible && !testAttribute(Qt::WA_WState_Created)) {
        if (positioned_) {
            const qreal scale = screen()->devicePixelRatio();
            move(qRound(position_.x() / scale), qRound(position_.y() / scale));
            // Where Qt's coordinates are device pixels, Qt creates the window at the position.
            if (scale != 1) PlaceFrame(*this, position_);
        }
        // The description creates the window, still hidden, on X11.
        DescribeFrame(*this, {.resize = borderStyle_ == bsSizeable,
                              .close = borderIcons_.testFlag(biSystemMenu),
                              .minimize = borderIcons_.testFlag(biMinimize),
                              .maximize = borderIcons_.testFlag(biMaximize)});
    }
    QWidget::setVisible(visible);
}

TForm::TForm(QWidget* parent) : QWidget(parent) {
    PrepareFrames();
    ApplyFrame();
}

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
