// The output route panel in a host view: built from its template in both languages, captions of
// the speaker positions, the channel button's selection message, the checked and selected looks,
// the frame of the current output, the source indicators, and keys and presses that never close
// the panel.
#include "panels/OutRoute_Dlg.h"

#include "RoutePanelFixture.h"
#include "controls/skin/BitButton.h"
#include "model/Globals.h"
#include "model/ParameterImage.h"
#include "model/SpeakerTypeTable.h"
#include "panels/RoutePanelMessages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

using namespace paneltest;

namespace {

// Runs the whole check once per language. The flag is set before MakeView because the expected
// captions and background image are read from the panels of the view just built. All eight panels
// are checked, though panels 6 and 7 stay hidden.
TEST_F(RoutePanelTest, BuildsFromItsTemplateInBothLanguages) {
    const char* english[] = {"FL-Full",     "FR-Full",     "RL-Full", "RR-Full",
                             "L-Subwoofer", "R-Subwoofer", "NULL",    "NULL"};
    const char* chinese[] = {"前置左全频", "前置右全频", "后置左全频", "后置右全频",
                             "左超低频",   "右超低频",   "空",         "空"};
    for (int cn : {0, 1}) {
        SCOPED_TRACE(cn);
        ChineseUi = cn;
        MakeView();
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(i);
            COutRoute_Dlg* p = Panel(i);
            EXPECT_EQ(p->isVisible(), i < 6);
            EXPECT_EQ(p->size(), QSize(102, 48));
            // The background is two pixels smaller than the panel each way, 102 - 2 by 48 - 2,
            // which matches the one-pixel border that the frame test examines.
            EXPECT_EQ(QSize(p->m_nBackWidth, p->m_nBackHeight), QSize(100, 46));
            EXPECT_TRUE(platform::Resources::global().hasImage(platform::ImageType::Bitmap,
                                                               cn ? 1151 : 1152));
            // The two buttons show inside the 102 by 48 pixels; the rest stays hidden below.
            EXPECT_TRUE(p->rect().contains(p->ChannelButton()->geometry()));
            EXPECT_TRUE(p->rect().contains(p->PositionButton()->geometry()));
            if (i < 6) {
                // A bitmap button takes the size of the face it draws.
                EXPECT_EQ(p->ChannelButton()->size(), QSize(100, 21));
                EXPECT_EQ(p->PositionButton()->size(), QSize(100, 23));
                // The unchecked face is 818 + 3 * i and the checked face is one higher. Panel 0
                // starts checked and shows 819, while panel 5 shows 818 + 15 = 833.
                EXPECT_EQ(p->ChannelButton()->GetShownBitmap(), i == 0 ? 819 : 818 + 3 * i);
            }
            EXPECT_FALSE(p->LinkButton()->isVisible());
            EXPECT_FALSE(p->LinkButton()->isEnabled());
            // Indicators count from 1, unlike outputs. isVisibleTo asks whether the button would
            // show if the panel did; plain isVisible would be false on the hidden panels 6 and 7
            // whatever the button's own state.
            for (int k = 1; k <= 16; ++k) {
                EXPECT_FALSE(p->SourceButton(k)->isVisibleTo(p));
                EXPECT_FALSE(p->SourceButton(k)->isEnabled());
                EXPECT_GE(p->SourceButton(k)->y(), 48);
            }
            EXPECT_EQ(p->PositionButton()->GetWindowText(),
                      QString::fromUtf8(cn ? chinese[i] : english[i]));
            // A new panel is linked to nothing but itself, so its mask has the single bit of its
            // own index: 1 for output 0, 32 for output 5, 128 for output 7.
            EXPECT_EQ(p->m_nLinkMask, 1 << i);
            EXPECT_EQ(p->m_nMark, 0);
            EXPECT_EQ(p->m_nClickKind, 0);
            // Stops here on an invalid menu, because the next check reaches into its first
            // submenu.
            ASSERT_TRUE(p->LinkMenu().isValid());
            EXPECT_EQ(p->LinkMenu().subMenu(0).count(), 4);
        }
        saveScreen(view.get(), cn ? "route_panels_cn" : "route_panels_en");
    }
}

