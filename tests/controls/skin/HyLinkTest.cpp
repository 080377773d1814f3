// The hyperlink label: hover colour by mouse moves, the hand cursor, opening its text on a click
// only with the notify style, and no opening of a web address while loopback-only.
#include "controls/skin/HyLink.h"

#include "SkinTestSupport.h"
#include "platform/Dialog.h"
#include "platform/Resources.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QUrl>

#include <cstdlib>
#include <memory>

using namespace platform;
using namespace skintest;

namespace {

// Drives a hyperlink label with simulated mouse moves and clicks and checks its colour, its hover
// state and what it tries to open. In the click tests a static opener hook replaces the desktop
// and collects the text in a vector, so no browser starts. The last test goes one level deeper: it
// calls OpenWithDesktop itself and catches the addresses with Qt's URL handlers. Both the hook and
// the handlers are process-wide, so they have to be taken back before the objects they point to
// are gone.
constexpr COLORREF Back = RGB(229, 229, 229);

class HyLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hook captures this fixture, which lives for one test; TearDown clears it so that no
        // later click calls into a destroyed object.
        CHyLink::SetShellOpener([this](const QString& text) { opened.push_back(text); });
        parent = std::make_unique<RecordingParent>(300, 100);
        link = new CHyLink(parent.get());
        link->setGeometry(20, 20, 220, 24);
        // The window title is both the text shown and the address that a click hands to the
        // opener.
        link->setWindowTitle("http://www.example.com/kq715");
        link->PreSubclassWindow(SS_LEFT | SS_NOTIFY);
        showAndSettle(parent.get());
    }
    void TearDown() override {
        // The label goes with its parent while the hook is still in place, and the hook is cleared
        // after that.
        parent.reset();
        CHyLink::SetShellOpener(nullptr);
    }

    // The wide tolerance of 60 also counts blended pixels at the edges of the letters.
    int inkOf(COLORREF color) { return countNear(snap(link), link->rect(), color, 60); }

    std::vector<QString> opened;
    std::unique_ptr<RecordingParent> parent;
    CHyLink* link = nullptr;
};

// Receives the addresses the desktop would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Qt calls this slot by its name, "open", so it needs Q_OBJECT and the moc include at the end
    // of the file; a rename must also be made in the setUrlHandler calls.
    void open(const QUrl& url) { urls.push_back(url); }
};

}  // namespace

TEST_F(HyLinkTest, RedWhileTheMouseIsOverItBlackAfterLeaving) {
    EXPECT_EQ(px(snap(link), 0, 0), Back);
    EXPECT_GT(inkOf(RGB(0, 0, 0)), 0);
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);

    // The pointer starts outside the label, so that the next move is a real entry.
    pointerToCorner(parent.get());
    QTest::mouseMove(link, QPoint(30, 10));
    QCoreApplication::processEvents();
    EXPECT_TRUE(link->IsHovering());
    EXPECT_EQ(link->CurrentTextColor(), RGB(255, 0, 0));
    EXPECT_GT(inkOf(RGB(255, 0, 0)), 0);
    EXPECT_EQ(inkOf(RGB(0, 0, 0)), 0);

    QTest::mouseMove(parent.get(), QPoint(5, 80));
    QCoreApplication::processEvents();
    EXPECT_FALSE(link->IsHovering());
    EXPECT_EQ(inkOf(RGB(255, 0, 0)), 0);
    EXPECT_NE(QWidget::mouseGrabber(), link) << "the mouse is not held";
}

TEST_F(HyLinkTest, AClickOpensTheTextAndEndsTheHover) {
    pointerToCorner(parent.get());
    QTest::mouseMove(link, QPoint(30, 10));
    QCoreApplication::processEvents();
    ASSERT_TRUE(link->IsHovering());
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(30, 10));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "http://www.example.com/kq715");
    EXPECT_FALSE(link->IsHovering());
    EXPECT_EQ(link->CurrentTextColor(), RGB(0, 0, 0));
    EXPECT_TRUE(parent->of(WM_COMMAND).empty()) << "the label handles its own click";

    // The count stays at 1, so the right button opens nothing.
    QTest::mouseClick(link, Qt::RightButton, {}, QPoint(30, 10));
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(HyLinkTest, WithoutTheNotifyStyleNothingOpens) {
    // Called a second time, this replaces the style from SetUp and takes SS_NOTIFY away.
    link->PreSubclassWindow(SS_LEFT);
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(30, 10));
    EXPECT_TRUE(opened.empty());
}

TEST(HyLinkInDialog, TakesTheNotifyStyleFromItsTemplate) {
    std::vector<QString> opened;
    // This test has no fixture, so it sets and clears the hook itself; the lambda refers to the
    // local vector.
    CHyLink::SetShellOpener([&](const QString& text) { opened.push_back(text); });
    DialogTemplate t;
    t.id = 100;
    t.fontFace = "Arial";
    t.fontPointSize = 8;
    t.size = QSize(200, 60);
    t.style = WS_POPUP;
    DialogControl c;
    c.id = 1030;
    c.className = "Static";
    c.text = LangText("http://www.example.com/kq715");
    c.style = WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOTIFY;
    c.rect = QRect(7, 7, 150, 10);
    t.controls = {c};
    Dialog dialog(t);
    ASSERT_TRUE(dialog.create());
    // The label gets no PreSubclassWindow call here: bind has to pass on the style of the
    // template's control 1030.
    auto* link = dialog.bind<CHyLink>(1030);
    ASSERT_TRUE(link);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(link->GetStyle() & SS_NOTIFY);
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "http://www.example.com/kq715");
    CHyLink::SetShellOpener(nullptr);
}

TEST(HyLinkDesktop, AWebAddressIsNotOpenedWhileLoopbackOnly) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("http", &catcher, "open");
    QDesktopServices::setUrlHandler("file", &catcher, "open");

    // The rest relies on the test run having set this variable to 1, which is also the value put
    // back below.
    ASSERT_STREQ(std::getenv("KQ715_LOOPBACK_ONLY"), "1");
    CHyLink::OpenWithDesktop("http://www.example.com/kq715");
    EXPECT_TRUE(catcher.urls.isEmpty());

    // A local document is still opened.
    CHyLink::OpenWithDesktop(QCoreApplication::applicationFilePath());
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_TRUE(catcher.urls[0].isLocalFile());

    // Not loopback-only: the address goes to the desktop (here, the catcher).
    setenv("KQ715_LOOPBACK_ONLY", "0", 1);
    CHyLink::OpenWithDesktop("http://www.example.com/kq715");
    setenv("KQ715_LOOPBACK_ONLY", "1", 1);
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[1].host(), "www.example.com");

    // The handlers point to the local catcher and must not outlive it.
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("file");
}

#include "HyLinkTest.moc"
