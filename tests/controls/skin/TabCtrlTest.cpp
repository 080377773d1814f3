// The tab controls: colour arithmetic, draw modes, the enhanced look's faces, edges, labels and
// page frame, switching tabs by mouse and keys with the parent's reports, and the hand cursor.
#include "controls/skin/EnTabCtrl.h"

#include "SkinTestSupport.h"
#include "controls/skin/SkinSysColor.h"
#include "platform/Resources.h"

#include <gtest/gtest.h>

#include <memory>

using namespace platform;
using namespace skintest;

namespace {

// Checks tab controls in two ways: by painting them into an image and reading single pixels, and
// by sending mouse and key events and reading what the parent recorded. The fixture sets the look
// flags shared by the controls, then makes the parent; makeTab subclasses a control before it sets
// the draw mode, fills it and shows it. Tests that need other flags change them before they make
// their control. Expected gradient colours come from bandColor, which repeats the fade in integer
// arithmetic, and edge colours from DarkenColor and LightenColor, which have a table test of their
// own.
constexpr COLORREF ViewBack = RGB(227, 228, 238);

// A display of few colours, for the flat faces.
class FewColoursTab : public CEnTabCtrl {
public:
    using CEnTabCtrl::CEnTabCtrl;

protected:
    // Reports 8 bits per pixel whatever the real display has, so the flat faces can be tested on a
    // true-colour machine.
    int DisplayBitsPerPixel() const override { return 8; }
};

class TabTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The flags are one global value that EnableCustomLook overwrites, so the old value is
        // kept for TearDown; otherwise a test that changes the flags would affect the tests after
        // it.
        savedFlags = EnTabLookFlags;
        CEnTabCtrl::EnableCustomLook(true, 0x1F);
        parent = std::make_unique<RecordingParent>(520, 220);
    }
    void TearDown() override {
        // Deleting the parent also deletes the tabs made with new, as a Qt parent owns its
        // children, so they are gone before the flags change back.
        parent.reset();
        EnTabLookFlags = savedFlags;
    }

    // The view's set-up: background, full self-drawing, all look flags.
    template <class T = CEnTabCtrl>
    T* makeTab(bool withTabs) {
        // The parent owns the control; callers hold a plain pointer and must not delete it.
        auto* tab = new T(parent.get());
        tab->setCtrlId(1368);
        tab->setGeometry(10, 10, 480, 180);
        tab->PreSubclassWindow(0);
        tab->SetBkgndColor(ViewBack);
        tab->EnableDraw(2);
        // Inserting at the current count appends, so the texts get the indices 0 to 4 in this
        // order. The tests rely on that, for example on "Locked" being tab 2 and "Three" being tab
        // 3.
        if (withTabs)
            for (const char* text : {"Output", "Mixer", "Locked", "Three", "Four"})
                tab->InsertItem(tab->GetItemCount(), text);
        showAndSettle(parent.get());
        return tab;
    }

    // EXPECT_TRUE is used because the ASSERT macros return without a value, which a function
    // returning a CRect can't do.
    CRect itemRect(CBaseTabCtrl* tab, int i) {
        CRect r;
        EXPECT_TRUE(tab->GetItemRect(i, &r));
        return r;
    }
    QPoint centre(CBaseTabCtrl* tab, int i) {
        const CRect r = itemRect(tab, i);
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    int savedFlags = 0;
    std::unique_ptr<RecordingParent> parent;
};

// The face colour of a gradient band at y of h, as the tab computes it.
COLORREF bandColor(COLORREF c1, COLORREF c2, int y, int h) {
    // Rows share a colour in pairs: y 4 and y 5 both give band 4. With h 20, a channel going from
    // 227 to 158 is 227 + 4 * -69 / 20 = 227 - 13 = 214. The division comes last and truncates
    // towards zero. As band stays below h, the last row comes near c2 without reaching it.
    const int band = y - y % 2;
    auto mix = [&](int a, int b) { return a + band * (b - a) / h; };
    return RGB(mix(GetRValue(c1), GetRValue(c2)), mix(GetGValue(c1), GetGValue(c2)),
               mix(GetBValue(c1), GetBValue(c2)));
}

}  // namespace

