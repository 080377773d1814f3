// The progress window: shown centred over the view, on top, blinking while a transfer runs, and
// hidden at the first tick after the transfer has ended; the factory reset's creeping bar and
// its full bar held for eleven ticks; the windows it disables and enables again; keys and the
// close box that do not dismiss it; requests from another thread; and a bulk read driving it.
// A small host stands in for the main view: it clears TransferBusy on WM_TRANSFER_IDLE.
#include "shell/DisplayDlg.h"

#include "controls/skin/FontStatic.h"
#include "controls/skin/GradientProgressCtrl.h"
#include "link/BulkTransfer.h"
#include "link/LinkMessages.h"
#include "link/LinkState.h"
#include "link/TransferProgress.h"
#include "link/ViewQueueOps.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/ParameterImage.h"
#include "tests/support/WaitScale.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>

#include <atomic>
#include <thread>

using namespace platform;

namespace {

// The view's part: the reply hook's WM_TRANSFER_IDLE ends the transfer.
class ViewHost : public Window {
protected:
    LRESULT onMessage(unsigned msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_TRANSFER_IDLE) TransferBusy = 0;
        return Window::onMessage(msg, wParam, lParam);
    }
};

class ProgressWindow_ : public CDisplayDlg {
public:
    using CDisplayDlg::CDisplayDlg;
    // One tick of timer 8, as 200 ms of waiting would give.
    void Tick() { onTimer(BlinkTimerId); }
};

class DisplayDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        TransferBusy = 0;
        ChineseUi = 0;
        host.setGeometry(40, 30, 1284, 733);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        dlg = new ProgressWindow_(&host);
        ASSERT_TRUE(dlg->create());
        dlg->HideProgress();  // as the view does right after creating it
        dlg->SetPresetDialogLookup([this] { return presetDialog; });
        dlg->SetAdvancedPageLookup([this] { return advancedPage; });
    }

    void TearDown() override {
        TransferBusy = 0;
        ChineseUi = 0;
    }

    QString Label() const { return dlg->GetLabel()->GetText(); }
    COLORREF LabelColor() const { return dlg->GetLabel()->GetTextColor(); }
    CGradientProgressCtrl& Bar() const { return *dlg->GetProgressBar(); }

    ViewHost host;
    ProgressWindow_* dlg = nullptr;  // owned by the host
    QWidget* presetDialog = nullptr;
    QWidget* advancedPage = nullptr;
};

TEST_F(DisplayDlgTest, ATransferShowsTheWindowOverTheViewUntilItsLastReply) {
    EXPECT_FALSE(dlg->isVisible()) << "created hidden";
    TransferBusy = 1;
    dlg->SetProgressRange(0, 11);
    dlg->ShowProgress(0);

    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_LE((dlg->frameGeometry().center() - host.frameGeometry().center()).manhattanLength(), 2)
        << "centred over the view";
    EXPECT_EQ(dlg->windowTitle(), "Data transmission");
    EXPECT_EQ(Label(), "Data transmission");
    EXPECT_FALSE(host.isEnabled()) << "the view is disabled while the transfer runs";
    EXPECT_TRUE(dlg->isEnabled());
    EXPECT_TRUE(dlg->hasTimer(CDisplayDlg::BlinkTimerId));
    EXPECT_EQ(dlg->GetOwnerMode(), 0);

    // Navy and red by turns, every tick.
    std::vector<COLORREF> colours;
    for (int i = 0; i < 4; ++i) {
        dlg->Tick();
        colours.push_back(LabelColor());
    }
    EXPECT_EQ(colours, (std::vector<COLORREF>{CDisplayDlg::LabelRed, CDisplayDlg::LabelNavy,
                                              CDisplayDlg::LabelRed, CDisplayDlg::LabelNavy}));
    EXPECT_TRUE(dlg->isVisible());

    // The last reply: the reply hook moves the bar and tells the view.
    dlg->SetProgressPos(11);
    host.postMessage(WM_TRANSFER_IDLE, 0, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(TransferBusy.load(), 0);
    EXPECT_EQ(Bar().GetPos(), 11);
    dlg->Tick();
    EXPECT_EQ(Label(), "End of data transmission");
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(host.isEnabled()) << "the view is usable again";
    EXPECT_FALSE(dlg->hasTimer(CDisplayDlg::BlinkTimerId));
    EXPECT_EQ(dlg->GetBlink(), 0);
}

TEST_F(DisplayDlgTest, TheBlinkRunsOnItsOwnTimer) {
    TransferBusy = 1;
    dlg->ShowProgress(0);
    const COLORREF first = LabelColor();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return LabelColor() != first; }, testsupport::ScaledWaitMs(10000)));
    TransferBusy = 0;
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !dlg->isVisible(); }, testsupport::ScaledWaitMs(10000)));
}

