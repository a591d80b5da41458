// The baselines for primecheck's start-up: an empty Qt Widgets window of the same size, built the
// same way; with --text the same window drawing one word, the least any window showing text pays
// (the font database, a font, shaping, rasterising); with --button the same window holding one
// push button with a caption.
#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QWidget>
#include <cstring>

namespace {

class BareWindow : public QWidget {
public:
    bool drawsWord = false;

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        if (drawsWord) QPainter(this).drawText(178, 272, QStringLiteral("Считать"));
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    BareWindow window;
    window.setWindowTitle("Bare window");
    window.resize(449, 284);
    const char* variant = argc > 1 ? argv[1] : "";
    if (std::strcmp(variant, "--text") == 0) window.drawsWord = true;
    if (std::strcmp(variant, "--button") == 0)
        (new QPushButton(QStringLiteral("Считать"), &window))->setGeometry(178, 255, 75, 25);
    window.show();
    return QApplication::exec();
}
