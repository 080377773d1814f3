/*
 * Stands in for the panels' host view and sets up the model for tests. Incoming messages go to one
 * list; most host calls go to another as a name followed by their arguments, so a test can act on
 * a panel and then compare what reached the view. The fixture resets the shared model globals
 * before and after a test and owns the data set in between. The pump helpers let queued events
 * run, and the last two helpers save or check what a widget drew.
 */
#include "PanelTestView.h"

#include "model/DeviceOnline.h"
#include "model/Globals.h"
#include "model/LinkGroupTable.h"
#include "model/ParameterImage.h"
#include "model/SpeakerTypeTable.h"
#include "platform/Gdi.h"
#include "platform/ScriptedAnswers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QWidget>

#include <mutex>

namespace paneltest {

TestView::TestView(QWidget* parent) : Window(parent) {
    resize(900, 140);
}

TestView::~TestView() = default;

std::vector<Message> TestView::of(unsigned msg) const {
    std::vector<Message> out;
    for (const Message& m : messages)
        if (m.msg == msg) out.push_back(m);
    return out;
}

platform::LRESULT TestView::onMessage(unsigned msg, platform::WPARAM wParam,
                                      platform::LPARAM lParam) {
    messages.push_back({msg, wParam, lParam});
    return 0;
}

// Builds one route panel per output, bound to the given data set by raw pointer, so the data set
// has to outlive their use. CurrentOutputIndex must be 0 to 7 here, as it indexes the panels
// directly.
void TestView::LayoutRoutePanels(CKTV_Data& dataSet) {
    for (int i = 0; i < 8; ++i) {
        auto* panel = new COutRoute_Dlg(nullptr, this);
        panel->create();
        panel->SetBackground(ChineseUi ? 1151 : 1152);
        // Each output takes three consecutive bitmap ids: output 2 gets 824, 823 and 825.
        panel->SetChannelButtonBitmaps(818 + 3 * i, 817 + 3 * i, 819 + 3 * i);
        panel->setGeometry(10 + 110 * i, 66, 102, 48);
        // The last two panels exist but start hidden, so loops over all eight outputs find a panel
        // for each.
        panel->setVisible(i < 6);
        panel->m_nChannel = i;
        panel->m_pOutData = dataSet.GetOutput(i);
        panel->m_pView = this;
        // Only the output's own bit, so each panel starts unlinked; output 3 gets 8.
        panel->m_nLinkMask = 1 << i;
        panel->SetChecked(0);
        panel->SetSelected(0);
        panel->UpdateCaption();
        panels[static_cast<std::size_t>(i)] = panel;
    }
    panels[static_cast<std::size_t>(CurrentOutputIndex)]->SetChecked(1);
    panels[static_cast<std::size_t>(CurrentOutputIndex)]->SetSelected(1);
}

void TestView::SendCommand98() {
    calls << "SendCommand98";
}

void TestView::RequestSystemUnit5(int flag) {
    calls << QStringLiteral("RequestSystemUnit5 %1").arg(flag);
}

void TestView::CopyOutputChannel(int source, int target) {
    calls << QStringLiteral("CopyOutputChannel %1 %2").arg(source).arg(target);
}

void TestView::SyncLinkedRoutePanels(int source, int key) {
    calls << QStringLiteral("SyncLinkedRoutePanels %1 %2").arg(source).arg(key);
    // As the view does: the checks of a group agree.
    bool any = false;
    // The whole group is read before anything is written: if outputs 1 and 3 share the key and
    // only 3 is checked, both end up checked.
    for (int i = 0; i < 8; ++i)
        if (LinkGroupOf(i) == key && panels[static_cast<std::size_t>(i)]->GetChecked()) any = true;
    for (int i = 0; i < 8; ++i)
        if (LinkGroupOf(i) == key) panels[static_cast<std::size_t>(i)]->SetChecked(any ? 1 : 0);
}

void TestView::InvalidateView() {
    calls << "InvalidateView";
}

COutRoute_Dlg* TestView::RoutePanel(int output) {
    return (output >= 0 && output < 8) ? panels[static_cast<std::size_t>(output)] : nullptr;
}

int TestView::RunJointDebugDialog(COutRoute_Dlg* panel, int channel, int newGroup, int join,
                                  int groupMark, int linkMask) {
    // The panel is logged as own or other, because a pointer value would differ from run to run.
    calls << QStringLiteral("RunJointDebugDialog %1 %2 %3 %4 %5 %6")
                 .arg(panel == RoutePanel(channel) ? "own" : "other")
                 .arg(channel)
                 .arg(newGroup)
                 .arg(join)
                 .arg(groupMark)
                 .arg(linkMask);
    return joinDialogResult;
}

void TestView::SwitchGroupOutputs(int output, int on) {
    calls << QStringLiteral("SwitchGroupOutputs %1 %2").arg(output).arg(on);
}

void TestView::RefreshLinkMembers(int output, int mask) {
    calls << QStringLiteral("RefreshLinkMembers %1 %2").arg(output).arg(mask);
}

int TestView::RefreshOutputChannel() {
    // Logs the index at the time of the call, which shows whether the selection had already moved.
    calls << QStringLiteral("RefreshOutputChannel %1").arg(CurrentOutputIndex);
    return 1;
}

void TestView::RedrawResponseGraph() {
    calls << "RedrawResponseGraph";
}

void TestView::FocusOutputField(int controlId) {
    calls << QStringLiteral("FocusOutputField %1").arg(controlId);
}

// ---- fixture ----------------------------------------------------------------------------------

void ModelFixture::SetUp() {
    InitParameterModel();
    CreateUiFonts();
    ChineseUi = 0;
    DeviceOnline = 0;
    LinkForming = 0;
    LinkLeader = -1;
    CurrentOutputIndex = 0;
    data = std::make_unique<CKTV_Data>();
    LoadSpeakerMenu(kSpeakerMenuEnglish);
    // Answers left over by an earlier test must not be used up by this one.
    platform::ScriptedAnswers::clear();
}

void ModelFixture::TearDown() {
    // Events still queued may lead to handlers that use the data set, so they run before it is
    // destroyed.
    pump();
    data.reset();
    ChineseUi = 0;
    DeviceOnline = 0;
    LinkForming = 0;
    LinkLeader = -1;
    InitParameterModel();
    ReleaseUiFonts();
}

// ---- helpers ----------------------------------------------------------------------------------

void pump() {
    // Handling one event can queue another, hence several rounds. This does not wait for timers;
    // pumpFor does.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void pumpFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void saveScreen(QWidget* widget, const QString& name) {
    const QString folder = QCoreApplication::applicationDirPath() + "/screens";
    QDir().mkpath(folder);
    widget->grab().save(folder + "/" + name + ".png");
}

bool allPixels(const QImage& image, const QRect& area, unsigned colour) {
    const QColor want = platform::toQColor(colour);
    const QRect r = area.intersected(image.rect());
    // An area wholly outside the image fails instead of passing with no pixel compared.
    if (r.isEmpty()) return false;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.pixelColor(x, y).rgb() != want.rgb()) return false;
    return true;
}

}  // namespace paneltest
