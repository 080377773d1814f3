// The input equaliser page's layout, loading and pictures: the 15 shown band columns under the
// graph, every control inside the page and clear of the mode bar, both languages on screen, the
// parametric/graphic layout going and coming back, and what each source loads.
#include "tests/panels/InPutDlgFixture.h"

#include "controls/skin/FontStatic.h"
#include "controls/value/CFStatic.h"
#include "tests/support/PaintCounter.h"

#include <QGuiApplication>
#include <QScopeGuard>
#include <QStyleHints>

using namespace inputtest;

namespace {

// The visible child controls of the page (the mode bar's sockets not included).
std::vector<QWidget*> VisibleControls(CInPutDlg& page) {
    std::vector<QWidget*> out;
    for (QWidget* w : page.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisible() && w != &page.ModeBar()) out.push_back(w);
    return out;
}

}  // namespace

TEST_F(InputPageTest, EveryShownControlLiesInsideThePageAndClearOfTheModeBar) {
    for (int chinese : {0, 1}) {
        ChineseUi = chinese;
        CInPutDlg& p = Open();
        EXPECT_EQ(p.size(), QSize(1248, 652));
        const QRect bar = p.ModeBar().geometry();
        EXPECT_EQ(bar, QRect(221, 462, 860, 175));
        for (QWidget* w : VisibleControls(p)) {
            const auto* win = qobject_cast<platform::Window*>(w);
            const int id = win ? win->ctrlId() : 0;
            EXPECT_TRUE(p.rect().contains(w->geometry())) << "control " << id;
            EXPECT_FALSE(bar.intersects(w->geometry())) << "control " << id;
        }
        // Each socket sits inside the bar's picture.
        for (int id : {2704, 2705, 2706, 2707, 2708, 2715}) {
            CBtnPng* socket = p.ModeBar().Button(id);
            ASSERT_NE(socket, nullptr);
            EXPECT_TRUE(socket->isVisible());
            EXPECT_TRUE(QRect(0, 0, 860, 175).contains(socket->geometry())) << id;
        }
        paneltest::saveScreen(&p, chinese ? "input_page_cn" : "input_page_en");
        page.reset();
    }
}

TEST_F(InputPageTest, FifteenBandsShowAndTheSecondRowStaysHidden) {
    // A distinct value in every band, also in those the page never shows.
    for (int b = 0; b < 31; ++b) BandOf(1, b).SetFreq(100 + 10 * b, 0);
    CInPutDlg& p = Open();
    for (int b = 0; b < 31; ++b) {
        const bool shown = b < 15;
        EXPECT_EQ(p.FreqEdit(b)->isVisible(), shown) << b;
        EXPECT_EQ(p.Slider(b)->isVisible(), shown) << b;
        EXPECT_EQ(p.OffButton(b)->isVisible(), shown) << b;
        if (shown)
            EXPECT_EQ(p.FreqSpin(b)->GetPos(), 100 + 10 * b) << b;
        else
            EXPECT_NE(p.FreqSpin(b)->GetPos(), 100 + 10 * b) << b;
    }
    // The columns run left to right in band order, each under the graph.
    const QRect graph = p.Graph()->geometry();
    for (int b = 1; b < 15; ++b) {
        EXPECT_GT(p.FreqEdit(b)->x(), p.FreqEdit(b - 1)->x() + p.FreqEdit(b - 1)->width() - 1);
        EXPECT_GT(p.FreqEdit(b)->y(), graph.bottom());
    }
}

TEST_F(InputPageTest, GraphicLayoutGoesAndComesBackToTheTemplatePlaces) {
    CInPutDlg& p = Open();
    p.ApplyEqLayout(1);
    for (int b = 0; b < 15; ++b) {
        EXPECT_FALSE(p.FreqEdit(b)->isVisible());
        EXPECT_FALSE(p.QEdit(b)->isVisible());
        EXPECT_EQ(p.GainEdit(b)->pos(), p.FreqEdit(b)->pos()) << b;
        EXPECT_EQ(p.Slider(b)->y(), p.QEdit(b)->y()) << b;
        // The taller slider still ends above its off button.
        EXPECT_LE(p.Slider(b)->geometry().bottom(), p.OffButton(b)->y()) << b;
    }
    EXPECT_TRUE(p.Button(CInPutDlg::IDC_GAIN_CAPTION)->isVisible());
    paneltest::saveScreen(&p, "input_page_graphic_en");
    p.ApplyEqLayout(0);
    for (int b = 0; b < 15; ++b) {
        EXPECT_TRUE(p.FreqEdit(b)->isVisible());
        EXPECT_EQ(p.GainEdit(b)->geometry(), p.GainEditHome(b)) << b;
        EXPECT_EQ(p.Slider(b)->pos(), p.SliderHome(b).topLeft()) << b;
        EXPECT_LE(p.Slider(b)->geometry().bottom(), p.OffButton(b)->y()) << b;
    }
    EXPECT_FALSE(p.Button(CInPutDlg::IDC_GAIN_CAPTION)->isVisible());
}