// PositionName takes the type and the language as arguments, so it is tested without a panel or
// the language flag. Type 24 still has a name of its own; 25 gives the same text as type 0.
TEST_F(RoutePanelTest, PositionNamesComeFromTheStringTable) {
    struct Case {
        int type;
        const char* en;
        const char* cn;
    };
    const Case cases[] = {{0, "NULL", "空"},
                          {4, "FL-M && T", "前置左中高频"},
                          {11, "FR-M && WF", "前置右中低频"},
                          {19, "C-Tweeter", "中置高频"},
                          {24, "Subwoofer", "超低频"},
                          {25, "NULL", "空"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(COutRoute_Dlg::PositionName(c.type, platform::Language::English), c.en);
        EXPECT_EQ(COutRoute_Dlg::PositionName(c.type, platform::Language::Chinese),
                  QString::fromUtf8(c.cn));
    }
    // The caption follows the output's entry in the speaker table.
    SetChannelSpeakerType(6, 4);
    // The caption is refreshed explicitly after the table changes. Output 6 is captioned NULL in
    // the build test, so this text has to come from type 4.
    Panel(6)->UpdateCaption();
    EXPECT_EQ(Panel(6)->PositionButton()->GetWindowText(), "FL-M && T");
}

// The clicks go 2, 0, 5 so that the order of the messages can be told from the order of the
// outputs. Output 0 is the current one at the start and must still report its click.
TEST_F(RoutePanelTest, TheChannelButtonAsksTheViewToSelectItsOutputEvenWhenCurrent) {
    for (int i : {2, 0, 5}) {
        QTest::mouseClick(Panel(i)->ChannelButton(), Qt::LeftButton, {}, QPoint(20, 10));
    }
    pump();
    const auto selects = view->of(WM_SELECT_OUTPUT);
    ASSERT_EQ(selects.size(), 3u);
    EXPECT_EQ(selects[0].wParam, 2u);
    EXPECT_EQ(selects[1].wParam, 0u);
    EXPECT_EQ(selects[2].wParam, 5u);
    for (const Message& m : selects) EXPECT_EQ(m.lParam, 0);
    // The total equals the number of selection messages, so the clicks sent the view nothing else.
    EXPECT_EQ(view->messages.size(), 3u);
}

// Output 3 has the face offset 3 * 3 = 9, giving 828 checked and 827 unchecked. Each repaint draws
// at once, so the bitmap read afterwards belongs to the state just set.
TEST_F(RoutePanelTest, CheckedAndSelectedLooks) {
    COutRoute_Dlg* p = Panel(3);
    p->SetChecked(1);
    p->SetSelected(1);
    pump();
    p->repaint();
    EXPECT_EQ(p->ChannelButton()->GetShownBitmap(), 819 + 9);
    EXPECT_EQ(p->PositionButton()->GetShownBitmap(), 596);
    p->SetChecked(0);
    p->SetSelected(0);
    p->repaint();
    EXPECT_EQ(p->ChannelButton()->GetShownBitmap(), 818 + 9);
    EXPECT_EQ(p->PositionButton()->GetShownBitmap(), 594);

    // A disabled position button (locked data, left/right link) shows 641.
    p->PositionButton()->setEnabled(false);
    p->repaint();
    EXPECT_EQ(p->PositionButton()->GetShownBitmap(), 641);
}

TEST_F(RoutePanelTest, OnlyTheCurrentOutputsPanelDrawsTheFrame) {
    // Outputs 0 and 1 linked: both checked and selected, output 0 current.
    Panel(1)->SetChecked(1);
    Panel(1)->SetSelected(1);
    for (int current : {0, 1}) {
        SCOPED_TRACE(current);
        // The frame follows this global alone, not the checked or selected state. No setter is
        // needed after the change, since grab renders the panel afresh.
        CurrentOutputIndex = current;
        for (int i : {0, 1, 2}) {
            const QImage image = Panel(i)->grab().toImage();
            const bool framed = i == current;
            const unsigned frame = COutRoute_Dlg::kCurrentFrameColor;
            // Four strips one pixel thick cover the edges of the 102 by 48 panel: rows 0 and 47,
            // then columns 0 and 101.
            EXPECT_EQ(allPixels(image, QRect(0, 0, 102, 1), frame), framed) << i;
            EXPECT_EQ(allPixels(image, QRect(0, 47, 102, 1), frame), framed) << i;
            EXPECT_EQ(allPixels(image, QRect(0, 0, 1, 48), frame), framed) << i;
            EXPECT_EQ(allPixels(image, QRect(101, 0, 1, 48), frame), framed) << i;
        }
    }
}

TEST_F(RoutePanelTest, SourceIndicatorsShowTheirStateAndReportClicks) {
    struct Case {
        int k, id, off, on;
    };
    // Neither ids nor faces follow one formula. Indicators 1 to 7 span twelve ids but 9 to 16 only
    // seven, and indicator 7 has an "on" face numbered below its "off" face.
    const Case cases[] = {{1, 2819, 1060, 1061},
                          {7, 2831, 1088, 1078},
                          {9, 2833, 1047, 1049},
                          {16, 2840, 1086, 1087}};
    COutRoute_Dlg* p = Panel(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        CBitButton* b = p->SourceButton(c.k);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->ctrlId(), c.id);
        EXPECT_EQ(COutRoute_Dlg::SourceControlId(c.k), c.id);
        // The template keeps them hidden and disabled; shown here to be seen and clicked.
        b->move(2, 2);
        b->setEnabled(true);
        b->show();
        b->raise();
        pump();
        // The view's setter (a mix level became nonzero, then zero again).
        p->SetSourceState(c.k, 1);
        b->repaint();
        EXPECT_EQ(p->GetSourceState(c.k), 1);
        EXPECT_EQ(b->GetShownBitmap(), c.on);
        p->SetSourceState(c.k, 0);
        b->repaint();
        EXPECT_EQ(b->GetShownBitmap(), c.off);

        // A click toggles and reports.
        view->clear();
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(3, 3));
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(3, 3));
        pump();
        // The indicator is carried in the message number, counted from zero, so indicator 16
        // arrives as WM_SOURCE_TOGGLE + 15. The output index travels in wParam and the new state
        // in lParam.
        const auto toggles = view->of(WM_SOURCE_TOGGLE + static_cast<unsigned>(c.k - 1));
        ASSERT_EQ(toggles.size(), 2u);
        EXPECT_EQ(toggles[0].wParam, 4u);
        EXPECT_EQ(toggles[0].lParam, 1);
        EXPECT_EQ(toggles[1].lParam, 0);
        EXPECT_EQ(p->GetSourceState(c.k), 0);
        EXPECT_EQ(view->messages.size(), 2u);
        b->hide();
    }
    // The whole template, for a person to look at: the link button and the indicators below the
    // two buttons, inputs 1, 7 and 9 mixed in.
    p->resize(p->dialogTemplate().size.width() * p->baseUnits().width() / 4,
              p->dialogTemplate().size.height() * p->baseUnits().height() / 8);
    for (int k = 1; k <= 16; ++k) {
        CBitButton* b = p->SourceButton(k);
        // Puts each indicator back at its template position, since the cases above moved four of
        // them to (2, 2).
        b->setGeometry(p->controlRect(COutRoute_Dlg::SourceControlId(k)));
        b->setEnabled(true);
        b->show();
        p->SetSourceState(k, k == 1 || k == 7 || k == 9);
    }
    p->LinkButton()->setEnabled(true);
    p->LinkButton()->show();
    p->raise();
    saveScreen(p, "route_panel_template_en");
    EXPECT_EQ(p->GetSourceState(7), 1);

    // Out of range indicators are ignored.
    p->SetSourceState(0, 1);
    p->SetSourceState(17, 1);
    // Valid indicators are 1 to 16. Outside that range the state reads 0 and the button is null,
    // so a caller must check the pointer before using it.
    EXPECT_EQ(p->GetSourceState(0), 0);
    EXPECT_EQ(p->GetSourceState(17), 0);
    EXPECT_EQ(p->SourceButton(17), nullptr);
}