// Products are cut, not rounded: 238 * 0.75 = 178.5 gives 178. Lightening stops at 255, so 199 *
// 1.5 = 298.5 becomes 255, and black stays black because zero scales to zero. The factor is held
// to at most 1 for darkening and at least 1 for lightening, so neither can work in the other's
// direction.
TEST(TabColours, DarkenAndLightenTruncateEachChannel) {
    struct Case {
        COLORREF in;
        double factor;
        bool darken;
        COLORREF out;
    } cases[] = {
        {RGB(227, 228, 238), 0.75, true, RGB(170, 171, 178)},
        {RGB(227, 228, 238), 0.7, true, RGB(158, 159, 166)},
        {RGB(127, 168, 222), 0.9, true, RGB(114, 151, 199)},
        {RGB(255, 0, 0), 0.9, true, RGB(229, 0, 0)},
        {RGB(255, 255, 255), 0.9, true, RGB(229, 229, 229)},
        {RGB(227, 228, 238), 1.5, false, RGB(255, 255, 255)},
        {RGB(114, 151, 199), 1.5, false, RGB(171, 226, 255)},
        {RGB(0, 0, 0), 1.9, false, RGB(0, 0, 0)},
        {RGB(100, 50, 10), 2.0, true, RGB(100, 50, 10)},   // factor clamped to 1
        {RGB(100, 50, 10), 0.5, false, RGB(100, 50, 10)},  // below 1 counts as 1
    };
    for (const Case& c : cases) {
        const COLORREF out = c.darken ? CEnTabCtrl::DarkenColor(c.in, c.factor)
                                      : CEnTabCtrl::LightenColor(c.in, c.factor);
        // In hex a COLORREF has red in the lowest byte, so RGB(255, 0, 0) is printed as ff.
        EXPECT_EQ(out, c.out) << std::hex << c.in << " " << c.factor;
    }
}

TEST_F(TabTest, EnableDrawRefusesAnUnknownModeAndSetsTheStyle) {
    CEnTabCtrl* tab = makeTab(false);
    ASSERT_EQ(tab->GetDrawMode(), 2);
    EXPECT_TRUE(tab->GetStyle() & TCS_OWNERDRAWFIXED);
    // The modes 3 and -1 lie just outside the valid range 0 to 2. A refused call returns false and
    // must leave both the mode and the style as they were, so both are read again afterwards.
    EXPECT_FALSE(tab->EnableDraw(3));
    EXPECT_FALSE(tab->EnableDraw(-1));
    EXPECT_EQ(tab->GetDrawMode(), 2);
    EXPECT_TRUE(tab->GetStyle() & TCS_OWNERDRAWFIXED);
    // The style follows the mode both ways: mode 0 clears the owner-draw bit, mode 1 sets it
    // again.
    EXPECT_TRUE(tab->EnableDraw(0));
    EXPECT_FALSE(tab->GetStyle() & TCS_OWNERDRAWFIXED);
    EXPECT_TRUE(tab->EnableDraw(1));
    EXPECT_TRUE(tab->GetStyle() & TCS_OWNERDRAWFIXED);
}

TEST_F(TabTest, SubclassingAddsOwnerDrawForADrawModeOrLookFlags) {
    // SetUp has already turned the look flags on, yet the base class keeps the given style
    // unchanged in mode 0; only its own draw mode counts. The controls here live on the stack and
    // go before the parent does, so the parent doesn't delete them again.
    CBaseTabCtrl plain(parent.get(), 0);
    plain.PreSubclassWindow(TCS_FIXEDWIDTH);
    EXPECT_EQ(plain.GetStyle(), std::uint32_t(TCS_FIXEDWIDTH));
    CBaseTabCtrl drawn(parent.get(), 1);
    drawn.PreSubclassWindow(0);
    EXPECT_TRUE(drawn.GetStyle() & TCS_OWNERDRAWFIXED);

    CEnTabCtrl flagged(parent.get());
    // The derived class adds the owner-draw bit for the look flags alone, although its draw mode
    // is still 0.
    flagged.PreSubclassWindow(0);
    EXPECT_EQ(flagged.GetDrawMode(), 0);
    EXPECT_TRUE(flagged.GetStyle() & TCS_OWNERDRAWFIXED);
    // Passing false stores 0 and drops the 0x1F given with it. This has to happen before the next
    // control is subclassed, because its style is decided then.
    CEnTabCtrl::EnableCustomLook(false, 0x1F);
    EXPECT_EQ(EnTabLookFlags, 0);
    CEnTabCtrl unflagged(parent.get());
    unflagged.PreSubclassWindow(0);
    EXPECT_FALSE(unflagged.GetStyle() & TCS_OWNERDRAWFIXED);
}

