// The plain button under the skinned ones: clicks and their notification, the pushed state that
// follows the held pointer, the space bar, double clicks, the framework's check boxes and radio
// groups, and the dialog-group walk.
#include "controls/skin/Button.h"

#include "ButtonTestSupport.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>

using namespace platform;
using namespace skintest;

namespace {

class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        parkPointer();
        parent = std::make_unique<MessageLog>();
        parent->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(parent.get()));
    }

    // Buttons join the parent in the order of the calls, and the group tests depend on that order.
    // WS_VISIBLE is always added, so a test that wants a hidden button has to hide it afterwards.
    CButton* make(int id, std::uint32_t style, QRect rect = QRect(10, 10, 60, 20)) {
        auto* b = new CButton(parent.get());
        b->Create("Btn", style | WS_VISIBLE, rect, parent.get(), id);
        return b;
    }

    // The notification code is the high word of wParam. Codes come out in order of arrival, so a
    // test can compare a whole click sequence at once.
    std::vector<unsigned> codes() const {
        std::vector<unsigned> out;
        for (const Message& m : parent->of(WM_COMMAND)) out.push_back(HIWORD(m.wParam));
        return out;
    }

    std::unique_ptr<MessageLog> parent;
};

TEST_F(ButtonTest, ClickIsReportedOnlyWhenReleasedOverTheButton) {
    CButton* b = make(40, BS_PUSHBUTTON);
    click(b, QPoint(5, 5));
    ASSERT_EQ(parent->count(WM_COMMAND), 1);
    const Message m = parent->of(WM_COMMAND)[0];
    EXPECT_EQ(m.wParam, MAKEWPARAM(40, BN_CLICKED));
    EXPECT_EQ(m.lParam, reinterpret_cast<LPARAM>(b));

    // Held, the pushed state follows the pointer; released outside, no click.
    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(b->GetState() & BST_PUSHED);
    // The button is 60 wide, so x 100 lies outside it while the mouse button is still held. The
    // state must drop here and return at (6, 6), which shows that leaving does not end the press.
    QTest::mouseMove(b, QPoint(100, 5));
    EXPECT_FALSE(b->GetState() & BST_PUSHED);
    QTest::mouseMove(b, QPoint(6, 6));
    EXPECT_TRUE(b->GetState() & BST_PUSHED);
    QTest::mouseMove(b, QPoint(-20, 5));
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, QPoint(-20, 5));
    // Still the one command from the first click: the press began inside, but the release at x -20
    // counts for nothing.
    EXPECT_EQ(parent->count(WM_COMMAND), 1);
    EXPECT_FALSE(b->HasCapture());

    // The right button does nothing to a push button.
    click(b, QPoint(5, 5), Qt::RightButton);
    EXPECT_EQ(parent->count(WM_COMMAND), 1);
}

TEST_F(ButtonTest, SpaceBarClicksAndFocusLossCancels) {
    CButton* b = make(41, BS_PUSHBUTTON);
    b->setFocus();
    QTest::keyPress(b, Qt::Key_Space);
    EXPECT_TRUE(b->GetState() & BST_PUSHED);
    QTest::keyRelease(b, Qt::Key_Space);
    EXPECT_EQ(parent->count(WM_COMMAND), 1);

    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // The focus loss is sent directly between press and release. The release then lands inside the
    // button, so only a press cancelled by the event keeps the count at 1.
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(b, &out);
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(parent->count(WM_COMMAND), 1);

    // Disabled buttons take no clicks, not even BM_CLICK.
    b->setEnabled(false);
    b->sendMessage(BM_CLICK);
    EXPECT_EQ(parent->count(WM_COMMAND), 1);
    b->setEnabled(true);
    b->sendMessage(BM_CLICK);
    // One command from the space bar and one from this BM_CLICK; the cancelled press and the
    // disabled BM_CLICK added none.
    EXPECT_EQ(parent->count(WM_COMMAND), 2);
}

TEST_F(ButtonTest, OwnerDrawnButtonsReportDoubleClicksBetweenTheirClicks) {
    CButton* owner = make(42, BS_OWNERDRAW);
    doubleClick(owner, QPoint(5, 5));
    // The two releases give the two BN_CLICKED, and the double click is reported between them. The
    // push button below gets the same events and reports only the clicks.
    EXPECT_EQ(codes(), (std::vector<unsigned>{BN_CLICKED, BN_DOUBLECLICKED, BN_CLICKED}));

    // The log is shared by both buttons, so it is emptied before the second sequence is compared.
    parent->messages.clear();
    CButton* plain = make(43, BS_PUSHBUTTON, QRect(10, 40, 60, 20));
    doubleClick(plain, QPoint(5, 5));
    EXPECT_EQ(codes(), (std::vector<unsigned>{BN_CLICKED, BN_CLICKED}));
}

