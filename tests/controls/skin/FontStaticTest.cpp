// The text label: style words and alignment, repainting the parent under it, the background
// fill, blinking, the value text, font failure and click reports.
#include "controls/skin/FontStatic.h"

#include "SkinTestSupport.h"
#include "controls/skin/StaticText.h"
#include "model/Globals.h"
#include "platform/AfxMessageBox.h"
#include "tests/support/WaitScale.h"

#include <gtest/gtest.h>

#include <memory>

using namespace platform;
using namespace skintest;

namespace {

// Places a CFontStatic over a RecordingParent with a known skin and checks the label's flags, its
// pixels and who repaints. A label without a fill is transparent, so a change must also repaint
// the parent beneath it; parent->painted collects that region, and PaintCounter counts the label's
// own paints. Tests reset these records, make one change, and run the event loop where the repaint
// is queued. Where a paint must happen at once, they check without running the loop. The font
// failure test builds its own windows, because its label must fail from the first paint on.
class FontStaticTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent = std::make_unique<RecordingParent>(300, 120);
        label = new CFontStatic(parent.get());
        label->setCtrlId(2770);
        label->setGeometry(20, 30, 200, 30);
        label->SetText("Sub");
        showAndSettle(parent.get());
    }

    std::unique_ptr<RecordingParent> parent;
    CFontStatic* label = nullptr;
};

// A label whose font cannot be made.
class FontlessStatic : public CFontStatic {
public:
    using CFontStatic::CFontStatic;

protected:
    // Forces the failure path without depending on the fonts of the machine.
    bool CreateLabelFont(QFont*) const override { return false; }
};

}  // namespace

TEST_F(FontStaticTest, SameColourStoresOnlyTheHeight) {
    PaintCounter labelPaints(label);
    parent->painted = QRegion();
    // The first call on a new label with black: nothing but the height changes.
    label->SetFontStyle(QString(), 18, RGB(0, 0, 0), CFontStatic::StyleRight);
    QCoreApplication::processEvents();
    EXPECT_EQ(label->GetFontHeight(), 18);
    // Right alignment was asked for, yet the label stays centred. Black is already its colour, so
    // the call stops after storing the height, with no new style and no paint.
    EXPECT_TRUE(label->IsCentred());
    EXPECT_FALSE(label->IsAlignRight());
    EXPECT_EQ(labelPaints.count, 0);
    EXPECT_TRUE(parent->painted.isEmpty());

    // Another colour applies the style and repaints the parent under the label.
    label->SetFontStyle(QString(), 14, RGB(147, 156, 171), CFontStatic::StyleRight);
    // The repaint is only queued, so the region stays empty until the events are processed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(label->IsAlignRight());
    EXPECT_EQ(label->GetTextColor(), RGB(147, 156, 171));
    EXPECT_TRUE(parent->painted.contains(label->geometry()));
    EXPECT_GT(labelPaints.count, 0);
}

TEST_F(FontStaticTest, StyleWordChoosesOneAlignment) {
    struct Case {
        unsigned style;
        bool centre, left, right;
        unsigned dt;
    } cases[] = {
        {0xA0, true, false, false, DT_CENTER},  // centre wins over right
        {0xC0, false, false, true, DT_RIGHT},   // right wins over left
        {0x40, false, true, false, DT_LEFT},
        {0x01, false, false, false, DT_CENTER},  // no alignment bit: all clear, painted centred
    };
    // The words combine 0x20 for centre, 0x40 for left and 0x80 for right. They are applied to the
    // same label in turn, so a flag left over from the word before would fail the next round.
    for (const Case& c : cases) {
        label->ApplyStyle(c.style);
        EXPECT_EQ(label->IsCentred(), c.centre) << std::hex << c.style;
        EXPECT_EQ(label->IsAlignLeft(), c.left) << std::hex << c.style;
        EXPECT_EQ(label->IsAlignRight(), c.right) << std::hex << c.style;
        // DT_LEFT is 0 and cannot be tested as a bit; left alignment shows as neither DT_CENTER
        // nor DT_RIGHT being set.
        EXPECT_EQ(label->TextFormat() & (DT_CENTER | DT_RIGHT), c.dt) << std::hex << c.style;
        EXPECT_EQ(label->TextFormat() & (DT_SINGLELINE | DT_VCENTER | DT_NOCLIP),
                  unsigned(DT_SINGLELINE | DT_VCENTER | DT_NOCLIP));
    }
}

