// The skin button: regions from masks (and clicks beside the picture), drawing through the mask,
// tiling, the pressed look that follows the held pointer, hover, radio groups and check boxes,
// repeat, the disabled look and the tooltip.
#include "controls/skin/xSkinButton.h"

#include "ButtonTestSupport.h"
#include "controls/skin/ControlMessages.h"
#include "platform/Theme.h"
#include "tests/support/TimerTicks.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>

#include <memory>

using namespace platform;
using namespace skintest;

namespace {

// The faces have plain, distinct colours, so one sampled pixel tells which bitmap was drawn;
// Ground is the parent's own background and shows where a button painted nothing.
const QColor Red(255, 0, 0), Green(0, 255, 0), Blue(0, 0, 255), Yellow(255, 255, 0),
    Grey(128, 128, 128), Orange(255, 128, 0), Ground(10, 100, 10);

// Starts from an all-white image because white is the part of a mask that lies outside the button;
// the callback only has to paint the inside.
QImage whiteWith(QSize size, const std::function<void(QPainter&)>& draw) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    draw(painter);
    return image;
}

// The skin is declared before the parent, so it is destroyed after it: the parent takes its child
// buttons down while the resources they were pointed to still exist.
class SkinButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Same size as the default rectangle in make(), so a face covers such a button whole and
        // any pixel of it can be sampled.
        const QSize face(40, 20);
        skin.addBitmap(31, solid(face, Red));
        skin.addBitmap(32, solid(face, Blue));
        skin.addBitmap(33, solid(face, Green));
        skin.addBitmap(34, solid(face, Grey));
        skin.addBitmap(35, solid(face, Yellow));
        // A filled black circle on white, without antialiasing.
        skin.addBitmap(36, whiteWith(QSize(40, 40), [](QPainter& p) {
                           // An outline would need its own pen, so only the brush paints. The
                           // corners stay white: (1, 1) is about 27 pixels from the centre of a
                           // circle of radius 20.
                           p.setPen(Qt::NoPen);
                           p.setBrush(Qt::black);
                           p.drawEllipse(QRect(0, 0, 40, 40));
                       }));
        skin.addBitmap(37, solid(QSize(20, 20), Qt::white));
        // A 10 x 10 tile: red top-left pixel, green pixel at (4, 4), blue elsewhere.
        QImage tile = solid(QSize(10, 10), Blue);
        // The two marked pixels make position and scale visible: red shows where a copy of the
        // tile starts, green that it is drawn unscaled.
        tile.setPixel(0, 0, Red.rgb());
        tile.setPixel(4, 4, Green.rgb());
        skin.addBitmap(38, tile);
        skin.addBitmap(40, solid(QSize(40, 40), Orange));

        parkPointer();
        parent = std::make_unique<MessageLog>();
        parent->setAutoFillBackground(true);
        QPalette palette = parent->palette();
        palette.setColor(QPalette::Window, Ground);
        parent->setPalette(palette);
        parent->show();
        // A fatal failure in SetUp makes gtest skip the test body, so no test samples pixels or
        // sends clicks to a window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(parent.get()));
    }

    // The parent owns the returned button, so tests never delete it. The resources are set before
    // Create and before any LoadSkin, which names its bitmaps by id. The id given here comes back
    // in the wParam of the button's messages.
    CxSkinButton* make(int id, std::uint32_t style = BS_PUSHBUTTON,
                       QRect rect = QRect(10, 10, 40, 20)) {
        auto* b = new CxSkinButton(parent.get());
        b->SetResources(&skin.res());
        b->Create("", style | WS_VISIBLE, rect, parent.get(), id);
        return b;
    }
    // Takes parent coordinates and renders the parent with its children, so it shows what a masked
    // button leaves uncovered. The fixed format gives opaque values that compare directly with
    // QColor::rgb().
    QRgb parentPixel(QPoint at) {
        return parent->grab().toImage().convertToFormat(QImage::Format_ARGB32).pixel(at);
    }
    // The point lies on the parent, clear of the rectangles that the tests here give their
    // buttons.
    void leave() { hover(parent.get(), QPoint(390, 290)); }

    SkinFolder skin;
    std::unique_ptr<MessageLog> parent;
};

