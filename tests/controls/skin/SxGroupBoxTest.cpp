// The group box: subclassing from the template's style, its setters, the etched, flat and
// double frames with the caption gap, the disabled look and the centred wide caption.
#include "controls/skin/SxGroupBox.h"

#include "SkinTestSupport.h"
#include "platform/Dialog.h"

#include <gtest/gtest.h>

#include <memory>

using namespace platform;
using namespace skintest;

namespace {

// The tests lay a CSxGroupBox over the parent's checker and read single pixels back: Dark and
// Light mark the first and second frame line, Caption marks text, and a checker colour shows that
// the box painted nothing there. The fixture passes styles to PreSubclassWindow by hand, and tests
// call it again to get another frame before using the setters. Expected positions come from
// GetTopLine and GetFrameRect, so they follow the caption font and the frame insets. The last test
// has a dialog template supply the style instead.
constexpr COLORREF Dark = RGB(10, 20, 30);
constexpr COLORREF Light = RGB(200, 210, 220);
constexpr COLORREF Caption = RGB(0, 0, 255);

class GroupBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent = std::make_unique<RecordingParent>(320, 160);
        box = new CSxGroupBox(parent.get());
        box->setGeometry(20, 20, 200, 100);
        box->setWindowTitle("Hex File");
        box->PreSubclassWindow(BS_GROUPBOX);
        box->SetLineColors(Dark, Light, false);
        box->SetTextColor(Caption, false);
        showAndSettle(parent.get());
    }

    // The box as it shows on the parent's skin, in the box's own coordinates.
    QImage shown() { return snap(parent.get()).copy(box->geometry()); }
    // The checker starts at the parent's origin, so box coordinates are shifted by the box's
    // position first: box pixel (1, 5) is parent pixel (21, 25), cells 2 and 3, an odd sum and
    // therefore SkinB.
    bool isSkin(const QImage& image, int x, int y) {
        return px(image, x, y) == skinAt(x + box->x(), y + box->y());
    }

    // Owns the box as well, which is its child widget.
    std::unique_ptr<RecordingParent> parent;
    CSxGroupBox* box = nullptr;
};

}  // namespace

TEST_F(GroupBoxTest, SubclassingReadsTheStyles) {
    struct Case {
        std::uint32_t style, exStyle;
        // The alignment equals the BS_LEFT, BS_RIGHT or BS_CENTER bits of the style, and is left
        // when none is set.
        int align, boxStyle;
        bool suppressed;
        // The box is 200 by 100, so {2, 3, 197, 97} means insets of 2 left and 3 on the other
        // sides; adding the dialog frame makes them 5, 7, 6 and 7. The styles 0x40 and 0x80 hide
        // the caption without moving the frame.
        CRect frame;
    } cases[] = {
        {BS_GROUPBOX, 0, 0x100, 11, false, {0, 0, 200, 100}},
        {BS_GROUPBOX | BS_RIGHT, 0, 0x200, 11, false, {0, 0, 200, 100}},
        {BS_GROUPBOX | BS_CENTER, 0, 0x300, 11, false, {0, 0, 200, 100}},
        {BS_GROUPBOX | BS_LEFT | BS_FLAT, 0, 0x100, 0x8000, false, {0, 0, 200, 100}},
        {BS_GROUPBOX, 0x40, 0x100, 11, true, {0, 0, 200, 100}},
        {BS_GROUPBOX, 0x80, 0x100, 11, true, {0, 0, 200, 100}},
        {BS_GROUPBOX, WS_EX_CLIENTEDGE, 0x100, 11, false, {2, 3, 197, 97}},
        {BS_GROUPBOX, WS_EX_STATICEDGE, 0x100, 11, false, {1, 2, 198, 98}},
        {BS_GROUPBOX, WS_EX_DLGMODALFRAME | WS_EX_CLIENTEDGE, 0x100, 11, false, {5, 7, 194, 93}},
    };
    for (const Case& c : cases) {
        // One box goes through all the cases, so each call has to replace what the one before set:
        // the flat style and the suppressed caption must not carry over to the next rows.
        box->PreSubclassWindow(c.style, c.exStyle);
        EXPECT_EQ(box->GetAlignment(), c.align) << std::hex << c.style << " " << c.exStyle;
        EXPECT_EQ(box->GetBoxStyle(), c.boxStyle) << std::hex << c.style;
        EXPECT_EQ(box->IsCaptionSuppressed(), c.suppressed) << std::hex << c.exStyle;
        EXPECT_EQ(box->GetFrameRect(), c.frame) << std::hex << c.exStyle;
        EXPECT_EQ(box->GetCaption(), "Hex File");
    }
}

