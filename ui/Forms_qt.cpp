#include "ui/Forms_qt.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QGridLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QSpacerItem>
#include <QTimer>
#include <QWindow>
#include <array>
#include <bit>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

#include "ui/SharedIconStyle_qt.h"
#include "ui/ShellText.h"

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
            if (scale != 1) PlaceFrame();
        }
        DescribeFrame();  // creates the window, still hidden, on X11
    }
    QWidget::setVisible(visible);
}

namespace {

// A reply from libxcb, which the caller frees.
template <class Reply>
std::unique_ptr<Reply, decltype(&std::free)> Owned(Reply* reply) {
    return {reply, &std::free};
}

// The connection to the X server, where the program runs on X11.
xcb_connection_t* X11Connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The atom that names the Motif hints on the X server. It is asked for as the first form is made,
// and read when a form first shows: by then the server has answered, and the window is shown
// without waiting for a round trip to it.
class TMotifHintsAtom {
public:
    explicit TMotifHintsAtom(xcb_connection_t* connection)
        : connection_(connection), request_(Request(connection)) {}

    static TMotifHintsAtom& Of(xcb_connection_t* connection) {
        static std::optional<TMotifHintsAtom> atom;
        if (!atom || atom->connection_ != connection) atom.emplace(connection);
        return *atom;
    }

    xcb_atom_t Get() {
        if (request_) {
            const auto reply = Owned(xcb_intern_atom_reply(connection_, *request_, nullptr));
            request_.reset();
            if (reply) atom_ = reply->atom;
        }
        return atom_;
    }

private:
    static xcb_intern_atom_cookie_t Request(xcb_connection_t* connection) {
        constexpr std::string_view name = "_MOTIF_WM_HINTS";
        const auto request =
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data());
        xcb_flush(connection);
        return request;
    }

    xcb_connection_t* connection_;
    std::optional<xcb_intern_atom_cookie_t> request_;
    xcb_atom_t atom_ = XCB_ATOM_NONE;
};

// A message a window sends itself through the X server: it comes in after every event the server
// sent for the requests made before it.
class TServerMark : public QAbstractNativeEventFilter {
public:
    TServerMark(xcb_connection_t* connection, xcb_window_t window)
        : connection_(connection), window_(window) {
        constexpr std::string_view name = "_PRIMECHECK_MARK";
        const auto reply = Owned(xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
            nullptr));
        if (reply) type_ = reply->atom;
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~TServerMark() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    TServerMark(const TServerMark&) = delete;
    TServerMark& operator=(const TServerMark&) = delete;

    // Sends the mark, and handles what comes in (but the user's input) until it is back or the
    // patience is over; tells which.
    bool SendAndAwait(std::chrono::milliseconds patience) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window_;
        message.type = type_;
        const auto bytes = std::bit_cast<std::array<char, sizeof message>>(message);
        xcb_send_event(connection_, 0, window_, XCB_EVENT_MASK_NO_EVENT, bytes.data());
        xcb_flush(connection_);
        QTimer deadline;  // its expiry wakes the wait below
        deadline.setSingleShot(true);
        deadline.start(patience);
        while (!seen_ && deadline.isActive())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                            QEventLoop::WaitForMoreEvents);
        return seen_;
    }

    bool nativeEventFilter(const QByteArray& /*type*/, void* message,
                           qintptr* /*result*/) override {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->window != window_ || client->type != type_) return false;
        seen_ = true;
        return true;
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t window_;
    xcb_atom_t type_ = XCB_ATOM_NONE;
    bool seen_ = false;
};

}  // namespace

TForm::TForm(QWidget* parent) : QWidget(parent) {
    if (xcb_connection_t* connection = X11Connection()) TMotifHintsAtom::Of(connection);
    ApplyFrame();
}