TEST_F(FontStaticTest, PaintsWhereItsAlignmentSays) {
    // A plain white fill hides the skin, so any other colour in the picture is ink of the text.
    label->SetBkColor(RGB(255, 255, 255));
    const QRect all(0, 0, label->width(), label->height());

    label->ApplyStyle(CFontStatic::StyleRight);
    const auto right = inkColumns(snap(label), all, RGB(255, 255, 255));
    label->ApplyStyle(CFontStatic::StyleCentre);
    const auto centre = inkColumns(snap(label), all, RGB(255, 255, 255));
    // The left flag is tested first: a right-aligned label with left set paints on the left.
    label->ApplyStyle(CFontStatic::StyleRight);
    // In a style word right wins over left, but painting looks at the left flag first.
    label->SetAlignLeft(true);
    const auto left = inkColumns(snap(label), all, RGB(255, 255, 255));

    // A negative column would also pass the "less than 4" check below, so a label that painted no
    // text must be caught here.
    ASSERT_GE(left.first, 0);
    EXPECT_LT(left.first, 4);
    EXPECT_GT(right.second, label->width() - 5);
    // Together with the next line this puts the three texts side by side without overlap, which
    // holds for any font narrow enough for the label.
    EXPECT_GT(centre.first, left.second);
    EXPECT_LT(centre.second, right.first);
}

TEST_F(FontStaticTest, TextChangeRepaintsTheParentUnderIt) {
    parent->painted = QRegion();
    label->SetText("A much longer caption");
    QCoreApplication::processEvents();
    EXPECT_TRUE(parent->painted.contains(label->geometry()));

    // Without a fill the skin shows through wherever there is no glyph.
    const QImage image = snap(parent.get());
    const QRect g = label->geometry();
    // The points lie one pixel inside two opposite corners, where the centred text does not reach,
    // so the parent's skin must be seen there unchanged.
    EXPECT_EQ(px(image, g.left() + 1, g.top() + 1), skinAt(g.left() + 1, g.top() + 1));
    EXPECT_EQ(px(image, g.right() - 1, g.bottom() - 1), skinAt(g.right() - 1, g.bottom() - 1));
}

TEST_F(FontStaticTest, BackgroundFillAndHeightAndRefreshRepaint) {
    PaintCounter labelPaints(label);
    label->SetBkColor(RGB(10, 20, 30));
    EXPECT_TRUE(label->IsFilled());
    EXPECT_GT(labelPaints.count, 0) << "SetBkColor paints at once";
    const QImage image = snap(label);
    // The first and last pixels show that the fill covers the whole label and not just the area
    // behind the text.
    EXPECT_EQ(px(image, 0, 0), RGB(10, 20, 30));
    EXPECT_EQ(px(image, label->width() - 1, label->height() - 1), RGB(10, 20, 30));

    // The unary plus turns each lambda into a plain function pointer. Without it the two would
    // have different types and could not share one list.
    for (auto change :
         {+[](CFontStatic* l) { l->SetFontHeight(20); }, +[](CFontStatic* l) { l->Refresh(); }}) {
        // Emptied in each round, or the repaint from SetFontHeight would also satisfy the check
        // for Refresh.
        parent->painted = QRegion();
        change(label);
        QCoreApplication::processEvents();
        EXPECT_TRUE(parent->painted.contains(label->geometry()));
    }
    EXPECT_EQ(label->GetFontHeight(), 20);
}

TEST_F(FontStaticTest, SetTextColorPaintsAtOnce) {
    PaintCounter labelPaints(label);
    label->SetTextColor(RGB(7, 115, 211));
    EXPECT_GT(labelPaints.count, 0);
    EXPECT_EQ(label->CurrentTextColor(), RGB(7, 115, 211));
    label->SetBkColor(RGB(255, 255, 255));
    // Larger letters have strokes thick enough to show nearly the full text colour. The tolerance
    // of 30 allows for smoothed edges.
    label->SetFontHeight(24);
    EXPECT_GT(countNear(snap(label), label->rect(), RGB(7, 115, 211), 30), 0);
}

TEST_F(FontStaticTest, ValueTextIsTheOffsetValueAndSuffix) {
    // The 20 is subtracted from the value: 5 gives -15 and 20 gives 0, each followed directly by
    // the suffix.
    label->SetValueFormat(0, 0, 20, "dB");
    label->SetValue(5);
    EXPECT_EQ(label->GetText(), "-15dB");
    label->SetValue(20);
    EXPECT_EQ(label->GetText(), "0dB");
}

