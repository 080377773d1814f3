// The one main of every test binary: an offscreen QApplication, a private settings folder,
// the loopback guard on, so that no test can reach anything beyond 127.0.0.0/8, and a fast
// clock. Each test starts with the test clock scale, no scripted answers left over and modal loops
// allowed.
#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/ModalLoops.h"
#include "platform/ScriptedAnswers.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdlib>

#include "platform/Gdi.h"

namespace {

// A 5000 ms wait lasts 50 ms: fast, yet long against thread start-up and scheduling, so the
// order of timed events stays what the code means it to be.
constexpr double TestClockScale = 0.01;

class FreshStatePerTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        platform::Clock::setScale(TestClockScale);
        platform::ScriptedAnswers::clear();
        // A program closed by an earlier test refuses modal loops from then on.
        platform::ModalLoops::allow();
    }
};

}  // namespace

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
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshStatePerTest);
    return RUN_ALL_TESTS();
}