TEST(SkinButtonRegion, RunsOfEachRowBecomeOnePixelHighRectangles) {
    // The last column black on a row that is white before it; nothing on the next row.
    QImage edge = solid(QSize(6, 3), Qt::white);
    // x = 5 is the last column of a six-pixel row, so no white pixel follows to end the run; the
    // end of the row has to close it, or the pixel would be lost or run on into row 2.
    edge.setPixel(5, 1, qRgb(0, 0, 0));
    EXPECT_EQ(CxSkinButton::RegionFromMask(edge), QRegion(5, 1, 1, 1));

    // Two runs on one row; a run at the right edge of the row above ends there.
    QImage runs = solid(QSize(5, 2), Qt::white);
    // x = 2 stays white, which splits the row into two rectangles, 0 to 1 and 3 to 4.
    for (int x : {0, 1, 3, 4}) runs.setPixel(x, 1, qRgb(0, 0, 0));
    // Dark grey counts as inside too: a mask pixel need not be pure black.
    runs.setPixel(4, 0, qRgb(20, 20, 20));
    QRegion expected = QRegion(0, 1, 2, 1) + QRegion(3, 1, 2, 1) + QRegion(4, 0, 1, 1);
    EXPECT_EQ(CxSkinButton::RegionFromMask(runs), expected);

    // An all-white mask and a null image both give an empty region, so the result alone does not
    // tell them apart.
    EXPECT_TRUE(CxSkinButton::RegionFromMask(solid(QSize(8, 8), Qt::white)).isEmpty());
    EXPECT_TRUE(CxSkinButton::RegionFromMask(QImage()).isEmpty());
}

TEST_F(SkinButtonTest, CircularMaskMakesACircularButtonThatClicksOnlyInside) {
    CxSkinButton* b = make(1781, BS_PUSHBUTTON, QRect(50, 50, 10, 10));
    b->LoadSkin(40, 40, 40, 0, 0, 36, CxSkinButton::Natural);
    pump();
    // Created at 10 x 10, the button has taken the 40 x 40 size of its bitmap and mask, with its
    // top-left corner kept in place.
    EXPECT_EQ(b->geometry(), QRect(50, 50, 40, 40));
    EXPECT_EQ(parent->childAt(QPoint(70, 70)), b);
    EXPECT_EQ(parent->childAt(QPoint(51, 51)), nullptr);
    EXPECT_EQ(parentPixel(QPoint(70, 70)), Orange.rgb());
    EXPECT_EQ(parentPixel(QPoint(51, 51)), Ground.rgb());

    // Through the window system: a click beside the circle reaches the window below.
    QWindow* window = parent->windowHandle();
    // The click goes to the QWindow because QTest hands a click on a widget straight to that
    // widget, which would bypass the hit test against the mask.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(51, 51));
    EXPECT_EQ(parent->count(WM_COMMAND), 0);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(70, 70));
    ASSERT_EQ(parent->count(WM_COMMAND), 1);
    // The low word carries the control id, the high word the notification code.
    EXPECT_EQ(parent->of(WM_COMMAND)[0].wParam, MAKEWPARAM(1781, BN_CLICKED));
}

TEST_F(SkinButtonTest, AllWhiteMaskLeavesNothingToSeeOrClick) {
    CxSkinButton* b = make(1837, BS_PUSHBUTTON, QRect(50, 50, 20, 20));
    // QWidget takes an empty mask region to mean no mask at all, so merely passing on the region
    // of this mask would leave the whole button visible and clickable. The button must vanish
    // instead.
    b->LoadSkin(31, 31, 31, 0, 0, 37, CxSkinButton::Stretched);
    pump();
    EXPECT_EQ(parent->childAt(QPoint(60, 60)), nullptr);
    EXPECT_EQ(parentPixel(QPoint(60, 60)), Ground.rgb());
}