TEST_F(TabTest, WithoutTabsOnlyTheFrameAndATwoPixelBandArePainted) {
    CEnTabCtrl* tab = makeTab(false);
    const QImage image = snap(tab);
    const int w = tab->width(), h = tab->height();
    // The band at the top in the background colour, the frame around the whole control in white
    // and RGB(170, 171, 178) (the colour of tab 3), the button face inside.
    for (int x : {2, w / 2, w - 3}) {
        // These colours match ViewBack lightened by 1.5 and darkened by 0.75: 227 * 1.5 is capped
        // at 255, and 227 * 0.75 = 170.25 is cut to 170. The columns run from 2 to w - 3 to stay
        // off the side edges.
        EXPECT_EQ(px(image, x, 0), RGB(255, 255, 255)) << x;
        EXPECT_EQ(px(image, x, 1), ViewBack) << x;
        EXPECT_EQ(px(image, x, 2), SkinSysColor(SysColor::ButtonFace)) << x;
        EXPECT_EQ(px(image, x, h - 1), RGB(170, 171, 178)) << x;
    }
    EXPECT_EQ(px(image, 0, h / 2), RGB(255, 255, 255));
    EXPECT_EQ(px(image, w - 1, h / 2), RGB(170, 171, 178));
    EXPECT_EQ(px(image, w / 2, h / 2), SkinSysColor(SysColor::ButtonFace));
    // The current tab is 3 even though the control holds no tabs, in keeping with the frame colour
    // above.
    EXPECT_EQ(tab->GetCurrentTab(), 3);

    // Without a tab row the page is the control less 2 pixels on each side. Passing true must undo
    // that exactly and give back the whole control.
    CRect page = CRect::fromQRect(tab->rect());
    tab->AdjustRect(false, &page);
    EXPECT_EQ(page, CRect(2, 2, w - 2, h - 2));
    tab->AdjustRect(true, &page);
    EXPECT_EQ(page, CRect::fromQRect(tab->rect()));
}

TEST_F(TabTest, TheSelectedTabIsBlackFadingToTheButtonFaceWithARedLabel) {
    CEnTabCtrl* tab = makeTab(true);
    ASSERT_EQ(tab->GetCurSel(), 0);
    const QImage image = snap(tab);
    const CRect r = itemRect(tab, 0);
    // The selected tab is drawn 2 pixels higher and 1 lower than its rectangle.
    const int top = r.top - 2, h = r.bottom + 1 - top;
    const COLORREF face = SkinSysColor(SysColor::ButtonFace);
    const int x = r.left + 6;
    EXPECT_EQ(px(image, x, top), RGB(0, 0, 0));
    // With a tab rectangle from row 2 to row 22, top is 0 and h is 23, so this reads row 22. The
    // face there is 22/23 of the way to the button face, not the button face itself.
    EXPECT_EQ(px(image, x, top + h - 1), bandColor(RGB(0, 0, 0), face, h - 1, h));
    // Glyph shapes depend on the font, so the label is checked by counting reddish pixels, not by
    // position.
    EXPECT_GT(countNear(image, QRect(r.left, top, r.Width(), h), RGB(229, 0, 0), 30), 10);
    EXPECT_EQ(tab->TabTextColor(true), RGB(229, 0, 0));
    EXPECT_EQ(tab->TabTextColor(false), RGB(229, 229, 229));
}

