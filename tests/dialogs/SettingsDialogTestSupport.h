#pragma once
// Shared by the settings dialog tests: a stand-in for the main view whose operations queue real
// frames through the link's own view operations and bulk sequences (and record each call), a
// recorder that answers and remembers every message box, a progress window that disables the
// open preset dialog as the real one does, and a fixture that puts the parameter model into its
// start-up state around each test.
#include "dialogs/SettingsDialogView.h"
#include "link/BulkTransfer.h"
#include "link/SendDataQueue.h"
#include "link/TransferProgress.h"
#include "link/ViewQueueOps.h"
#include "model/KTV_Data.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dialogtest {

// ---- message boxes ------------------------------------------------------------------------------

struct Box {
    QString text;
    unsigned type = 0;
    int code = 0;
};

// Answers every AfxMessageBox from a queue (a box without a queued answer is closed: OK, or NO for
// a YES/NO question) and keeps what each box said.
class MessageBoxes {
public:
    MessageBoxes();
    ~MessageBoxes();
    void Answer(int result) { m_answers.push_back(result); }
    std::vector<Box> boxes;
    QStringList Texts() const;

private:
    std::deque<int> m_answers;
};

// ---- the view -----------------------------------------------------------------------------------

class FakeView : public CSettingsDialogView {
public:
    explicit FakeView(CKTV_Data& data);
    ~FakeView() override;

    CSendDataQueue queue;
    std::atomic<int> connected{1};
    CViewQueueOps ops;
    CBulkTransfer bulk;

    QStringList calls;  // "SendSystemCommand 2 0", ...
    int lineSetting = 1;
    bool progressShowing = false;
    bool connectOnToggle = true;
    // The preset-name dialog: its answer and the name "typed" into it.
    int nameResult = 1;
    QString typedName;
    QString nameShown;  // the current name the dialog was given
    // Runs inside RunPresetNameDialog (a test can look at the dialog's state there).
    std::function<void()> onNameDialog;

    // Every queued frame, described ("W 9/0/96 [0 0 0 0 0 0 0 0]"), in order; empties the queue.
    std::vector<std::string> Drain();
    bool IsCalled(const QString& call) const { return calls.contains(call); }

    // ---- CSettingsDialogView
    bool IsConnected() const override { return connected.load() != 0; }
    bool ToggleConnection() override;
    void ShowPresetName(int request) override;
    void ReadPresetFromDevice(int slot, int unused) override;
    void WritePresetToDevice(int slot, int full) override;
    void SendPresetNameAndSelect(int slot) override;
    void SendSystemCommand(int command, int argument) override;
    void RequestSystemUnit5(int on) override;
    void RequestSystemUnit2(int on) override;
    void FillInputSourceList(int mainSource, int flag) override;
    int GetLineSetting() const override { return lineSetting; }
    void SaveLineSetting(int setting) override;
    int RunPresetNameDialog(int n, const QString& current, QString* name) override;
    void ApplyLanguage() override;
    bool IsProgressShowing() const override { return progressShowing; }
    void CloseProgressWindow() override;
};

// "W 9/0/96" style description of a frame: write or read, block/slot/channel, then the payload
// of a system write in brackets, "long" for a long-wait item.
std::string Describe(const CSendData& item);

// ---- the progress window
// --------------------------------------------------------------------------

// Disables the open preset dialog (owner mode 1) while a transfer shows, as the real window does.
class FakeProgress : public CTransferProgress {
public:
    void SetProgressRange(int, int) override {}
    void SetProgressPos(int) override {}
    void ShowProgress(int ownerMode) override;
    void HideProgress() override;
    void BeginLongOperation() override { ++longOperations; }
    QWidget* disabled = nullptr;
    int shown = 0;
    int longOperations = 0;
};

// ---- fixture ----------------------------------------------------------------------------------

class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<CKTV_Data> data;
    std::unique_ptr<FakeView> view;
    std::unique_ptr<MessageBoxes> boxes;
    FakeProgress progress;
};

// Runs the event loop until nothing is pending.
void pump();
// Shows the window as the active one (so that it takes keys and the focus).
bool showActive(QWidget* window);
// Runs `act` on the application's modal window of type T once it is showing (from inside the
// modal loop that a test starts afterwards); gives up after a few seconds.
void whenModal(const std::function<bool(QWidget*)>& act);
// Saves a picture under build/.../tests/screens for a person to look at.
void saveScreen(QWidget* widget, const QString& name);
// Types a text into a widget character by character.
void typeText(QWidget* widget, const QString& text);

// The memory name field of memory n as text (up to its first zero).
QString MemoryNameField(int n);
void SetMemoryName(int n, const char* bytes);

}  // namespace dialogtest