TEST_F(FontStaticTest, BlinkAlternatesRedAndNearWhiteOnItsTimer) {
    // Dark blue differs from both blink colours, so the last check can tell that the label's own
    // colour came back.
    label->SetTextColor(RGB(0, 0, 128));
    label->StartBlink();
    EXPECT_TRUE(label->hasTimer(CFontStatic::BlinkTimerId));
    EXPECT_FALSE(label->GetBlinkPhase());
    // Blinking starts in the red phase at once, without waiting for the first tick.
    EXPECT_EQ(label->CurrentTextColor(), RGB(255, 0, 0));

    // The timer's first tick, a second later, turns the text near-white.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return label->GetBlinkPhase(); }, testsupport::ScaledWaitMs(10000)));
    EXPECT_EQ(label->CurrentTextColor(), RGB(250, 250, 250));

    // Created after the blinking has been seen, and no events run before the check, so a counted
    // paint comes from StopBlink itself.
    PaintCounter labelPaints(label);
    label->StopBlink();
    EXPECT_GT(labelPaints.count, 0) << "stopping paints at once";
    EXPECT_FALSE(label->hasTimer(CFontStatic::BlinkTimerId));
    EXPECT_FALSE(label->IsBlinking());
    // Blinking replaces the colour only while it runs; the stored text colour is never
    // overwritten.
    EXPECT_EQ(label->CurrentTextColor(), RGB(0, 0, 128));
}

TEST_F(FontStaticTest, ClickIsReportedAfterSubclassing) {
    // The style passed in has no SS_NOTIFY. The label adds it itself, since a static control
    // reports clicks only with that bit.
    label->PreSubclassWindow(SS_LEFT);
    EXPECT_TRUE(label->GetStyle() & SS_NOTIFY);
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(5, 5));
    const auto commands = parent->of(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    // wParam carries the control's id in the low word and the notice code in the high word, as
    // with any WM_COMMAND from a control.
    EXPECT_EQ(LOWORD(commands[0].wParam), 2770u);
    EXPECT_EQ(HIWORD(commands[0].wParam), skin::STN_CLICKED);
}

TEST(FontStaticFailure, ReportsAFontThatCannotBeMadeOnceAndDrawsNoText) {
    struct Seen {
        QString text;
        unsigned type;
        int code;
    };
    std::vector<Seen> seen;
    // Takes the place of the real box, which would wait for a click, and records what would have
    // been shown.
    setMessageBoxHandler([&](const QString& text, unsigned type, int code) {
        seen.push_back({text, type, code});
        return IDOK;
    });
    const int chineseBefore = ChineseUi;

    // Each language gets a new parent and label, because a label reports its failed font once and
    // would stay silent in the second round.
    for (const bool chinese : {false, true}) {
        seen.clear();
        ChineseUi = chinese ? 1 : 0;
        RecordingParent parent(200, 60);
        auto* label = new FontlessStatic(&parent);
        label->setGeometry(10, 10, 150, 30);
        label->SetBkColor(RGB(255, 255, 255));
        label->SetText("Never shown");
        showAndSettle(&parent);
        label->repaint();
        label->repaint();
        // The box is requested during a paint but shown later from the event loop, so the loop
        // must run before the reports are counted.
        QCoreApplication::processEvents();

        ASSERT_EQ(seen.size(), 1u) << "once, not at every paint";
        EXPECT_EQ(seen[0].text, chinese ? QStringLiteral("字体不能创建!")
                                        : QStringLiteral("Font could not be created!"));
        EXPECT_EQ(seen[0].type, MB_OK);
        EXPECT_EQ(seen[0].code, chinese ? -2 : -3);
        // The fill is still painted, and nothing else.
        EXPECT_EQ(countNear(snap(label), label->rect(), RGB(255, 255, 255)),
                  label->width() * label->height());

        // A new height is a new font: a failure of it is reported again.
        label->SetFontHeight(30);
        QCoreApplication::processEvents();  // the paint
        QCoreApplication::processEvents();  // the box it asks for
        // The record is not cleared within a round, so 2 means the first report plus one for the
        // new height.
        EXPECT_EQ(seen.size(), 2u);
    }
    // ChineseUi is global and would change the texts of later tests if it were not put back.
    ChineseUi = chineseBefore;
    // The handler refers to the local vector, so it must be removed before that goes out of scope.
    setMessageBoxHandler(nullptr);
}
