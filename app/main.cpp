// kq715-tuner: tunes the KQ715 car-audio processor.
#include <QApplication>
#include <QIcon>

#include "platform/Gdi.h"
#include "platform/Resources.h"
#include "shell/LTM372App.h"

namespace {
constexpr int kProgramIconId = 128;
}

int main(int argc, char** argv) {
    CLTM372App::PrepareProcess();
    QApplication qt(argc, argv);
    QCoreApplication::setApplicationName("kq715-tuner");
    // The icon of the task bar and of the installed desktop entry.
    QGuiApplication::setDesktopFileName("kq715-tuner");
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(platform::Resources::global().png(
        kProgramIconId, platform::Language::English))));
    platform::setupFonts();
    CLTM372App app;
    if (!app.InitInstance(QCoreApplication::arguments())) return 0;
    const int rc = qt.exec();
    return app.ExitInstance(rc);
}