TEST_F(DisplayDlgTest, ChineseTexts) {
    ChineseUi = 1;
    TransferBusy = 1;
    dlg->ShowProgress(0);
    EXPECT_EQ(dlg->windowTitle(), "数据传输");
    EXPECT_EQ(Label(), "数据正在传输中");
    TransferBusy = 0;
    dlg->Tick();
    EXPECT_EQ(Label(), "数据传输结束");

    dlg->BeginLongOperation();
    TransferBusy = 1;
    dlg->ShowProgress(1);
    EXPECT_EQ(dlg->windowTitle(), "高级");
    EXPECT_EQ(Label(), "正在恢复出厂设置");
    TransferBusy = 0;
    for (int i = 0; i < 13; ++i) dlg->Tick();
    EXPECT_EQ(Label(), "恢复出厂设置成功");
}

TEST_F(DisplayDlgTest, TheFactoryResetCreepsThenHoldsTheFullBarElevenTicks) {
    QWidget advanced;
    advancedPage = &advanced;
    QWidget presets;
    presetDialog = &presets;

    dlg->SetProgressRange(0, 40);
    dlg->SetProgressPos(25);
    dlg->BeginLongOperation();
    EXPECT_EQ(Bar().GetUpper(), 110);
    EXPECT_EQ(Bar().GetPos(), 0);
    TransferBusy = 1;
    dlg->ShowProgress(1);
    EXPECT_EQ(dlg->windowTitle(), "Advanced");
    EXPECT_EQ(Label(), "Load factory defaults");
    EXPECT_FALSE(advanced.isEnabled()) << "the advanced page started the reset";
    EXPECT_TRUE(presets.isEnabled());
    EXPECT_TRUE(host.isEnabled());

    for (int i = 1; i <= 5; ++i) {
        dlg->Tick();
        EXPECT_EQ(Bar().GetPos(), i);
    }
    for (int i = 0; i < 200; ++i) dlg->Tick();
    EXPECT_EQ(Bar().GetPos(), 108) << "two short of full while the reset runs";

    TransferBusy = 0;  // the processor answered
    dlg->Tick();
    EXPECT_EQ(Bar().GetPos(), 110);
    for (int i = 0; i < 11; ++i) {
        dlg->Tick();
        ASSERT_TRUE(dlg->isVisible()) << "tick " << i;
    }
    dlg->Tick();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(Label(), "Load factory default success");
    EXPECT_TRUE(advanced.isEnabled());
    EXPECT_FALSE(dlg->IsLongOperation());

    // A second reset gets its full bar period again.
    dlg->BeginLongOperation();
    dlg->ShowProgress(1);
    dlg->Tick();
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(DisplayDlgTest, OwnerModeOneDisablesTheOpenPresetDialogOnly) {
    QWidget presets;
    TransferBusy = 1;
    dlg->ShowProgress(1);
    EXPECT_TRUE(host.isEnabled()) << "no preset dialog open: nothing is disabled";
    dlg->HideProgress();

    presetDialog = &presets;
    dlg->ShowProgress(1);
    EXPECT_FALSE(presets.isEnabled());
    EXPECT_TRUE(host.isEnabled());
    // The same window shown again for a transfer started from the view: the dialog comes back.
    dlg->ShowProgress(0);
    EXPECT_TRUE(presets.isEnabled());
    EXPECT_FALSE(host.isEnabled());
    // A link failure: the close clears TransferBusy and hides the window.
    TransferBusy = 0;
    dlg->HideProgress();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(host.isEnabled());
    EXPECT_TRUE(presets.isEnabled());
}

TEST_F(DisplayDlgTest, EnterEscapeAndTheCloseBoxLeaveItOpen) {
    TransferBusy = 1;
    dlg->ShowProgress(0);
    QTest::keyClick(dlg, Qt::Key_Escape);
    QTest::keyClick(dlg, Qt::Key_Return);
    QTest::keyClick(dlg->GetProgressBar(), Qt::Key_Enter);
    dlg->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(dlg->isEnded());
}

TEST_F(DisplayDlgTest, RequestsFromAnotherThreadAreCarriedOutInOrder) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        dlg->SetProgressRange(0, 50);
        for (int pos = 1; pos <= 30; ++pos) dlg->SetProgressPos(pos);
        dlg->ShowProgress(0);
        done = true;
    });
    ASSERT_TRUE(
        waitServicingSends([&] { return done.load(); }, testsupport::ScaledWaitClockMs(10000)));
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(Bar().GetUpper(), 50);
    EXPECT_EQ(Bar().GetPos(), 30) << "the range came before the positions";
    EXPECT_TRUE(dlg->isVisible());

    std::thread closer([&] { dlg->HideProgress(); });
    closer.join();
    QCoreApplication::processEvents();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(host.isEnabled());
}

