// The bulk transfer sequences against the simulated processor: a preset written into a memory
// and read back into the editor, and the six memories written from a loaded file and read back
// for saving, each queued by the view's sequences into the engine's queue, sent report by report
// through the fake HID device and answered by the simulator.
//
// No I/O worker is involved: the test sends the head and feeds the replies to the engine itself,
// one request on the wire at a time. The reply hook here plays the part the link's reply hook
// has for ordinary requests: it moves the progress window's bar to the answered item's position
// and posts WM_TRANSFER_IDLE for the item that ends a sequence.
#include "tests/link/EngineTestSupport.h"

#include "link/BulkTransfer.h"
#include "link/KTVCommand.h"
#include "link/LinkMessages.h"
#include "link/LinkState.h"
#include "link/QueueLock.h"
#include "link/TransferProgress.h"
#include "link/ViewQueueOps.h"
#include "model/ChangeScanFlags.h"
#include "model/DataLock.h"
#include "model/DeviceFrame.h"
#include "model/DeviceOnline.h"
#include "model/KTV_Data.h"
#include "model/KTV_OutData.h"
#include "model/Music_InData.h"
#include "model/ParameterImage.h"
#include "platform/FakeHidDevice.h"
#include "tools/sim/Kq715Simulator.h"
#include "tools/sim/SimHidLink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

using enginetest::Message;
using enginetest::MessageRecorder;

namespace {

class BarPositions : public CTransferProgress {
public:
    void SetProgressRange(int lower, int upper) override {
        std::lock_guard lock(mutex);
        range = {lower, upper};
    }
    void SetProgressPos(int pos) override {
        std::lock_guard lock(mutex);
        positions.push_back(pos);
    }
    void ShowProgress(int) override { ++shown; }
    void HideProgress() override {}
    void BeginLongOperation() override {}

    std::mutex mutex;
    std::pair<int, int> range{0, 0};
    std::vector<int> positions;
    int shown = 0;
};

class BulkTransferSim : public ::testing::Test {
protected:
    BulkTransferSim()
        : link(simulator, device),
          ops(engine.Queue(), connected, {}),
          bulk(ops, data, connected, {{}, [] { return true; }}) {}

    void SetUp() override {
        InitParameterModel();
        HandshakePending = 0;
        FirmwareRequired = 0;
        DeviceOnline = 0;
        DataLocked = 0;
        DataUnlocked = 0;
        TransferBusy = 0;
        LinkType = 1;
        ASSERT_TRUE(device.open(device.path()));
        engine.SetOwner(view.ref());
        engine.SetFirmwareReplyHook([this](CKTVCommand& e, const CKTVCommand::ReplyFrame&) {
            std::lock_guard lock(QueueLock());
            const CSendData* head = e.GetHead();
            if (!head || head->GetProgressPos() == 0 || head->GetCommandCode() != 0) return;
            if (CTransferProgress* w = ProgressWindow.load())
                w->SetProgressPos(head->GetProgressPos());
            if (head->GetWriteEnd(LinkType)) view.postMessage(WM_TRANSFER_IDLE, 0, 1);
            if (head->GetReadEnd(LinkType)) view.postMessage(WM_TRANSFER_IDLE, 0, 0);
        });
        ProgressWindow = &bar;
    }

    void TearDown() override {
        ProgressWindow = nullptr;
        LinkType = 0;
    }

    // Sends the queue's head as reports and hands the replies to the engine; false when the
    // processor stayed silent.
    bool UsbCycle() {
        {
            std::lock_guard lock(QueueLock());
            CSendData* head = engine.GetHead();
            if (!head) return false;
            HidReport report{};
            head->Rewind();
            while (head->NextChunk(report)) device.write(report);
        }
        for (int i = 0; i < 8; ++i) {
            platform::HidReport report{};
            if (device.read(report, 2000) != platform::HidResult::Ok) return false;
            if (engine.ReceiveUsbReport(report, 65) == 1) return true;
        }
        return false;
    }

    // Runs the queue dry; returns the number of requests sent.
    int Drain() {
        int cycles = 0;
        while (engine.GetCount() > 0 && cycles < 500) {
            EXPECT_TRUE(UsbCycle()) << "request " << cycles;
            ++cycles;
        }
        return cycles;
    }

