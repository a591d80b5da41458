// Drives the real main window as a person would: clicks or keys on Button1, then reads and
// dismisses the modal box that opens.
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

#include "tests/support/OpenFiles.h"
#include "ui/Forms_qt.h"
#include "ui/Unit1.h"

namespace {

// The longest wait for the window or a box: a busy machine can be slow.
constexpr int kPatienceMs = 60000;

// What a person sees in the box that a click opens.
struct Box {
    bool shown = false;
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttonCount = 0;
    bool mainWindowBlocked = false;  // a click on Button1 meanwhile went nowhere
    bool inputOpenMeanwhile = false;
    bool dismissed = false;  // gone at once when dismissed as asked
};

enum class Dismiss { kEnter, kEscape, kCloseButton };

// Where a window and its frame are on the X server, in device pixels.
struct NativeGeometry {
    QRect client;
    QPoint frame;  // the top left of the window's ancestor that is a child of the root window
};

// A reply from libxcb, which the caller frees.
template <class Reply>
std::unique_ptr<Reply, decltype(&std::free)> Owned(Reply* reply) {
    return {reply, &std::free};
}

// Asks the X server. Without a window manager, the window is its own frame.
NativeGeometry ReadNativeGeometry(const QWidget& widget) {
    NativeGeometry result;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return result;
    xcb_connection_t* connection = x11->connection();
    const auto window = static_cast<xcb_window_t>(widget.winId());
    const auto geometry = [&](xcb_window_t of) {
        const auto reply =
            Owned(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, of), nullptr));
        return reply ? QRect(reply->x, reply->y, reply->width, reply->height) : QRect();
    };
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_window_t parent = XCB_WINDOW_NONE;
    xcb_window_t frame = window;
    for (xcb_window_t up = window; up != root; up = parent) {
        const auto tree =
            Owned(xcb_query_tree_reply(connection, xcb_query_tree(connection, up), nullptr));
        if (!tree) return result;
        root = tree->root;
        parent = tree->parent;
        frame = up;
    }
    const auto origin = Owned(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr));
    if (!origin) return result;
    result.client = QRect(QPoint(origin->dst_x, origin->dst_y), geometry(window).size());
    result.frame = geometry(frame).topLeft();
    return result;
}

// Withholds every X client message from the program, as a server or a window manager that lost
// them would. Native event filters are asked newest first, so it moves ahead again of any filter
// installed after it as soon as an event passes them.
class ClientMessageSink : public QAbstractNativeEventFilter {
public:
    ClientMessageSink() { QCoreApplication::instance()->installNativeEventFilter(this); }
    ~ClientMessageSink() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    ClientMessageSink(const ClientMessageSink&) = delete;
    ClientMessageSink& operator=(const ClientMessageSink&) = delete;

    int Withheld() const { return withheld_; }

    bool nativeEventFilter(const QByteArray& /*type*/, void* message,
                           qintptr* /*result*/) override {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
            ++withheld_;
            return true;
        }
        QCoreApplication::instance()->removeNativeEventFilter(this);
        QCoreApplication::instance()->installNativeEventFilter(this);
        return false;
    }

private:
    int withheld_ = 0;
};

// Records the warnings that Qt's message handler would print while it exists.
class WarningLog {
public:
    WarningLog() : previous_(qInstallMessageHandler(&Record)) { Lines().clear(); }
    ~WarningLog() { qInstallMessageHandler(previous_); }
    WarningLog(const WarningLog&) = delete;
    WarningLog& operator=(const WarningLog&) = delete;

    // Whether a warning recorded so far holds the words.
    static bool Says(const QString& words) {
        return std::any_of(Lines().cbegin(), Lines().cend(),
                           [&](const QString& line) { return line.contains(words); });
    }

private:
    static QStringList& Lines() {
        static QStringList recorded;  // Qt's handler is a plain function
        return recorded;
    }
    static void Record(QtMsgType type, const QMessageLogContext& /*context*/,
                       const QString& message) {
        if (type == QtWarningMsg) Lines().append(message);
    }

    QtMessageHandler previous_;
};

