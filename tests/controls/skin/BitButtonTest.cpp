// The bitmap button: faces and caption colours by state and check, the disabled look, sizing to
// the face, multi-line captions, partners, the private reports of buttons 2830 and 2819-2824,
// mouse-over reports and the hand cursor.
#include "controls/skin/BitButton.h"

#include "ButtonTestSupport.h"
#include "controls/skin/ControlMessages.h"
#include "platform/Dialog.h"
#include "tests/support/TimerTicks.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>

using namespace platform;
using namespace skintest;

namespace {

// The fixture tests give a bitmap button faces of one solid colour, so that reading a single pixel
// tells which bitmap id was painted. Set-up builds a skin folder, a parent window that logs the
// messages it receives and a button with id 1001. The tests then move the pointer, press or change
// the button's state, and check pixels, state flags or the parent's log. Colours must therefore
// stay distinct within a test, or two faces could no longer be told apart. The cursor loading test
// at the end needs no window and runs without the fixture.
const QColor Red(255, 0, 0), Green(0, 255, 0), Blue(0, 0, 255), Yellow(255, 255, 0),
    Cyan(0, 255, 255), Magenta(255, 0, 255), Grey(128, 128, 128), Dark(40, 40, 40),
    Orange(255, 128, 0), Black(0, 0, 0);

class BitButtonTest : public ::testing::Test {
protected:
    // Runs before each test, so ids, links and logged messages never carry over. A failed
    // assertion in here keeps the test body from running with a null button.
    void SetUp() override {
        const QSize face(40, 20);
        skin.addBitmap(1, solid(face, Red));
        skin.addBitmap(2, solid(face, Green));
        skin.addBitmap(3, solid(face, Blue));
        skin.addBitmap(4, solid(face, Yellow));
        skin.addBitmap(5, solid(face, Cyan));
        skin.addBitmap(6, solid(face, Magenta));
        skin.addBitmap(7, solid(face, Grey));
        skin.addBitmap(8, solid(face, Dark));
        // Bitmaps 9 and 10 differ in size from the 40 by 20 faces. 9 shows a button growing to its
        // face. 10 matches the 90 by 60 caption buttons, so it leaves their size alone, and its
        // black lets coloured text stand out.
        skin.addBitmap(9, solid(QSize(60, 30), Orange));
        skin.addBitmap(10, solid(QSize(90, 60), Black));
        parkPointer();
        parent = std::make_unique<MessageLog>();
        parent->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(parent.get()));
        button = make(1001, QRect(10, 10, 40, 20));
        // The ids go normal, hover, pressed for the unchecked button, then the same three for the
        // checked one. Red at rest thus becomes Yellow when checked, and Green under the pointer
        // becomes Cyan.
        button->SetBitmaps(1, 2, 3, 4, 5, 6);
        // Unchecked first, then checked: a disabled button shows Grey, or Dark when its check is
        // set.
        button->SetDisabledBitmaps(7, 8);
        pump();
    }

    // Makes a visible button at a rectangle in the parent's coordinates, with the resources set
    // before it is created. The parent window owns it, so a test deletes it only to make it go
    // away early.
    CBitButton* make(int id, QRect rect, const QString& caption = QString()) {
        auto* b = new CBitButton(parent.get());
        b->SetResources(&skin.res());
        b->Create(caption, BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, rect, parent.get(), id);
        return b;
    }

    // Samples one pixel in from the corner, where a centred caption does not reach. Without an
    // argument it reads the fixture's own button.
    QRgb face(CBitButton* b = nullptr) { return pixelAt(b ? b : button, QPoint(1, 1)); }
    // The grab paints the widget at once, so the image shows the current state without waiting for
    // a paint event. The fixed 32-bit format makes pixels comparable with QColor::rgb().
    QImage shot(CBitButton* b = nullptr) {
        return (b ? b : button)->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }

    // Declared before the parent so that it is destroyed after it: the buttons were given a
    // pointer to these resources and die with the parent.
    SkinFolder skin;
    std::unique_ptr<MessageLog> parent;
    CBitButton* button = nullptr;
};