TEST_F(SkinButtonTest, TiledDrawingCutsTheLastRowAndColumn) {
    // Neither side is a multiple of 10: three columns and two rows are needed, and the corner tile
    // at (20, 10) keeps only 5 x 5 pixels, of which (4, 4) is the last.
    CxSkinButton* b = make(1, BS_PUSHBUTTON, QRect(10, 10, 25, 15));
    b->LoadSkin(38, 38, 38, 0, 0, 0, CxSkinButton::Tiled);
    const QImage image = b->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    for (QPoint origin : {QPoint(0, 0), QPoint(10, 0), QPoint(20, 0), QPoint(0, 10), QPoint(10, 10),
                          QPoint(20, 10)})
        EXPECT_EQ(image.pixel(origin), Red.rgb()) << origin.x() << "," << origin.y();
    EXPECT_EQ(image.pixel(24, 14), Green.rgb());  // (4, 4) of the last, cut tile
    EXPECT_EQ(image.pixel(14, 4), Green.rgb());
    EXPECT_EQ(image.pixel(5, 5), Blue.rgb());
}

TEST_F(SkinButtonTest, DrawModesStretchOrKeepTheNaturalSize) {
    CxSkinButton* stretched = make(2, BS_PUSHBUTTON, QRect(10, 10, 80, 30));
    stretched->LoadSkin(38, 38, 38, 0, 0, 0, 7);  // limited to 2: tiled
    EXPECT_EQ(stretched->GetDrawMode(), CxSkinButton::Tiled);
    stretched->LoadSkin(38, 38, 38, 0, 0, 0, CxSkinButton::Stretched);
    QImage image = stretched->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(image.pixel(79, 29), Blue.rgb());
    // The scale is 8 across and 3 down, so (7, 2) is the last pixel that still comes from source
    // pixel (0, 0). Pure red there also means the scaling does not blend neighbouring pixels.
    EXPECT_EQ(image.pixel(7, 2), Red.rgb());  // the top-left pixel, eight times as wide

    CxSkinButton* natural = make(3, BS_PUSHBUTTON, QRect(10, 50, 80, 30));
    natural->LoadSkin(38, 38, 38, 0, 0, 0, CxSkinButton::Natural);
    image = natural->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(image.pixel(1, 1), Blue.rgb());
    // Nothing of the bitmap beyond its own size.
    EXPECT_NE(image.pixel(50, 20), Blue.rgb());
    // Tiling would put blue here, from (0, 1) of a second tile; stretching would put blue at (50,
    // 20), from source pixel (6, 6).
    EXPECT_NE(image.pixel(10, 1), Blue.rgb());
}

TEST_F(SkinButtonTest, PressedLookFollowsThePointerWhileHeld) {
    CxSkinButton* b = make(4);
    // The ids are, in order, the normal, pressed, hover, disabled and focus bitmaps and then the
    // mask; 0 leaves one out.
    b->LoadSkin(31, 32, 33, 34, 0, 0);
    EXPECT_EQ(pixelAt(b, QPoint(1, 1)), Red.rgb());
    hover(b, QPoint(5, 5));
    EXPECT_TRUE(b->IsHover());
    EXPECT_EQ(pixelAt(b, QPoint(1, 1)), Green.rgb());

    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(b->IsHover());  // a press ends the hover
    EXPECT_TRUE(b->IsHeld());
    EXPECT_EQ(pixelAt(b, QPoint(1, 1)), Blue.rgb());
    // x = 80 is beyond the 40-pixel width. The button is still held but shows the normal face, not
    // the hover one, and coming back inside presses it again.
    QTest::mouseMove(b, QPoint(80, 5));
    EXPECT_EQ(pixelAt(b, QPoint(1, 1)), Red.rgb());
    QTest::mouseMove(b, QPoint(6, 6));
    EXPECT_EQ(pixelAt(b, QPoint(1, 1)), Blue.rgb());
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
    EXPECT_FALSE(b->IsHeld());
    EXPECT_EQ(parent->count(WM_COMMAND), 1);
    EXPECT_EQ(b->GetCheck(), 0);  // a push button has no check

    b->SetCheck(1);
    EXPECT_EQ(b->GetCheck(), 0);
    leave();
}