// The 32-bit values of a window's property on the X server; none where it has no such property.
QList<quint32> ReadCardinals(const QWidget& widget, const QByteArray& name) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return {};
    xcb_connection_t* connection = x11->connection();
    const auto atom = Owned(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE) return {};
    const auto window = static_cast<xcb_window_t>(widget.winId());
    const auto property = Owned(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
        nullptr));
    if (!property || property->format != 32) return {};
    const auto* values = static_cast<const quint32*>(xcb_get_property_value(property.get()));
    return {values, values + (xcb_get_property_value_length(property.get()) / 4)};
}

// The bits of the window's Motif hints: the fields given, the functions, and the decorations.
constexpr quint32 kFunctionsGiven = 1U << 0;
constexpr quint32 kDecorationsGiven = 1U << 1;
constexpr quint32 kResize = 1U << 1;
constexpr quint32 kMinimize = 1U << 3;
constexpr quint32 kMaximize = 1U << 4;
constexpr quint32 kClose = 1U << 5;
constexpr quint32 kResizeHandles = 1U << 2;
constexpr quint32 kMenu = 1U << 4;
constexpr quint32 kMinimizeButton = 1U << 5;
constexpr quint32 kMaximizeButton = 1U << 6;

// Whether a field of the Motif hints allows a function or decoration. Bit 0 of each field, "all",
// turns the meaning of the other bits round.
bool MotifAllows(quint32 field, quint32 bit) { return ((field & 1U) != 0) != ((field & bit) != 0); }

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        directory_ = std::make_unique<QTemporaryDir>();
        QVERIFY(directory_->isValid());
        previous_ = QDir::currentPath();
        QDir::setCurrent(directory_->path());
        form_ = std::make_unique<TfrmMain>();
        form_->show();
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get(), kPatienceMs));
    }

    void cleanup() {
        form_.reset();
        QDir::setCurrent(previous_);
        directory_.reset();
    }

    void verdictForPrimeAndNonPrime_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("verdict");
        QTest::newRow("prime") << QByteArray("17\n") << QStringLiteral("Простое");
        QTest::newRow("largest prime") << QByteArray("2147483647") << QStringLiteral("Простое");
        QTest::newRow("non-prime") << QByteArray("513") << QStringLiteral("Не простое");
        QTest::newRow("one") << QByteArray("1") << QStringLiteral("Не простое");
    }

    void verdictForPrimeAndNonPrime() {
        QFETCH(const QByteArray, input);
        QFETCH(const QString, verdict);
        WriteInput(input);
        const Box box = Click();
        QVERIFY(box.shown);
        QCOMPARE(box.caption, Application->Title());
        QCOMPARE(box.text, verdict);
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttonCount, 1);
        QVERIFY(box.dismissed);
        QVERIFY(box.mainWindowBlocked);
        QVERIFY(box.inputOpenMeanwhile);
        QVERIFY(!IsOpenByThisProcess(InputPath().toStdString()));
    }

    void verdictBoxAnswersEscapeAndItsCloseButton() {
        WriteInput("4");
        for (const Dismiss dismiss : {Dismiss::kEscape, Dismiss::kCloseButton}) {
            const Box box = Click(dismiss);
            QCOMPARE(box.text, QStringLiteral("Не простое"));
            QVERIFY(box.dismissed);
        }
        QVERIFY(form_->isVisible());
    }

    void missingFileShowsErrorThenFileIsFound() {
        const Box error = Click();
        QVERIFY(error.shown);
        QCOMPARE(error.caption, Application->Title());
        QCOMPARE(error.text, QStringLiteral("File not found."));
        QCOMPARE(error.icon, QMessageBox::Critical);
        QCOMPARE(error.buttonCount, 1);
        QVERIFY(error.dismissed);
        QVERIFY(form_->isVisible());

        WriteInput("17");
        QCOMPARE(Click().text, QStringLiteral("Простое"));
    }

    void invalidNumberShowsErrorAndReleasesFile() {
        WriteInput("17abc\n");
        const Box error = Click();
        QCOMPARE(error.text, QStringLiteral("Invalid numeric input."));
        QCOMPARE(error.icon, QMessageBox::Critical);
        QVERIFY(!IsOpenByThisProcess(InputPath().toStdString()));
    }

    void changedFileChangesTheNextVerdict() {
        WriteInput("17");
        QCOMPARE(Click().text, QStringLiteral("Простое"));
        WriteInput("9");
        QCOMPARE(Click().text, QStringLiteral("Не простое"));
    }

    // Qt caches the pixmaps drawn from an icon under a key of that icon's own: a fresh OK or
    // error icon in every box would leave new cache entries behind on every click.
    void boxesShareTheirStandardIcons() {
        for (const auto icon : {QStyle::SP_DialogOkButton, QStyle::SP_MessageBoxCritical}) {
            const QIcon first = QApplication::style()->standardIcon(icon);
            QVERIFY(!first.isNull());
            QCOMPARE(QApplication::style()->standardIcon(icon).cacheKey(), first.cacheKey());
        }
    }

    void enterAndSpaceOnTheFocusedButtonRunTheCheck_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }

    void enterAndSpaceOnTheFocusedButtonRunTheCheck() {
        QFETCH(const int, key);
        WriteInput("17");
        QVERIFY(form_->Button1->hasFocus());
        const Box box = Open([&] { QTest::keyClick(form_->Button1, Qt::Key(key)); });
        QCOMPARE(box.text, QStringLiteral("Простое"));
        // The button has the focus again whenever the window is active again (there is no window
        // manager here to hand activation back after the box).
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get(), kPatienceMs));
        QVERIFY(form_->Button1->hasFocus());
    }

    void windowIsLaidOutAsDescribed() {
        QCOMPARE(form_->windowTitle(), QStringLiteral("Простое или нет число"));
        // The frame at the form's position in device pixels at any scale, the client area scaled;
        // and Qt's idea of the window's geometry the same.
        const NativeGeometry native = ReadNativeGeometry(*form_);
        QCOMPARE(native.frame, QPoint(192, 107));
        const qreal scale = form_->devicePixelRatio();
        QCOMPARE(native.client.size(), (QSizeF(449, 284) * scale).toSize());
        QCOMPARE(form_->geometry().topLeft(), (QPointF(native.client.topLeft()) / scale).toPoint());
        QCOMPARE(form_->size(), QSize(449, 284));
        // What a window manager is told: a fixed size, and a system menu, a minimise button and
        // a close box but no maximise button, no resizing and no resize handles.
        const QList<quint32> sizeHints = ReadCardinals(*form_, "WM_NORMAL_HINTS");
        QVERIFY(sizeHints.size() >= 9);
        constexpr quint32 kMinSize = 1U << 4;
        constexpr quint32 kMaxSize = 1U << 5;
        QCOMPARE(sizeHints[0] & (kMinSize | kMaxSize), kMinSize | kMaxSize);
        QCOMPARE(QSize(int(sizeHints[5]), int(sizeHints[6])), native.client.size());
        QCOMPARE(QSize(int(sizeHints[7]), int(sizeHints[8])), native.client.size());
        const QList<quint32> motif = ReadCardinals(*form_, "_MOTIF_WM_HINTS");
        QVERIFY(motif.size() >= 3);
        QCOMPARE(motif[0] & (kFunctionsGiven | kDecorationsGiven),
                 kFunctionsGiven | kDecorationsGiven);
        QVERIFY(MotifAllows(motif[1], kMinimize));
        QVERIFY(MotifAllows(motif[1], kClose));
        QVERIFY(!MotifAllows(motif[1], kMaximize));
        QVERIFY(!MotifAllows(motif[1], kResize));
        QVERIFY(MotifAllows(motif[2], kMenu));
        QVERIFY(MotifAllows(motif[2], kMinimizeButton));
        QVERIFY(!MotifAllows(motif[2], kMaximizeButton));
        QVERIFY(!MotifAllows(motif[2], kResizeHandles));
        QVERIFY(!form_->windowIcon().isNull());
        QCOMPARE(form_->font().pointSize(), 8);

        const QList<QWidget*> controls = form_->findChildren<QWidget*>();
        QCOMPARE(controls.size(), 1);
        QCOMPARE(controls.front(), form_->Button1);
        QCOMPARE(form_->Button1->geometry(), QRect(178, 255, 75, 25));
        QCOMPARE(form_->Button1->text(), QStringLiteral("Считать"));
        QCOMPARE(form_->Button1->font(), form_->font());
    }

    // Qt writes its own Motif hints again, with resizing, whenever the shown window's frame
    // changes; the form's own hints replace them.
    void frameHintsHoldWhenTheFrameChangesAfterShowing() {
        form_->setBorderIcons(TForm::biSystemMenu);
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get(), kPatienceMs));
        const QList<quint32> motif = ReadCardinals(*form_, "_MOTIF_WM_HINTS");
        QVERIFY(motif.size() >= 3);
        QVERIFY(MotifAllows(motif[1], kClose));
        QVERIFY(!MotifAllows(motif[1], kMinimize));
        QVERIFY(!MotifAllows(motif[1], kResize));
        QVERIFY(!MotifAllows(motif[2], kMinimizeButton));
        QVERIFY(!MotifAllows(motif[2], kResizeHandles));
    }

    // The window is put in place on the X server and waits for a message it sends itself there;
    // when that never comes back, the window still shows, and the program says why.
    void windowShowsWhenTheServerNeverAnswers() {
        form_ = std::make_unique<TfrmMain>();
        // Odd, and no multiple of 3: a fractional scale factor's coordinates cannot name it.
        form_->setLeft(193);
        form_->setTop(106);
        const ClientMessageSink sink;
        const WarningLog warnings;
        form_->show();
        if (sink.Withheld() == 0)
            QSKIP("Qt put the window exactly in place at this scale: it sent itself no message");
        QVERIFY(QTest::qWaitForWindowExposed(form_.get(), kPatienceMs));
        QVERIFY(WarningLog::Says("did not confirm the window's position"));
    }