// The auto styles do not behave alike: the two-state auto check box is left to the framework,
// while the three-state one draws itself like a push button.
TEST_F(BitButtonTest, SubclassingChoosesOwnDrawingExceptForCheckBoxesAndAutoRadios) {
    struct Case {
        std::uint32_t style;
        int mode;
        bool ownerDraw;
    };
    const Case cases[] = {
        {BS_PUSHBUTTON, CBitButton::DrawOwn, true},
        {BS_DEFPUSHBUTTON, CBitButton::DrawOwn, true},
        {BS_CHECKBOX, CBitButton::DrawOwn, true},
        {BS_OWNERDRAW, CBitButton::DrawOwn, true},
        {BS_AUTOCHECKBOX, CBitButton::DrawFramework, false},
        {BS_AUTO3STATE, CBitButton::DrawOwn, true},
        {BS_AUTORADIOBUTTON, CBitButton::DrawNothing, false},
    };
    for (const Case& c : cases) {
        // A local button leaves the parent's child list when the pass ends, so id 77 can be used
        // again and the parent never deletes it.
        CBitButton b;
        b.Create("x", c.style, QRect(0, 0, 20, 10), parent.get(), 77);
        EXPECT_EQ(b.GetDrawMode(), c.mode) << c.style;
        EXPECT_EQ(b.IsOwnerDraw(), c.ownerDraw) << c.style;
    }
}

// Here the style comes from the template rather than from a Create call. The controls are bound
// after the dialog is created, and their drawing mode is checked once it has been shown.
TEST_F(BitButtonTest, BoundToATemplateTakesTheTemplateStyleWhenShown) {
    DialogTemplate t;
    t.id = 901;
    t.fontFace = "Arial";
    t.fontPointSize = 8;
    t.size = QSize(120, 60);
    t.style = WS_POPUP;
    for (auto [id, style] : {std::pair{1002, BS_AUTOCHECKBOX}, std::pair{1003, BS_PUSHBUTTON}}) {
        DialogControl c;
        c.id = id;
        c.className = "Button";
        c.text = LangText("Caption");
        // Control 1002 gets y = 5 and control 1003 gets y = 25. With a height of 14 they do not
        // overlap.
        c.rect = QRect(5, 5 + (id - 1002) * 20, 60, 14);
        c.style = style | WS_CHILD | WS_VISIBLE | WS_TABSTOP;
        t.controls.push_back(c);
    }
    Dialog dialog(t);
    ASSERT_TRUE(dialog.create());
    auto* check = dialog.bind<CBitButton>(1002);
    auto* push = dialog.bind<CBitButton>(1003);
    dialog.show();
    pump();
    EXPECT_EQ(check->GetDrawMode(), CBitButton::DrawFramework);
    EXPECT_EQ(push->GetDrawMode(), CBitButton::DrawOwn);
    EXPECT_TRUE(push->IsOwnerDraw());
    EXPECT_EQ(push->GetWindowText(), "Caption");
}

// Walks one button through its states in order, each step building on the last. After a release
// the pointer is still over the button, so the hover face returns rather than the normal one.
TEST_F(BitButtonTest, FaceFollowsHoverPressCheckAndDisabling) {
    EXPECT_EQ(face(), Red.rgb());
    hover(button, QPoint(5, 5));
    EXPECT_TRUE(button->IsHover());
    EXPECT_EQ(face(), Green.rgb());

    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(button->IsPressed());
    EXPECT_EQ(face(), Blue.rgb());
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(face(), Green.rgb());
    // The click is reported and leaves the check to the owner.
    ASSERT_EQ(parent->count(WM_COMMAND), 1);
    EXPECT_EQ(parent->of(WM_COMMAND)[0].wParam, MAKEWPARAM(1001, BN_CLICKED));
    EXPECT_EQ(button->GetCheck(), 0);

    button->SetCheck(1);
    EXPECT_EQ(face(), Cyan.rgb());
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(face(), Magenta.rgb());
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));

    // This point lies on the parent, well away from the button at (10, 10), so the hover ends and
    // the checked normal face appears.
    hover(parent.get(), QPoint(300, 200));
    EXPECT_FALSE(button->IsHover());
    EXPECT_EQ(face(), Yellow.rgb());

    button->SetCheck(7);  // any non-zero value is checked
    button->setEnabled(false);
    EXPECT_EQ(face(), Dark.rgb());
    button->SetCheck(0);
    EXPECT_EQ(face(), Grey.rgb());
}