TEST_F(GroupBoxTest, SettersKeepToTheirValues) {
    box->SetAlignment(0x123);
    EXPECT_EQ(box->GetAlignment(), CSxGroupBox::AlignLeft);
    box->SetAlignment(CSxGroupBox::AlignRight);
    EXPECT_EQ(box->GetAlignment(), CSxGroupBox::AlignRight);
    box->SetBoxStyle(99);
    EXPECT_EQ(box->GetBoxStyle(), CSxGroupBox::StyleEtched);
    box->SetBoxStyle(CSxGroupBox::StyleDouble);
    EXPECT_EQ(box->GetBoxStyle(), CSxGroupBox::StyleDouble);

    // 0 stands for the disabled-state colour.
    CSxGroupBox fresh;
    // A box that was given no colours reports the disabled-state pair, which serves as the
    // expected value.
    COLORREF disabledFirst = 0, disabledSecond = 0;
    fresh.GetLineColors(&disabledFirst, &disabledSecond);
    // The substitution is made per colour: the second one is not 0 and stays as given.
    box->SetLineColors(0, RGB(1, 2, 3), false);
    COLORREF first = 0, second = 0;
    box->GetLineColors(&first, &second);
    EXPECT_EQ(first, disabledFirst);
    EXPECT_EQ(second, RGB(1, 2, 3));

    // The default caption font is 10-point Arial bold; none means 8-point MS Sans Serif.
    EXPECT_EQ(fresh.GetCaptionFont().pixelSize(), 13);
    EXPECT_EQ(fresh.GetCaptionFont().weight(), QFont::Bold);
    box->SetCaptionFont(nullptr);
    // At 96 dots per inch 8 points are 8 * 96 / 72 = 10.67, rounded to 11; the 10 points above
    // give 13.33, so 13.
    EXPECT_EQ(box->GetCaptionFont().pixelSize(), 11);
    EXPECT_EQ(box->GetCaptionFont().weight(), QFont::Normal);
    // The size is in tenths of a point: 120 is 12 points, or 16 pixels.
    const SxLogFont italic(120, 400, true, "Arial");
    box->SetCaptionFont(&italic);
    EXPECT_EQ(box->GetCaptionFont().pixelSize(), 16);
    EXPECT_TRUE(box->GetCaptionFont().italic());
}

TEST_F(GroupBoxTest, EtchedFrameLeavesAGapForTheCaption) {
    const QImage image = shown();
    const auto top = box->GetTopLine();
    const int L = 0, R = box->width() - 1, B = box->height() - 1, y = top.y;
    // Halfway between the top line and the bottom, clear of the corners and the caption.
    const int mid = (y + B) / 2;
    EXPECT_EQ(top.gapLeft, 8) << "the margin";
    EXPECT_EQ(px(image, L, mid), Dark);
    EXPECT_EQ(px(image, L + 1, mid), Light);
    // The right and bottom pairs keep the order of the left and top ones, Dark first and Light one
    // pixel further right or down, so Light ends on the last column and row.
    EXPECT_EQ(px(image, R - 1, mid), Dark);
    EXPECT_EQ(px(image, R, mid), Light);
    EXPECT_EQ(px(image, 100, B - 1), Dark);
    EXPECT_EQ(px(image, 100, B), Light);
    // Column 4 lies before the gap, which begins at 8; R - 20 below lies beyond the short caption.
    EXPECT_EQ(px(image, 4, y), Dark);
    EXPECT_EQ(px(image, 4, y + 1), Light);
    EXPECT_EQ(px(image, R - 20, y), Dark);
    EXPECT_TRUE(isSkin(image, box->width() / 2, mid)) << "nothing painted inside";
    // The gap: no line, the caption instead.
    for (int x = top.gapLeft + 2; x < top.gapRight - 2; ++x) EXPECT_NE(px(image, x, y), Dark) << x;
    // The tolerance admits smoothed glyph edges but not the checker, whose bluest colour has 90
    // against the caption's 255.
    EXPECT_GT(countNear(image, QRect(top.gapLeft, 0, top.gapRight - top.gapLeft, 20), Caption, 60),
              0);
}

TEST_F(GroupBoxTest, AFlatTemplateDrawsOneLineOnAllFourSides) {
    // Subclassing again changes the frame style but keeps the line colours set by the fixture.
    box->PreSubclassWindow(BS_GROUPBOX | BS_FLAT);
    const QImage image = shown();
    const int R = box->width() - 1, B = box->height() - 1, y = box->GetTopLine().y;
    const int mid = (y + B) / 2;
    EXPECT_EQ(px(image, 0, mid), Dark);
    EXPECT_TRUE(isSkin(image, 1, mid));
    EXPECT_EQ(px(image, R, mid), Dark);
    EXPECT_TRUE(isSkin(image, R - 1, mid));
    EXPECT_EQ(px(image, 100, B), Dark);
    EXPECT_TRUE(isSkin(image, 100, B - 1));
    EXPECT_EQ(px(image, 4, y), Dark);
    EXPECT_TRUE(isSkin(image, 4, y + 1));
    EXPECT_EQ(countNear(image, image.rect(), Light), 0);
}