private:
    QString InputPath() const { return directory_->filePath("in.txt"); }

    void WriteInput(const QByteArray& bytes) const {
        QFile file(InputPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    Box Click(Dismiss dismiss = Dismiss::kEnter) {
        return Open([&] { QTest::mouseClick(form_->Button1, Qt::LeftButton); }, dismiss);
    }

    // Runs `act`; when a modal box opens meanwhile, records it and dismisses it as asked.
    Box Open(const std::function<void()>& act, Dismiss dismiss = Dismiss::kEnter) {
        Box seen;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            poll.stop();
            seen.shown = true;
            seen.caption = box->windowTitle();
            seen.text = box->text();
            seen.icon = box->icon();
            seen.buttonCount = static_cast<int>(box->buttons().size());
            // A person's click on the main window's button, through the window system.
            int pressed = 0;
            const auto counter =
                connect(form_->Button1, &QAbstractButton::pressed, [&] { ++pressed; });
            QTest::mouseClick(form_->windowHandle(), Qt::LeftButton, {},
                              form_->Button1->geometry().center());
            disconnect(counter);
            seen.mainWindowBlocked = pressed == 0;
            seen.inputOpenMeanwhile = IsOpenByThisProcess(InputPath().toStdString());
            switch (dismiss) {
                case Dismiss::kEnter:
                    QTest::keyClick(box, Qt::Key_Return);
                    break;
                case Dismiss::kEscape:
                    QTest::keyClick(box, Qt::Key_Escape);
                    break;
                case Dismiss::kCloseButton:
                    box->close();
                    break;
            }
            seen.dismissed = !box->isVisible();
        });
        // A box that nobody dismissed would hang the test: close it after a while instead. The
        // timer ends with this call, so it cannot close a box of a later one.
        QTimer patience;
        patience.setSingleShot(true);
        connect(&patience, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        patience.start(kPatienceMs);
        poll.start();
        act();
        poll.stop();
        return seen;
    }

    std::unique_ptr<QTemporaryDir> directory_;
    QString previous_;
    std::unique_ptr<TfrmMain> form_;
};

int main(int argc, char** argv) {
    const TApplication application(argc, argv);
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MainWindowTest.moc"