// A checked id of 0 means the unchecked bitmap for the same state: Red at rest, Green under the
// pointer. The alternate bitmap then replaces both, so hovering changes nothing, and unchecking
// brings Red back because the normal set was left alone.
TEST_F(BitButtonTest, CheckedSetFallsBackToTheNormalSetAndAltBitmapCoversAllThree) {
    button->SetBitmaps(1, 2, 3, 0, 0, 0);
    button->SetCheck(1);
    EXPECT_EQ(face(), Red.rgb());
    hover(button, QPoint(5, 5));
    EXPECT_EQ(face(), Green.rgb());

    button->SetAltBitmap(6);
    EXPECT_EQ(face(), Magenta.rgb());
    hover(parent.get(), QPoint(300, 200));
    EXPECT_EQ(face(), Magenta.rgb());
    button->SetCheck(0);
    EXPECT_EQ(face(), Red.rgb());
}

// The shown id is read after a grab because the grab makes the button paint in its new state.
// Hovering wins over the selection, giving the ordinary hover bitmap 2.
TEST_F(BitButtonTest, SelectedFaceShowsOnlyWhileNotHovering) {
    button->SetSelectedBitmaps(9, 8);
    button->SetSelected(true);
    button->grab();
    EXPECT_EQ(button->GetShownBitmap(), 9);
    hover(button, QPoint(5, 5));
    button->grab();
    EXPECT_EQ(button->GetShownBitmap(), 2);
}

TEST_F(BitButtonTest, ButtonTakesTheSizeOfItsFaceWithoutMoving) {
    CBitButton* b = make(1010, QRect(20, 40, 30, 10));
    b->SetBitmaps(9, 9, 9);
    // The size is checked only after a paint and a round of events. The 30 by 10 button must then
    // be 60 by 30 with its top left corner still at (20, 40).
    b->grab();
    pump();
    EXPECT_EQ(b->geometry(), QRect(20, 40, 60, 30));
    EXPECT_EQ(face(b), Orange.rgb());
    // The last pixel of a 60 by 30 face, which shows that the bitmap fills the enlarged button to
    // its far corner.
    EXPECT_EQ(pixelAt(b, QPoint(59, 29)), Orange.rgb());
}

// An id with no bitmap differs from id 0: the first paints a placeholder and keeps the 30 by 16
// size, the second paints the palette's button colour.
TEST_F(BitButtonTest, UnknownFaceShowsThePlaceholderAtTheButtonsSizeAndNoFaceTheButtonFace) {
    CBitButton* b = make(1011, QRect(20, 40, 30, 16));
    b->SetBitmaps(4444, 4444, 4444);
    const QImage image = shot(b);
    pump();
    EXPECT_EQ(b->size(), QSize(30, 16));
    const QRgb corner = image.pixel(1, 1);
    // The corner may fall on any of the placeholder's three colours, so the test accepts each of
    // them and does not depend on its exact pattern.
    EXPECT_TRUE(corner == qRgb(255, 0, 255) || corner == qRgb(0, 0, 0) ||
                corner == qRgb(255, 255, 255));

    b->SetBitmaps(0, 0, 0);
    EXPECT_EQ(face(b), b->palette().color(QPalette::Button).rgb());
}

TEST_F(BitButtonTest, CaptionColourFollowsTheStateAndTheCheck) {
    const QColor colours[6] = {QColor(10, 200, 10), QColor(20, 20, 200), QColor(200, 20, 200),
                               QColor(30, 30, 30),  QColor(90, 10, 10),  QColor(10, 90, 90)};
    CBitButton* b = make(1012, QRect(10, 60, 90, 60), "W");
    b->setFont(crispFont(20));
    b->SetBitmaps(10, 10, 10);
    // COLORREF is 0x00BBGGRR.
    auto ref = [](const QColor& c) { return RGB(c.red(), c.green(), c.blue()); };
    // The order is that of the bitmaps: normal, hover, pressed, then the same when checked. The
    // helper turns (20, 20, 200) into 0x00C81414, with blue in the high byte.
    b->SetTextColors(ref(colours[0]), ref(colours[1]), ref(colours[2]), ref(colours[3]),
                     ref(colours[4]), ref(colours[5]));
    // Looks for all six colours and wants ink in the expected one alone, so a caption drawn twice
    // or in mixed colours fails as well.
    auto shows = [&](int expected) {
        const QImage image = shot(b);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(!inkBox(image, colours[i]).isEmpty(), i == expected) << "colour " << i;
    };
    shows(0);
    hover(b, QPoint(5, 5));
    shows(1);
    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    shows(2);
    // The check changes while the mouse button is still down, so the colour goes from index 2 to 5
    // without a new press. The release then leaves the checked hover colour, index 4.
    b->SetCheck(1);
    shows(5);  // checked, hovered and pressed: the alternate pressed colour
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    shows(4);
    hover(parent.get(), QPoint(300, 200));
    shows(3);
}