TEST_F(SkinButtonTest, CaptionTakesTheHoverColourWhileHoveringOrHeld) {
    CxSkinButton* b = make(5, BS_PUSHBUTTON, QRect(10, 10, 80, 30));
    b->LoadSkin(40, 40, 40, 0, 0, 0);  // orange faces: the caption colours stand out
    b->SetWindowText("Go");
    // The setter returns the colour it replaces, here the initial black.
    EXPECT_EQ(b->SetCaptionColor(RGB(0, 0, 200)), RGB(0, 0, 0));
    // The test never sets the hover colour, so red is the button's default for it.
    const QColor normal(0, 0, 200), hot(255, 0, 0);
    auto ink = [&](const QColor& c) { return !inkBox(b->grab().toImage(), c).isEmpty(); };
    EXPECT_TRUE(ink(normal));
    EXPECT_FALSE(ink(hot));
    hover(b, QPoint(5, 5));
    EXPECT_TRUE(ink(hot));
    EXPECT_FALSE(ink(normal));
    leave();
    EXPECT_FALSE(b->IsHover());
    // The pointer has left before this press, so being held is by itself enough for the hover
    // colour.
    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(ink(hot));
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(ink(normal));
}

TEST_F(SkinButtonTest, RadioButtonsOfAGroupUncheckEachOtherByPostedMessage) {
    // WS_GROUP opens a group that runs until the next button with that style: r1, r2 and r3 belong
    // together, and the fourth button starts a group of its own.
    CxSkinButton* r1 = make(10, BS_AUTORADIOBUTTON | WS_GROUP, QRect(10, 10, 40, 20));
    CxSkinButton* r2 = make(11, BS_AUTORADIOBUTTON, QRect(10, 40, 40, 20));
    CxSkinButton* r3 = make(12, BS_AUTORADIOBUTTON, QRect(10, 70, 40, 20));
    CxSkinButton* elsewhere = make(13, BS_AUTORADIOBUTTON | WS_GROUP, QRect(10, 100, 40, 20));
    EXPECT_EQ(r1->GetKind(), CxSkinButton::RadioButton);
    r1->SetCheck(1);
    elsewhere->SetCheck(1);
    // Delivers whatever the two SetCheck calls posted, so that the changes checked below come from
    // the click alone.
    pump();

    click(r2, QPoint(5, 5));
    EXPECT_EQ(r2->GetCheck(), 1);
    EXPECT_EQ(r1->GetCheck(), 1);  // until the posted message arrives
    pump();
    EXPECT_EQ(r1->GetCheck(), 0);
    EXPECT_EQ(r3->GetCheck(), 0);
    EXPECT_EQ(elsewhere->GetCheck(), 1);
    // Only the click is reported; neither SetCheck nor being unchecked by another button sends a
    // command.
    EXPECT_EQ(parent->count(WM_COMMAND), 1);

    // Released beside the button: no check.
    QTest::mousePress(r3, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(r3, Qt::LeftButton, Qt::NoModifier, QPoint(200, 5));
    EXPECT_EQ(r3->GetCheck(), 0);

    // The space bar checks a radio button.
    r3->setFocus();
    QTest::keyClick(r3, Qt::Key_Space);
    pump();
    EXPECT_EQ(r3->GetCheck(), 1);
    EXPECT_EQ(r2->GetCheck(), 0);
}

TEST_F(SkinButtonTest, CheckBoxKeepsItsStateOnClicksAndTogglesWithTheSpaceBar) {
    CxSkinButton* box = make(20, BS_AUTOCHECKBOX);
    EXPECT_EQ(box->GetKind(), CxSkinButton::CheckBox);
    // A click is only reported and leaves the check as it was, whereas each press of the space bar
    // both toggles and reports: one click and two keys make the three commands below.
    click(box, QPoint(5, 5));
    EXPECT_EQ(box->GetCheck(), 0);
    EXPECT_EQ(parent->count(WM_COMMAND), 1);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_EQ(box->GetCheck(), 1);
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_EQ(box->GetCheck(), 0);
    EXPECT_EQ(parent->count(WM_COMMAND), 3);

    // Checked shows the pressed face.
    box->LoadSkin(31, 32, 33, 0, 0, 0);
    box->SetCheck(1);
    EXPECT_EQ(pixelAt(box, QPoint(1, 1)), Blue.rgb());
    // Sent rather than posted, so state and face have changed by the time it returns and no pump
    // is needed.
    box->sendMessage(WM_SKINBUTTON_UNCHECK);
    EXPECT_EQ(box->GetCheck(), 0);
    EXPECT_EQ(pixelAt(box, QPoint(1, 1)), Red.rgb());
}

TEST_F(SkinButtonTest, RepeatPostsItsValueWhileHeld) {
    CxSkinButton* b = make(1837);
    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    pumpFor(250);
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(parent->count(WM_SKINBUTTON_REPEAT), 0);  // repeat is off at first

    // One repeat per tick of the repeat timer, none from the press itself: counted against the
    // ticks the timer really delivered.
    b->EnableRepeat(42);
    // Set up before the press, so that no tick of this hold goes uncounted.
    testsupport::TimerTicks ticks(b);
    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    pump();
    QCoreApplication::sendPostedEvents();  // what the last tick posted; no tick comes here
    EXPECT_EQ(parent->count(WM_SKINBUTTON_REPEAT), ticks.count());
    // Waits for ticks rather than for a fixed time, so a slow machine delays the test but does not
    // change its result.
    ASSERT_TRUE(ticks.waitFor(2));
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    pump();
    const auto repeats = parent->of(WM_SKINBUTTON_REPEAT);
    ASSERT_EQ(repeats.size(), static_cast<std::size_t>(ticks.count()));
    for (const Message& m : repeats) {
        EXPECT_EQ(m.wParam, 1837u);
        EXPECT_EQ(m.lParam, 42);
    }
    const int after = parent->count(WM_SKINBUTTON_REPEAT);
    // The release must stop the timer; a tick that still came in this wait would raise the count.
    pumpFor(300);
    EXPECT_EQ(parent->count(WM_SKINBUTTON_REPEAT), after);
}

TEST_F(SkinButtonTest, DisabledAndFocusFacesFallBackAsTheSkinAllows) {
    CxSkinButton* b = make(30);
    b->LoadSkin(31, 32, 33, 34, 35, 0);
    b->setFocus();
    EXPECT_EQ(pixelAt(b, QPoint(1, 1)), Yellow.rgb());  // focused, not hovering
    b->setEnabled(false);
    // Qt takes the focus from a widget that is disabled, and the disabled bitmap replaces the
    // focus one.
    EXPECT_EQ(pixelAt(b, QPoint(1, 1)), Grey.rgb());
    b->LoadSkin(31, 32, 33, 0, 0, 0);  // no disabled bitmap: the normal one, dimmed
    // The expected value comes from the same dimming function, so the test does not depend on the
    // exact shade.
    EXPECT_EQ(pixelAt(b, QPoint(1, 1)), platform::dimmedFace(solid(QSize(1, 1), Red)).pixel(0, 0));
    b->LoadSkin(0, 0, 0, 0, 0, 0);  // no bitmaps at all: the button face
    // The button is still disabled here, so its palette answers with the disabled group's colour.
    EXPECT_EQ(pixelAt(b, QPoint(20, 1)), b->palette().color(QPalette::Button).rgb());
}

TEST_F(SkinButtonTest, TooltipIsMadeOnFirstUseAndTakesColoursOnlyThen) {
    CxSkinButton* b = make(31);
    // Setting colours does not create the tooltip; the first text does, and a later text replaces
    // it.
    b->SetTipColors(RGB(255, 255, 255), RGB(0, 0, 0));
    EXPECT_FALSE(b->HasTip());
    b->SetTipText("Start");
    EXPECT_TRUE(b->HasTip());
    EXPECT_EQ(b->toolTip(), "Start");
    b->SetTipText("Stop");
    EXPECT_EQ(b->toolTip(), "Stop");
    EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
}

}  // namespace
