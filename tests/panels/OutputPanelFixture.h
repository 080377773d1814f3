/*
 * Drives a COutputDlg with real Qt events and lets a test read what came out of it. SetUp resets
 * the globals, builds the data set, the view and then the panel as the view's child, and empties
 * the recorded messages and calls, so that a test sees what its own actions cause. The input
 * helpers send events and then run pump, so that posted messages and focus changes are handled
 * before they return. Results are read from the controls, from the data set, or from the lists
 * RecordingView fills in order of arrival. Link masks exist twice, in the view and in
 * LinkGroupTable; the fixture's link sets both.
 */
#pragma once
// The output panel on a small stand-in for the main view: the view records every message the
// panel posts to it and every operation the panel asks of it (route panels, block sends, copies),
// and keeps the route panels' link masks the panel reads. The panel is built from its template
// over a fresh parameter model and data set, bound and loaded as the view does it.
#include "controls/skin/BitButton.h"
#include "controls/skin/BitmapSlider.h"
#include "controls/skin/BtnPng.h"
#include "controls/skin/ComBoxBtn.h"
#include "controls/skin/DropList.h"
#include "controls/skin/DropWnd.h"
#include "controls/skin/FontStatic.h"
#include "controls/skin/XPButton.h"
#include "controls/value/CFStatic.h"
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "model/DeviceOnline.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/KTV_OutData.h"
#include "model/LinkGroupTable.h"
#include "model/OutputGroupLayout.h"
#include "model/ParameterImage.h"
#include "model/SpeakerTypeTable.h"
#include "panels/OutputDlg.h"
#include "platform/Dialog.h"
#include "platform/ScriptedAnswers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace paneltest {

struct Posted {
    unsigned msg = 0;
    platform::WPARAM wParam = 0;
    platform::LPARAM lParam = 0;
};

// Arguments an operation does not have stay at -1, so {"SendCommand98"} equals only a call
// recorded without arguments. The defaulted comparison lets a test check a whole sequence of
// calls, order included, with one EXPECT_EQ.
struct HostCall {
    std::string name;
    int a = -1;
    int b = -1;
    bool operator==(const HostCall&) const = default;
};

// Found by GoogleTest when a comparison fails, so the message reads CopyOutputChannel(0, 2)
// instead of raw bytes.
inline std::ostream& operator<<(std::ostream& os, const HostCall& c) {
    return os << c.name << "(" << c.a << ", " << c.b << ")";
}

class RecordingView : public platform::Window, public COutputPanelHost {
public:
    // Each output starts alone in its group: its mask holds just its own bit, so output 3 has 8.
    RecordingView() {
        for (int i = 0; i < 8; ++i) masks[static_cast<std::size_t>(i)] = 1 << i;
        resize(1300, 640);
    }

    std::vector<Posted> messages;
    std::vector<HostCall> calls;
    std::array<int, 8> masks{};
    std::array<int, 8> routeChecked{}, routeSelected{}, routeMarks{}, channelChecked{};
    std::array<std::array<int, 17>, 8> sources{};
    // The view owns the frames handed to it and keeps them, so a test can still read their bytes
    // after the panel has given them up. SetUp does not empty this list.
    std::vector<std::unique_ptr<CSendData>> frames;
    // What the view does on ResetEqFrequencies, beside recording it.
    std::function<void()> onResetEq;
    // Runs as each operation is recorded.
    std::function<void(const HostCall&)> onCall;

    std::vector<Posted> of(unsigned msg) const {
        std::vector<Posted> out;
        for (const Posted& m : messages)
            if (m.msg == msg) out.push_back(m);
        return out;
    }
    std::vector<HostCall> named(const std::string& name) const {
        std::vector<HostCall> out;
        for (const HostCall& c : calls)
            if (c.name == name) out.push_back(c);
        return out;
    }
    // Links the outputs of the mask: every member's route panel holds the mask.
    void link(int mask) {
        // For 0b100101 the entries 0, 2 and 5 all become 37; outputs outside the mask keep what
        // they had.
        for (int i = 0; i < 8; ++i)
            if (mask & (1 << i)) masks[static_cast<std::size_t>(i)] = mask;
    }

    // The call is stored before the hook runs, so a hook finds its own call last in the list.
    void record(const HostCall& call) {
        calls.push_back(call);
        if (onCall) onCall(call);
    }