TEST_F(RoutePanelTest, APressGivesThePanelTheKeyboardAndKeysNeverCloseIt) {
    SpyRoutePanel* spy = MakeSpy(2);
    CBitButton* channel = spy->ChannelButton();
    QTest::mousePress(channel, Qt::LeftButton, {}, QPoint(10, 10));
    // Checked between press and release, which shows that the press itself moves the focus to the
    // panel.
    EXPECT_TRUE(spy->hasFocus());
    QTest::mouseRelease(channel, Qt::LeftButton, {}, QPoint(10, 10));
    pump();
    EXPECT_EQ(view->count(WM_SELECT_OUTPUT), 1);

    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Tab, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        // Every round hands the focus back to the button first. Otherwise the panel would still
        // have it from the round before and the focus check below would prove nothing.
        channel->setFocus();
        QTest::keyClick(channel, key);
        pump();
        EXPECT_TRUE(spy->isVisible());
        EXPECT_FALSE(spy->isEnded());
        EXPECT_TRUE(spy->hasFocus());
    }

    // Ctrl+C and Ctrl+V go to the panel itself, which does nothing with them.
    const auto before = SpeakerTypeTable;
    QTest::keyClick(spy, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(spy, Qt::Key_V, Qt::ControlModifier);
    pump();
    ASSERT_EQ(spy->received.size(), 2u);
    EXPECT_EQ(spy->received[0].msg, WM_COPY_CHANNEL);
    EXPECT_EQ(spy->received[1].msg, WM_PASTE_CHANNEL);
    // The one message is the selection from the click at the top of the test; the view was not
    // cleared since, so the shortcuts added none.
    EXPECT_EQ(view->messages.size(), 1u);
    EXPECT_TRUE(view->calls.isEmpty());
    EXPECT_EQ(SpeakerTypeTable, before);
    EXPECT_EQ(spy->GetChecked(), 0);
}

