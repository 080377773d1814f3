// kq715-tuner: tunes the KQ715 car-audio processor.
#include <QApplication>

#include "platform/Gdi.h"
#include "shell/LTM372App.h"

int main(int argc, char** argv) {
    CLTM372App::PrepareProcess();
    QApplication qt(argc, argv);
    QCoreApplication::setApplicationName("kq715-tuner");
    platform::setupFonts();
    CLTM372App app;
    if (!app.InitInstance(QCoreApplication::arguments())) return 0;
    const int rc = qt.exec();
    return app.ExitInstance(rc);
}