TEST_F(TabTest, TabThreeFadesFromTheBackgroundAndHasNoEdges) {
    CEnTabCtrl* tab = makeTab(true);
    const QImage image = snap(tab);
    const CRect r = itemRect(tab, 3);
    // Unselected: bottom raised by 2, then lowered by 2 again for the face.
    const int h = r.Height();
    // This is ViewBack darkened by 0.7: 227 * 0.7 = 158.9 is cut to 158.
    const COLORREF dark = RGB(158, 159, 166);
    // Column r.left is where a left edge would be drawn, so a match in each row shows both the
    // fade and the missing edge.
    for (int y = 0; y < h; ++y)
        EXPECT_EQ(px(image, r.left, r.top + y), bandColor(ViewBack, dark, y, h)) << y;
    // Row 1 still belongs to the first pair of rows, so the face there is the unfaded background.
    EXPECT_EQ(px(image, r.right - 1, r.top + 1), ViewBack) << "no edge on the right either";

    // Another unselected tab: the fixed blue, with full edges (0x10).
    const CRect r1 = itemRect(tab, 1);
    // This is RGB(127, 168, 222) darkened by 0.9. From it follow the light edge (171, 226, 255)
    // and the dark edge (85, 113, 149).
    const COLORREF blue = RGB(114, 151, 199);
    const COLORREF hi = CEnTabCtrl::LightenColor(blue, 1.5);
    const COLORREF sh = CEnTabCtrl::DarkenColor(blue, 0.75);
    EXPECT_EQ(px(image, r1.left + 8, r1.top + 1), blue);
    EXPECT_EQ(px(image, r1.left + 2, r1.top + 5), hi);
    EXPECT_EQ(px(image, r1.left + 8, r1.top), hi);
    EXPECT_EQ(px(image, r1.right - 2, r1.top + 5), sh);
    EXPECT_GT(countNear(image, r1.toQRect(), RGB(229, 229, 229), 30), 5) << "its label";
}

TEST_F(TabTest, EdgesFollowTheTabIndex) {
    CEnTabCtrl* tab = makeTab(true);
    // Selecting the last tab leaves tab 0 unselected. Unlike tab 1, it has dark left and top edges
    // instead of light ones, and its side edges are read one pixel further out.
    tab->SetCurSel(4);
    const QImage image = snap(tab);
    const COLORREF blue = RGB(114, 151, 199);
    // Tab 0 unselected: dark edges on three sides.
    const CRect r0 = itemRect(tab, 0);
    const COLORREF sh = CEnTabCtrl::DarkenColor(blue, 0.75);
    EXPECT_EQ(px(image, r0.left + 1, r0.top + 5), sh);
    EXPECT_EQ(px(image, r0.left + 8, r0.top), sh);
    EXPECT_EQ(px(image, r0.right - 1, r0.top + 5), sh);
    // Selected tab 4 (black, highlighted): its edges are black too.
    const CRect r4 = itemRect(tab, 4);
    // Edge colours scale the channels of the face, and zero times any factor is zero.
    EXPECT_EQ(px(image, r4.left + 1, r4.top), RGB(0, 0, 0));
}

TEST_F(TabTest, UnselectedTabsWithoutFullEdgesTakeTheBackground) {
    // Leaves out 0x10, so unselected faces lose the fixed blue. It must come before makeTab, which
    // subclasses and paints the control under these flags.
    CEnTabCtrl::EnableCustomLook(true, 0x01);
    CEnTabCtrl* tab = makeTab(true);
    // Moves the selection away from tab 0 and its neighbour, so the selected tab's larger face
    // doesn't reach the pixels read here.
    tab->SetCurSel(2);
    const QImage image = snap(tab);
    const CRect r = itemRect(tab, 0);
    // Row 5 lies beyond the first pair of rows, where a fading face would already differ from
    // ViewBack.
    EXPECT_EQ(px(image, r.left + 8, r.top + 5), ViewBack);
    // Dark strips on its right edge and left of it (the tabs to its right cover theirs).
    const COLORREF sh = CEnTabCtrl::DarkenColor(ViewBack, 0.75);
    EXPECT_EQ(px(image, r.right - 1, r.top + 5), sh);
    EXPECT_EQ(px(image, r.left - 1, r.top + 5), sh);
    EXPECT_EQ(px(image, r.left + 1, r.top + 5), ViewBack);
}

