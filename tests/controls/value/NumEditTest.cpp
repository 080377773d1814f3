// The typed numeric edit in a window: what it shows, when it commits (focus loss, Enter through
// the panel, clicks), what a read returns while text is pending, its look, its partner slider
// and its overlay button.
#include "controls/value/NumEdit.h"
#include "controls/value/ValueType.h"
#include "model/Globals.h"
#include "platform/Gdi.h"
#include "tests/controls/value/MessageRecorder.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <memory>

namespace {

constexpr int kEditId = 2827;

// A panel with one numeric edit and a plain edit to take the focus away.
struct EditFixture : ::testing::Test {
    MessageRecorder panel;
    CNumEdit* edit = new CNumEdit(&panel);
    QLineEdit* other = new QLineEdit(&panel);

    void SetUp() override {
        edit->setCtrlId(kEditId);
        edit->setGeometry(10, 10, 93, 18);
        other->setGeometry(10, 60, 93, 18);
        ASSERT_TRUE(panel.showActive());
        // The window gives its first tab stop the focus; the tests start with it elsewhere.
        other->setFocus();
        panel.clear();
    }
    void TearDown() override { ChineseUi = 0; }

    // The output level edit: 0..600, 0.1 dB steps, 0 shows OFF.
    void MakeLevelEdit() {
        edit->SetRange(0, 600);
        edit->SetScale(0.1);
        edit->SetOffset(60.0);
        edit->SetType(NUM_LEVEL_DB, QString());
    }
    void FocusEdit() {
        edit->editControl()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(edit->editControl()->hasFocus());
    }
    void TypeIntoEdit(const QString& text) {
        FocusEdit();
        edit->editControl()->selectAll();
        QTest::keyClicks(edit->editControl(), text);
    }
    void TabAway() {
        QTest::keyClick(edit->editControl(), Qt::Key_Tab);
        ASSERT_FALSE(edit->editControl()->hasFocus());
    }
    QString Text() const { return edit->GetWindowText(); }
};

// A slider stand-in: records the focus look the edit asks for.
class FakePartner : public QObject, public CNumEditPartner {
public:
    std::vector<bool> calls;
    void SetFocusState(bool focused) override { calls.push_back(focused); }
};

// An overlay stand-in: a child window that records what the edit asks of it.
class FakeOverlay : public platform::Window, public CNumEditOverlay {
public:
    platform::Window* OverlayWindow() override { return this; }
    bool pressed = false;
    int buddyId = 0;
    CNumSpin* spin = nullptr;
    std::uint32_t style = 0;
    bool Create(const QString& caption, std::uint32_t s, const platform::CRect& rect,
                platform::Window* parent, unsigned id) override {
        if (!parent) return false;
        setParent(parent);
        setGeometry(rect.toQRect());
        setCtrlId(static_cast<int>(id));
        setWindowTitle(caption);
        style = s;
        setVisible((s & platform::WS_VISIBLE) != 0);
        return true;
    }
    void SetPressed(bool p) override { pressed = p; }
    void SetBuddy(int id, CNumSpin* s) override {
        buddyId = id;
        spin = s;
    }
};

TEST_F(EditFixture, ShowsTheValueByItsTypeAndIgnoresValuesOutOfRange) {
    MakeLevelEdit();
    EXPECT_EQ(Text(), "OFF");
    edit->SetValue(1);
    EXPECT_EQ(Text(), "-59.9dB");
    edit->SetValue(600);
    EXPECT_EQ(Text(), "0.0dB");

    // Out of range: nothing changes and nobody is told.
    edit->SetValue(601);
    EXPECT_EQ(edit->GetValue(), 600);
    EXPECT_EQ(Text(), "0.0dB");
    edit->SetValue(-1);
    EXPECT_EQ(edit->GetValue(), 600);
    EXPECT_TRUE(panel.messages.empty());

    // A new range resets the value but leaves the text until the next redraw.
    edit->SetRange(0, 600);
    EXPECT_EQ(edit->GetValue(), 0);
    EXPECT_EQ(Text(), "0.0dB");
    edit->UpdateText();
    EXPECT_EQ(Text(), "OFF");

    // The type and the temperature redraw at once.
    edit->SetRange(0, 960);
    edit->SetValue(480);
    edit->SetType(NUM_DELAY_CM, "CM");
    EXPECT_EQ(Text(), "346CM");
    edit->SetTemperature(50);  // 0 degrees: slower sound, shorter distance
    EXPECT_EQ(Text(), "331CM");
    EXPECT_TRUE(panel.messages.empty());
}

TEST_F(EditFixture, TheTypingLimitCutsTypedTextButNotAShownValue) {
    // The output panel limits its level edit to 6 characters; "-15.0dB" has 7.
    MakeLevelEdit();
    edit->SetLimitText(6);
    edit->SetValue(450);
    EXPECT_EQ(Text(), "-15.0dB");
    // Typing cannot go past the limit.
    TypeIntoEdit("-12.5dBXYZ");
    EXPECT_EQ(edit->editControl()->text(), "-12.5d");
    TabAway();
    EXPECT_EQ(edit->GetValue(), 475);
    EXPECT_EQ(Text(), "-12.5dB");
}

// Junk typed over a value is refused: nothing is committed, the value stays and the field
// shows it again, whether the focus leaves or the panel reads the edit first.
TEST_F(EditFixture, TextWithoutANumberIsRefusedAndTheValueShownAgain) {
    MakeLevelEdit();
    edit->SetValue(450);
    for (const char* junk : {"abc", "x", "-", "dB"}) {
        TypeIntoEdit(junk);
        TabAway();
        EXPECT_EQ(panel.commits(kEditId), 0) << junk;
        EXPECT_EQ(Text(), "-15.0dB") << junk;
        EXPECT_FALSE(edit->IsEdited()) << junk;
        EXPECT_EQ(edit->GetValue(), 450) << junk;

        TypeIntoEdit(junk);
        EXPECT_EQ(edit->GetValue(), 450) << junk;
        EXPECT_EQ(Text(), "-15.0dB") << junk;
        TabAway();
        EXPECT_EQ(panel.commits(kEditId), 0) << junk;
    }
    // Emptied and left: the same.
    FocusEdit();
    edit->editControl()->selectAll();
    QTest::keyClick(edit->editControl(), Qt::Key_Backspace);
    TabAway();
    EXPECT_EQ(panel.commits(kEditId), 0);
    EXPECT_EQ(Text(), "-15.0dB");
    // A number in front of junk is still a number.
    TypeIntoEdit("-12.5abc");
    TabAway();
    EXPECT_EQ(panel.commits(kEditId), 1);
    EXPECT_EQ(edit->GetValue(), 475);
}

TEST_F(EditFixture, TypedTextCommitsOnceWhenTheFocusLeaves) {
    MakeLevelEdit();
    TypeIntoEdit("-12.5");
    EXPECT_TRUE(edit->IsEdited());
    EXPECT_TRUE(panel.messages.empty());

    TabAway();
    ASSERT_EQ(panel.commits(kEditId), 1);
    const RecordedMessage& m = panel.messages.back();
    EXPECT_EQ(m.wParam, platform::MAKEWPARAM(kEditId, 0));
    EXPECT_EQ(m.lParam, CommitLParam(edit));
    EXPECT_EQ(Text(), "-12.5dB");  // rewritten by the display rule
    EXPECT_FALSE(edit->IsHighlighted());

    // Edited stays set until a read: the next focus loss commits again...
    FocusEdit();
    TabAway();
    EXPECT_EQ(panel.commits(kEditId), 2);
    // ...and after a read, passing through sends nothing.
    EXPECT_EQ(edit->GetValue(), 475);
    EXPECT_FALSE(edit->IsEdited());
    FocusEdit();
    TabAway();
    EXPECT_EQ(panel.commits(kEditId), 2);
}

TEST_F(EditFixture, TheParentReadsTheNewValueInItsCommitHandler) {
    MakeLevelEdit();
    int seen = -1;
    panel.onReceive = [&](const RecordedMessage& m) {
        if (m.msg == platform::WM_COMMAND) seen = edit->GetValue();
    };
    TypeIntoEdit("OFF");
    other->setFocus();
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(Text(), "OFF");

    TypeIntoEdit("-6");
    other->setFocus();
    EXPECT_EQ(seen, 540);
    EXPECT_EQ(Text(), "-6.0dB");
}

TEST_F(EditFixture, ReadingWhileTextIsPendingParsesWithoutCommitting) {
    edit->SetRange(0, 960);
    edit->SetType(NUM_DELAY_MS, "MS");
    edit->SetValue(480);

    // Beyond 20 ms the read keeps the last good value; the focus loss then stores max.
    TypeIntoEdit("25");
    EXPECT_EQ(edit->GetValue(), 480);
    EXPECT_FALSE(edit->IsEdited());
    EXPECT_EQ(Text(), "25");  // a read never rewrites the text
    QTest::keyClicks(edit->editControl(), "0");
    EXPECT_TRUE(edit->IsEdited());
    other->setFocus();
    EXPECT_EQ(edit->GetValue(), 960);
    EXPECT_EQ(Text(), "20.000MS");

    // Letters after the number are read past; the edit has no character filter.
    panel.clear();
    edit->SetRange(0, 100);
    edit->SetType(NUM_INT_PLAIN, QString());
    TypeIntoEdit("12abc");
    EXPECT_EQ(Text(), "12abc");
    EXPECT_EQ(edit->GetValue(), 12);
    EXPECT_TRUE(panel.messages.empty());
}

TEST_F(EditFixture, DoubleByteCharactersAreDroppedAsTheyAreTyped) {
    edit->SetRange(0, 100);
    edit->SetType(NUM_INT_PLAIN, QString());
    TypeIntoEdit("1");
    for (const char* typed : {"关", "2", "闭"}) {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8(typed));
        QApplication::sendEvent(edit->editControl(), &key);
    }
    EXPECT_EQ(Text(), "12");
    EXPECT_EQ(edit->GetValue(), 12);
}

