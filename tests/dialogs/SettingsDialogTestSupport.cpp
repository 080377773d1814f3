/*
 * Drives settings dialogs without a device: calls on the fake view are logged as text, and the
 * device operations among them also go through the real queue operations, so a test can check both
 * the call and the frames it queued. The fixture builds the parameter model, data, view and
 * message box recorder in that order and takes them down in reverse. Much of the state is global
 * (language, online and busy flags, progress window), so it is reset both before and after each
 * test. The helpers at the end run the event loop, act inside modal dialogs and reach the preset
 * memories under the model lock.
 */
#include "tests/dialogs/SettingsDialogTestSupport.h"

#include "dialogs/ProgramDlg.h"
#include "link/LinkState.h"
#include "model/ChangeScanFlags.h"
#include "model/DeviceFrame.h"
#include "model/DeviceOnline.h"
#include "model/Globals.h"
#include "model/ModeRowTable.h"
#include "model/ParameterImage.h"
#include "platform/AfxMessageBox.h"
#include "platform/Dialog.h"
#include "platform/ScriptedAnswers.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <mutex>

namespace dialogtest {

// ---- message boxes ------------------------------------------------------------------------------

MessageBoxes::MessageBoxes() {
    // The handler captures this, so the recorder must stay at its address while installed; the
    // destructor removes the handler. Each box is stored before its answer is looked up, so boxes
    // without a queued answer are recorded too.
    platform::setMessageBoxHandler([this](const QString& text, unsigned type, int code) {
        boxes.push_back({text, type, code});
        if (m_answers.empty()) return platform::closedMessageBoxResult(type);
        const int answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    });
}

MessageBoxes::~MessageBoxes() {
    platform::setMessageBoxHandler(nullptr);
}

QStringList MessageBoxes::Texts() const {
    QStringList texts;
    for (const Box& b : boxes) texts << b.text;
    return texts;
}

// ---- the view -----------------------------------------------------------------------------------

FakeView::FakeView(CKTV_Data& data)
    : ops(queue, connected,
          {nullptr, nullptr,
           [] {
               // The pointer is loaded once, so the null check and both calls use the same window.
               // Owner mode 1 is the value that makes FakeProgress disable the open preset dialog.
               if (CTransferProgress* p = ProgressWindow.load()) {
                   p->BeginLongOperation();
                   p->ShowProgress(1);
               }
           }}),
      bulk(ops, data, connected, {}) {}

FakeView::~FakeView() = default;

std::string Describe(const CSendData& item) {
    // Byte 4 tells write from read; bytes 7, 6 and 8 are printed in that order, so a write with 9,
    // 0 and 96 there reads "W 9/0/96".
    const auto f = item.Frame();
    std::string s = f[4] == FrameCommandWrite ? "W " : "R ";
    s += std::to_string(f[7]) + "/" + std::to_string(f[6]) + "/" + std::to_string(f[8]);
    if (f[4] == FrameCommandWrite && f[7] == BlockSystem) {
        s += " [";
        // The last two bytes of the frame are left out of the payload. Adding 2 to i, instead of
        // subtracting it from the unsigned size, keeps a very short frame from wrapping round.
        for (std::size_t i = FrameHeaderSize; i + 2 < f.size(); ++i) {
            if (i > FrameHeaderSize) s += " ";
            s += std::to_string(f[i]);
        }
        s += "]";
    }
    if (item.IsLongWait()) s += " long";
    return s;
}

std::vector<std::string> FakeView::Drain() {
    std::vector<std::string> items;
    while (CSendData* head = queue.GetHead()) {
        // The item is described before it is popped, while the head pointer still refers to a
        // queued entry.
        items.push_back(Describe(*head));
        queue.PopHead();
    }
    return items;
}

bool FakeView::ToggleConnection() {
    calls << QStringLiteral("ToggleConnection");
    // A connected view always drops to 0; a disconnected one goes to 1 only if connectOnToggle is
    // set, which lets a test play a failed connect.
    connected = connected.load() ? 0 : (connectOnToggle ? 1 : 0);
    return connected.load() != 0;
}

void FakeView::ShowPresetName(int request) {
    calls << QStringLiteral("ShowPresetName %1").arg(request);
    NameWritePending = request;
}

void FakeView::ReadPresetFromDevice(int slot, int unused) {
    calls << QStringLiteral("ReadPresetFromDevice %1").arg(slot);
    bulk.ReadPresetFromDevice(slot);
}

void FakeView::WritePresetToDevice(int slot, int full) {
    calls << QStringLiteral("WritePresetToDevice %1 %2").arg(slot).arg(full);
    bulk.WritePresetToDevice(slot, full);
}

void FakeView::SendPresetNameAndSelect(int slot) {
    calls << QStringLiteral("SendPresetNameAndSelect %1").arg(slot);
    ops.SendPresetNameAndSelect(slot);
}

void FakeView::SendSystemCommand(int command, int argument) {
    calls << QStringLiteral("SendSystemCommand %1 %2").arg(command).arg(argument);
    ops.SendSystemCommand(command, argument);
}

void FakeView::RequestSystemUnit5(int on) {
    calls << QStringLiteral("RequestSystemUnit5 %1").arg(on);
    ops.RequestSystemUnit5(on);
}

void FakeView::RequestSystemUnit2(int on) {
    calls << QStringLiteral("RequestSystemUnit2 %1").arg(on);
    ops.RequestSystemUnit2(on);
}

void FakeView::FillInputSourceList(int mainSource, int flag) {
    calls << QStringLiteral("FillInputSourceList %1 %2").arg(mainSource).arg(flag);
}

void FakeView::SaveLineSetting(int setting) {
    calls << QStringLiteral("SaveLineSetting %1").arg(setting);
    lineSetting = setting;
}

int FakeView::RunPresetNameDialog(int n, const QString& current, QString* name) {
    calls << QStringLiteral("RunPresetNameDialog %1").arg(n);
    nameShown = current;
    // The hook runs before typedName and nameResult are read, so it may still change both.
    if (onNameDialog) onNameDialog();
    if (name) *name = typedName;
    return nameResult;
}

void FakeView::ApplyLanguage() {
    // The language is logged as it stands at the call, which shows whether ChineseUi was switched
    // before ApplyLanguage.
    calls << QStringLiteral("ApplyLanguage %1").arg(ChineseUi.load());
}

void FakeView::CloseProgressWindow() {
    calls << QStringLiteral("CloseProgressWindow");
}

// ---- the progress window
// --------------------------------------------------------------------------

void FakeProgress::ShowProgress(int ownerMode) {
    ++shown;
    if (ownerMode == 1 && OpenPresetDialog) {
        // The widget is remembered so that HideProgress enables the same one even if
        // OpenPresetDialog has changed since. It is a plain pointer: the dialog must still exist
        // when HideProgress runs.
        disabled = OpenPresetDialog;
        disabled->setEnabled(false);
    }
}

void FakeProgress::HideProgress() {
    if (disabled) disabled->setEnabled(true);
    disabled = nullptr;
}

// ---- fixture ----------------------------------------------------------------------------------

void DialogFixture::SetUp() {
    InitParameterModel();
    CreateUiFonts();
    CreateSharedBrush();
    ModeTableSet.Fill();
    ChineseUi = 0;
    DeviceOnline = 1;
    TransferBusy = 0;
    NameWritePending = 0;
    PendingSystemUnit5 = 0;
    PendingSystemUnit2 = 0;
    CurrentOutputIndex = 0;
    data = std::make_unique<CKTV_Data>();
    // The view keeps working on the data set passed here, so data is created first and released
    // after the view.
    view = std::make_unique<FakeView>(*data);
    boxes = std::make_unique<MessageBoxes>();
    ProgressWindow = &progress;
    platform::ScriptedAnswers::clear();
}

void DialogFixture::TearDown() {
    // Pending events run first, while the view, the data and the progress window they may use
    // still exist.
    pump();
    // The progress window is a member of the fixture, so the global pointer must not outlive it.
    ProgressWindow = nullptr;
    boxes.reset();
    view.reset();
    data.reset();
    ChineseUi = 0;
    DeviceOnline = 0;
    TransferBusy = 0;
    NameWritePending = 0;
    PendingSystemUnit5 = 0;
    PendingSystemUnit2 = 0;
    InitParameterModel();
    ReleaseUiFonts();
}

// ---- helpers ----------------------------------------------------------------------------------

void pump() {
    // Several rounds give events posted by earlier events their turn. Each round stops taking new
    // events after about 20 ms, so a steady stream of events cannot hang a test.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool showActive(QWidget* window) {
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

void whenModal(const std::function<bool(QWidget*)>& act) {
    // The timer is on the heap because it has to outlive this call and fire inside a modal loop
    // started later; it deletes itself when finished.
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
        QWidget* modal = QApplication::activeModalWidget();
        // An act that returns false is called again at the next tick, so it must return true once
        // its work is done. At 10 ms a tick, 300 failed tries make about three seconds.
        if ((modal && modal->isVisible() && act(modal)) || ++*tries > 300) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
}

void saveScreen(QWidget* widget, const QString& name) {
    const QString folder = QCoreApplication::applicationDirPath() + "/screens";
    QDir().mkpath(folder);
    widget->grab().save(folder + "/" + name + ".png");
}

void typeText(QWidget* widget, const QString& text) {
    for (const QChar ch : text) {
        // The events carry only text and key code 0, so they reach widgets that read the text, not
        // those that look for a key. They are sent straight to the widget, whether or not it has
        // the focus.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

QString MemoryNameField(int n) {
    std::lock_guard lock(ModelMutex());
    const PresetImage* memory = PresetMemory(n);
    if (!memory) return QString();
    // The length is capped at PresetNameSize, so a name that fills the field without a closing
    // zero is not read past its end.
    return QString::fromLatin1(
        reinterpret_cast<const char*>(memory->name),
        static_cast<int>(strnlen(reinterpret_cast<const char*>(memory->name), PresetNameSize)));
}

void SetMemoryName(int n, const char* bytes) {
    std::lock_guard lock(ModelMutex());
    PresetImage* memory = PresetMemory(n);
    if (!memory) return;
    std::memset(memory->name, 0, PresetNameSize);
    // The copy stops one byte short of the field, so the cleared last byte stays zero; longer
    // names are cut.
    std::memcpy(memory->name, bytes, std::min(std::strlen(bytes), PresetNameSize - 1));
}

}  // namespace dialogtest
