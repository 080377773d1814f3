// kq715-tuner: tunes the KQ715 car-audio processor.
#include <QApplication>
#include <QWidget>

#include "link/DeviceEnvironment.h"
#include "model/Globals.h"
#include "platform/Gdi.h"
#include "platform/RegKey.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("kq715-tuner");
    platform::setupFonts();
    platform::RegKey root;
    root.create(QString());  // the settings root exists from the first start
    CreateUiFonts();
    CreateSharedBrush();
    ApplyDeviceEnvironment();  // KQ715_DEVICE_ADDRESS / KQ715_DEVICE_PORT, e.g. the simulator

    QWidget window;
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.setFixedSize(1284, 733);
    window.setWindowTitle(WindowTitle);
    window.show();
    const int rc = app.exec();
    ReleaseUiFonts();
    return rc;
}