TEST_F(EditFixture, TheTextLimitHoldsTypingOnlyNotTheShownValue) {
    MakeLevelEdit();
    edit->SetLimitText(6);
    edit->SetValue(450);
    EXPECT_EQ(Text(), "-15.0dB");  // longer than the limit, shown whole
    FocusEdit();
    edit->editControl()->end(false);
    QTest::keyClicks(edit->editControl(), "9");
    EXPECT_EQ(Text(), "-15.0dB");  // no character added beyond the limit
    QTest::keyClick(edit->editControl(), Qt::Key_Backspace);
    EXPECT_EQ(Text(), "-15.0d");  // deleting always works
    TypeIntoEdit("-123456");
    EXPECT_EQ(Text(), "-12345");
}

TEST_F(EditFixture, AClickCommitsBeforeTheFocusMovesAndSelectsTheText) {
    MakeLevelEdit();
    edit->SetValue(475);
    bool focusedAtCommit = true;
    panel.onReceive = [&](const RecordedMessage&) {
        focusedAtCommit = edit->editControl()->hasFocus();
    };
    QTest::mouseClick(edit->editControl(), Qt::LeftButton, {}, QPoint(40, 9));
    EXPECT_EQ(panel.commits(kEditId), 1);
    EXPECT_FALSE(focusedAtCommit);
    EXPECT_TRUE(edit->editControl()->hasFocus());
    EXPECT_TRUE(edit->IsHighlighted());
    EXPECT_EQ(edit->editControl()->selectedText(), "-12.5dB");

    // A second click places the caret and tells the parent again.
    QTest::mouseClick(edit->editControl(), Qt::LeftButton, {}, QPoint(40, 9));
    EXPECT_EQ(panel.commits(kEditId), 2);
    EXPECT_TRUE(focusedAtCommit);
    EXPECT_FALSE(edit->editControl()->hasSelectedText());
    EXPECT_FALSE(edit->IsEdited());
}

