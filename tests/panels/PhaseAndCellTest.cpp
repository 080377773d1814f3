// The phase dialog in Chinese and its refresh from the output, and the mixer route cell: its
// pictures by the current output, its empty hooks, its press and its keys.
#include "panels/PhaseSettingDlg.h"
#include "panels/RouteMixCom.h"

#include "RoutePanelFixture.h"
#include "controls/skin/BitButton.h"
#include "controls/skin/BitmapSlider.h"
#include "model/Globals.h"
#include "model/KTV_OutData.h"
#include "model/ParameterImage.h"
#include "panels/RoutePanelMessages.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

using namespace paneltest;

namespace {

using PhaseDialogTest = RoutePanelTest;

TEST_F(PhaseDialogTest, ChineseTitleFacesAndText) {
    ChineseUi = 1;
    MakeView();
    CPhaseSettingDlg& dlg = Panel(0)->PhaseDialog();
    bool seen = false;
    QTimer::singleShot(0, [&] {
        pump();
        seen = true;
        EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("相位设置"));
        EXPECT_EQ(dlg.ChannelText(), QString::fromUtf8("CH1  前置左全频"));
        EXPECT_EQ(dlg.PolarityButton()->GetShownBitmap(), 4380);  // normal polarity
        EXPECT_EQ(dlg.PhaseSlider()->GetRangeMax(), 180);
        EXPECT_EQ(dlg.FreqSlider()->GetRangeMax(), 19980);
        EXPECT_TRUE(dlg.PhaseSlider()->IsChannelLoaded());
        EXPECT_TRUE(dlg.FreqSlider()->IsThumbLoaded());
        saveScreen(&dlg, "phase_dialog_cn");
        dlg.close();
    });
    EXPECT_EQ(Panel(0)->OpenPhaseDialog(), platform::IDCANCEL);
    EXPECT_TRUE(seen);

    // A second run in English takes the language and the polarity of that moment.
    ChineseUi = 0;
    data->GetOutput(0)->SetPolarity(1);
    QTimer::singleShot(0, [&] {
        pump();
        EXPECT_EQ(dlg.windowTitle(), "Sets of Phase");
        EXPECT_EQ(dlg.PolarityButton()->GetShownBitmap(), 4373);
        dlg.close();
    });
    EXPECT_EQ(Panel(0)->OpenPhaseDialog(), platform::IDCANCEL);
}

TEST_F(PhaseDialogTest, RefreshPutsTheLimiterCodesOnTheSliders) {
    CKTV_OutData* out = data->GetOutput(1);
    out->SetLimitAttack(65);
    out->SetLimitRelease(3);
    CPhaseSettingDlg& dlg = Panel(1)->PhaseDialog();
    dlg.m_pOutData = out;
    ASSERT_TRUE(dlg.create());
    dlg.RefreshPhase();
    EXPECT_EQ(dlg.PhaseSlider()->GetValue(), 65);
    EXPECT_EQ(dlg.PhaseSlider()->GetPos(), 45);
    // A release code below the frequency slider's first value stays on its travel.
    EXPECT_EQ(dlg.FreqSlider()->GetPos(), 0);
}

// ---- mixer route cell -------------------------------------------------------------------------

class SpyCell : public CRouteMixCom {
public:
    using CRouteMixCom::CRouteMixCom;
    std::vector<Message> received;

protected:
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override {
        if (msg >= platform::WM_USER) received.push_back({msg, w, l});
        return CRouteMixCom::onMessage(msg, w, l);
    }
};

using RouteCellTest = RoutePanelTest;

TEST_F(RouteCellTest, PaintsItsSelectedPictureWhileItsOutputIsCurrent) {
    auto* cell = new SpyCell(view.get());
    ASSERT_TRUE(cell->create());
    cell->m_nChannel = 2;
    cell->LoadBitmaps(818, 819);
    cell->move(0, 0);
    cell->show();
    pump();
    const QImage normal =
        platform::Resources::global().bitmapImage(818, platform::Language::English);
    const QImage selected =
        platform::Resources::global().bitmapImage(819, platform::Language::English);
    auto shows = [&](const QImage& picture) {
        const QImage shot = cell->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (QPoint p : {QPoint(2, 2), QPoint(50, 10), QPoint(97, 18)})
            if (shot.pixel(p) != picture.convertToFormat(QImage::Format_RGB32).pixel(p))
                return false;
        return true;
    };
    ASSERT_NE(normal.pixel(50, 10), selected.pixel(50, 10));

    CurrentOutputIndex = 2;
    EXPECT_TRUE(shows(selected));
    CurrentOutputIndex = 5;
    EXPECT_TRUE(shows(normal));

    // The hooks change nothing, whatever the current output.
    for (int current : {2, 5}) {
        CurrentOutputIndex = current;
        const QImage before = cell->grab().toImage();
        cell->m_bPressed = 1;
        cell->Refresh();
        cell->Deselect();
        cell->Select();
        EXPECT_EQ(cell->grab().toImage(), before);
        EXPECT_EQ(cell->m_bPressed, 1);
        EXPECT_EQ(cell->m_nChannel, 2);
    }

    // A press clears the pressed flag only while another output is current, and takes the focus.
    CurrentOutputIndex = 2;
    QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(cell->m_bPressed, 1);
    EXPECT_TRUE(cell->hasFocus());
    CurrentOutputIndex = 5;
    QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(cell->m_bPressed, 0);

    // Ctrl+C and Ctrl+V go to the cell itself; Enter and Escape never close it.
    QTest::keyClick(cell, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(cell, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(cell, Qt::Key_Return);
    QTest::keyClick(cell, Qt::Key_Escape);
    pump();
    ASSERT_EQ(cell->received.size(), 2u);
    EXPECT_EQ(cell->received[0].msg, WM_COPY_CHANNEL);
    EXPECT_EQ(cell->received[1].msg, WM_PASTE_CHANNEL);
    EXPECT_TRUE(cell->isVisible());
    EXPECT_FALSE(cell->isEnded());
    EXPECT_TRUE(view->messages.empty());
}

TEST_F(RouteCellTest, AnUncreatedCellKeepsWhatTheConstructorLeft) {
    CRouteMixCom cell;
    cell.Refresh();
    cell.Deselect();
    cell.Select();
    EXPECT_FALSE(cell.isCreated());
    EXPECT_EQ(cell.m_bPressed, 0);
    EXPECT_EQ(cell.m_nChannel, 0);
    EXPECT_TRUE(cell.m_bmpNormal.isNull());
    EXPECT_TRUE(cell.m_ToolTip.isEmpty());
}

}  // namespace