TEST_F(GroupBoxTest, DoubleFrameAddsAnOuterLine) {
    // The frame becomes {2, 3, 197, 97}, which puts the outer line on columns 1 and 197; with a
    // full-size frame it would fall outside the box.
    box->PreSubclassWindow(BS_GROUPBOX, WS_EX_CLIENTEDGE);  // room outside the frame
    // Must follow PreSubclassWindow, which sets the box style from the template style and would
    // undo this.
    box->SetBoxStyle(CSxGroupBox::StyleDouble);
    const QImage image = shown();
    const CRect f = box->GetFrameRect();
    const int mid = (f.top + f.bottom) / 2;
    EXPECT_EQ(px(image, f.left, mid), Dark);
    EXPECT_EQ(px(image, f.left - 1, mid), Light);
    // The right edge is exclusive: the inner line is on column 196 and the outer one on 197.
    EXPECT_EQ(px(image, f.right - 1, mid), Dark);
    EXPECT_EQ(px(image, f.right, mid), Light);
}

TEST_F(GroupBoxTest, ADisabledBoxUsesTheDisabledColoursAndNoCaption) {
    COLORREF disabledFirst = 0, disabledSecond = 0;
    CSxGroupBox().GetLineColors(&disabledFirst, &disabledSecond);
    // Dark and Light stay set on the box, so the checks below show that the disabled state
    // overrides them.
    box->setEnabled(false);
    const QImage image = shown();
    const int mid = box->height() / 2;
    EXPECT_EQ(px(image, 0, mid), disabledFirst);
    EXPECT_EQ(px(image, 1, mid), disabledSecond);
    EXPECT_EQ(countNear(image, image.rect(), Caption, 60), 0);
    EXPECT_EQ(countNear(image, image.rect(), Dark), 0);
}

TEST_F(GroupBoxTest, ACentredCaptionWiderThanTheFrameHidesTheTopLine) {
    box->PreSubclassWindow(BS_GROUPBOX | BS_CENTER);
    box->SetCaption("Communication interface of the processor, a caption far too wide", true);
    const auto top = box->GetTopLine();
    // A centred gap extends equally to both sides, so a caption wider than the box starts left of
    // column 0 and ends past the right edge.
    EXPECT_LT(top.gapLeft, 0);
    EXPECT_GT(top.gapRight, box->width());
    const QImage image = shown();
    // The end columns are left out because the side lines cross the top row there.
    for (int x = 2; x < box->width() - 3; ++x) {
        EXPECT_NE(px(image, x, top.y), Dark) << x;
        EXPECT_NE(px(image, x, top.y + 1), Light) << x;
    }
}

TEST_F(GroupBoxTest, SetCaptionWithRedrawPaintsAtOnce) {
    PaintCounter paints(box);
    box->SetCaption("通信接口", true);
    // No events are processed after the call, so the paint must have happened inside SetCaption; a
    // merely scheduled one would not be counted.
    EXPECT_GT(paints.count, 0);
    EXPECT_EQ(box->windowTitle(), "通信接口");
    EXPECT_EQ(box->GetCaption(), "通信接口");
    const int before = paints.count;
    box->SetCaption("Hex文件", false);
    // Shows that nothing was painted during the call, while the new text is already stored.
    EXPECT_EQ(paints.count, before);
    EXPECT_EQ(box->GetCaption(), "Hex文件");
}

TEST_F(GroupBoxTest, SuppressedCaptionIsNotDrawn) {
    box->PreSubclassWindow(BS_GROUPBOX, 0x80);
    // The etched frame test finds caption pixels within these same top 20 rows, so a count of zero
    // means the text was left out.
    EXPECT_EQ(countNear(shown(), QRect(0, 0, box->width(), 20), Caption, 60), 0);
}

TEST(GroupBoxInDialog, TakesItsCaptionAndAlignmentFromTheTemplate) {
    DialogTemplate t;
    t.id = 800;
    t.fontFace = "Arial";
    t.fontPointSize = 8;
    t.size = QSize(200, 100);
    t.style = WS_POPUP;
    DialogControl c;
    c.id = 1020;
    c.className = "Button";
    c.text = LangText("通信接口", "Communication interface");
    // BS_RIGHT differs from the default left alignment, so finding it on the box proves that the
    // template's style arrived.
    c.style = WS_CHILD | WS_VISIBLE | BS_GROUPBOX | BS_RIGHT;
    c.rect = QRect(7, 7, 150, 50);
    t.controls = {c};
    Dialog dialog(t, nullptr, Language::Chinese);
    ASSERT_TRUE(dialog.create());
    auto* box = dialog.bind<CSxGroupBox>(1020);
    ASSERT_TRUE(box);
    // The test does not show the dialog, and Qt otherwise polishes a widget only when it is about
    // to be shown.
    box->ensurePolished();  // subclassed with the template's style
    EXPECT_EQ(box->GetCaption(), "通信接口");
    EXPECT_EQ(box->GetAlignment(), CSxGroupBox::AlignRight);
    // The template gives no extended style, so the frame fills the control.
    EXPECT_EQ(box->GetFrameRect(), CRect(0, 0, box->width(), box->height()));
}