    std::vector<unsigned> Messages() {
        std::vector<unsigned> ids;
        for (const Message& m : view.Take()) ids.push_back(m.msg);
        return ids;
    }

    platform::FakeHidDevice device;
    sim::Kq715Simulator simulator;
    sim::SimHidLink link;
    MessageRecorder view;
    CKTVCommand engine;
    std::atomic<int> connected{1};
    CKTV_Data data;
    CViewQueueOps ops;
    CBulkTransfer bulk;
    BarPositions bar;
};

void Fill(PresetImage& image, std::uint8_t seed, const std::string& name) {
    std::memset(image.name, 0, sizeof image.name);
    std::memcpy(image.name, name.data(), std::min(name.size(), sizeof image.name - 1));
    for (int c = 0; c < InputSlotCount; ++c) {
        auto bytes = RecordBytes(image.inputs[c]);
        const auto p = enginetest::Pattern(bytes.size(), static_cast<std::uint8_t>(seed + c));
        std::copy(p.begin(), p.end(), bytes.begin());
    }
    for (int c = 0; c < OutputBlockCount; ++c) {
        auto bytes = RecordBytes(image.outputs[c]);
        const auto p = enginetest::Pattern(bytes.size(), static_cast<std::uint8_t>(seed + 16 + c));
        std::copy(p.begin(), p.end(), bytes.begin());
    }
}

// The parts of two images a preset transfer carries: the four inputs and the eight outputs.
void ExpectSameChannels(const PresetImage& a, const PresetImage& b, const std::string& what) {
    EXPECT_EQ(0, std::memcmp(a.inputs, b.inputs, sizeof a.inputs)) << what << ": inputs";
    EXPECT_EQ(0, std::memcmp(a.outputs, b.outputs, sizeof a.outputs)) << what << ": outputs";
}

TEST_F(BulkTransferSim, APresetWrittenIntoAMemoryReadsBackIntoTheEditor) {
    // Edits in the editor, written with the full flag into memory 2 under a new name.
    data.GetOutput(3)->SetPolarity(1);
    data.GetOutput(6)->SetLevel(455);
    data.GetMusicIn(1)->SetOn(0);
    data.GetOutput(0)->SetDelay(96);
    {
        std::lock_guard model(ModelMutex());
        std::memset(PresetMemories[1].name, 0, PresetNameSize);
        std::memcpy(PresetMemories[1].name, "Evening", 7);
        std::memcpy(CurrentImage.name, PresetMemories[1].name, PresetNameSize);
        SystemUnit5.masterOn = 1;
    }
    bulk.WritePresetToDevice(2, 1);
    EXPECT_EQ(Drain(), 19);
    EXPECT_EQ(simulator.rejectedCount(), 0);

    PresetImage written;
    {
        std::lock_guard model(ModelMutex());
        written = CurrentImage;
    }
    const sim::SimDeviceState afterWrite = simulator.state();
    ExpectSameChannels(afterWrite.memories[1], written, "memory 2");
    EXPECT_EQ(afterWrite.memories[1].outputs[3].polarity, 1);
    EXPECT_EQ(afterWrite.memories[1].outputs[6].level.get(), 455);
    EXPECT_EQ(afterWrite.memories[1].inputs[1].on, 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(afterWrite.memories[1].name), "Evening");
    EXPECT_STREQ(reinterpret_cast<const char*>(afterWrite.current.name), "Evening");
    EXPECT_EQ(afterWrite.currentSlot, 2);
    EXPECT_EQ(afterWrite.unit97.writing, 0);
    EXPECT_EQ(afterWrite.unit97.slot, 2);
    // Bar positions 1-14 (position 0 reports nothing); the write-end item ends the transfer.
    EXPECT_EQ(bar.range, (std::pair<int, int>{0, 14}));
    std::vector<int> expected;
    for (int p = 1; p <= 14; ++p) expected.push_back(p);
    EXPECT_EQ(bar.positions, expected);
    EXPECT_EQ(Messages(), (std::vector<unsigned>{WM_TRANSFER_IDLE}));

    // Forget the editor's image, then read memory 2 back into it.
    {
        std::lock_guard model(ModelMutex());
        std::memset(CurrentImage.inputs, 0, sizeof CurrentImage.inputs);
        std::memset(CurrentImage.outputs, 0, sizeof CurrentImage.outputs);
    }
    bar.positions.clear();
    bulk.ReadPresetFromDevice(2);
    EXPECT_EQ(Drain(), 15);
    {
        std::lock_guard model(ModelMutex());
        ExpectSameChannels(CurrentImage, written, "the editor's image");
    }
    const sim::SimDeviceState afterRead = simulator.state();
    EXPECT_EQ(afterRead.currentSlot, 2) << "the processor plays the memory it was asked for";
    EXPECT_EQ(afterRead.unit5.masterOn, 1) << "the master mute is lifted again";
    EXPECT_EQ(bar.range, (std::pair<int, int>{0, 11}));
    EXPECT_EQ(bar.positions, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 11}));
    auto messages = view.Take();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], (Message{WM_TRANSFER_IDLE, 0, 0, false}));
    EXPECT_EQ(messages[1], (Message{WM_DEVICE_OUTPUTS_READ, 2, 0, false}));
}

