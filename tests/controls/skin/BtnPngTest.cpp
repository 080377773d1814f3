// The PNG button: faces composed once over the parent's picture, chosen by state, check and
// language; the check that does not redraw when unchanged; partners; sizing; rotate/flip.
#include "controls/skin/BtnPng.h"

#include "ButtonTestSupport.h"
#include "controls/skin/ControlMessages.h"
#include "model/Globals.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>

#include <memory>

using namespace platform;
using namespace skintest;

namespace {

const QColor Ground(10, 100, 10);
// One colour per face image: standard set, checked set, disabled pair, Chinese sets.
const QColor Colours[14] = {QColor(255, 0, 0),     QColor(0, 255, 0),   QColor(0, 0, 255),
                            QColor(255, 255, 0),   QColor(0, 255, 255), QColor(255, 0, 255),
                            QColor(128, 128, 128), QColor(40, 40, 40),  QColor(255, 128, 0),
                            QColor(128, 0, 255),   QColor(0, 128, 128), QColor(0, 0, 128),
                            QColor(128, 128, 0),   QColor(128, 0, 0)};

// A 30 x 20 image: the left half in the colour, the right half clear.
QImage halfImage(const QColor& colour) {
    // The format must carry alpha. Without it the right half would be opaque, and nothing behind
    // the button could show through.
    QImage image(30, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // The temporary painter is destroyed at the end of this statement, so painting has finished
    // before the image is returned.
    QPainter(&image).fillRect(0, 0, 15, 20, colour);
    return image;
}

// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    // Tests set this back to 0 between steps, so each check sees only the paints since then.
    int paints = 0;

protected:
    // Returning false passes the event on, so the watched button still paints as usual.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Fixture with one button, 4600, on a parent filled with Ground. Every numbered face image has its
// own colour, so one pixel in the left half tells which face is drawn, and one in the right half
// tells what it was composed over.
class BtnPngTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Image id 100 + i holds Colours[i]. Ids 100 to 102 are the standard, hover and pressed
        // faces, 103 to 105 the same three when checked, 106 and 107 the disabled pair, and 108 to
        // 113 the Chinese sets. Id 104, for example, is checked hover and shows Colours[4].
        for (int i = 0; i < 14; ++i) skin.addPng(100 + i, halfImage(Colours[i]));
        // At 50 x 40 this differs from the 30 x 20 faces, so a button's size shows which load call
        // resized it.
        skin.addPng(200, solid(QSize(50, 40), Qt::black));
        QImage marked(30, 20, QImage::Format_ARGB32);
        marked.fill(Qt::white);
        QPainter(&marked).fillRect(0, 0, 3, 20, Qt::black);  // a dark stripe on the left
        skin.addPng(201, marked);

        parkPointer();
        parent = std::make_unique<MessageLog>();
        parent->setAutoFillBackground(true);
        QPalette palette = parent->palette();
        palette.setColor(QPalette::Window, Ground);
        parent->setPalette(palette);
        parent->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(parent.get()));
        button = make(4600);
        // Handles the pending first paint now, so that tests counting paints or looking at the
        // cache start from a settled button.
        pump();
    }
    // The language flag is a global that outlives the fixture, and some tests end with it at 1.
    // Without the reset the next test would start with Chinese faces.
    void TearDown() override { ChineseUi = 0; }

    // The resources are set before any load, so that the ids are looked up in the test's own skin.
    // Pass false for load when a test needs to see what its own first load does to size, stacking
    // or faces.
    CBtnPng* make(int id, QRect rect = QRect(10, 10, 60, 30), bool load = true) {
        auto* b = new CBtnPng(parent.get());
        b->SetResources(&skin.res());
        b->Create("", BS_PUSHBUTTON | WS_VISIBLE, rect, parent.get(), id);
        if (load) {
            b->LoadImages(100, 101, 102);
            b->LoadAltImages(103, 104, 105);
            b->LoadDisabledImages(106, 107);
        }
        return b;
    }
    // The left half shows the face's colour, the right half what lay behind the button.
    QRgb face(CBtnPng* b = nullptr) { return pixelAt(b ? b : button, QPoint(2, 2)); }
    // Column 25 lies in the clear half of a face, which starts at column 15.
    QRgb behind(CBtnPng* b = nullptr) { return pixelAt(b ? b : button, QPoint(25, 10)); }
    void leave() { hover(parent.get(), QPoint(390, 290)); }

    // Declared before parent and so destroyed after it: the buttons hold a pointer to these
    // resources until the parent goes.
    SkinFolder skin;
    std::unique_ptr<MessageLog> parent;
    CBtnPng* button = nullptr;
};