TEST_F(RoutePanelTest, ADisabledPositionButtonOpensNoPopup) {
    SpyRoutePanel* spy = MakeSpy(1);
    spy->PositionButton()->setEnabled(false);
    pump();
    QTest::mouseClick(spy->PositionButton(), Qt::LeftButton, {}, QPoint(20, 10));
    pump();
    EXPECT_EQ(spy->tracked, 0);
    // The same click at the same point now opens the popup, so the earlier zero was due to the
    // disabled state and not to a missed button.
    spy->PositionButton()->setEnabled(true);
    pump();
    QTest::mouseClick(spy->PositionButton(), Qt::LeftButton, {}, QPoint(20, 10));
    pump();
    EXPECT_EQ(spy->tracked, 1);
    // Left-aligned with the button, two pixels below it.
    const QPoint below =
        spy->PositionButton()->mapToGlobal(QPoint(0, spy->PositionButton()->height() + 2));
    EXPECT_EQ(spy->trackedAt, below);
    EXPECT_TRUE(view->messages.empty());
}

TEST_F(RoutePanelTest, PhaseDialogOfTheOutput) {
    // Output 3 (index 2) with the front-left woofer, English.
    SetChannelSpeakerType(2, 3);
    Panel(2)->UpdateCaption();
    data->GetOutput(2)->SetPolarity(1);
    CPhaseSettingDlg& dlg = Panel(2)->PhaseDialog();
    bool checked = false;
    // OpenPhaseDialog does not return until the dialog is closed, so the checks are queued
    // beforehand and run from the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        pump();
        checked = true;
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.m_pPanel, Panel(2));
        EXPECT_EQ(dlg.m_nChannel, 2);
        EXPECT_EQ(dlg.m_pOutData, data->GetOutput(2));
        // The channel label counts from 1, so index 2 reads CH3.
        EXPECT_EQ(dlg.ChannelText(), "CH3  FL-Woofer");
        EXPECT_EQ(dlg.windowTitle(), "Sets of Phase");
        // Inverted polarity, English faces.
        EXPECT_EQ(dlg.PolarityButton()->GetShownBitmap(), 4373);
        // Enter and Escape leave it open.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Enter}) {
            QTest::keyClick(&dlg, key);
            pump();
            EXPECT_TRUE(dlg.isVisible()) << key;
            EXPECT_FALSE(dlg.isEnded()) << key;
        }
        saveScreen(&dlg, "phase_dialog_en");
        // None of the keys ends the dialog, so this close is what lets OpenPhaseDialog return,
        // with IDCANCEL.
        dlg.close();  // the window frame's close box
    });
    EXPECT_EQ(Panel(2)->OpenPhaseDialog(), platform::IDCANCEL);
    // Proves that the queued checks really ran; without it the test could pass having checked
    // nothing inside the dialog.
    EXPECT_TRUE(checked);
    EXPECT_FALSE(dlg.isVisible());
}

}  // namespace