TEST_F(BitButtonTest, DisabledCaptionMovesRightByTheIndentAndDownThreePixels) {
    const QColor grey(150, 150, 150);
    CBitButton* b = make(1013, QRect(10, 60, 90, 60), "Mute");
    b->setFont(crispFont(16));
    b->SetBitmaps(10, 10, 10);
    b->SetDisabledBitmaps(10, 10);
    b->SetDisabledTextColor(RGB(150, 150, 150));
    // The normal colours, unchecked and checked, equal the disabled one, so the same search finds
    // the caption in either state and only its position can differ.
    b->SetTextColors(RGB(150, 150, 150), 0, 0, RGB(150, 150, 150), 0, 0);
    const QRect enabled = inkBox(shot(b), grey);
    ASSERT_FALSE(enabled.isEmpty());

    b->setEnabled(false);
    b->SetCheck(1);  // the checked-disabled face; the caption rules do not change
    const QRect centred = inkBox(shot(b), grey);
    // With the default format and no indent set, the caption stays centred across and only drops
    // by three pixels.
    EXPECT_EQ(centred, enabled.translated(0, 3));

    // Centred disabled text cancels the drop, so the caption lands exactly where the enabled one
    // was. It is switched off again so that the indent is measured under the usual disabled rules.
    b->SetCenteredDisabledText(true);
    EXPECT_EQ(inkBox(shot(b), grey), enabled);
    b->SetCenteredDisabledText(false);

    b->SetDisabledTextFormat(DT_LEFT);
    // Left-aligned text without an indent is the reference, so the next comparison shows the 12
    // pixels of the indent and nothing else.
    const QRect left = inkBox(shot(b), grey);
    b->SetTextIndent(12);
    EXPECT_EQ(inkBox(shot(b), grey), left.translated(12, 0));
    EXPECT_LT(left.left(), centred.left());
}

// Multi-line text ignores the colour set for the caption: the red must be absent and white
// present. Switching the mode off makes the white go away again.
TEST_F(BitButtonTest, MultiLineCaptionIsWhiteAndCentredAsABlock) {
    CBitButton* b = make(1014, QRect(10, 60, 90, 60), "AB\nCDEF");
    b->setFont(crispFont(16));
    b->SetBitmaps(10, 10, 10);
    b->SetTextColors(RGB(200, 0, 0), 0, 0, 0, 0, 0);
    b->SetMultiLineText(true, 4);
    const QImage image = shot(b);
    const QRect all = inkBox(image, Qt::white);
    ASSERT_FALSE(all.isEmpty());
    EXPECT_TRUE(inkBox(image, QColor(200, 0, 0)).isEmpty());

    // Two lines: a gap of empty rows parts them; each is centred on its own.
    QRect lines[2];
    int line = 0;
    bool inLine = false;
    // Scans the ink row by row. The capitals have no empty row inside them, so an empty row after
    // ink ends a line, and the flag keeps a gap of several rows from counting more than once.
    for (int y = all.top(); y <= all.bottom(); ++y) {
        const QRect row = inkBox(image.copy(0, y, image.width(), 1), Qt::white);
        if (!row.isEmpty()) {
            // Guards the array of two: a third band of ink stops the test instead of writing past
            // the end.
            ASSERT_LT(line, 2);
            // The strip is one pixel high and reports its ink at y = 0, so the box is moved back
            // to its real row before it is joined to the line.
            lines[line] |= row.translated(0, y);
            inLine = true;
        } else if (inLine) {
            inLine = false;
            ++line;
        }
    }
    ASSERT_FALSE(lines[0].isEmpty());
    ASSERT_FALSE(lines[1].isEmpty());
    EXPECT_LT(lines[0].width(), lines[1].width());
    // 45 is half the width of 90 and, below, 30 is half the height of 60. The tolerances allow for
    // rounding and for the letters not filling their line boxes.
    for (const QRect& r : lines) EXPECT_NEAR(r.center().x(), 45, 2);
    EXPECT_NEAR((all.top() + all.bottom()) / 2.0, 30, 4);

    b->SetMultiLineText(false);
    EXPECT_TRUE(inkBox(shot(b), Qt::white).isEmpty());
}

