/*
 * Supplies the test side of the mixer page tests: a view that logs the messages it receives,
 * fixtures that swap the global parameter model for an empty one, and helpers that run the Qt
 * event loop. Set-up saves the globals into one file-wide record and clears them, and tear-down
 * puts them back, so only one fixture may be active at a time. A mixer test first sets the
 * language and levels it wants and then calls BuildPage. CurrentImage is read and written here
 * under ModelMutex.
 */
#include "tests/dialogs/MixerTestSupport.h"

#include "model/ChangeScanFlags.h"
#include "model/DeviceOnline.h"
#include "model/Globals.h"
#include "model/KTV_OutData.h"
#include "model/ParameterImage.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>

#include <cstring>
#include <mutex>

namespace mixtest {

// ---- the view --------------------------------------------------------------------------------

TestView::TestView(QWidget* parent) : Window(parent) {
    resize(1280, 860);
}

TestView::~TestView() = default;

std::vector<ViewMessage> TestView::of(unsigned msg) const {
    std::vector<ViewMessage> out;
    for (const ViewMessage& m : messages)
        if (m.msg == msg) out.push_back(m);
    return out;
}

platform::LRESULT TestView::onMessage(unsigned msg, platform::WPARAM wParam,
                                      platform::LPARAM lParam) {
    ViewMessage m{msg, wParam, lParam};
    // For this message wParam carries a pointer, so the two numbers are copied out while the
    // message is being handled. Other messages, and a zero wParam, leave both at -1.
    if (msg == WM_MIX_LEVEL_CHANGED && wParam != 0) {
        const auto* target = reinterpret_cast<const MixLevelTarget*>(wParam);
        m.nOutput = target->nOutput;
        m.nInput = target->nInput;
    }
    messages.push_back(m);
    return 0;
}

// ---- the model -------------------------------------------------------------------------------

namespace {

struct SavedModel {
    std::unique_ptr<PresetImage> image;
    int currentOutput = 0;
    int chinese = 0;
    std::array<int, CurveVisibilityCount> curves{};
};
SavedModel saved;

void resetScanState() {
    DeviceOnline = 0;
    PresetEdited = 0;
    NameWritePending = 0;
    PendingSystemUnit5 = 0;
    PendingSystemUnit2 = 0;
    MixUnitsFirst = 0;
}

}  // namespace

// The image is copied and emptied in an inner scope, which frees the lock before the rest runs.
// The data set is built last, so it starts over the empty image with output 0 current.
void ModelFixture::SetUp() {
    {
        std::lock_guard lock(ModelMutex());
        saved.image = std::make_unique<PresetImage>(CurrentImage);
        CurrentImage = PresetImage{};
    }
    saved.currentOutput = CurrentOutputIndex;
    saved.chinese = ChineseUi.load();
    saved.curves = CurveVisibilityFlags;
    CurrentOutputIndex = 0;
    ChineseUi = 0;
    CurveVisibilityFlags.fill(0);
    resetScanState();
    CreateUiFonts();
    data = std::make_unique<CKTV_Data>();
}

// The data set goes first, while the cleared model it was built over is still in place; the saved
// values follow.
void ModelFixture::TearDown() {
    data.reset();
    resetScanState();
    CurveVisibilityFlags = saved.curves;
    ChineseUi = saved.chinese;
    CurrentOutputIndex = saved.currentOutput;
    std::lock_guard lock(ModelMutex());
    CurrentImage = *saved.image;
    saved.image.reset();
}

// Inputs count from 1 and are split over two arrays: input 8 is mix1[7] and input 9 is mix2[0].
// The caller must keep k within 1 to 16 and o within the outputs.
int ModelFixture::ImageLevel(int o, int k) {
    std::lock_guard lock(ModelMutex());
    const OutputBlock& b = CurrentImage.outputs[o];
    return k <= 8 ? b.mix1[k - 1] : b.mix2[k - 9];
}

void ModelFixture::SetImageLevel(int o, int k, int level) {
    std::lock_guard lock(ModelMutex());
    OutputBlock& b = CurrentImage.outputs[o];
    (k <= 8 ? b.mix1[k - 1] : b.mix2[k - 9]) = static_cast<std::uint8_t>(level);
}

int ModelFixture::ImageByte(std::size_t offset) {
    std::lock_guard lock(ModelMutex());
    std::uint8_t byte = 0;
    std::memcpy(&byte, reinterpret_cast<const std::uint8_t*>(&CurrentImage) + offset, 1);
    return byte;
}

void ModelFixture::LoadLevel(int o, int k, int level) {
    SetImageLevel(o, k, level);
    // Offline the record's setter marks nothing, as a load does not.
    const int online = DeviceOnline.exchange(0);
    data->GetOutput(o)->SetMixIn(k, level);
    DeviceOnline = online;
}

PresetImage ModelFixture::Image() {
    std::lock_guard lock(ModelMutex());
    return CurrentImage;
}

bool ModelFixture::ImageIs(const PresetImage& was) {
    const PresetImage now = Image();
    return std::memcmp(&now, &was, sizeof now) == 0;
}

// ---- the page in its view --------------------------------------------------------------------

void MixerFixture::SetUp() {
    ModelFixture::SetUp();
}

void MixerFixture::TearDown() {
    view.reset();  // the page is the view's child
    page = nullptr;
    // Lets events that are still queued run before the globals are restored.
    pump();
    ModelFixture::TearDown();
}

void MixerFixture::BuildPage() {
    view = std::make_unique<TestView>();
    page = new CMixInPutCom(view.get());
    page->create();
    page->hide();
    page->move(0, 0);
    page->m_pView = view.get();
    page->m_pKTVData = data.get();
    page->Initialize();
    page->show();
}

// ---- helpers ---------------------------------------------------------------------------------

void pump() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void pumpFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    // Events are handled in slices of about 5 ms with a short sleep between, so the wait does not
    // keep a core busy.
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qSleep(2);
    }
    pump();
}

bool showActive(QWidget* top) {
    top->show();
    if (!QTest::qWaitForWindowExposed(top)) return false;
    top->activateWindow();
    return QTest::qWaitForWindowActive(top);
}

bool saveScreen(QWidget* widget, const QString& name) {
    const QString folder = QCoreApplication::applicationDirPath() + "/screens";
    QDir().mkpath(folder);
    return widget->grab().save(folder + "/" + name);
}

}  // namespace mixtest
