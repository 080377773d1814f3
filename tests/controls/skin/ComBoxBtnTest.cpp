// The drop-list selector: where its popup opens and how high, choosing with the mouse and the
// keyboard, headings, the wheel, SetCurSel, the mouse-over reports, the hover face, the caption
// colours and a selector without entries or without a list.
#include "controls/skin/ComBoxBtn.h"

#include "SlidersTestSupport.h"
#include "controls/skin/ControlMessages.h"
#include "controls/skin/DropList.h"
#include "controls/skin/DropWnd.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/MappedFaces.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>

#include <cstdio>
#include <cstdlib>

using namespace platform;

namespace {

// The selector's own control id, which comes back as lParam of its mouse-over reports.
constexpr int SelectorId = 4001;
// The id given to CreateDropList, which comes back as wParam of WM_DROPLIST_SELECT. It differs
// from the control id, so a report carrying the wrong one of the two fails the comparison.
constexpr int NotifyId = 1102;

// Gives each test a shown parent that records messages, a selector with four entries (12, 18, 24
// and 30 dB/Oct) of which the first is chosen, and a second selector that holds the focus.
class SelectorTest : public ::testing::Test {
protected:
    // The list has to exist before it is filled, since AddString on a selector without one only
    // returns LB_ERR. The choice comes after the filling, because SetCurSel clamps to the entries
    // present.
    void SetUp() override {
        parent.setGeometry(100, 100, 300, 200);
        selector = new CComBoxBtn(&parent);
        selector->setCtrlId(SelectorId);
        selector->move(10, 10);
        selector->SetBitmap(701, 702);
        ASSERT_TRUE(selector->CreateDropList(&parent, NotifyId));
        fill(4);
        selector->EnableMouseMoveNotify(true);
        selector->SetCurSel(0);
        elsewhere = new CComBoxBtn(&parent);  // something else to hold the focus
        elsewhere->move(10, 150);
        // Keyboard focus needs an active window, so a parent that cannot be activated ends the
        // set-up here and does not lead to odd focus results later.
        ASSERT_TRUE(showActive(&parent));
        // The selector must not have the focus at the start: focused with its list closed, it
        // sends no mouse-over reports.
        elsewhere->setFocus();
        // Delivers what the set-up posted before the log is emptied. The other way round, late
        // messages would be counted in the test.
        pumpPosted();
        parent.clear();
    }

    // Runs after a failed ASSERT as well, so a popup left open cannot disturb the next test.
    // SourceMatchesMode is global and would otherwise keep its value beyond this test.
    void TearDown() override {
        if (drop()->isVisible()) drop()->HidePopup();
        SourceMatchesMode = 0;
    }

    // Replaces the entries, it does not add to them. Entry i reads 12 + 6 * i, so fill(4) ends
    // with 30dB/Oct at index 3, and fill(0) leaves the list empty.
    void fill(int n) {
        selector->ResetContent();
        for (int i = 0; i < n; ++i) selector->AddString(QStringLiteral("%1dB/Oct").arg(12 + 6 * i));
    }