TEST_F(TabTest, FacesAreFlatOnADisplayOfFewColours) {
    auto* tab = makeTab<FewColoursTab>(true);
    const QImage image = snap(tab);
    const CRect r = itemRect(tab, 3);
    // Reads the same column as the gradient test for tab 3, but here each row must have the one
    // starting colour.
    for (int y = 0; y < r.Height(); ++y) EXPECT_EQ(px(image, r.left, r.top + y), ViewBack) << y;
}

TEST_F(TabTest, ALabelWiderThanItsTabIsShortenedWithAnEllipsis) {
    CEnTabCtrl* tab = makeTab(false);
    // Subclassing again replaces the style 0 that makeTab passed, so the 70-pixel item width set
    // next takes effect.
    tab->PreSubclassWindow(TCS_FIXEDWIDTH);
    tab->SetItemSize(CSize{70, 0});
    tab->InsertItem(0, "Locked data page of the processor");
    tab->InsertItem(1, "Mix");
    // A tab of 70 pixels leaves 64 for its text. A text that doesn't fit is cut and ends in the
    // single character U+2026; one that fits comes back unchanged.
    const QString shown = CEnTabCtrl::FitTabText(tab->GetItemText(0), tab->GetTabFont(), 70 - 6);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(QFontMetrics(tab->GetTabFont()).horizontalAdvance(shown), 64);
    EXPECT_EQ(CEnTabCtrl::FitTabText("Mix", tab->GetTabFont(), 64), "Mix");

    // Painted within the tab: nothing of the label spills into the next tab.
    const QImage image = snap(tab);
    const CRect r1 = itemRect(tab, 1);
    EXPECT_EQ(r1.left, 72);
    // Red is the label colour of the selected tab 0, while tab 1 has a light grey label, so red in
    // the first ten columns of tab 1 could only come from its neighbour.
    EXPECT_EQ(countNear(image, QRect(r1.left, r1.top, 10, r1.Height()), RGB(229, 0, 0), 30), 0);
}

TEST_F(TabTest, ClickingATabSwitchesAndReports) {
    CEnTabCtrl* tab = makeTab(true);
    QTest::mouseClick(tab, Qt::LeftButton, {}, centre(tab, 2));
    EXPECT_EQ(tab->GetCurSel(), 2);
    const auto notes = parent->of(WM_NOTIFY);
    // Stops the test here if the count is wrong, as the lines below index both entries. The
    // question TCN_SELCHANGING has to come before the report TCN_SELCHANGE.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].code, TCN_SELCHANGING);
    EXPECT_EQ(notes[1].code, TCN_SELCHANGE);
    for (const auto& n : notes) {
        EXPECT_EQ(n.wParam, 1368u);
        EXPECT_EQ(n.idFrom, 1368u);
        EXPECT_EQ(n.from, tab);
    }

    // The selected tab and the space beside the tabs change nothing.
    parent->messages.clear();
    QTest::mouseClick(tab, Qt::LeftButton, {}, centre(tab, 2));
    QTest::mouseClick(tab, Qt::LeftButton, {}, QPoint(tab->width() - 5, 8));
    QTest::mouseClick(tab, Qt::RightButton, {}, centre(tab, 1));
    EXPECT_TRUE(parent->messages.empty());
    EXPECT_EQ(tab->GetCurSel(), 2);

    // The parent may keep the page it shows.
    parent->refuseSelChange = 1;
    // A nonzero answer to TCN_SELCHANGING refuses the switch: the selection stays on 2 and no
    // TCN_SELCHANGE follows, so one message is recorded, not two.
    QTest::mouseClick(tab, Qt::LeftButton, {}, centre(tab, 4));
    EXPECT_EQ(tab->GetCurSel(), 2);
    ASSERT_EQ(parent->of(WM_NOTIFY).size(), 1u);
    EXPECT_EQ(parent->of(WM_NOTIFY)[0].code, TCN_SELCHANGING);
}