    platform::Window* ViewWindow() override { return this; }
    void SendCommand98() override { record({"SendCommand98"}); }
    void MuteOutputOnDevice(int o) override { record({"MuteOutputOnDevice", o}); }
    void SendOutputBlockUnlocked(int o) override { record({"SendOutputBlockUnlocked", o}); }
    void SendOutputBlock(int o) override { record({"SendOutputBlock", o}); }
    void ResetEqFrequencies() override {
        record({"ResetEqFrequencies"});
        if (onResetEq) onResetEq();
    }
    void CopyOutputChannel(int s, int t) override { record({"CopyOutputChannel", s, t}); }
    void CopyOutputChannelChecked(int s, int t) override {
        record({"CopyOutputChannelChecked", s, t});
    }
    void SendSpeakerTypes(int o, int all) override { record({"SendSpeakerTypes", o, all}); }
    void EnqueueFrame(std::unique_ptr<CSendData> frame) override {
        // Byte 8 must be read before the move below empties the pointer. A null frame is recorded
        // as -1.
        record({"EnqueueFrame", frame ? frame->GetData()[8] : -1});
        frames.push_back(std::move(frame));
    }
    // at() throws on an output outside 0 to 7, a negative one included, so a wrong index fails the
    // test instead of reading other memory.
    int RouteLinkMask(int o) override { return masks.at(static_cast<std::size_t>(o)); }
    // The route setters keep the last value and record no call, so expected call lists do not
    // contain them.
    void SetRouteChecked(int o, int on) override { routeChecked.at(std::size_t(o)) = on; }
    void SetRouteSelected(int o, int on) override { routeSelected.at(std::size_t(o)) = on; }
    void SetRouteMarks(int o, int on) override { routeMarks.at(std::size_t(o)) = on; }
    int IsRouteChannelChecked(int o) override { return channelChecked.at(std::size_t(o)); }
    void SetRouteChannelChecked(int o, int on) override { channelChecked.at(std::size_t(o)) = on; }
    void SetRouteSourceState(int o, int k, int on) override {
        sources.at(std::size_t(o)).at(std::size_t(k)) = on;
    }
    void InvalidateOutputSelection() override { record({"InvalidateOutputSelection"}); }
    void MarkEditedSinceLink(int o) override { record({"MarkEditedSinceLink", o}); }
    void FocusMasterStrip() override { record({"FocusMasterStrip"}); }

protected:
    // Answers 0 to every message without passing it on to the base class.
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override {
        messages.push_back({msg, w, l});
        return 0;
    }
};

// Several rounds, because handling one event can queue another.
inline void pump() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

inline QString screensFolder() {
    const QString dir = QCoreApplication::applicationDirPath() + "/screens";
    QDir().mkpath(dir);
    return dir;
}

class OutputPanelTest : public ::testing::Test {
protected:
    // A failed ASSERT_ here keeps the test body from running, but TearDown still runs.
    void SetUp() override {
        InitParameterModel();
        CreateUiFonts();
        // Set before the panel is created and relabelled, so that both see the starting language.
        ChineseUi = chineseAtStart();
        DeviceOnline = 0;
        DelayUnitIndex = 0;
        PositionSelectMode = 0;
        OutputGroupLayout.Build();
        data = std::make_unique<CKTV_Data>();
        view = std::make_unique<RecordingView>();
        panel = new COutputDlg(view.get());
        ASSERT_TRUE(panel->create());
        panel->move(0, 0);
        panel->BindDataSet(data.get());
        // The panel stays hidden while it is loaded; ShowPanel(5) below brings it up once data and
        // labels are in place.
        panel->ShowPanel(0);
        panel->resize(1280, 612);
        panel->m_pView = view.get();
        ASSERT_EQ(panel->RefreshAll(), 1);
        panel->ApplyLanguage();
        panel->ShowPanel(5);
        view->show();
        view->activateWindow();
        // Qt gives a widget the keyboard focus only in the active window, so the typing and focus
        // helpers depend on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        pump();
        view->messages.clear();
        view->calls.clear();
    }

    void TearDown() override {
        // The view goes first and deletes the panel with it, while the data set the panel is bound
        // to still exists.
        view.reset();
        data.reset();
        DeviceOnline = 0;
        ChineseUi = 0;
        CurrentOutputIndex = 0;
        DelayUnitIndex = 0;
        PositionSelectMode = 0;
        platform::ScriptedAnswers::clear();
    }

    virtual int chineseAtStart() const { return 0; }