// Hover passes from the button to both partners on entering and leaving, but only while it is
// unchecked.
TEST_F(BitButtonTest, PartnersLightUpWhileTheButtonIsUnchecked) {
    CBitButton* left = make(1020, QRect(100, 10, 40, 20));
    CBitButton* right = make(1021, QRect(150, 10, 40, 20));
    button->SetLinkedButtons(left, right);

    hover(button, QPoint(5, 5));
    EXPECT_TRUE(left->IsHover());
    EXPECT_TRUE(right->IsHover());
    hover(parent.get(), QPoint(300, 200));
    EXPECT_FALSE(left->IsHover());
    EXPECT_FALSE(right->IsHover());

    // Checked: the partners keep their own look.
    button->SetCheck(1);
    hover(button, QPoint(5, 5));
    EXPECT_FALSE(left->IsHover());
    // The partner is lit by hand to show that leaving a checked button does not clear it either.
    left->SetHover(true);
    hover(parent.get(), QPoint(300, 200));
    EXPECT_TRUE(left->IsHover());
    // Unchecking clears them.
    button->SetCheck(0);
    EXPECT_FALSE(left->IsHover());

    // A partner that goes away is forgotten, not touched.
    delete right;
    // One partner has just been deleted while still linked. The hover must skip it and still reach
    // the other.
    hover(button, QPoint(5, 5));
    EXPECT_TRUE(left->IsHover());
}

// Hiding through ShowButton also unlinks the partners for good: after the button is shown again it
// hovers by itself and the partner stays dark.
TEST_F(BitButtonTest, HidingDropsPartnersHoverAndPress) {
    CBitButton* partner = make(1022, QRect(100, 10, 40, 20));
    button->SetLinkedButtons(partner, nullptr);
    hover(button, QPoint(5, 5));
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    button->ShowButton(CBitButton::SW_HIDE);
    EXPECT_FALSE(button->isVisible());
    EXPECT_FALSE(button->IsHover());
    EXPECT_FALSE(button->IsPressed());
    // This release arrives after the hide has already dropped the press.
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));

    // Clears what the first hover may have left, so that a lit partner at the end could only come
    // from a link that survived.
    partner->SetHover(false);
    button->ShowWindow(CBitButton::SW_SHOW);
    EXPECT_TRUE(button->isVisible());
    hover(button, QPoint(6, 6));
    EXPECT_TRUE(button->IsHover());
    EXPECT_FALSE(partner->IsHover());
}

TEST_F(BitButtonTest, MouseOverReportsEachNewPointWhenSwitchedOn) {
    hover(button, QPoint(5, 5));
    EXPECT_EQ(parent->count(WM_CONTROL_MOUSEOVER), 0);

    button->EnableMouseMoveNotify(true);
    hover(button, QPoint(6, 5));
    // The same point a second time makes no report, so three moves give two: for (6, 5) and for
    // (7, 8).
    hover(button, QPoint(6, 5));
    hover(button, QPoint(7, 8));
    const auto reports = parent->of(WM_CONTROL_MOUSEOVER);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].lParam, 1001);
    EXPECT_EQ(reports[0].wParam, 0u);

    // Sent, not posted: the parent has it when the move returns. Keys held come with it.
    QTest::mousePress(button, Qt::LeftButton, Qt::ControlModifier, QPoint(7, 8));
    QTest::mouseMove(button, QPoint(9, 9));
    ASSERT_EQ(parent->count(WM_CONTROL_MOUSEOVER), 3);
    // The value holds what is down at the time of the move: the left button alone, without the
    // Control key that came with the press.
    EXPECT_EQ(parent->of(WM_CONTROL_MOUSEOVER)[2].wParam, MK_LBUTTON);
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(9, 9));
}