TEST_F(EditFixture, ADoubleClickSelectsTheWholeText) {
    edit->SetRange(0, 960);
    edit->SetType(NUM_DELAY_MS, "MS");
    edit->SetValue(480);
    QTest::mouseClick(edit->editControl(), Qt::LeftButton, {}, QPoint(40, 9));
    QTest::mouseDClick(edit->editControl(), Qt::LeftButton, {}, QPoint(20, 9));
    QCoreApplication::processEvents();  // the posted focus message
    EXPECT_EQ(edit->editControl()->selectedText(), "10.000MS");
}

TEST_F(EditFixture, AnInactiveEditTakesClicksWithoutTellingTheParent) {
    MakeLevelEdit();
    edit->SetActive(false);
    EXPECT_EQ(edit->CtlColor().text, platform::RGB(200, 200, 200));

    TypeIntoEdit("-6");
    QTest::mouseClick(edit->editControl(), Qt::LeftButton, {}, QPoint(40, 9));
    // The click itself reports nothing; the posted focus loss parses the typed text and commits
    // it (the one commit), and ends the focus look although the caret stays.
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.commits(kEditId), 1);
    EXPECT_EQ(Text(), "-6.0dB");
    EXPECT_FALSE(edit->IsHighlighted());
    EXPECT_TRUE(edit->editControl()->hasFocus());
}