    // ---- controls
    template <class T>
    T* ctl(int id) const {
        // The cast gives null both for a missing control and for one of another class. EXPECT_ is
        // used because ASSERT_ cannot stand in a function that returns a value.
        T* c = qobject_cast<T*>(panel->child(id));
        EXPECT_NE(c, nullptr) << "control " << id;
        return c;
    }
    CNumEdit* edit(int id) const { return ctl<CNumEdit>(id); }
    CNumSpin* spin(int id) const { return ctl<CNumSpin>(id); }
    CBitmapSlider* slider(int id) const { return ctl<CBitmapSlider>(id); }
    CXPButton* xp(int id) const { return ctl<CXPButton>(id); }
    CBitButton* bit(int id) const { return ctl<CBitButton>(id); }
    CComBoxBtn* combo(int id) const { return ctl<CComBoxBtn>(id); }
    CBtnPng* png(int id) const { return ctl<CBtnPng>(id); }
    CFontStatic* number(int b) const { return ctl<CFontStatic>(COutputDlg::kBandIds.number + b); }
    CKTV_OutData* out(int o) const { return data->GetOutput(o); }
    CFilter* band(int o, int b) const { return out(o)->GetBand(b); }
    QString text(int id) const { return edit(id)->GetWindowText(); }

    // ---- user input
    // Types into a field and leaves it with Escape, which gives the panel the focus: the edit
    // commits what was typed.
    void type(int id, const QString& typed) {
        QLineEdit* line = edit(id)->editControl();
        line->setFocus(Qt::MouseFocusReason);
        pump();
        // Selected text is replaced by the first key, so the field ends up with the typed text
        // alone.
        line->selectAll();
        QTest::keyClicks(line, typed);
        QTest::keyClick(line, Qt::Key_Escape);
        pump();
    }
    // Sends one key and leaves the focus wherever the panel then puts it, for hasFocus to check.
    void key(int id, Qt::Key k) {
        QLineEdit* line = edit(id)->editControl();
        line->setFocus(Qt::OtherFocusReason);
        pump();
        QTest::keyClick(line, k);
        pump();
    }
    void click(QWidget* w) {
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        pump();
    }
    // One wheel notch over a selector: the choice moves one entry and is reported.
    void wheel(CComBoxBtn* selector, int notches) {
        // Qt reports one notch as 120. Notches are sent one by one, so -3 gives three events of
        // -120 and 0 gives none.
        const int delta = notches > 0 ? 120 : -120;
        for (int i = 0; i < std::abs(notches); ++i) {
            QWheelEvent e(QPointF(5, 5), selector->mapToGlobal(QPointF(5, 5)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(selector, &e);
        }
        pump();
    }
    // Opens a selector's list and clicks an entry, as a user chooses.
    void choose(CComBoxBtn* selector, int index) {
        QTest::mouseClick(selector, Qt::LeftButton, {}, QPoint(5, 5));
        pump();
        CDropList* list = selector->GetDropList();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(selector->GetDropWnd()->isVisible());
        const QPoint at = list->GetItemRect(index).toQRect().center();
        QTest::mouseMove(list, at);
        // Press and release go to the list's native window in that window's coordinates, so Qt
        // itself picks the receiving widget, as for a real click.
        QTest::mousePress(list->window()->windowHandle(), Qt::LeftButton, {},
                          list->mapTo(list->window(), at));
        QTest::mouseRelease(list->window()->windowHandle(), Qt::LeftButton, {},
                            list->mapTo(list->window(), at));
        pump();
    }
    // Queue the answer before the action that opens the box; pendingAnswers then tells how many
    // are left.
    static void answer(int button) {
        platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindMessageBox, button);
    }
    static int pendingAnswers() {
        return platform::ScriptedAnswers::pending(platform::ScriptedAnswers::KindMessageBox);
    }
    // Links outputs in the model's table and in the route panels' masks.
    void link(int mask) {
        view->link(mask);
        // The table belongs to the shared model, so it is written under the model's lock; the
        // view's masks need none here.
        std::lock_guard lock(ModelMutex());
        for (int i = 0; i < 8; ++i)
            if (mask & (1 << i)) LinkGroupTable.group[static_cast<std::size_t>(i)] = mask;
    }
    int editedMarks(int output) const {
        int n = 0;
        for (const HostCall& c : view->calls)
            if (c.name == "MarkEditedSinceLink" && c.a == output) ++n;
        return n;
    }
    QWidget* focused() const { return QApplication::focusWidget(); }
    bool hasFocus(int id) const {
        auto* e = qobject_cast<CNumEdit*>(panel->child(id));
        // The focus sits on the line edit inside the CNumEdit, so that is what is compared. An id
        // without a number field gives false and no test failure.
        return e && focused() == e->editControl();
    }

    std::unique_ptr<CKTV_Data> data;
    std::unique_ptr<RecordingView> view;
    COutputDlg* panel = nullptr;  // a child of the view
};

}  // namespace paneltest