    CDropWnd* drop() const { return selector->GetDropWnd(); }
    CDropList* list() const { return selector->GetDropList(); }
    QRect buttonOnScreen() const {
        return QRect(selector->mapToGlobal(QPoint(0, 0)), selector->size());
    }
    // A press and release on the selector (which opens a closed list and closes an open one).
    void open() {
        systemClick(selector, QPoint(5, 5));
        pumpPosted();
    }
    // The entry's rectangle is in the list's own coordinates, as both mouse calls expect. The list
    // must be open and the entry in sight.
    void clickEntry(int index) {
        const QPoint at = list()->GetItemRect(index).toQRect().center();
        QTest::mouseMove(list(), at);
        systemClick(list(), at);
        pumpPosted();
    }
    // Sends the event straight to the selector, whatever the pointer or focus. The delta is in
    // Qt's angle units, 120 to a notch; negative values go towards the last entry.
    void wheel(int delta) {
        QWheelEvent e(QPointF(5, 5), selector->mapToGlobal(QPointF(5, 5)), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(selector, &e);
        pumpPosted();
    }

    // Declared by value: it owns the two selectors below as Qt children and deletes them with
    // itself, so the tests never delete them.
    RecordingParent parent;
    CComBoxBtn* selector = nullptr;
    CComBoxBtn* elsewhere = nullptr;
};

TEST_F(SelectorTest, TakesTheFaceSizeAndPaintsItself) {
    // No size was set in SetUp; it comes from the images given to SetBitmap.
    EXPECT_EQ(selector->size(), QSize(84, 19));
    EXPECT_EQ(selector->GetButtonKind(), 0);
    EXPECT_TRUE(selector->IsOwnerDraw());
    EXPECT_EQ(selector->GetWindowText(), "12dB/Oct");
    EXPECT_EQ(list()->GetItemHeight(), CComBoxBtn::CaptionFontHeight);
}

TEST_F(SelectorTest, ButtonTypesThatAreNotPushButtonsAreLeftToTheStandardDrawing) {
    // Pairs of a button style and the kind the selector derives from it. The two radio styles
    // differ: BS_AUTORADIOBUTTON gives 4, while BS_RADIOBUTTON gives 0 like a push button and so
    // is painted by the selector.
    const std::pair<std::uint32_t, int> types[] = {{BS_PUSHBUTTON, 0},      {BS_AUTOCHECKBOX, 2},
                                                   {BS_GROUPBOX, 2},        {BS_OWNERDRAW, 2},
                                                   {BS_AUTORADIOBUTTON, 4}, {BS_RADIOBUTTON, 0}};
    for (auto [style, kind] : types) {
        CComBoxBtn b;
        ASSERT_TRUE(b.Create("x", style | WS_VISIBLE, QRect(0, 0, 50, 20), &parent, 77));
        EXPECT_EQ(b.GetButtonKind(), kind) << style;
        // Only a selector that paints itself is switched to owner-draw.
        if (kind == 0) {
            EXPECT_TRUE(b.IsOwnerDraw()) << style;
        }
        // Kind 2 has no check of its own: it holds BS_OWNERDRAW beside check and group boxes, so
        // the kind alone does not settle the flag.
        if (kind == 4) {
            EXPECT_FALSE(b.IsOwnerDraw()) << style;
        }
        // Makes the button paint once in each kind, without any images set. The picture is not
        // examined; the point is that the paint code runs through.
        b.grab();
    }
}

TEST_F(SelectorTest, ThePopupOpensUnderTheButtonAsHighAsItsEntries) {
    struct Case {
        int entries;
        int height;
        bool scrollBar;
    };
    // 14-pixel entries: 9 make 126 + 1 pixels, 10 or more (and none) the 130-pixel maximum + 1.
    const Case cases[] = {
        {9, 127, false}, {4, 57, false}, {10, 131, true}, {31, 131, true}, {0, 131, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        // The popup is closed whenever the loop comes here, because open() is a click that would
        // close an open one. That is why each round ends with HidePopup().
        fill(c.entries);
        open();
        ASSERT_TRUE(drop()->isVisible());
        const QRect b = buttonOnScreen();
        // QRect::bottom() is the last pixel row inside the rectangle, so the popup's first row
        // covers the button's last one. With the 19-pixel face the popup starts 18 pixels below
        // the button's top.
        EXPECT_EQ(drop()->geometry(), QRect(b.left(), b.bottom(), 84, c.height));
        EXPECT_EQ(list()->geometry(), QRect(0, 0, 84, c.height));
        // Ten entries need 140 pixels and overflow the 130, so the bar appears. An empty list is
        // just as high but has nothing to scroll.
        EXPECT_EQ(list()->IsScrollBarVisible(), c.scrollBar);
        drop()->HidePopup();
    }
}

// Latin entries keep rows of the font's 14-pixel cell; Chinese entries fall back to the CJK face,
// whose line is taller: the rows take that line, so no character is cut at a row's edge, and the
// popup grows with them up to its 130-pixel maximum, past which the list scrolls.
TEST_F(SelectorTest, ChineseEntriesGetRowsAsHighAsTheirFacesLine) {
    const QFont font = *list()->ItemFont();
    // Measured at run time because the line height depends on the CJK face that the system
    // supplies for the list's font.
    const int cjkLine = QFontMetrics(font).boundingRect(QStringLiteral("贝塞尔")).height();
    // If the Chinese line were no taller than 14 pixels, the cases below could not tell the two
    // row heights apart.
    ASSERT_GT(cjkLine, CComBoxBtn::CaptionFontHeight);
    struct Case {
        QStringList texts;
        int rowHeight;
        int popupHeight;
        bool scrollBar;
    };
    const QStringList slopes = {"12dB/Oct", "18dB/Oct", "24dB/Oct", "30dB/Oct",
                                "36dB/Oct", "42dB/Oct", "48dB/Oct"};
    // One Chinese entry among eight raises all the rows. Eight rows pass the 130-pixel maximum
    // once a row has 17 pixels (136), which the third case relies on; with "OFF" instead, 8 * 14 =
    // 112 fits and no bar is needed.
    const Case cases[] = {
        {{"Link-Ril", "Butter-W", "Bessel"}, 14, 3 * 14 + 1, false},
        {{"宁克-锐", "巴特沃斯", "贝塞尔"}, cjkLine, 3 * cjkLine + 1, false},
        {slopes + QStringList{"关闭"}, cjkLine, CComBoxBtn::MaxListHeight + 1, true},
        {slopes + QStringList{"OFF"}, 14, 8 * 14 + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texts.join(' ').toStdString());
        selector->ResetContent();
        for (const QString& t : c.texts) selector->AddString(t);
        // Asked before the list is opened: the row height already follows the new texts at this
        // point.
        EXPECT_EQ(list()->GetItemHeight(), c.rowHeight);
        open();
        ASSERT_TRUE(drop()->isVisible());
        EXPECT_EQ(drop()->height(), c.popupHeight);
        EXPECT_EQ(list()->IsScrollBarVisible(), c.scrollBar);
        // The layout check opens the list itself, so it must find it closed, with the closing
        // messages delivered.
        drop()->HidePopup();
        pumpPosted();
        // Opened again by the layout check: every entry in sight shows its glyphs whole.
        const QStringList cut = layoutcheck::cutDropList(selector);
        EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
    }
}

TEST_F(SelectorTest, WithoutRoomBelowThePopupEndsAtTheButtonsTopEdge) {
    // The available geometry leaves out the screen space that the desktop reserves, such as a
    // taskbar.
    const QRect work = selector->screen()->availableGeometry();
    // The selector sits 10 pixels down in the parent and is 19 high, so about 30 pixels remain
    // below it, far less than the 127 that nine entries take.
    parent.move(100, work.bottom() - 60);
    pumpPosted();
    fill(9);
    open();
    ASSERT_TRUE(drop()->isVisible());
    const QRect b = buttonOnScreen();
    // One pixel less than when opening downwards: nine rows of 14 make 126, without the extra
    // pixel. The popup ends on the row just above the button and does not overlap it.
    EXPECT_EQ(drop()->geometry(), QRect(b.left(), b.top() - 126, 84, 126));
    EXPECT_EQ(drop()->geometry().bottom() + 1, b.top());
}

TEST_F(SelectorTest, AClickOnAnEntryBecomesTheCaptionAndIsPostedToTheParent) {
    open();
    ASSERT_TRUE(drop()->isVisible()) << "the first press opens the popup";
    clickEntry(2);
    EXPECT_FALSE(drop()->isVisible());
    EXPECT_EQ(selector->GetWindowText(), "24dB/Oct");
    // A click moves both indices, the selector's current one and the one the list remembers.
    // SetCurSel moves only the first.
    EXPECT_EQ(selector->GetCurSel(), 2);
    EXPECT_EQ(list()->GetSelIndex(), 2);
    EXPECT_TRUE(selector->GetHover()) << "the hover face until the pointer leaves";
    // The report is posted, not sent, so it is in the log only because clickEntry() pumps the
    // queue afterwards.
    ASSERT_EQ(parent.count(WM_DROPLIST_SELECT), 1);
    EXPECT_EQ(parent.of(WM_DROPLIST_SELECT)[0], (RecordedMessage{WM_DROPLIST_SELECT, NotifyId, 2}));

    // The selector answers the popup's report with 1 and passes it on with its own id.
    parent.clear();
    // Sends the popup's message by hand: here wParam is the index, whereas the parent receives the
    // notify id in wParam and the index in lParam.
    EXPECT_EQ(selector->sendMessage(WM_DROPLIST_SELECT, 3, 0), 1);
    pumpPosted();
    EXPECT_EQ(parent.of(WM_DROPLIST_SELECT),
              (std::vector<RecordedMessage>{{WM_DROPLIST_SELECT, NotifyId, 3}}));
    // An index the list does not have is no choice.
    EXPECT_EQ(selector->sendMessage(WM_DROPLIST_SELECT, 9, 0), 0);
    pumpPosted();
    // Still the one report for index 3; the refused index 9 added none and left the caption alone.
    EXPECT_EQ(parent.count(WM_DROPLIST_SELECT), 1);
    EXPECT_EQ(selector->GetWindowText(), "30dB/Oct");

    // A press, a leave or the loss of focus end the hover face.
    selector->SetHover(true);
    // The selector has to own the focus first, or moving it to the other selector would take
    // nothing away from it.
    selector->setFocus();
    elsewhere->setFocus();
    EXPECT_FALSE(selector->GetHover());
}

TEST_F(SelectorTest, AKeyWithThePointerOutsideClosesTheListAndPutsTheOldChoiceBack) {
    open();
    // Makes entry 1 the old choice, so that putting it back can be told from falling back to entry
    // 0.
    clickEntry(1);
    parent.clear();
    open();
    ASSERT_TRUE(drop()->isVisible());
    // Moves the real pointer 40 pixels past the popup's corner. The same key is then handled
    // differently depending on where the pointer is, so its position has to be set before each key
    // press.
    QCursor::setPos(drop()->geometry().bottomRight() + QPoint(40, 40));
    QTest::keyClick(list(), Qt::Key_Down);
    pumpPosted();
    EXPECT_FALSE(drop()->isVisible());
    EXPECT_EQ(selector->GetCurSel(), 1);
    EXPECT_EQ(selector->GetWindowText(), "18dB/Oct");
    // Key_Down alone would have led from entry 1 to entry 2; neither the selector nor the parent
    // gets to see that step.
    EXPECT_EQ(parent.count(WM_DROPLIST_SELECT), 0);

    // With the pointer over the list, a key is a choice.
    open();
    QCursor::setPos(drop()->geometry().center());
    QTest::keyClick(list(), Qt::Key_Down);
    pumpPosted();
    EXPECT_FALSE(drop()->isVisible());
    // One step down from entry 1, which also shows that the cancelled key before left the list's
    // position at 1.
    EXPECT_EQ(parent.of(WM_DROPLIST_SELECT),
              (std::vector<RecordedMessage>{{WM_DROPLIST_SELECT, NotifyId, 2}}));
}

TEST_F(SelectorTest, AHeadingCannotBeChosen) {
    // Appended after the four entries, so the heading has index 4 and entry 3 is the row directly
    // above it.
    list()->AddGroupItem("Bessel", 2, RGB(255, 200, 0), RGB(255, 255, 255));
    open();
    clickEntry(4);
    // A click on the heading is swallowed: the popup stays open, and the next click can still
    // choose an entry without opening it again.
    EXPECT_TRUE(drop()->isVisible());
    EXPECT_EQ(parent.count(WM_DROPLIST_SELECT), 0);
    clickEntry(3);
    EXPECT_FALSE(drop()->isVisible());
    EXPECT_EQ(parent.count(WM_DROPLIST_SELECT), 1);
}

TEST_F(SelectorTest, PressingTheSelectorOrElsewhereClosesTheOpenList) {
    open();
    ASSERT_TRUE(drop()->isVisible());
    open();
    EXPECT_FALSE(drop()->isVisible()) << "a press on the open selector closes it";
    EXPECT_FALSE(selector->GetHover());
    open();
    EXPECT_TRUE(drop()->isVisible()) << "and the next press opens it again";
    // A spot in the parent that is clear of both selectors and of the open popup, which covers
    // only the 84 pixels below the selector.
    systemClick(&parent, QPoint(250, 100));
    pumpPosted();
    EXPECT_FALSE(drop()->isVisible());
    EXPECT_EQ(parent.count(WM_DROPLIST_SELECT), 0);
}

TEST_F(SelectorTest, EscapeOrALostFocusClosesTheListWithoutAChoice) {
    open();
    ASSERT_TRUE(drop()->isVisible());
    QTest::keyClick(list(), Qt::Key_Escape);
    pumpPosted();
    EXPECT_FALSE(drop()->isVisible());
    open();
    ASSERT_TRUE(drop()->isVisible());
    // clearFocus() on a list without the focus would do nothing, and the check after it would then
    // fail for the wrong reason.
    ASSERT_TRUE(list()->hasFocus());
    list()->clearFocus();
    pumpPosted();
    EXPECT_FALSE(drop()->isVisible());
    EXPECT_EQ(parent.count(WM_DROPLIST_SELECT), 0);
    EXPECT_EQ(selector->GetWindowText(), "12dB/Oct");
}

TEST_F(SelectorTest, EachFullWheelNotchStepsAndReportsOnceAlsoAtTheEnds) {
    struct Step {
        int delta;
        int sel;
        bool reported;
    };
    // Starts from entry 0, with 3 as the last. A notch at either end leaves the choice where it is
    // but is still reported. Two deltas of 60 add up to one notch, so only the second steps, from
    // 3 to 2; a single 240 moves one entry, not two.
    const Step steps[] = {
        {-120, 1, true}, {-120, 2, true}, {-120, 3, true}, {-120, 3, true},  // last: stays, reports
        {60, 3, false},  {60, 2, true},                                      // two halves
        {240, 1, true},  // a fast turn: one step
        {120, 0, true},  {120, 0, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.delta);
        // Emptied for every step, so that the comparison below also proves that exactly one report
        // came from this step.
        parent.clear();
        wheel(s.delta);
        EXPECT_EQ(selector->GetCurSel(), s.sel);
        EXPECT_EQ(selector->GetWindowText(), list()->GetText(s.sel));
        if (s.reported) {
            EXPECT_EQ(parent.of(WM_DROPLIST_SELECT),
                      (std::vector<RecordedMessage>{{WM_DROPLIST_SELECT, NotifyId, s.sel}}));
        } else {
            EXPECT_EQ(parent.count(WM_DROPLIST_SELECT), 0);
        }
    }
}

TEST_F(SelectorTest, TheOpenListScrollsByNotchesThatSmallWheelDeltasAddUpTo) {
    // Twenty rows of 14 pixels make 280, well past the 130-pixel maximum, so there is room to
    // scroll by several notches.
    fill(20);
    open();
    ASSERT_TRUE(drop()->isVisible());
    ASSERT_TRUE(list()->IsScrollBarVisible());
    // Like wheel(), but aimed at the open list: there a notch scrolls the view by three entries,
    // whereas on the selector it changes the choice.
    const auto listWheel = [this](int delta) {
        QWheelEvent e(QPointF(5, 5), list()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(list(), &e);
    };
    // A touchpad: three deltas of 40 make one notch of three entries; turning back drops what
    // was gathered the other way.
    struct Step {
        int delta;
        int top;
    };
    // The last three steps show the dropping: -90 stays short of a notch, the first 60 discards it
    // and starts anew, the second completes 120 and scrolls back from 6 to 3. Had the -90 been
    // kept, the sum would be 30 and the view would stay at 6.
    const Step steps[] = {{-40, 0}, {-40, 0}, {-40, 3}, {-120, 6}, {-90, 6}, {60, 6}, {60, 3}};
    for (const Step& s : steps) {
        listWheel(s.delta);
        EXPECT_EQ(list()->GetTopIndex(), s.top) << s.delta;
    }
    EXPECT_EQ(parent.count(WM_DROPLIST_SELECT), 0) << "scrolling chooses nothing";
}

TEST_F(SelectorTest, SetCurSelClampsAndReportsNothing) {
    // Out-of-range indices are drawn to the nearest end: -5 to entry 0, and 99 to entry 3, the
    // last of four.
    selector->SetCurSel(-5);
    EXPECT_EQ(selector->GetCurSel(), 0);
    selector->SetCurSel(99);
    EXPECT_EQ(selector->GetCurSel(), 3);
    EXPECT_EQ(selector->GetWindowText(), "30dB/Oct");
    EXPECT_EQ(list()->GetSelIndex(), 0) << "the remembered index is the list's own";
    pumpPosted();
    EXPECT_EQ(parent.count(WM_DROPLIST_SELECT), 0);
    EXPECT_EQ(selector->GetCount(), 4);
}

TEST_F(SelectorTest, EmptyOrListlessSelectorsChooseAndReportNothing) {
    selector->ResetContent();
    EXPECT_EQ(selector->GetCount(), 0);
    selector->SetCurSel(0);
    EXPECT_EQ(selector->GetWindowText(), "12dB/Oct") << "the caption keeps its text";
    // A notch at the end of a filled list still reports; with no entries there is nothing to
    // report in either direction.
    wheel(-120);
    wheel(120);
    EXPECT_EQ(parent.count(WM_DROPLIST_SELECT), 0);

    // Never given a list through CreateDropList, so each call below has to cope without one. As a
    // local it is destroyed before the parent and takes itself off the parent's children, so it is
    // not deleted twice.
    CComBoxBtn bare(&parent);
    bare.show();
    EXPECT_EQ(bare.AddString("x"), CDropList::LB_ERR);
    bare.SetCurSel(0);
    EXPECT_EQ(bare.GetCurSel(), CDropList::LB_ERR);
    QTest::mouseClick(&bare, Qt::LeftButton, {}, QPoint(2, 2));
    QWheelEvent e(QPointF(2, 2), bare.mapToGlobal(QPointF(2, 2)), QPoint(), QPoint(0, -120),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&bare, &e);
    pumpPosted();
    EXPECT_EQ(parent.count(WM_DROPLIST_SELECT), 0);
}

TEST_F(SelectorTest, MouseOverReportsDependOnTheListAndTheFocus) {
    // SetUp left the focus on the other selector, which is the condition for a report while the
    // list is closed. Such a report has wParam 0.
    QTest::mouseMove(selector, QPoint(20, 5));
    ASSERT_EQ(parent.count(WM_CONTROL_MOUSEOVER), 1);
    EXPECT_EQ(parent.of(WM_CONTROL_MOUSEOVER)[0],
              (RecordedMessage{WM_CONTROL_MOUSEOVER, 0, SelectorId}));
    EXPECT_TRUE(selector->GetHover());
    QTest::mouseMove(selector, QPoint(20, 5));
    EXPECT_EQ(parent.count(WM_CONTROL_MOUSEOVER), 1) << "the same point again";

    // Focused, with the list closed: nothing.
    selector->setFocus();
    ASSERT_TRUE(selector->hasFocus());
    QTest::mouseMove(selector, QPoint(22, 6));
    EXPECT_EQ(parent.count(WM_CONTROL_MOUSEOVER), 1);

    // With the list open: wParam -1.
    open();
    ASSERT_TRUE(drop()->isVisible());
    // Drops whatever the opening click itself caused, so the count that follows is of the one move
    // only.
    parent.clear();
    QTest::mouseMove(selector, QPoint(30, 8));
    ASSERT_EQ(parent.count(WM_CONTROL_MOUSEOVER), 1);
    EXPECT_EQ(parent.of(WM_CONTROL_MOUSEOVER)[0],
              (RecordedMessage{WM_CONTROL_MOUSEOVER, MouseOverListOpen, SelectorId}));
    // The open list holds the focus, not the selector, and the selector still reports.
    EXPECT_TRUE(list()->hasFocus());

    // The point is new and the list still open, so the switch alone accounts for the missing
    // report.
    selector->EnableMouseMoveNotify(false);
    QTest::mouseMove(selector, QPoint(31, 8));
    EXPECT_EQ(parent.count(WM_CONTROL_MOUSEOVER), 1);
}

// Whether any pixel of the caption area has the colour, give or take anti-aliasing.
bool captionHas(const QImage& shot, QColor color) {
    // Leaves out 2 rows at top and bottom, 5 columns at the left and 20 at the right, so that the
    // face's edges and right end do not count as caption. For the 72 by 20 source selector that
    // means x 5 to 51 and y 2 to 17.
    for (int y = 2; y < shot.height() - 2; ++y)
        for (int x = 5; x < shot.width() - 20; ++x) {
            const QColor c = shot.pixelColor(x, y);
            // Each channel may differ by up to 39: a blended edge pixel of (220, 30, 30) still
            // counts as red, while white is far off in green and blue.
            if (std::abs(c.red() - color.red()) < 40 && std::abs(c.green() - color.green()) < 40 &&
                std::abs(c.blue() - color.blue()) < 40)
                return true;
        }
    return false;
}

TEST_F(SelectorTest, TheSourceSelectorPaintsItsCaptionRedWhileTheSourceMatchesTheMode) {
    CComBoxBtn source(&parent);
    // The id is what makes this selector follow SourceMatchesMode. The fixture's selector has
    // another id and is used below as the counter-example.
    source.setCtrlId(CComBoxBtn::SourceSelectorId);
    source.SetBitmap(1273, 1274);
    source.SetWindowText("Hi.Level");
    source.show();
    EXPECT_EQ(source.size(), QSize(72, 20));

    // Changing the global repaints nothing by itself; each grab() draws the selector afresh and so
    // picks up the current value.
    SourceMatchesMode = 1;
    QImage shot = source.grab().toImage();
    EXPECT_TRUE(captionHas(shot, Qt::red));
    EXPECT_FALSE(captionHas(shot, Qt::white));
    source.SetHover(true);
    shot = source.grab().toImage();
    EXPECT_FALSE(captionHas(shot, Qt::red)) << "the hover caption is always white";
    EXPECT_TRUE(captionHas(shot, Qt::white));
    source.SetHover(false);
    SourceMatchesMode = 0;
    shot = source.grab().toImage();
    EXPECT_FALSE(captionHas(shot, Qt::red));
    EXPECT_TRUE(captionHas(shot, Qt::white));

    // Another selector never takes the source colour; its own highlight and colours it does.
    SourceMatchesMode = 1;
    EXPECT_FALSE(captionHas(selector->grab().toImage(), Qt::red));
    selector->SetHighlight(true);
    EXPECT_TRUE(captionHas(selector->grab().toImage(), Qt::red));
    selector->SetHighlight(false);
    // The first colour is the normal caption's. The pointer is not taken as over the selector
    // here, so it is the one that shows.
    selector->SetTextColors(RGB(0, 255, 0), RGB(255, 255, 255));
    EXPECT_TRUE(captionHas(selector->grab().toImage(), Qt::green));
    selector->SetTextColors(RGB(255, 255, 255), RGB(255, 255, 255));
    EXPECT_EQ(selector->cursor().shape(), Qt::PointingHandCursor);
    // The hover face differs from the normal one.
    const QImage normal = selector->grab().toImage();
    selector->SetHover(true);
    EXPECT_NE(selector->grab().toImage(), normal);
}

// The panels create their selectors with the Chinese names and put the interface's names in when
// the language is applied: Chinese names that are gone before the list is opened are never
// measured, so the English interface does not draw the CJK face in. A list that holds Chinese
// names when it opens takes their face's line. Each in a process of its own, whose map shows the
// faces drawn in.
TEST_F(SelectorTest, ChineseNamesReplacedBeforeTheListOpensNeverDrawTheCjkFaceIn) {
    // In this style the child process starts the test program anew and runs the test from its
    // beginning, SetUp included. A plain fork would inherit the faces that earlier tests had
    // already mapped into this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Runs only inside the child processes below. A failed step leaves at once with its own exit
    // code, 10 for the list and 11 for the popup, so the result tells which one it was.
    auto selectorNamedLater = [this](const QStringList& names) {
        auto* families = new CComBoxBtn(&parent);
        families->move(150, 10);
        families->SetBitmap(701, 702);
        if (!families->CreateDropList(&parent, NotifyId + 1)) std::_Exit(10);
        for (const char* t : {"宁克-锐", "巴特沃斯", "贝塞尔"})
            families->AddString(QString::fromUtf8(t));
        // Puts a Chinese name into the caption as well. It is never painted, because the selector
        // is not shown until the names have been replaced.
        families->SetCurSel(0);
        families->ResetContent();
        for (const QString& name : names) families->AddString(name);
        // ResetContent keeps the old caption, so a new choice has to replace the Chinese one
        // before show(). Index 2 is "Bessel" in both runs: the caption is Latin each time, and a
        // CJK face can only come in through the list's rows.
        families->SetCurSel(2);
        families->show();
        systemClick(families, QPoint(5, 5));
        pumpPosted();
        if (!families->GetDropWnd()->isVisible()) std::_Exit(11);
        families->GetDropWnd()->grab();  // painted
        return families->GetDropList()->GetItemHeight();
    };
    // Latin names only: the child exits with 0 when the rows are 14 pixels high and the CJK face
    // is absent from its map. The line on stderr gives the values when it fails.
    EXPECT_EXIT(
        {
            const int row = selectorNamedLater({"Link-Ril", "Butter-W", "Bessel"});
            const bool mapped = mappedfaces::CjkFaceMapped();
            std::fprintf(stderr, "rows %d px, CJK face %s\n", row,
                         mapped ? "mapped" : "not mapped");
            std::_Exit(row == CComBoxBtn::CaptionFontHeight && !mapped ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Two Chinese names remain when the list opens. Whether the face is mapped is read before
    // cjkLine is measured, and that order matters: measuring Chinese text loads the face by itself
    // and would make the check pass every time.
    EXPECT_EXIT(
        {
            const int row = selectorNamedLater(
                {QString::fromUtf8("宁克-锐"), QString::fromUtf8("巴特沃斯"), "Bessel"});
            const bool mapped = mappedfaces::CjkFaceMapped();
            const int cjkLine =
                QFontMetrics(*list()->ItemFont()).boundingRect(QStringLiteral("贝塞尔")).height();
            std::fprintf(stderr, "rows %d px of the face's %d, CJK face %s\n", row, cjkLine,
                         mapped ? "mapped" : "not mapped");
            std::_Exit(row == cjkLine && mapped ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Checks only that the picture could be written; what it shows is for a person to judge.
TEST_F(SelectorTest, SavePicture) {
    selector->SetCurSel(2);
    open();
    QImage sheet(300, 200, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(0x1d, 0x1f, 0x22));
    QPainter p(&sheet);
    p.drawImage(QPoint(10, 10), selector->grab().toImage());
    // Placed one row higher than the button's height, so that the popup covers the button's last
    // row just as it does on screen.
    p.drawImage(QPoint(10, 10 + selector->height() - 1), drop()->grab().toImage());
    selector->SetHover(true);
    p.drawImage(QPoint(120, 10), selector->grab().toImage());
    // The first popup is already drawn on the sheet, and it is closed before the second selector
    // opens its own.
    drop()->HidePopup();
    // A Chinese list beside it: rows as high as the CJK face's line.
    auto* chinese = new CComBoxBtn(&parent);
    chinese->move(210, 10);
    chinese->SetBitmap(701, 702);
    ASSERT_TRUE(chinese->CreateDropList(&parent, NotifyId + 1));
    for (const char* t : {"宁克-锐", "巴特沃斯", "贝塞尔"})
        chinese->AddString(QString::fromUtf8(t));
    chinese->SetCurSel(2);
    chinese->show();
    systemClick(chinese, QPoint(5, 5));
    pumpPosted();
    ASSERT_TRUE(chinese->GetDropWnd()->isVisible());
    p.drawImage(QPoint(210, 10), chinese->grab().toImage());
    p.drawImage(QPoint(210, 10 + chinese->height() - 1), chinese->GetDropWnd()->grab().toImage());
    chinese->GetDropWnd()->HidePopup();
    // Ends the painting on the sheet before it is saved.
    p.end();
    EXPECT_TRUE(saveScreen(sheet, "droplist.png"));
}

}  // namespace
