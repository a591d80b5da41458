#include "ui/X11Frame_qt.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <array>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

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

// The atom that names the Motif hints on the X server. It is asked for as the first window is
// made, and read when a window first shows: by then the server has answered, and the window is
// shown without waiting for a round trip to it.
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

void PrepareFrames() {
    if (xcb_connection_t* connection = X11Connection()) TMotifHintsAtom::Of(connection);
}

// On X11, where Qt's coordinates cannot name the window's position (at a scale factor of 2 no whole
// number doubles to 107), the window, created but not yet mapped, is moved there on the X server.
// It is moved past the window manager (override-redirect), so that the server moves it at once:
// Qt learns of it from the ConfigureNotify, which comes before a message the window then sends
// itself, and the widget takes the geometry Qt derives from it. Showing the window then does not
// move it back, and Qt asks the window manager for the position in device pixels (WM_NORMAL_HINTS),
// the frame's top left there (north-west gravity, as for any moved widget). Some window managers
// (weston's for Xwayland) would misplace a window they were asked to move before it is first shown.
void PlaceFrame(QWidget& window, QPoint position) {
    xcb_connection_t* connection = X11Connection();
    if (!connection) return;  // Wayland lets no client place its windows; elsewhere Qt's stands
    const auto id = static_cast<xcb_window_t>(window.winId());  // creates it, unmapped

    const auto geometry =
        Owned(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
    if (!geometry || QPoint(geometry->x, geometry->y) == position) return;

    TServerMark mark(connection, id);
    const std::uint32_t overrideOn = 1;
    const std::uint32_t overrideOff = 0;
    const auto coordinates = std::array{static_cast<std::uint32_t>(position.x()),
                                        static_cast<std::uint32_t>(position.y())};
    xcb_change_window_attributes(connection, id, XCB_CW_OVERRIDE_REDIRECT, &overrideOn);
    xcb_configure_window(connection, id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                         coordinates.data());
    xcb_change_window_attributes(connection, id, XCB_CW_OVERRIDE_REDIRECT, &overrideOff);
    // A server that never returns the mark must not keep the program from starting.
    constexpr std::chrono::seconds patience{2};
    if (!mark.SendAndAwait(patience)) {
        qWarning(
            "primecheck: the X server did not confirm the window's position within %lld s; "
            "the window opens where Qt placed it",
            static_cast<long long>(patience.count()));
        return;
    }
    window.setGeometry(window.windowHandle()->geometry());
}

// The frame's functions and decorations, in the Motif hints that many window managers read. Qt's
// name the resize function, and resize handles for any window with a title bar; icewm lets a window
// be resized where either is named, whatever its size hints say. Qt writes its own as it creates
// the window, before it is shown, and not when it shows it. New flags for a shown window hide it
// and leave it to be created again (the same window on the X server): the hints are written again
// as it is shown.
void DescribeFrame(QWidget& window, TFrameFunctions functions) {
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
    std::uint32_t allowed = kMove | (functions.resize ? kResize : 0U);
    std::uint32_t decorations = kBorder | kTitle | (functions.resize ? kResizeHandles : 0U);
    if (functions.close) {
        allowed |= kClose;
        decorations |= kMenu;
    }
    if (functions.minimize) {
        allowed |= kMinimize;
        decorations |= kMinimizeButton;
    }
    if (functions.maximize) {
        allowed |= kMaximize;
        decorations |= kMaximizeButton;
    }
    // The flags, the functions, the decorations, the input mode (modeless) and the status.
    const auto hints = std::array{kFunctionsGiven | kDecorationsGiven, allowed, decorations,
                                  std::uint32_t{0}, std::uint32_t{0}};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(window.winId()), atom, atom, 32,
                        static_cast<std::uint32_t>(hints.size()), hints.data());
}
