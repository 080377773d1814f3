#pragma once
// Shared by the panel tests: a stand-in for the main view that hosts the panels, records every
// message they post and every view operation they call, and lays the eight route panels out as
// the view does; a fixture that puts the parameter model into its start-up state around each
// test; and small helpers for input and screens.
#include "model/KTV_Data.h"
#include "panels/LinkBookkeeping.h"
#include "panels/OutRoute_Dlg.h"
#include "panels/RoutePanelView.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

namespace paneltest {

struct Message {
    unsigned msg = 0;
    platform::WPARAM wParam = 0;
    platform::LPARAM lParam = 0;
};

class TestView : public platform::Window, public CRoutePanelView {
    Q_OBJECT

public:
    explicit TestView(QWidget* parent = nullptr);
    ~TestView() override;

    // ---- what the panels did
    std::vector<Message> messages;
    QStringList calls;  // "CopyOutputChannel 0 2", ...
    std::vector<Message> of(unsigned msg) const;
    int count(unsigned msg) const { return static_cast<int>(of(msg).size()); }
    void clear() {
        messages.clear();
        calls.clear();
    }

    // ---- the route panels as the view lays them out: background 1151 or 1152, channel faces
    // 818 + 3i, 817 + 3i, 819 + 3i, at x = 20 + 228 i (compressed here to 110 i), y 66, 102 by 48,
    // panels 7 and 8 hidden, link mask bit i, caption; then the current output checked and
    // selected.
    void LayoutRoutePanels(CKTV_Data& data);
    std::array<COutRoute_Dlg*, 8> panels{};
    CLinkBookkeeping book;
    int joinDialogResult = 1;

    // ---- CRoutePanelView
    platform::Window* ViewWindow() override { return this; }
    void SendCommand98() override;
    void RequestSystemUnit5(int flag) override;
    void CopyOutputChannel(int source, int target) override;
    void SyncLinkedRoutePanels(int source, int key) override;
    void InvalidateView() override;
    COutRoute_Dlg* RoutePanel(int output) override;
    CLinkBookkeeping& LinkBookkeeping() override { return book; }
    int RunJointDebugDialog(COutRoute_Dlg* panel, int channel, int newGroup, int join,
                            int groupMark, int linkMask) override;
    void SwitchGroupOutputs(int output, int on) override;
    void RefreshLinkMembers(int output, int mask) override;
    int RefreshOutputChannel() override;
    void RedrawResponseGraph() override;
    void FocusOutputField(int controlId) override;

protected:
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override;
};

// The parameter model in its start-up state (images, speaker positions, current output 0), a
// data set over it, the link tables cleared and the interface in English; all of it put back
// after the test.
class ModelFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<CKTV_Data> data;
};

// Runs the event loop until nothing is pending.
void pump();
// Runs the event loop for about ms milliseconds.
void pumpFor(int ms);
// Saves a picture under build/.../tests/screens for a person to look at.
void saveScreen(QWidget* widget, const QString& name);
// Whether every pixel of a rectangle of the image has the colour (0x00BBGGRR).
bool allPixels(const QImage& image, const QRect& area, unsigned colour);

}  // namespace paneltest