TEST_F(BitButtonTest, Button2830ReportsPressesDoubleClicksAndRightPresses) {
    CBitButton* b = make(CBitButton::MousePanelButtonId, QRect(100, 60, 40, 20));
    b->SetBitmaps(1, 2, 3);

    // Starts counting the button's timer ticks before the click, so the tick that belongs to the
    // click cannot be missed.
    testsupport::TimerTicks ticks(b);
    click(b, QPoint(5, 5));
    pump();
    QCoreApplication::sendPostedEvents();  // what a tick posted; no tick comes here
    // Not before the 200 ms have passed: the report comes from the timer's one tick.
    EXPECT_EQ(parent->count(WM_BITBUTTON_MOUSE), ticks.count());
    ASSERT_TRUE(ticks.waitFor(1));
    pump();
    auto reports = parent->of(WM_BITBUTTON_MOUSE);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].wParam, WM_LBUTTONDOWN);
    EXPECT_EQ(reports[0].lParam, 0);
    EXPECT_EQ(parent->count(WM_COMMAND), 1);  // the click itself as usual

    parent->messages.clear();
    doubleClick(b, QPoint(5, 5));
    // Waits twice the 200 ms delay, long enough for a single-press report to turn up if the double
    // click had failed to replace it.
    pumpFor(400);
    reports = parent->of(WM_BITBUTTON_MOUSE);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].wParam, WM_LBUTTONDBLCLK);

    parent->messages.clear();
    click(b, QPoint(5, 5), Qt::RightButton);
    // No timer wait is needed here: a right press is reported without the delay, and it makes no
    // click command.
    pump();
    reports = parent->of(WM_BITBUTTON_MOUSE);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].wParam, WM_RBUTTONDOWN);
    EXPECT_EQ(parent->count(WM_COMMAND), 0);
}

TEST_F(BitButtonTest, MemoryButtonsReportRightPressesOnlyWhileTheMemoryDialogIsOpen) {
    struct Case {
        int id;
        int dialogOpen;
        bool reported;
    };
    // 2819 and 2824 are the ends of the range, with 2818 and 2825 just outside it. 2830 is left
    // out because its right press goes out as a different message.
    const Case cases[] = {{2819, 1, true},  {2821, 1, true},  {2824, 1, true}, {2821, 0, false},
                          {2818, 1, false}, {2825, 1, false}, {2830, 1, false}};
    for (const Case& c : cases) {
        parent->messages.clear();
        MemoryDialogOpen = c.dialogOpen;
        CBitButton* b = make(c.id, QRect(100, 100, 40, 20));
        click(b, QPoint(5, 5), Qt::RightButton);
        pump();
        const auto reports = parent->of(WM_BITBUTTON_RCLICK);
        ASSERT_EQ(reports.size(), c.reported ? 1u : 0u) << c.id << " open " << c.dialogOpen;
        if (c.reported) {
            EXPECT_EQ(reports[0].wParam, WM_RBUTTONDOWN);
            EXPECT_EQ(reports[0].lParam, c.id);
        }
        // The left click is still an ordinary click.
        click(b, QPoint(5, 5));
        // The log was emptied at the start of the pass, so a count of one also shows that the
        // right click sent no command.
        EXPECT_EQ(parent->count(WM_COMMAND), 1);
        delete b;
    }
    // The flag is a global that outlives the fixture, so it is put back for the tests that follow.
    MemoryDialogOpen = 0;
    // Both names must refer to one variable, so that a value written through either is seen
    // through the other.
    EXPECT_EQ(&MemoryDialogActive, &MemoryDialogOpen);
}

// The result tells whether the slot holds a cursor afterwards, not whether one was loaded: a
// filled slot gives true and keeps its cross cursor, while a failed load gives false and leaves
// the slot empty.
TEST(HandCursor, LoadsCursor213OnceAndOnlyWhereTheResourcesHaveIt) {
    std::optional<QCursor> cursor;
    ASSERT_TRUE(LoadHandCursor(cursor));
    EXPECT_EQ(cursor->shape(), Qt::PointingHandCursor);

    // A slot that holds a cursor keeps it.
    std::optional<QCursor> held = QCursor(Qt::CrossCursor);
    EXPECT_TRUE(LoadHandCursor(held));
    EXPECT_EQ(held->shape(), Qt::CrossCursor);

    // Resources without cursor 213: no hand cursor.
    SkinFolder bare;
    std::optional<QCursor> none;
    EXPECT_FALSE(LoadHandCursor(none, bare.res()));
    EXPECT_FALSE(none.has_value());
}

// The hand cursor is on from the start, and the switch takes effect at once in both directions,
// with no pointer movement needed.
TEST_F(BitButtonTest, ShowsTheHandCursorUnlessSwitchedOff) {
    EXPECT_TRUE(button->HasHandCursor());
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
    button->SetUseHandCursor(false);
    EXPECT_EQ(button->cursor().shape(), Qt::ArrowCursor);
    button->SetUseHandCursor(true);
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
}

}  // namespace