// Panels move the focus on Enter (their key filter); the edit leaves Enter to them, and the
// focus loss commits.
class EnterMovesFocusPanel : public MessageRecorder {
public:
    QWidget* next = nullptr;
    int enters = 0;

protected:
    bool preTranslateKey(QKeyEvent* e) override {
        if (e->type() == QEvent::KeyPress &&
            (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
            ++enters;
            next->setFocus();
        }
        return false;
    }
};

TEST(NumEditEnter, EnterInAPanelThatMovesTheFocusCommitsTheTypedValue) {
    EnterMovesFocusPanel panel;
    auto* edit = new CNumEdit(&panel);
    auto* other = new QLineEdit(&panel);
    panel.next = other;
    panel.setKeyFilter(true);
    edit->setCtrlId(5200);
    edit->setGeometry(10, 10, 80, 18);
    other->setGeometry(10, 40, 80, 18);
    ASSERT_TRUE(panel.showActive());
    edit->SetRange(20, 20000);
    edit->SetType(NUM_FREQ_HZ, QString());
    edit->SetValue(1000);

    edit->editControl()->setFocus();
    edit->editControl()->selectAll();
    QTest::keyClicks(edit->editControl(), "1250");
    QTest::keyClick(edit->editControl(), Qt::Key_Return);
    EXPECT_EQ(panel.enters, 1);
    EXPECT_EQ(panel.commits(5200), 1);
    EXPECT_EQ(edit->GetValue(), 1250);
    EXPECT_EQ(edit->GetWindowText(), "1250Hz");
}

TEST_F(EditFixture, TheHighlightFollowsTheFocusAndColoursFollowTheState) {
    using platform::RGB;
    EXPECT_EQ(edit->CtlColor().text, RGB(255, 255, 255));
    EXPECT_FALSE(edit->CtlColor().filled);

    FocusEdit();
    CNumEdit::Colors c = edit->CtlColor();
    EXPECT_TRUE(edit->IsHighlighted());
    EXPECT_TRUE(c.filled);
    EXPECT_EQ(c.background, RGB(137, 172, 209));
    EXPECT_EQ(c.text, RGB(0, 0, 0));
    other->setFocus();
    EXPECT_FALSE(edit->IsHighlighted());

    // A slider or graph switches the highlight from outside.
    edit->SetHighlight(true);
    EXPECT_TRUE(edit->CtlColor().filled);
    edit->SetHighlight(false);
    EXPECT_FALSE(edit->CtlColor().filled);

    // The input-noise dialog's edits sit on a light ground.
    edit->setCtrlId(3582);
    EXPECT_EQ(edit->CtlColor().text, RGB(0, 0, 0));
    edit->setCtrlId(2818);
    EXPECT_EQ(edit->CtlColor().text, RGB(255, 255, 255));
}

TEST_F(EditFixture, ThePartnerSliderFollowsTheFocusWhileItLives) {
    auto partner = std::make_unique<FakePartner>();
    edit->SetPartner(partner.get());
    FocusEdit();
    other->setFocus();
    EXPECT_EQ(partner->calls, (std::vector<bool>{true, false}));

    partner.reset();  // a destroyed slider is no partner any more
    EXPECT_EQ(edit->GetPartner(), nullptr);
    FocusEdit();
    other->setFocus();
    EXPECT_FALSE(edit->IsHighlighted());
}

TEST_F(EditFixture, AReadOnlyEditShowsItsOverlayWithTheSameText) {
    edit->SetRange(0, 960);
    edit->SetType(NUM_DELAY_MS, "MS");
    auto owned = std::make_unique<FakeOverlay>();
    FakeOverlay* overlay = owned.get();
    ASSERT_TRUE(edit->CreateOverlay(4016, std::move(owned)));
    EXPECT_EQ(edit->Overlay(), overlay);
    EXPECT_EQ(overlay->parentWidget(), edit);
    EXPECT_EQ(overlay->ctrlId(), 4016);
    EXPECT_EQ(overlay->geometry(), edit->rect());
    EXPECT_EQ(overlay->style, platform::WS_CHILD | platform::WS_VISIBLE | platform::BS_TOP);
    EXPECT_TRUE(overlay->isHidden());
    // One overlay per edit.
    EXPECT_FALSE(edit->CreateOverlay(4017, std::make_unique<FakeOverlay>()));

    edit->SetStepSpin(2828, nullptr);
    EXPECT_EQ(overlay->buddyId, 2828);

    edit->SetReadOnly(true);
    edit->SetValue(480);
    EXPECT_FALSE(overlay->isHidden());
    EXPECT_EQ(overlay->windowTitle(), "10.000MS");

    // The read-only edit takes the focus: the overlay looks pressed, the text is not selected.
    FocusEdit();
    EXPECT_TRUE(overlay->pressed);
    EXPECT_FALSE(edit->editControl()->hasSelectedText());
    other->setFocus();
    EXPECT_FALSE(overlay->pressed);

    // The overlay's posted press brings the focus back to the edit, which tells the parent.
    edit->postMessage(WM_LBUTTONDOWN, 0, 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(edit->editControl()->hasFocus());
    EXPECT_TRUE(overlay->pressed);
    EXPECT_EQ(panel.commits(kEditId), 1);

    edit->SetReadOnly(false);
    EXPECT_TRUE(overlay->isHidden());
}

TEST_F(EditFixture, TheLanguageSwitchRewritesOffTextsAndDelayUnits) {
    MakeLevelEdit();
    ChineseUi = 1;
    edit->UpdateOffText();
    EXPECT_EQ(Text(), "关闭");
    ChineseUi = 0;
    edit->UpdateOffText();
    EXPECT_EQ(Text(), "OFF");
    edit->SetValue(600);
    ChineseUi = 1;
    edit->UpdateOffText();
    EXPECT_EQ(Text(), "0.0dB");  // not an OFF text: left alone

    ChineseUi = 0;
    edit->SetRange(0, 960);
    edit->SetType(NUM_DELAY_MS, "MS");
    edit->SetValue(480);
    EXPECT_EQ(Text(), "10.000MS");
    ChineseUi = 1;
    edit->UpdateOffText();
    EXPECT_EQ(Text(), QString::fromUtf8("10.000毫秒"));
}

TEST_F(EditFixture, ShowEditKeepsTheLogicalShownFlag) {
    struct Case {
        const char* name;
        bool shownBefore;
        bool visibleBefore;
        int command;
        int result;
        bool shownAfter;
        bool visibleAfter;
    };
    const Case cases[] = {
        {"hide while shown", true, true, CNumEdit::SW_HIDE, 1, false, false},
        {"show while hidden", false, false, CNumEdit::SW_SHOW, 0, true, true},
        {"show while shown but not visible", true, false, CNumEdit::SW_SHOW, 0, true, true},
        {"hide while hidden but visible", false, true, CNumEdit::SW_HIDE, 1, false, false},
        {"show while shown and visible", true, true, CNumEdit::SW_SHOW, 1, true, true},
        {"hide while hidden and not visible", false, false, CNumEdit::SW_HIDE, 0, false, false},
        {"another command", true, false, 8, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reach the starting state through ShowEdit and the window's own show and hide.
        edit->ShowEdit(c.shownBefore ? CNumEdit::SW_SHOW : CNumEdit::SW_HIDE);
        edit->setVisible(c.visibleBefore);
        EXPECT_EQ(edit->ShowEdit(c.command), c.result);
        EXPECT_EQ(edit->IsShown(), c.shownAfter);
        EXPECT_EQ(!edit->isHidden(), c.visibleAfter);
    }
}

TEST_F(EditFixture, StepValueAndCommitDelayTextCommitAtOnce) {
    edit->SetRange(0, 960);
    edit->SetType(NUM_DELAY_MS, "MS");
    edit->SetValue(959);
    edit->StepValue(5);
    EXPECT_EQ(edit->GetValue(), 960);
    EXPECT_EQ(Text(), "20.000MS");
    EXPECT_EQ(panel.commits(kEditId), 1);

    TypeIntoEdit("0.104");
    EXPECT_EQ(edit->CommitDelayText(), 5);
    EXPECT_EQ(Text(), "0.104MS");
    EXPECT_EQ(panel.commits(kEditId), 2);

    // Not a delay: CommitDelayText leaves typed text alone.
    edit->SetRange(0, 100);
    edit->SetType(NUM_INT_PLAIN, QString());
    TypeIntoEdit("40");
    EXPECT_EQ(edit->CommitDelayText(), 0);
    EXPECT_EQ(Text(), "40");
    EXPECT_EQ(panel.commits(kEditId), 2);
}

}  // namespace

TEST_F(EditFixture, TheTextLimitHoldsBackTypingButNeverCutsTheProgramsText) {
    // The limiter threshold edit: "-20.0dBu" is eight characters, its limit seven.
    edit->SetRange(0, 420);
    edit->SetScale(0.1);
    edit->SetOffset(30.0);
    edit->SetType(NUM_THRESHOLD_DBU, QString());
    edit->SetLimitText(7);
    edit->SetValue(100);
    EXPECT_EQ(edit->GetWindowText(), "-20.0dBu");

    edit->SetLimitText(4);
    EXPECT_EQ(edit->GetWindowText(), "-20.0dBu") << "a later limit does not cut it either";
    edit->SetWindowText(QString());
    edit->editControl()->setFocus();
    QTest::keyClicks(edit->editControl(), "123456");
    EXPECT_EQ(edit->editControl()->text(), "1234");
}

// ---- the font the value is written in ----------------------------------------------------------

// An edit made inside a window of a large font and then given a small one writes in the small
// one; a value wider than its field is written narrower or smaller, from its first character,
// never cut.
TEST(NumEditFont, TheEditsFontReachesItsTextAndAWideValueShrinksToFit) {
    platform::Window window;
    window.setFont(platform::makeFont(QStringLiteral("Arial"), -20, 400));
    auto* edit = new CNumEdit(&window);
    edit->SetRange(20, 20000);
    edit->SetScale(1.0);
    edit->SetType(NUM_FREQ_INT, QString());
    edit->setGeometry(0, 0, 28, 14);
    const QFont small = platform::makeFont(QStringLiteral("Arial"), 12, 400);
    edit->setFont(small);
    window.resize(100, 40);
    window.show();

    struct Case {
        int value;
        bool fitsAsIs;
    };
    for (const Case c : {Case{1000, true}, Case{20000, false}, Case{63, true}}) {
        edit->SetValue(c.value);
        QLineEdit* control = edit->editControl();
        const QString text = control->text();
        EXPECT_EQ(text, QString::number(c.value));
        const QFont shown = control->font();
        EXPECT_LE(shown.pixelSize(), small.pixelSize()) << c.value;
        EXPECT_EQ(shown == small, c.fitsAsIs) << c.value;
        EXPECT_LE(QFontMetrics(shown).horizontalAdvance(text), edit->width()) << c.value;
        EXPECT_EQ(control->cursorPosition(), 0) << c.value;  // the first character in sight
    }
}

// Fields that stand side by side keep a margin: a value that would come closer to the field's
// edges is written in the narrow cut of the face at the row's size first, and smaller only when
// even that is too wide. A value with room to spare keeps the edit's font.
TEST(NumEditFont, AFitMarginKeepsAValueClearOfTheFieldsEdges) {
    platform::Window window;
    auto* edit = new CNumEdit(&window);
    edit->SetRange(20, 20000);
    edit->SetScale(1.0);
    edit->SetType(NUM_FREQ_INT, QString());
    edit->setGeometry(0, 0, 31, 17);
    const QFont font = platform::makeFont(QStringLiteral("Arial"), 12, 400);
    edit->setFont(font);
    window.resize(100, 40);
    window.show();

    struct Case {
        int margin;
        int value;
        bool narrow;
        int pixels;
    };
    const int px = font.pixelSize();
    const QString regular = font.families().value(0);
    const QString narrow = platform::narrowFont(font).families().value(0);
    ASSERT_NE(regular, narrow);
    for (const Case c : {Case{0, 20000, false, px}, Case{3, 20000, true, px},
                         Case{3, 1250, false, px}, Case{5, 20000, true, px - 2}}) {
        SCOPED_TRACE(testing::Message() << c.margin << " " << c.value);
        edit->SetFitMargin(c.margin);
        edit->SetValue(c.value);
        const QFont shown = edit->editControl()->font();
        EXPECT_EQ(shown.families().value(0), c.narrow ? narrow : regular);
        EXPECT_EQ(shown.pixelSize(), c.pixels);
        EXPECT_LE(QFontMetrics(shown).horizontalAdvance(QString::number(c.value)),
                  edit->width() - 2 * c.margin);
    }
}
