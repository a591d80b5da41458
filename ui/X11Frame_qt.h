// The frame of a window where the program runs on an X server (X11, or Xwayland on a Wayland
// desktop): what Qt cannot say for it there, said to the server and its window manager directly.
// Where the program runs without X, each call does nothing.
#pragma once

#include <QPoint>

class QWidget;

// What the frame lets the user do with the window; a window manager shows the buttons to match.
struct TFrameFunctions {
    bool resize = true;
    bool close = true;
    bool minimize = true;
    bool maximize = true;
};

// Asks the X server ahead for what describing a frame takes, so that showing a window later does
// not wait for the server's answer. Called as each window is made.
void PrepareFrames();

// Places the frame of the window, created but not yet shown, with its top left at the position in
// device pixels; the widget takes the geometry that follows.
void PlaceFrame(QWidget& window, QPoint position);

// Tells the window manager what the frame of the window lets the user do. Qt writes hints of its
// own whenever it creates the window, so this is said again each time the window is shown.
void DescribeFrame(QWidget& window, TFrameFunctions functions);