TEST_F(ButtonTest, FrameworkCheckBoxesToggleAndRadioGroupsKeepOneChecked) {
    // WS_GROUP on the check box, on r1 and on other splits the five buttons into three groups:
    // check alone, r1 to r3, and other alone.
    CButton* check = make(50, BS_AUTOCHECKBOX | WS_GROUP);
    click(check, QPoint(5, 5));
    EXPECT_EQ(check->GetCheck(), BST_CHECKED);
    EXPECT_EQ(check->sendMessage(BM_GETCHECK), BST_CHECKED);
    click(check, QPoint(5, 5));
    EXPECT_EQ(check->GetCheck(), BST_UNCHECKED);

    CButton* r1 = make(51, BS_AUTORADIOBUTTON | WS_GROUP, QRect(10, 40, 60, 20));
    CButton* r2 = make(52, BS_AUTORADIOBUTTON, QRect(10, 70, 60, 20));
    CButton* r3 = make(53, BS_AUTORADIOBUTTON, QRect(10, 100, 60, 20));
    CButton* other = make(54, BS_AUTORADIOBUTTON | WS_GROUP, QRect(10, 130, 60, 20));
    other->SetCheck(BST_CHECKED);
    // This click checks r1, so the unchecked r1 below is the work of the click on r2 and not just
    // its initial state.
    click(r1, QPoint(5, 5));
    click(r2, QPoint(5, 5));
    EXPECT_EQ(r1->GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(r2->GetCheck(), BST_CHECKED);
    EXPECT_EQ(r3->GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(other->GetCheck(), BST_CHECKED);

    // A push button has no check.
    CButton* push = make(55, BS_PUSHBUTTON, QRect(100, 10, 60, 20));
    push->SetCheck(BST_CHECKED);
    EXPECT_EQ(push->GetCheck(), BST_UNCHECKED);
}

TEST_F(ButtonTest, DialogGroupRunsFromTheControlToTheNextGroupAndWraps) {
    CButton* a = make(60, BS_PUSHBUTTON | WS_GROUP);
    CButton* b = make(61, BS_PUSHBUTTON);
    CButton* c = make(62, BS_PUSHBUTTON);
    CButton* d = make(63, BS_PUSHBUTTON | WS_GROUP);
    CButton* e = make(64, BS_PUSHBUTTON);
    // The walk starts at b, takes c, stops before d because d has WS_GROUP, and wraps round to a,
    // the start of the group. The argument comes first in the result, so the same three buttons
    // asked from a give a, b, c.
    EXPECT_EQ(DialogGroup(b), (std::vector<Window*>{b, c, a}));
    EXPECT_EQ(DialogGroup(a), (std::vector<Window*>{a, b, c}));
    EXPECT_EQ(DialogGroup(e), (std::vector<Window*>{e, d}));

    CButton lone;
    // A button without a parent has no siblings to walk, and the result is the button itself
    // rather than an empty list.
    EXPECT_EQ(DialogGroup(&lone), (std::vector<Window*>{&lone}));
}

TEST_F(ButtonTest, CreateNeedsAParentAndTakesTheStyle) {
    CButton orphan;
    EXPECT_FALSE(orphan.Create("x", BS_PUSHBUTTON, QRect(0, 0, 10, 10), nullptr, 1));
    CButton* hidden = make(70, BS_PUSHBUTTON | WS_DISABLED);
    // make() adds WS_VISIBLE, so the button is hidden by hand; the checks below then hold for a
    // button that is both hidden and disabled.
    hidden->hide();
    EXPECT_FALSE(hidden->isEnabled());
    EXPECT_TRUE(hidden->IsSubclassed());
    EXPECT_EQ(hidden->GetDlgCtrlID(), 70);
    EXPECT_EQ(hidden->GetStyle() & BS_TYPEMASK, BS_PUSHBUTTON);
    EXPECT_EQ(ControlStyle(hidden), hidden->GetStyle());
    // Only tab stops take the focus from the Tab key; every button takes it when clicked.
    EXPECT_EQ(hidden->focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(make(71, BS_PUSHBUTTON | WS_TABSTOP)->focusPolicy(), Qt::StrongFocus);
}

// A button that takes the focus itself in its press handler, after noting its state.
class SelfFocusingButton : public CButton {
public:
    // With NoFocus Qt does not focus the widget on a click, which leaves that to mousePressEvent.
    SelfFocusingButton() { setFocusPolicy(Qt::NoFocus); }
    bool focusedBeforePress = false;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // Read before setFocus, as afterwards it would be true in any case. It tells whether
        // something else had already given the button the focus.
        focusedBeforePress = hasFocus();
        setFocus(Qt::MouseFocusReason);
        CButton::mousePressEvent(event);
    }
};

TEST_F(ButtonTest, TheTabStopStyleLeavesTheClickFocusToTheClass) {
    CButton* plain = make(72, BS_PUSHBUTTON | WS_TABSTOP);
    // ModifyStyle takes the bits to remove first and the bits to add second. Dropping the tab stop
    // takes away only the Tab part of StrongFocus, so ClickFocus remains.
    plain->ModifyStyle(WS_TABSTOP, 0);
    EXPECT_EQ(plain->focusPolicy(), Qt::ClickFocus);

    auto* own = new SelfFocusingButton;
    own->setParent(parent.get());
    ASSERT_TRUE(
        own->Create("Own", BS_PUSHBUTTON | WS_VISIBLE, QRect(100, 10, 60, 20), parent.get(), 73));
    EXPECT_EQ(own->focusPolicy(), Qt::NoFocus);
    own->ModifyStyle(0, WS_TABSTOP);
    // The style adds the Tab part to the class's own NoFocus and gives TabFocus, not the
    // StrongFocus of an ordinary button.
    EXPECT_EQ(own->focusPolicy(), Qt::TabFocus);
    own->ModifyStyle(WS_TABSTOP, 0);
    EXPECT_EQ(own->focusPolicy(), Qt::NoFocus);

    // The click leaves the focus to the press handler.
    plain->setFocus();
    click(own, QPoint(5, 5));
    EXPECT_FALSE(own->focusedBeforePress);
    EXPECT_TRUE(own->hasFocus());
}

}  // namespace
