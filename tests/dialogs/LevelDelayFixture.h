#pragma once
// The level-and-delay panel over a fresh parameter model: a data set, speaker positions chosen
// per test, the view and the input page as fakes that record what the panel asks of them.
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "dialogs/LevelDelayView.h"
#include "dialogs/Level_Delay_Dlg.h"
#include "model/DeviceOnline.h"
#include "model/KTV_Data.h"
#include "model/KTV_OutData.h"
#include "model/LinkGroupTable.h"
#include "model/OutputGroupLayout.h"
#include "model/ParameterImage.h"
#include "model/SpeakerTypeTable.h"
#include "platform/ScriptedAnswers.h"
#include "tests/dialogs/DialogTestSupport.h"

#include <QApplication>
#include <QTest>

#include <array>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace dlgtest {

class FakeInputPage : public platform::Window, public CInputSourcePage {
public:
    struct Posted {
        unsigned msg;
        platform::WPARAM wParam;
        platform::LPARAM lParam;
    };
    std::vector<Posted> posted;
    std::vector<std::pair<int, int>> selected;  // (source, mode)

    platform::Window* PageWindow() override { return this; }
    void SelectInputSource(int source, int mode) override { selected.emplace_back(source, mode); }

protected:
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override {
        posted.push_back({msg, w, l});
        return 0;
    }
};

class FakeLevelDelayView : public CLevelDelayView {
public:
    std::vector<std::pair<int, int>> systemCommands;
    std::vector<int> unit5Requests;
    CInputSourcePage* page = nullptr;

    void SendSystemCommand(int command, int argument) override {
        systemCommands.emplace_back(command, argument);
    }
    void RequestSystemUnit5(int on) override { unit5Requests.push_back(on); }
    CInputSourcePage* InputEqPage() override { return page; }
};

class LevelDelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ChineseUi = 0;
        DeviceOnline = 0;
        DelayUnit = 1;
        InitParameterModel();
        InitSpeakerTypeTable();
        data = std::make_unique<CKTV_Data>();
        view.page = &page;
    }
    void TearDown() override {
        panel.reset();
        data.reset();
        platform::ScriptedAnswers::clear();
        DeviceOnline = 0;
        DelayUnit = 1;
        ChineseUi = 0;
    }

    // Speaker positions of outputs 0-7 (the four further channels without one), the speaker
    // groups rebuilt from them.
    void SetPositions(const std::array<int, 8>& positions) {
        for (int o = 0; o < 8; ++o) SetChannelSpeakerType(o, positions[o]);
        for (int c = 8; c < kSpeakerChannelCount; ++c) SetChannelSpeakerType(c, 0);
        OutputGroupLayout.Build();
    }
    // Outputs with equal numbers are linked.
    void SetLinkGroups(const std::array<int, 8>& groups) {
        std::lock_guard lock(ModelMutex());
        for (int o = 0; o < 8; ++o) LinkGroupTable.group[o] = groups[o];
    }

    // Creates, shows and loads the panel.
    CLevel_Delay_Dlg& Open() {
        panel = std::make_unique<CLevel_Delay_Dlg>();
        panel->m_pView = &view;
        panel->m_pKTVData = data.get();
        EXPECT_TRUE(panel->create());
        panel->Refresh();
        panel->show();
        panel->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(panel.get()));
        return *panel;
    }

    CKTV_OutData& Out(int o) { return *data->GetOutput(o); }

    // A value committed in a field as the user does: typed, then the focus leaves it.
    void Commit(CNumEdit* edit, int raw) {
        ASSERT_NE(edit, nullptr);
        edit->SetValue(raw);
        panel->sendMessage(platform::WM_COMMAND,
                           platform::MAKEWPARAM(static_cast<unsigned>(edit->ctrlId()), 0), 0);
    }
    // The panel's field that has the keyboard focus (0 for none).
    int FocusedId() const {
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
            if (auto* edit = qobject_cast<CNumEdit*>(w)) return edit->ctrlId();
        return 0;
    }

    FakeInputPage page;
    FakeLevelDelayView view;
    std::unique_ptr<CKTV_Data> data;
    std::unique_ptr<CLevel_Delay_Dlg> panel;
};

}  // namespace dlgtest
