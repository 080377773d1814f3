#pragma once
// The input equaliser page over a fresh parameter model, hosted by a stand-in for the main view
// that records what the page asks of it; helpers that act as the user does (type a value and
// leave the field, click a button, drag a slider, press a key).
#include "tests/panels/PanelTestView.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/BitmapSlider.h"
#include "controls/skin/BtnPng.h"
#include "controls/skin/XPButton.h"
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "model/DeviceOnline.h"
#include "model/Filter.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/ModeRowTable.h"
#include "model/Music_InData.h"
#include "model/ParameterImage.h"
#include "panels/InMode_Dlg.h"
#include "panels/InPutDlg.h"
#include "panels/InPutDlgState.h"
#include "platform/ScriptedAnswers.h"

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace inputtest {

// A window that records the messages posted to it.
class Recorder : public platform::Window {
public:
    std::vector<paneltest::Message> messages;
    int count(unsigned msg) const {
        int n = 0;
        for (const auto& m : messages) n += m.msg == msg;
        return n;
    }

protected:
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override {
        messages.push_back({msg, w, l});
        return 0;
    }
};

// The view as the page sees it: each call recorded as "SendSystemCommand 2 0", ...
class Host : public CInPutDlgHost {
public:
    QStringList calls;
    Recorder view;
    Recorder levelDelay;
    bool withLevelDelay = true;
    std::function<void(int)> onReset;

    platform::Window* ViewWindow() override { return &view; }
    platform::Window* LevelDelayWindow() override { return withLevelDelay ? &levelDelay : nullptr; }
    void SendSystemCommand(int command, int argument) override {
        calls << QStringLiteral("SendSystemCommand %1 %2").arg(command).arg(argument);
    }
    void SendMusicInputBlock(int input, int unused) override {
        calls << QStringLiteral("SendMusicInputBlock %1 %2").arg(input).arg(unused);
    }
    void ResetInputEqFrequencies(int input) override {
        calls << QStringLiteral("ResetInputEqFrequencies %1").arg(input);
        if (onReset) onReset(input);
    }
    void SendCommand98() override { calls << QStringLiteral("SendCommand98"); }
    int count(const QString& call) const { return static_cast<int>(calls.count(call)); }
};

class InputPageTest : public paneltest::ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        // The pointer away from every page, as it is when a page opens: a pointer a test left
        // resting on a graph handle would be under it already, and the graph would never see it
        // come over the handle before the next test presses there.
        QCursor::setPos(QPoint(-1000, -1000));
        QCoreApplication::processEvents();
        inputpage::Source() = 1;
        inputpage::Mode() = 0;
        inputpage::SetUnit2(inputpage::kUnit2Source, 1);
        inputpage::SetUnit2(inputpage::kUnit2Mode, 0);
        inputpage::SetUnit2(inputpage::kUnit2Fitted, 3);
    }
    void TearDown() override {
        page.reset();
        inputpage::Source() = 0;
        inputpage::Mode() = 0;
        platform::ScriptedAnswers::clear();
        ModelFixture::TearDown();
    }

    // Creates, binds, shows and loads the page as an owner does.
    CInPutDlg& Open() {
        if (!keepEqModes)
            for (int i = 0; i < 4; ++i) In(i).SetEqBypass(0);  // the parametric view
        page = std::make_unique<CInPutDlg>();
        page->BindDataSet(data.get());
        EXPECT_TRUE(page->create());
        page->m_pView = &host;
        page->ApplyLanguage();
        page->Refresh(0);
        page->show();
        page->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        paneltest::pump();
        return *page;
    }

    CMusic_InData& In(int i) { return *data->GetMusicIn(i); }
    CFilter& BandOf(int input, int b) { return *In(input).GetBand(b); }

    // A value typed into a field, which commits as the focus leaves it for the page.
    void Type(CNumEdit* edit, const QString& text) {
        ASSERT_NE(edit, nullptr);
        QLineEdit* line = edit->editControl();
        line->setFocus(Qt::MouseFocusReason);
        line->selectAll();
        QTest::keyClicks(line, text);
        page->setFocus(Qt::MouseFocusReason);
        paneltest::pump();
    }
    void Click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
        paneltest::pump();
    }
    void ClickButton(int id) { Click(page->child(id)); }
    // Answers the next questions of the page.
    static void Answer(int answer) {
        platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindMessageBox, answer);
    }
    // The keyboard focus's numeric field of the page (0 for none).
    static int FocusedField() {
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
            if (auto* edit = qobject_cast<CNumEdit*>(w)) return edit->ctrlId();
        return 0;
    }
    // Chooses the menu item with command id `command` of the next pop-up menu, recording the
    // items' texts and enabled states.
    struct Seen {
        QStringList texts;
        std::vector<bool> enabled;
    };
    void ChooseFromNextMenu(int command, Seen* seen) {
        QTimer::singleShot(50, [command, seen] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            QAction* wanted = nullptr;
            for (QAction* a : menu->actions()) {
                if (seen) {
                    seen->texts << a->text();
                    seen->enabled.push_back(a->isEnabled());
                }
                if (a->data().toInt() == command) wanted = a;
            }
            if (wanted && wanted->isEnabled()) {
                menu->setActiveAction(wanted);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                menu->close();
            }
        });
    }

    Host host;
    std::unique_ptr<CInPutDlg> page;
    // Open leaves the inputs' equaliser modes as the test set them (else: parametric).
    bool keepEqModes = false;
};

}  // namespace inputtest
