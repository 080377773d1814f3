// The input equaliser page and the level-and-delay panel keep one input source between them:
// a source chosen on either reaches the other through the page's interface and the sync message.
#include "controls/skin/BitButton.h"
#include "panels/InPutDlg.h"
#include "panels/InPutDlgState.h"
#include "tests/dialogs/LevelDelayFixture.h"

namespace {

class PageHost : public CInPutDlgHost {
public:
    CLevel_Delay_Dlg* panel = nullptr;
    std::vector<std::pair<int, int>> systemCommands;
    platform::Window* ViewWindow() override { return nullptr; }
    platform::Window* LevelDelayWindow() override { return panel; }
    void SendSystemCommand(int command, int argument) override {
        systemCommands.emplace_back(command, argument);
    }
    void SendMusicInputBlock(int, int) override {}
    void ResetInputEqFrequencies(int) override {}
    void SendCommand98() override {}
};

class InputPageWithLevelDelayTest : public dlgtest::LevelDelayTest {
protected:
    void SetUp() override {
        LevelDelayTest::SetUp();
        inputpage::Source() = 1;
        inputpage::Mode() = 0;
        inputpage::SetUnit2(inputpage::kUnit2Source, 1);
        inputpage::SetUnit2(inputpage::kUnit2Fitted, 3);
        inputPage = std::make_unique<CInPutDlg>();
        inputPage->BindDataSet(data.get());
        ASSERT_TRUE(inputPage->create());
        inputPage->m_pView = &pageHost;
        inputPage->ApplyLanguage();
        inputPage->Refresh(0);
        view.page = inputPage.get();
    }
    void TearDown() override {
        inputPage.reset();
        inputpage::Source() = 0;
        inputpage::Mode() = 0;
        LevelDelayTest::TearDown();
    }
    std::unique_ptr<CInPutDlg> inputPage;
    PageHost pageHost;
};

}  // namespace

TEST_F(InputPageWithLevelDelayTest, ASourceChosenOnEitherPageShowsOnTheOther) {
    CLevel_Delay_Dlg& dlg = Open();
    pageHost.panel = &dlg;
    dlg.RefreshInputSection();
    ASSERT_EQ(inputPage->CurrentInput(), data->GetMusicIn(1));

    // On the level-and-delay panel: the page follows and shows music input 3.
    dlg.SourceButton(3)->Click();
    dlgtest::pump();
    EXPECT_EQ(inputpage::Source(), 3);
    EXPECT_EQ(inputPage->CurrentInput(), data->GetMusicIn(3));
    EXPECT_EQ(inputPage->Button(CInPutDlg::IDC_SOURCE + 3)->GetCheck(), 1);
    EXPECT_EQ(inputPage->Button(CInPutDlg::IDC_SOURCE + 1)->GetCheck(), 0);
    EXPECT_EQ(view.systemCommands, (std::vector<std::pair<int, int>>{{2, 0}}));
    EXPECT_TRUE(pageHost.systemCommands.empty());  // the page sends nothing of its own

    // On the page: the panel's buttons follow.
    inputPage->OnSourceButton(0);
    dlgtest::pump();
    EXPECT_EQ(inputpage::Source(), 0);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(dlg.SourceButton(j)->GetCheck(), j == 0 ? 1 : 0) << j;
    EXPECT_EQ(pageHost.systemCommands, (std::vector<std::pair<int, int>>{{2, 0}}));
}
