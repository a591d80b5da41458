// The baselines for primecheck's start-up: an empty Qt Widgets window of the same size, built the
// same way, and with --button the same window holding one push button with a caption, which is
// what any window showing text pays on top (fonts, shaping, rasterising).
#include <QApplication>
#include <QPushButton>
#include <QWidget>
#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Bare window");
    window.resize(449, 284);
    if (argc > 1 && std::strcmp(argv[1], "--button") == 0)
        (new QPushButton(QStringLiteral("Считать"), &window))->setGeometry(178, 255, 75, 25);
    window.show();
    return QApplication::exec();
}