TEST_F(TabTest, ArrowKeysStepTheSelection) {
    CEnTabCtrl* tab = makeTab(true);
    tab->setFocus();
    QTest::keyClick(tab, Qt::Key_Right);
    QTest::keyClick(tab, Qt::Key_Right);
    EXPECT_EQ(tab->GetCurSel(), 2);
    QTest::keyClick(tab, Qt::Key_Left);
    EXPECT_EQ(tab->GetCurSel(), 1);
    tab->SetCurSel(4);
    // Cleared after SetCurSel, so that only the key press at the last tab is judged. The selection
    // doesn't wrap round to tab 0, and a key that changes nothing reports nothing.
    parent->messages.clear();
    QTest::keyClick(tab, Qt::Key_Right);
    EXPECT_EQ(tab->GetCurSel(), 4);
    EXPECT_TRUE(parent->messages.empty());
    EXPECT_EQ(parent->of(WM_NOTIFY).size(), 0u);
}

TEST_F(TabTest, TheHandShowsOnlyOverATabThatCanBeChosen) {
    CEnTabCtrl* tab = makeTab(true);
    ASSERT_TRUE(tab->HasHandCursor());
    // Puts the pointer out of the way first, so the real mouse doesn't disturb the moves sent
    // below.
    pointerToCorner(parent.get());
    struct Case {
        QPoint at;
        Qt::CursorShape shape;
    } cases[] = {
        {centre(tab, 1), Qt::PointingHandCursor},
        {centre(tab, 3), Qt::ArrowCursor},  // tab 3 never
        {centre(tab, 0), Qt::ArrowCursor},  // the selected tab
        {QPoint(tab->width() / 2, tab->height() / 2), Qt::ArrowCursor},
        {centre(tab, 4), Qt::PointingHandCursor},
    };
    // The cases share one control and run in order: the hand must give way to the arrow and return
    // for the last case, so a cursor that sticks would fail.
    for (const Case& c : cases) {
        QTest::mouseMove(tab, c.at);
        QCoreApplication::processEvents();
        EXPECT_EQ(tab->cursor().shape(), c.shape) << c.at.x() << "," << c.at.y();
    }
}

TEST_F(TabTest, ItemsKeepTheSelectionOnTheSameTab) {
    CEnTabCtrl* tab = makeTab(true);
    tab->SetCurSel(2);
    // The selection is an index that has to move with its tab: inserting before "Locked" shifts it
    // from 2 to 3, and deleting tab 1 brings it back to 2.
    tab->InsertItem(0, "New");
    EXPECT_EQ(tab->GetCurSel(), 3);
    EXPECT_EQ(tab->GetItemText(3), "Locked");
    tab->DeleteItem(1);
    EXPECT_EQ(tab->GetCurSel(), 2);
    // Index 9 is out of range: SetCurSel answers -1 and DeleteItem false.
    EXPECT_EQ(tab->SetCurSel(9), -1);
    EXPECT_FALSE(tab->DeleteItem(9));
    // This deletes the selected tab itself; no neighbour takes over, and the selection becomes -1.
    tab->DeleteItem(2);
    EXPECT_EQ(tab->GetCurSel(), -1);
    tab->DeleteAllItems();
    EXPECT_EQ(tab->GetItemCount(), 0);
    EXPECT_EQ(tab->HitTest(CPoint(10, 10)), -1);
}

TEST_F(TabTest, StandardModeDrawsTabsAndSwitchesToo) {
    CEnTabCtrl::EnableCustomLook(false, 0);
    CBaseTabCtrl* tab = new CBaseTabCtrl(parent.get(), 0);
    tab->setGeometry(10, 10, 400, 150);
    tab->InsertItem(0, "One");
    tab->InsertItem(1, "Two");
    showAndSettle(parent.get());
    const QImage image = snap(tab);
    const CRect r0 = itemRect(tab, 0);
    // Widens the tab's rectangle by 2 pixels on each side, because the selected tab may be drawn
    // beyond it.
    const QRect grown(r0.left - 2, r0.top - 2, r0.Width() + 4, r0.Height() + 4);
    EXPECT_GT(countNear(image, grown, fromQColor(Theme::current().accent)), 0);
    QTest::mouseClick(tab, Qt::LeftButton, {}, centre(tab, 1));
    EXPECT_EQ(tab->GetCurSel(), 1);
}
