// The one main of every test binary: an offscreen QApplication, a private settings folder,
// and the loopback guard on, so that no test can reach anything beyond 127.0.0.0/8.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdlib>

#include "platform/Gdi.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("KQ715_LOOPBACK_ONLY", "1", 1);

    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    setenv("XDG_CONFIG_HOME", settingsDir.path().toLocal8Bit().constData(), 1);

    QApplication app(argc, argv);
    platform::setupFonts();
    QCoreApplication::setOrganizationName("kq715-tests");
    QCoreApplication::setApplicationName("kq715-tests");

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