TEST_F(InputPageTest, LoadsTheMusicInputOfTheSourceAndNothingForSourcesWithoutOne) {
    {
        std::lock_guard lock(ModelMutex());
        BandOf(1, 2).SetFreq(1234, 0);
        BandOf(1, 2).SetBandwidthCode(77);
        BandOf(1, 2).SetGainCode(260);  // +6.0 dB
        BandOf(3, 2).SetGainCode(150);
        In(3).SetEqBypass(1);
        In(1).SetEqBypass(0);
    }
    keepEqModes = true;
    CInPutDlg& p = Open();
    EXPECT_EQ(p.CurrentInput(), &In(1));
    EXPECT_EQ(p.FreqSpin(2)->GetPos(), 1234);
    EXPECT_EQ(p.QSpin(2)->GetPos(), 77);
    EXPECT_EQ(p.GainEdit(2)->editControl()->text(), QStringLiteral("6.0"));
    EXPECT_EQ(p.Slider(2)->GetValue(), 260);
    EXPECT_FALSE(p.OffButton(2)->GetCheck());
    EXPECT_TRUE(p.OffButton(3)->GetCheck());  // 0 dB bands show off
    EXPECT_FALSE(p.Button(CInPutDlg::IDC_EQ_MODE)->GetCheck());
    EXPECT_EQ(p.Graph()->GetChannelCode(), 1);
    EXPECT_EQ(p.Graph()->GetMode(), 3);

    inputpage::Source() = 3;
    p.Refresh(0);
    EXPECT_EQ(p.CurrentInput(), &In(3));
    EXPECT_EQ(p.Slider(2)->GetValue(), 150);
    EXPECT_TRUE(p.Button(CInPutDlg::IDC_EQ_MODE)->GetCheck());
    EXPECT_FALSE(p.FreqEdit(0)->isVisible());  // graphic mode
    EXPECT_TRUE(p.Button(CInPutDlg::IDC_SOURCE + 3)->GetCheck());

    // AUX2 has no music input in the data set: nothing to edit, no input touched.
    inputpage::Source() = 4;
    p.Refresh(0);
    EXPECT_EQ(p.CurrentInput(), nullptr);
    EXPECT_FALSE(p.GainEdit(0)->isEnabled());
    EXPECT_FALSE(p.Slider(0)->IsEnable());
    EXPECT_EQ(p.Graph()->GetMode(), 0);
    paneltest::saveScreen(&p, "input_page_aux2_en");
}

TEST_F(InputPageTest, OptionalInputsDecideWhichSourceButtonsShowAndWhere) {
    struct Case {
        int fitted;
        bool spdif, phone;
        int firstShownAtHome0;  // the source whose button takes the first place
    };
    for (const Case c : {Case{0, false, false, 1}, Case{1, false, true, 1}, Case{2, true, false, 0},
                         Case{3, true, true, 0}}) {
        inputpage::SetUnit2(inputpage::kUnit2Fitted, c.fitted);
        CInPutDlg& p = Open();
        EXPECT_EQ(p.Button(CInPutDlg::IDC_SOURCE + 0)->isVisible(), c.spdif) << c.fitted;
        EXPECT_EQ(p.Button(CInPutDlg::IDC_SOURCE + 2)->isVisible(), c.phone) << c.fitted;
        EXPECT_EQ(p.ModeBar().Button(CInMode_Dlg::IDC_DIGITAL)->isVisible(), c.spdif);
        EXPECT_EQ(p.ModeBar().Button(CInMode_Dlg::IDC_PHONE)->isVisible(), c.phone);
        EXPECT_EQ(p.Button(CInPutDlg::IDC_SOURCE + c.firstShownAtHome0)->pos(),
                  p.SourceHome(0).topLeft())
            << c.fitted;
        page.reset();
    }
    // A value outside 0-3 leaves the buttons where they are.
    inputpage::SetUnit2(inputpage::kUnit2Fitted, 0);
    CInPutDlg& p = Open();
    const QPoint aux1 = p.Button(CInPutDlg::IDC_SOURCE + 3)->pos();
    inputpage::SetUnit2(inputpage::kUnit2Fitted, 9);
    p.ApplyInputFit();
    EXPECT_EQ(p.Button(CInPutDlg::IDC_SOURCE + 3)->pos(), aux1);
    EXPECT_FALSE(p.Button(CInPutDlg::IDC_SOURCE + 0)->isVisible());
}

TEST_F(InputPageTest, TheShownPageAndItsModeBarSitStillWhileNothingChanges) {
    // A focused field's caret blinks on a timer, and how many of its blinks fall into a stretch of
    // real time depends on the machine's load: it is stopped, so that what is counted is what
    // the page asks for by itself (a page that repaints from its own paint does so by the
    // hundreds).
    QStyleHints* hints = QGuiApplication::styleHints();
    const int flashMs = hints->cursorFlashTime();
    hints->setCursorFlashTime(0);
    const auto restore = qScopeGuard([&] { hints->setCursorFlashTime(flashMs); });
    for (int chinese : {0, 1}) {
        ChineseUi = chinese;
        CInPutDlg& p = Open();
        // The first paints after showing: every event the showing posted is delivered first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(p.window()));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        ASSERT_TRUE(p.ModeBar().HasBackground()) << "the bar has the page's picture under it";
        testsupport::PaintCounter paints(&p);
        QTest::qWait(1000);
        EXPECT_LE(paints.of(&p), 2) << chinese;
        EXPECT_LE(paints.of(&p.ModeBar()), 2) << chinese;
        EXPECT_TRUE(paints.over(2).isEmpty()) << paints.over(2).join('\n').toStdString();

        // A change still shows: the other language's picture is painted under the bar.
        const QImage before = p.ModeBar().grab().toImage();
        ChineseUi = 1 - chinese;
        p.update();
        QTest::qWait(100);
        EXPECT_NE(p.ModeBar().grab().toImage(), before) << chinese;
        paints.reset();
        QTest::qWait(500);
        EXPECT_LE(paints.of(&p.ModeBar()), 2) << chinese;
    }
}