// On X11, where Qt's coordinates cannot name the form's position (at a scale factor of 2 no whole
// number doubles to 107), the window, created but not yet mapped, is moved there on the X server.
// It is moved past the window manager (override-redirect), so that the server moves it at once:
// Qt learns of it from the ConfigureNotify, which comes before a message the window then sends
// itself, and the widget takes the geometry Qt derives from it. Showing the window then does not
// move it back, and Qt asks the window manager for the position in device pixels (WM_NORMAL_HINTS),
// the frame's top left there (north-west gravity, as for any moved widget). Some window managers
// (weston's for Xwayland) would misplace a window they were asked to move before it is first shown.
void TForm::PlaceFrame() {
    xcb_connection_t* connection = X11Connection();
    if (!connection) return;  // Wayland lets no client place its windows; elsewhere Qt's stands
    const auto window = static_cast<xcb_window_t>(winId());  // creates it, unmapped

    const auto geometry =
        Owned(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (!geometry || QPoint(geometry->x, geometry->y) == position_) return;

    TServerMark mark(connection, window);
    const std::uint32_t overrideOn = 1;
    const std::uint32_t overrideOff = 0;
    const auto position = std::array{static_cast<std::uint32_t>(position_.x()),
                                     static_cast<std::uint32_t>(position_.y())};
    xcb_change_window_attributes(connection, window, XCB_CW_OVERRIDE_REDIRECT, &overrideOn);
    xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                         position.data());
    xcb_change_window_attributes(connection, window, XCB_CW_OVERRIDE_REDIRECT, &overrideOff);
    // A server that never returns the mark must not keep the program from starting.
    constexpr std::chrono::seconds patience{2};
    if (!mark.SendAndAwait(patience)) {
        qWarning(
            "primecheck: the X server did not confirm the window's position within %lld s; "
            "the window opens where Qt placed it",
            static_cast<long long>(patience.count()));
        return;
    }
    setGeometry(windowHandle()->geometry());
}

// The frame's functions and decorations, in the Motif hints that many window managers read. Qt's
// name the resize function, and resize handles for any window with a title bar; icewm lets a window
// be resized where either is named, whatever its size hints say. Qt writes its own as it creates
// the window, before the form is shown, and not when it shows it. New flags for a shown window hide
// it and leave it to be created again (the same window on the X server): the form writes its hints
// again as it shows it.
void TForm::DescribeFrame() {
    xcb_connection_t* connection = X11Connection();
    if (!connection) return;
    const xcb_atom_t atom = TMotifHintsAtom::Of(connection).Get();
    if (atom == XCB_ATOM_NONE) return;

    enum : std::uint32_t { kFunctionsGiven = 1U << 0, kDecorationsGiven = 1U << 1 };
    enum : std::uint32_t {
        kResize = 1U << 1,
        kMove = 1U << 2,
        kMinimize = 1U << 3,
        kMaximize = 1U << 4,
        kClose = 1U << 5
    };
    enum : std::uint32_t {
        kBorder = 1U << 1,
        kResizeHandles = 1U << 2,
        kTitle = 1U << 3,
        kMenu = 1U << 4,
        kMinimizeButton = 1U << 5,
        kMaximizeButton = 1U << 6
    };
    const bool sizeable = borderStyle_ == bsSizeable;
    std::uint32_t functions = kMove | (sizeable ? kResize : 0U);
    std::uint32_t decorations = kBorder | kTitle | (sizeable ? kResizeHandles : 0U);
    if (borderIcons_ & biSystemMenu) {
        functions |= kClose;
        decorations |= kMenu;
    }
    if (borderIcons_ & biMinimize) {
        functions |= kMinimize;
        decorations |= kMinimizeButton;
    }
    if (borderIcons_ & biMaximize) {
        functions |= kMaximize;
        decorations |= kMaximizeButton;
    }
    // The flags, the functions, the decorations, the input mode (modeless) and the status.
    const auto hints = std::array{kFunctionsGiven | kDecorationsGiven, functions, decorations,
                                  std::uint32_t{0}, std::uint32_t{0}};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(winId()), atom,
                        atom, 32, static_cast<std::uint32_t>(hints.size()), hints.data());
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
