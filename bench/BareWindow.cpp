// The baseline for primecheck's start-up: an empty Qt Widgets window, built the same way.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Bare window");
    window.resize(449, 284);
    window.show();
    return QApplication::exec();
}
