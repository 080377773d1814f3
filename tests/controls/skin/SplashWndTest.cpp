// The splash window: refused while splashes are off or one is up, closed by its time, and closed
// by the first click anywhere, which goes no further.
#include "controls/skin/SplashWnd.h"
#include "tests/support/WaitScale.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

namespace {

// The tests drive CSplashWnd through its static calls, with a ClickCounter as the window passed to
// ShowSplash and a one-colour picture written by the fixture. Which splash is up and whether
// splashes are enabled is state shared by the whole process, so each test sets the switch itself
// and TearDown clears both. The counter tells a click that reached the window from one that was
// taken on the way.
class ClickCounter : public QWidget {
public:
    int clicks = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++clicks; }
};

struct SplashFixture : ::testing::Test {
    QString picture;
    void SetUp() override {
        const QString folder = QCoreApplication::applicationDirPath() + "/splash";
        QDir().mkpath(folder);
        picture = folder + "/splash.png";
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(QColor(20, 90, 160));
        ASSERT_TRUE(image.save(picture));
    }
    void TearDown() override {
        CSplashWnd::CloseSplash();
        // No event loop runs between tests, so deferred deletions are carried out here, before the
        // next test starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CSplashWnd::SetEnabled(false);
    }
};

}  // namespace

TEST_F(SplashFixture, RefusedWhileOffWhileUpOrWithoutAPicture) {
    ClickCounter main;
    main.resize(400, 300);
    main.show();
    CSplashWnd::SetEnabled(false);
    EXPECT_FALSE(CSplashWnd::ShowSplash(1000, picture, &main));
    EXPECT_EQ(CSplashWnd::Current(), nullptr);

    CSplashWnd::EnableSplashScreen(true);
    // Splashes are on now, so an empty path and a missing file are refused because of the picture,
    // and neither may leave a current splash.
    EXPECT_FALSE(CSplashWnd::ShowSplash(1000, QString(), &main));
    EXPECT_FALSE(CSplashWnd::ShowSplash(1000, picture + ".missing", &main));
    EXPECT_EQ(CSplashWnd::Current(), nullptr);

    // A minute is long enough that the timer plays no part in the checks below.
    ASSERT_TRUE(CSplashWnd::ShowSplash(60000, picture, &main));
    CSplashWnd* splash = CSplashWnd::Current();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->size(), QSize(120, 80));
    EXPECT_EQ(splash->grab().toImage().pixelColor(60, 40), QColor(20, 90, 160));
    EXPECT_FALSE(CSplashWnd::ShowSplash(1000, picture, &main)) << "one at a time";
    EXPECT_EQ(CSplashWnd::Current(), splash);

    QImage other(50, 40, QImage::Format_RGB32);
    other.fill(Qt::red);
    ASSERT_TRUE(other.save(picture + ".2.png"));
    EXPECT_TRUE(CSplashWnd::ReplaceBitmap(picture + ".2.png"));
    // (10, 10) lies inside both the 120 by 80 and the 50 by 40 picture, and the same splash window
    // shows the new one.
    EXPECT_EQ(splash->grab().toImage().pixelColor(10, 10), QColor(Qt::red));
}

TEST_F(SplashFixture, ItsTimeOrTheFirstClickClosesItAndTheClickGoesNoFurther) {
    ClickCounter main;
    main.resize(400, 300);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    CSplashWnd::SetEnabled(true);

    ASSERT_TRUE(CSplashWnd::ShowSplash(50, picture, &main));
    // The 50 ms timer needs a running event loop; the long limit only bounds a failing wait.
    EXPECT_TRUE(QTest::qWaitFor([] { return CSplashWnd::Current() == nullptr; },
                                testsupport::ScaledWaitMs(10000)));

    ASSERT_TRUE(CSplashWnd::ShowSplash(60000, picture, &main));
    // The click is aimed at the main window, not at the splash, and must close it within the call.
    QTest::mouseClick(&main, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    EXPECT_EQ(main.clicks, 0) << "the closing click is taken";
    QTest::mouseClick(&main, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(main.clicks, 1) << "later clicks arrive";

    // A key press sent to the main window closes the splash too.
    ASSERT_TRUE(CSplashWnd::ShowSplash(60000, picture, &main));
    QTest::keyClick(&main, Qt::Key_A);
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
}