TEST_F(BtnPngTest, TakesTheStandardImagesSizeAndShowsTheParentThroughItsClearPixels) {
    // The button was created 60 x 30; loading the standard image shrank it to 30 x 20 and left its
    // position alone.
    EXPECT_EQ(button->size(), QSize(30, 20));
    EXPECT_EQ(button->pos(), QPoint(10, 10));
    EXPECT_EQ(face(), Colours[0].rgb());
    EXPECT_EQ(behind(), Ground.rgb());
    EXPECT_TRUE(button->HasBackground());
    EXPECT_EQ(button->GetCurrentFace(), CBtnPng::Standard);

    // A button whose standard image does not load keeps its own size and shows the background.
    CBtnPng* blank = make(4601, QRect(100, 10, 44, 22), false);
    blank->LoadImages(999, 999, 999);
    EXPECT_EQ(blank->size(), QSize(44, 22));
    EXPECT_EQ(face(blank), Ground.rgb());
}

TEST_F(BtnPngTest, FacesFollowHoverPressCheckAndDisabling) {
    hover(button, QPoint(5, 5));
    EXPECT_TRUE(button->IsHover());
    EXPECT_EQ(face(), Colours[1].rgb());
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(face(), Colours[2].rgb());

    // Checked, under the pointer with the button down: checked pressed; moving off while
    // holding: checked standard.
    button->SetCheck(1);
    EXPECT_EQ(face(), Colours[5].rgb());
    // Column 100 is outside the 30 pixel wide button, while the mouse button is still held.
    QTest::mouseMove(button, QPoint(100, 5));
    EXPECT_FALSE(button->IsHover());
    EXPECT_EQ(face(), Colours[3].rgb());
    QTest::mouseMove(button, QPoint(5, 5));
    EXPECT_EQ(face(), Colours[5].rgb());
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // The pointer is still over the button after the release, so it shows checked hover, not
    // checked standard.
    EXPECT_EQ(face(), Colours[4].rgb());
    // Leaving and coming back during one press still makes a single click.
    EXPECT_EQ(parent->count(WM_COMMAND), 1);
    EXPECT_EQ(button->GetCheck(), 1);  // the owner checks and unchecks

    button->setEnabled(false);
    EXPECT_EQ(face(), Colours[7].rgb());
    button->SetCheck(0);
    EXPECT_EQ(face(), Colours[6].rgb());
    EXPECT_EQ(button->GetCurrentFace(), CBtnPng::Disabled);
}

TEST_F(BtnPngTest, ChineseFacesFollowTheLanguageWithoutANewCache) {
    CBtnPng* b = make(2704, QRect(100, 10, 60, 30));
    b->LoadLanguageImages(108, 109, 110, 111, 112, 113);
    ChineseUi = 1;
    // Draws the faces while the parent is still Ground. The parent turns white below, so a face
    // composed again later would show white in its clear half.
    EXPECT_EQ(face(b), Colours[8].rgb());
    EXPECT_EQ(b->GetCurrentFace(), CBtnPng::CnStandard);
    ChineseUi = 0;
    EXPECT_EQ(face(b), Colours[0].rgb());

    // The parent's picture now differs; the faces keep the one they were composed on.
    QPalette palette = parent->palette();
    palette.setColor(QPalette::Window, Qt::white);
    parent->setPalette(palette);
    pump();
    ChineseUi = 1;
    b->SetCheck(1);
    hover(b, QPoint(5, 5));
    // Checked and hovered in Chinese is id 112: 108 starts the set, 3 skips the unchecked faces
    // and 1 selects hover.
    EXPECT_EQ(face(b), Colours[12].rgb());
    EXPECT_EQ(behind(b), Ground.rgb());
    ChineseUi = 0;
    EXPECT_EQ(face(b), Colours[4].rgb());
    EXPECT_EQ(behind(b), Ground.rgb());
    // The disabled faces have no Chinese twins.
    ChineseUi = 1;
    b->setEnabled(false);
    EXPECT_EQ(face(b), Colours[7].rgb());
}

TEST_F(BtnPngTest, ChineseSetLoadedAfterTheFirstPaintIsComposedOnTheNext) {
    EXPECT_FALSE(button->HasCachedFace(CBtnPng::CnStandard));
    button->LoadLanguageImages(108, 109, 110, 111, 112, 113);
    ChineseUi = 1;
    EXPECT_EQ(face(), Colours[8].rgb());
    // Only the standard Chinese face was shown, yet the checked pressed one is cached too: a paint
    // composes the loaded faces, not just the one it needs.
    EXPECT_TRUE(button->HasCachedFace(CBtnPng::CnCheckedPressed));
}

TEST_F(BtnPngTest, SettingTheSameCheckDoesNotRedraw) {
    PaintCounter counter;
    button->installEventFilter(&counter);
    button->SetCheck(0);
    pump();
    EXPECT_EQ(counter.paints, 0);
    button->SetCheck(1);
    pump();
    // At least one, because the number of paints for one change is up to the window system.
    EXPECT_GE(counter.paints, 1);
    counter.paints = 0;
    button->SetCheck(1);
    pump();
    EXPECT_EQ(counter.paints, 0);
}