// The view's bulk read of a memory, with the window published as ProgressWindow.
TEST_F(DisplayDlgTest, AMemoryReadShowsTheWindowWithItsRange) {
    InitParameterModel();
    QWidget presets;
    presetDialog = &presets;
    CSendDataQueue queue;
    std::atomic<int> connected{1};
    CKTV_Data data;
    CViewQueueOps ops(queue, connected, {});
    CBulkTransfer bulk(ops, data, connected, {});
    ProgressWindow = dlg;
    bulk.ReadPresetFromDevice(3);
    ProgressWindow = nullptr;
    EXPECT_EQ(Bar().GetUpper(), 11);
    EXPECT_EQ(Bar().GetPos(), 0);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(presets.isEnabled());
    EXPECT_EQ(TransferBusy.load(), 1);
    queue.Clear();
}

TEST_F(DisplayDlgTest, DeletingTheWindowUnpublishesIt) {
    ProgressWindow = dlg;
    delete dlg;
    dlg = nullptr;
    EXPECT_EQ(ProgressWindow.load(), nullptr);
}

TEST(DisplayDlgScreens, ProgressWindowHalfway) {
    TransferBusy = 1;
    ViewHost host;
    host.setGeometry(40, 30, 640, 360);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    const QString folder = QCoreApplication::applicationDirPath() + "/screens";
    QDir().mkpath(folder);
    for (int chinese : {0, 1}) {
        ChineseUi = chinese;
        auto* dlg = new ProgressWindow_(&host);
        ASSERT_TRUE(dlg->create());
        dlg->SetProgressRange(0, 72);
        dlg->ShowProgress(0);
        dlg->SetProgressPos(43);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
        QCoreApplication::processEvents();
        const QImage image = dlg->grab().toImage();
        const QString file =
            folder + (chinese ? "/progress_window_cn.png" : "/progress_window_en.png");
        EXPECT_TRUE(image.save(file)) << file.toStdString();
        // The bar shows its red start; the window its light ground.
        const QRect bar = dlg->GetProgressBar()->geometry();
        const QColor start = image.pixelColor(bar.left() + 3, bar.center().y());
        EXPECT_GT(start.red(), 150);
        EXPECT_EQ(image.pixelColor(2, 2), toQColor(CDisplayDlg::BackgroundColor));
        delete dlg;
    }
    ChineseUi = 0;
    TransferBusy = 0;
}

}  // namespace
