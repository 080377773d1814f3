// kq715-tuner: tunes the KQ715 car-audio processor.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("kq715-tuner");

    QWidget window;
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.setFixedSize(1284, 733);
    window.setWindowTitle("KQ715");
    window.show();
    return app.exec();
}