TEST_F(BtnPngTest, PartnersShareTheHoverOfAnUncheckedButtonOnly) {
    CBtnPng* left = make(4602, QRect(100, 10, 30, 20));
    CBtnPng* right = make(4603, QRect(150, 10, 30, 20));
    button->SetLinkedButtons(left, right);
    hover(button, QPoint(5, 5));
    EXPECT_TRUE(left->IsHover());
    EXPECT_EQ(face(right), Colours[1].rgb());
    leave();
    EXPECT_FALSE(left->IsHover());
    EXPECT_FALSE(right->IsHover());

    // Hovering a checked button does not light its partners.
    button->SetCheck(1);
    hover(button, QPoint(5, 5));
    EXPECT_FALSE(left->IsHover());
    leave();

    // Unchecking clears the partners' hover; checking leaves it.
    left->SetHover(true);
    // The pointer is already away from the button, so only the change of check can clear the hover
    // set by hand.
    button->SetCheck(0);
    EXPECT_FALSE(left->IsHover());
    left->SetHover(true);
    button->SetCheck(1);
    EXPECT_TRUE(left->IsHover());

    // Removed partners are left alone.
    button->SetLinkedButtons(nullptr, nullptr);
    // The button was checked above, so this is a real change and not the call that does nothing.
    button->SetCheck(0);
    EXPECT_TRUE(left->IsHover());
}

TEST_F(BtnPngTest, HidingDropsPartnersAndLooksAndTheTagIsTheOwners) {
    EXPECT_EQ(button->GetTag(), -1);
    button->SetTag(5);
    EXPECT_EQ(button->GetTag(), 5);
    CBtnPng* partner = make(4604, QRect(100, 10, 30, 20));
    button->SetLinkedButtons(partner, nullptr);
    hover(button, QPoint(5, 5));
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // Hidden while hovered and pressed, so the hiding itself has to drop both states; the release
    // comes only afterwards.
    button->ShowButton(CBtnPng::SW_HIDE);
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(button->isVisible());
    EXPECT_FALSE(button->IsHover());
    EXPECT_FALSE(button->IsPressed());

    // The partner was lit by the hover before the hiding. Cleared by hand, it can light up again
    // only if the link survived.
    partner->SetHover(false);
    button->ShowButton(CBtnPng::SW_SHOW);
    hover(button, QPoint(6, 6));
    EXPECT_TRUE(button->IsHover());
    EXPECT_FALSE(partner->IsHover());
}

TEST_F(BtnPngTest, MouseOverReportsEachNewPoint) {
    button->EnableMouseMoveNotify(true);
    hover(button, QPoint(5, 5));
    hover(button, QPoint(5, 5));
    hover(button, QPoint(9, 5));
    const auto reports = parent->of(WM_CONTROL_MOUSEOVER);
    // Three hovers give two reports, since the second repeats the point (5, 5).
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].lParam, 4600);
}

TEST_F(BtnPngTest, LoadingMoreImagesSizesAndRaisesOnlyForStandardAndDisabled) {
    CBtnPng* b = make(4605, QRect(200, 100, 10, 10), false);
    // Created later at the same place, so it covers b until b is raised.
    CBtnPng* above = make(4606, QRect(200, 100, 10, 10), false);
    b->LoadAltImages(200, 200, 200);
    EXPECT_EQ(b->size(), QSize(10, 10));
    b->LoadImages(100, 101, 102);
    EXPECT_EQ(b->size(), QSize(30, 20));
    EXPECT_EQ(parent->childAt(QPoint(205, 105)), b);  // on top of its siblings
    // Loading disabled images also resizes and raises, which puts this button back over b.
    above->LoadDisabledImages(200, 200);
    EXPECT_EQ(above->size(), QSize(50, 40));
    EXPECT_EQ(parent->childAt(QPoint(205, 105)), above);
}

TEST_F(BtnPngTest, RotateFlipTurnsEachImageBeforeItIsComposed) {
    CBtnPng* b = make(4607, QRect(100, 100, 30, 20), false);
    b->SetRotateFlip(CBtnPng::RotateNoneFlipX);
    b->LoadImages(201, 201, 201);
    const QImage image = b->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(image.pixel(1, 10), qRgb(255, 255, 255));
    // The dark stripe covers columns 0 to 2 of the image; mirrored in a width of 30 it covers 27
    // to 29.
    EXPECT_EQ(image.pixel(28, 10), qRgb(0, 0, 0));

    CBtnPng* turned = make(4608, QRect(150, 100, 30, 20), false);
    turned->SetRotateFlip(CBtnPng::Rotate180FlipNone);
    turned->LoadImages(201, 201, 201);
    EXPECT_EQ(pixelAt(turned, QPoint(28, 10)), qRgb(0, 0, 0));
}

TEST_F(BtnPngTest, RenderMissingImagesComposesWithoutTakingTheBackground) {
    // Built without make and never shown, so the faces can only come from the explicit render
    // call.
    CBtnPng* b = new CBtnPng(parent.get());
    b->SetResources(&skin.res());
    b->LoadImages(100, 101, 102);
    b->RenderMissingImages();
    EXPECT_FALSE(b->HasBackground());
    EXPECT_TRUE(b->HasCachedFace(CBtnPng::Standard));
    EXPECT_TRUE(b->HasCachedFace(CBtnPng::CheckedDisabled));
    EXPECT_FALSE(b->HasCachedFace(CBtnPng::CnStandard));
    delete b;
}

}  // namespace
