// Our small application framework over Qt Widgets: the application object, the base class of
// windows described by a Qt Designer form, and the push button.
#pragma once

#include <QApplication>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <exception>
#include <memory>
#include <string_view>
#include <vector>

class TForm;

// The application object: owns the main window, runs the message loop, knows the title, and
// shows the errors that escape event handlers.
class TApplication {
public:
    TApplication(int& argc, char** argv);
    ~TApplication();

    void Initialize() {}  // everything is ready once the object exists
    // Creates a window, owned by the application; the first one created becomes the main window.
    template <class Form>
    void CreateForm(Form*& reference) {
        reference = new Form();
        Adopt(reference);
    }
    // Shows the main window and processes events until it is closed; returns the exit code.
    int Run();

    const QString& Title() const { return title_; }
    TForm* MainForm() const { return mainForm_; }

    // Shows a modal message box captioned with the title; returns when the user dismissed it.
    void ShowMessage(std::string_view text) const;
    // Shows the error in a modal error box; the program goes on.
    void HandleException(const std::exception& error) const;

private:
    // Chooses the window system before Qt starts.
    struct PlatformChoice {
        PlatformChoice();
    };

    void Adopt(TForm* form);

    PlatformChoice platformChoice_;
    QApplication app_;
    QString title_;
    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
};

extern TApplication* Application;

// Base of every window. Its settings mirror the form description's, so a Designer form sets them
// declaratively: the frame's position, the client area's size, the frame's style and buttons, and
// the icon. The client area, the font and the controls are scaled by Qt to the screen's density;
// the frame's position is in device pixels, and stays as it is.
class TForm : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Left READ Left WRITE setLeft)
    Q_PROPERTY(int Top READ Top WRITE setTop)
    Q_PROPERTY(QString Icon READ Icon WRITE setIcon)
    Q_PROPERTY(int ClientWidth READ ClientWidth WRITE setClientWidth)
    Q_PROPERTY(int ClientHeight READ ClientHeight WRITE setClientHeight)
    Q_PROPERTY(TBorderStyle BorderStyle READ BorderStyle WRITE setBorderStyle)
    Q_PROPERTY(TBorderIcons BorderIcons READ BorderIcons WRITE setBorderIcons)

public:
    enum TBorderStyle { bsSizeable, bsSingle };
    Q_ENUM(TBorderStyle)
    enum TBorderIcon { biSystemMenu = 0x1, biMinimize = 0x2, biMaximize = 0x4 };
    Q_DECLARE_FLAGS(TBorderIcons, TBorderIcon)
    Q_FLAG(TBorderIcons)

    explicit TForm(QWidget* parent = nullptr);

    int Left() const { return position_.x(); }
    int Top() const { return position_.y(); }
    int ClientWidth() const { return width(); }
    int ClientHeight() const { return height(); }
    TBorderStyle BorderStyle() const { return borderStyle_; }
    TBorderIcons BorderIcons() const { return borderIcons_; }
    const QString& Icon() const { return icon_; }

    // Setters named as uic calls them.
    void setLeft(int left);
    void setTop(int top);
    void setClientWidth(int width);
    void setClientHeight(int height);
    void setBorderStyle(TBorderStyle style);
    void setBorderIcons(TBorderIcons icons);
    void setIcon(const QString& pngFile);

    void setVisible(bool visible) override;

protected:
    // The window's message dispatch: runs an event handler and hands any error that escapes it to
    // the application object, so that no exception ever unwinds through Qt.
    template <class Handler>
    void Dispatch(Handler handler) {
        try {
            handler();
        } catch (const std::exception& error) {
            Application->HandleException(error);
        }
    }

private:
    void ApplyFrame();

    QPoint position_;
    bool positioned_ = false;  // a form without a position is placed by the window manager
    QString icon_;
    TBorderStyle borderStyle_ = bsSizeable;
    TBorderIcons borderIcons_ = TBorderIcons(biSystemMenu) | biMinimize | biMaximize;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TForm::TBorderIcons)

// A push button that, like a native one, is pressed by Enter as well as Space when it has focus.
class TButton : public QPushButton {
    Q_OBJECT

public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