TEST_F(BulkTransferSim, TheSixMemoriesRoundTrip) {
    PresetImage current;
    std::array<PresetImage, PresetMemoryCount> memories;
    {
        std::lock_guard model(ModelMutex());
        Fill(CurrentImage, 0x05, "Loaded");
        for (int m = 0; m < PresetMemoryCount; ++m)
            Fill(PresetMemories[static_cast<std::size_t>(m)], static_cast<std::uint8_t>(0x30 * m),
                 "File preset " + std::to_string(m + 1));
        SystemUnit2.inputMode = 3;
        SystemUnit5.masterOn = 1;
        SystemUnit5.masterVolume.set(40);
        current = CurrentImage;
        memories = PresetMemories;
    }
    bulk.WriteAllMemoriesToDevice();
    EXPECT_EQ(Drain(), 109);
    EXPECT_EQ(simulator.rejectedCount(), 0);
    const sim::SimDeviceState written = simulator.state();
    ExpectSameChannels(written.current, current, "current preset");
    for (int m = 0; m < PresetMemoryCount; ++m) {
        const auto i = static_cast<std::size_t>(m);
        ExpectSameChannels(written.memories[i], memories[i], "memory " + std::to_string(m + 1));
        EXPECT_EQ(0, std::memcmp(written.memories[i].name, memories[i].name, PresetNameSize - 1));
    }
    EXPECT_EQ(written.unit2.inputMode, 3);
    EXPECT_EQ(written.unit5.masterVolume.get(), 40);
    EXPECT_EQ(written.unit5.masterOn, 1) << "the last unit-5 write carries the master byte back";
    EXPECT_EQ(written.unit97.writing, 0);
    EXPECT_EQ(written.unit97.slot, 6);
    EXPECT_EQ(bar.range, (std::pair<int, int>{0, 89}));
    EXPECT_EQ(bar.positions.back(), 89);
    EXPECT_EQ(Messages(), (std::vector<unsigned>{WM_TRANSFER_IDLE}));

    // Forget the memories, then read them back for saving.
    {
        std::lock_guard model(ModelMutex());
        for (PresetImage& m : PresetMemories) {
            std::memset(m.inputs, 0, sizeof m.inputs);
            std::memset(m.outputs, 0, sizeof m.outputs);
        }
    }
    bar.positions.clear();
    ASSERT_EQ(bulk.ReadAllMemoriesFromDevice(), 1);
    EXPECT_EQ(Drain(), 72);
    {
        std::lock_guard model(ModelMutex());
        for (int m = 0; m < PresetMemoryCount; ++m) {
            const auto i = static_cast<std::size_t>(m);
            ExpectSameChannels(PresetMemories[i], memories[i], "memory " + std::to_string(m + 1));
        }
        ExpectSameChannels(CurrentImage, current, "the current image is left alone");
    }
    EXPECT_EQ(bar.positions.size(), 71u);
    EXPECT_EQ(bar.positions.back(), 71);
    auto messages = view.Take();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], (Message{WM_TRANSFER_IDLE, 0, 0, false}));
    EXPECT_EQ(messages[1], (Message{WM_DEVICE_MEMORIES_READ, 6, 0, false}));
}

}  // namespace
