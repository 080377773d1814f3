// The bulk transfer sequences, checked frame by frame: what each queues, in which order, with
// which progress positions and end marks, and what it does while the view is not connected.
// A small host stands in for the view: its connected flag, its own progress bar, the file
// chooser, and a progress window that records what it is told.
#include "link/BulkTransfer.h"
#include "link/LinkState.h"
#include "link/QueueLock.h"
#include "link/TransferProgress.h"
#include "link/ViewQueueOps.h"
#include "model/ChangeScanFlags.h"
#include "model/DeviceFrame.h"
#include "model/DeviceOnline.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/KTV_OutData.h"
#include "model/Music_InData.h"
#include "model/ParameterImage.h"
#include "platform/AfxMessageBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The offset in a frame at which its payload starts; PayloadOf cuts there.
constexpr std::size_t PayloadStart = FrameHeaderSize;
constexpr std::uint8_t Whole = WholeBlockUnit;

// One queued item as the tests compare it: a readable description of its address, the system
// bytes that matter, its progress position and marks, and its payload.
struct Item {
    std::string text;
    Bytes payload;
};

// Copies what lies between the frame's header and its last two bytes, so that an offset into the
// result is an offset into the record or unit sent.
Bytes PayloadOf(const CSendData& item) {
    const auto f = item.Frame();
    return Bytes(f.begin() + PayloadStart, f.end() - 2);
}

// "R 4/3/7 u0 #11 readEnd": read or write, block/slot/channel, the unit of a block request, the
// bytes of the system units the sequences change (97: writing and slot, 52: the slot, 5: the
// master on byte), the progress position of a bulk item and its end marks.
std::string Describe(const CSendData& item) {
    const auto f = item.Frame();
    const Bytes p = PayloadOf(item);
    std::string s = f[4] == FrameCommandWrite ? "W " : "R ";
    // The frame holds the slot in byte 6 and the block in byte 7; the text turns them round and
    // puts the block first.
    s += std::to_string(f[7]) + "/" + std::to_string(f[6]) + "/" + std::to_string(f[8]);
    // The unit is left out for system items, whose number already stands in the channel place, and
    // for writes longer than one unit, which carry a whole block. A write of the main unit thus
    // reads "u31" at its end, and a write of the whole block has nothing there.
    if (f[7] != BlockSystem && !(f[4] == FrameCommandWrite && p.size() > UnitSize))
        s += " u" + std::to_string(f[9]);
    if (f[4] == FrameCommandWrite && f[7] == BlockSystem) {
        if (f[8] == 97) s += " (" + std::to_string(p[0]) + "," + std::to_string(p[1]) + ")";
        if (f[8] == 52) s += " =" + std::to_string(p[0]);
        if (f[8] == 5) s += " on=" + std::to_string(p[offsetof(SystemUnit5Record, masterOn)]);
    }
    // An item outside the numbering gets no "#", so an expected text without Pos() also checks
    // that the item does not count towards the progress bar.
    if (item.IsBulk()) s += " #" + std::to_string(item.GetProgressPos());
    if (item.GetReadEnd(1)) s += " readEnd";
    if (item.GetWriteEnd(1)) s += " writeEnd";
    return s;
}

std::string At(const char* op, int block, int slot, int channel) {
    return std::string(op) + " " + std::to_string(block) + "/" + std::to_string(slot) + "/" +
           std::to_string(channel);
}
std::string Pos(int pos) {
    return " #" + std::to_string(pos);
}
// The write of system unit 97 that opens (1) or closes (0) the writing of a slot; Describe prints
// the same two bytes from the payload.
std::string Mark(int writing, int slot) {
    return At("W", BlockSystem, 0, 97) + " (" + std::to_string(writing) + "," +
           std::to_string(slot) + ")";
}
// The write of the master on byte: 0 opens the mute around a sequence and 1 ends it.
std::string Master(int on) {
    return At("W", BlockSystem, 0, 5) + " on=" + std::to_string(on);
}

// The progress window as the link sees it.
class RecordingProgress : public CTransferProgress {
public:
    // The calls go into one list as text, so that a single comparison checks their values and also
    // their order, the range before the window is shown.
    void SetProgressRange(int lower, int upper) override {
        calls.push_back("range " + std::to_string(lower) + ".." + std::to_string(upper));
    }
    void SetProgressPos(int pos) override { calls.push_back("pos " + std::to_string(pos)); }
    void ShowProgress(int ownerMode) override {
        // TransferBusy is read at the moment of the call. An expected "show 1 busy" therefore
        // proves that the flag was set before the window came up, which a check after the sequence
        // could not tell.
        calls.push_back("show " + std::to_string(ownerMode) +
                        (TransferBusy.load() ? " busy" : " idle"));
    }
    void HideProgress() override { calls.push_back("hide"); }
    void BeginLongOperation() override { calls.push_back("long"); }

    std::vector<std::string> calls;
};

struct Box {
    QString text;
    unsigned type;
    int code;
};

// Nothing in the fixture sends what is queued, so the items of a sequence stay in the queue, in
// their order, until Drain takes them. The tests change connected and the model's globals
// directly, run one sequence and compare the texts of its items with a list built by At, Pos, Mark
// and Master.
class BulkTransferTest : public ::testing::Test {
protected:
    BulkTransferTest()
        : ops(queue, connected, {}),
          bulk(ops, data, connected,
               {[this](int upper) { viewBar.push_back(upper); },
                [this] {
                    // Counts the questions and answers with fileChosen, so a test can tell a
                    // chooser that was cancelled from one that was not opened.
                    ++filesAsked;
                    return fileChosen;
                }}) {}

    void SetUp() override {
        // The model and the flags below are globals shared by the tests of this program, so each
        // test starts by putting them back to known values.
        InitParameterModel();
        DeviceOnline = 0;
        TransferBusy = 0;
        HandshakePending = 0;
        PresetEdited = 0;
        FirmwareMode = 0;
        // A link type other than 0 is needed for the failure message: with 0 the sequences stay
        // silent when not connected.
        LinkType = 1;
        ChineseUi = 0;
        {
            std::lock_guard model(ModelMutex());
            // The master starts switched on, so the brackets have a 1 to put back, which the tests
            // expect as Master(1).
            SystemUnit5.masterOn = 1;
        }
        ProgressWindow = &window;
        platform::setMessageBoxHandler([this](const QString& text, unsigned type, int code) {
            boxes.push_back({text, type, code});
            // Answers at once, so a message box does not hold up the test.
            return platform::IDOK;
        });
    }

    void TearDown() override {
        // The window and the handler's captured pointer belong to this fixture, which is destroyed
        // after the test; left in the globals they would dangle.
        ProgressWindow = nullptr;
        platform::setMessageBoxHandler(nullptr);
        LinkType = 0;
        ChineseUi = 0;
    }

    // Takes every queued item, oldest first.
    std::vector<Item> Drain() {
        std::vector<Item> items;
        std::lock_guard lock(QueueLock());
        while (CSendData* head = queue.GetHead()) {
            // The text and the payload are copied out before PopHead, since head points to an item
            // the queue then drops.
            items.push_back({Describe(*head), PayloadOf(*head)});
            queue.PopHead();
        }
        return items;
    }
    static std::vector<std::string> Texts(const std::vector<Item>& items) {
        std::vector<std::string> texts;
        for (const Item& i : items) texts.push_back(i.text);
        return texts;
    }
    std::vector<std::string> DrainTexts() { return Texts(Drain()); }

    // The order of these members matters: ops is built from the queue and the flag, and bulk from
    // ops, the data and the flag, so each is declared after what it uses and is destroyed before
    // it.
    CSendDataQueue queue;
    std::atomic<int> connected{1};
    CKTV_Data data;
    CViewQueueOps ops;
    CBulkTransfer bulk;
    RecordingProgress window;
    // The upper ends given to the view's own progress bar, oldest first; it stays empty when a
    // sequence leaves that bar alone.
    std::vector<int> viewBar;
    int filesAsked = 0;
    bool fileChosen = true;
    std::vector<Box> boxes;
};

// ---------------------------------------------------------------------------------------------
// Start-up reads

TEST_F(BulkTransferTest, HandshakeAndVersionAreQueuedUnnumberedEvenWhenNotConnected) {
    // Mode 0 does its work without a connection, unlike the reads and writes of presets below,
    // which queue nothing then.
    connected = 0;
    bulk.QueueSystemReads(0);
    EXPECT_EQ(HandshakePending.load(), 1);
    EXPECT_EQ(DrainTexts(), (std::vector<std::string>{At("R", BlockSystem, 0, 0xCC),
                                                      At("R", BlockSystem, 0, 4)}));
    EXPECT_EQ(bulk.GetProgressCounter(), 0);
    bulk.QueueSystemReads(7);
    EXPECT_EQ(queue.GetCount(), 0) << "other modes queue nothing";
}

// The 23 items take positions 0 to 22: six names at 0 to 5, five system units at 6 to 10, four
// inputs at 11 to 14 and eight outputs at 15 to 22.
TEST_F(BulkTransferTest, StartUpReadBackNumbersTheNamesUnitsAndCurrentPresetInOneRun) {
    // The version is accepted: the names and settings, then the current preset, as the connect
    // code queues them under one hold of the lock, the counter running on from 0.
    {
        std::lock_guard lock(QueueLock());
        bulk.QueueSystemReads(1);
        bulk.ReadPresetFromDevice(0);
    }
    std::vector<std::string> expected;
    int pos = 0;
    for (int s = 1; s <= 6; ++s) expected.push_back(At("R", BlockSystem, s, 0) + Pos(pos++));
    for (int c : {0, 52, 2, 5, 6}) expected.push_back(At("R", BlockSystem, 0, c) + Pos(pos++));
    for (int c = 0; c < 4; ++c)
        expected.push_back(At("R", BlockMusicInput, 0, c) + " u119" + Pos(pos++));
    // The last output takes the current position without moving on, because the read-end item
    // leaves the counter where it is. That is why pos ends at 22 and not at 23.
    for (int c = 0; c < 8; ++c)
        expected.push_back(At("R", BlockOutput, 0, c) + " u119" + Pos(c < 7 ? pos++ : pos));
    expected.back() += " readEnd";
    EXPECT_EQ(DrainTexts(), expected);
    EXPECT_EQ(pos, 22);
    EXPECT_EQ(bulk.GetProgressCounter(), 22) << "the counter stays on the read-end item";
    EXPECT_EQ(window.calls, (std::vector<std::string>{"range 0..22", "show 0 busy"}));
    EXPECT_TRUE(viewBar.empty()) << "a read of the current preset leaves the view's bar alone";
    EXPECT_EQ(TransferBusy.load(), 1);
    EXPECT_EQ(DeviceOnline.load(), 0);
}

// ---------------------------------------------------------------------------------------------
// Reading a preset

TEST_F(BulkTransferTest, ReadingAMemoryLoadsItIntoTheEditorInsideTheMasterMute) {
    DeviceOnline = 1;
    PresetEdited = 1;
    // A count left over from earlier must not show: reading a memory numbers its items from 0,
    // whereas the read of slot 0 in the start-up test runs on from the reads before it.
    bulk.SetProgressCounter(40);
    bulk.ReadPresetFromDevice(3);

    std::vector<std::string> expected{Master(0)};
    for (int c = 0; c < 4; ++c) expected.push_back(At("R", BlockMusicInput, 3, c) + " u0" + Pos(c));
    for (int c = 0; c < 8; ++c)
        expected.push_back(At("R", BlockOutput, 3, c) + " u0" + Pos(c < 7 ? 4 + c : 11));
    expected.back() += " readEnd";
    // The name shares position 11 with the last output, since the read-end item did not move the
    // counter. The name write does move it, which leaves 12, one past the end of the bar's range.
    expected.push_back(At("W", BlockSystem, 0, 0) + Pos(11));
    expected.push_back(Master(1));
    const auto items = Drain();
    // These are 15 items: the mute, four inputs, eight outputs, the name and the end of the mute.
    // The contiguity test at the end counts on that number.
    EXPECT_EQ(Texts(items), expected);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"range 0..11", "show 1 busy"}));
    EXPECT_EQ(bulk.GetProgressCounter(), 12);
    EXPECT_EQ(DeviceOnline.load(), 0) << "nothing is marked while the data is replaced";
    EXPECT_EQ(PresetEdited.load(), 0);
    EXPECT_EQ(CurrentSlotByte, 3);
    EXPECT_EQ(SystemUnit5.masterOn, 1) << "the master byte is back after the bracket";
    // The name written is the current preset's.
    EXPECT_EQ(0, std::memcmp(items[13].payload.data(), CurrentImage.name, PresetNameSize - 1));
}

TEST_F(BulkTransferTest, WithoutALinkReadsTellTheUserAndQueueNothing) {
    // The text depends on the link type only in Chinese, where the USB and the WIFI links have
    // their own; link type 0 gives no box in any of the calls.
    struct Case {
        int linkType;
        int chinese;
        const char* text;  // null: no message
    };
    const Case cases[] = {
        {1, 0, "Connection failure!"},
        {2, 0, "Connection failure!"},
        {1, 1, "连接失败  请检查USB线缆是否插好或\n该设备已经连接上了另一软件!"},
        {2, 1, "连接失败  请检查WIFI是否已连接到设备或\n该设备已经连接上了另一软件!"},
        {0, 0, nullptr},
    };
    connected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "link " << c.linkType << " chinese " << c.chinese);
        LinkType = c.linkType;
        ChineseUi = c.chinese;
        DeviceOnline = 1;
        // Slot 0 is the current preset and 5 a memory; both reads must report the missing link
        // alike.
        for (int slot : {0, 5}) {
            boxes.clear();
            bulk.ReadPresetFromDevice(slot);
            EXPECT_EQ(DeviceOnline.load(), 0) << "cleared even when not linked";
            ASSERT_EQ(boxes.size(), c.text ? 1u : 0u);
            if (c.text) {
                EXPECT_EQ(boxes[0].text, QString::fromUtf8(c.text));
                EXPECT_EQ(boxes[0].type, platform::MB_OK);
                EXPECT_EQ(boxes[0].code, 2000);
            }
        }
        boxes.clear();
        EXPECT_EQ(bulk.ReadAllMemoriesFromDevice(), 0);
        EXPECT_EQ(boxes.size(), c.text ? 1u : 0u);
    }
    EXPECT_EQ(filesAsked, 0) << "no file is asked for without a link";
    EXPECT_EQ(queue.GetCount(), 0);
    EXPECT_TRUE(window.calls.empty());
    EXPECT_EQ(TransferBusy.load(), 0);
}

TEST_F(BulkTransferTest, UsbRemovalMessageIsSilentDuringAFirmwareUpdate) {
    // With link type 2 the reads would show the WIFI text in Chinese. It is set here to show that
    // this message does not look at the link type.
    LinkType = 2;
    CBulkTransfer::ShowUsbLinkLostMessage();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Connection failure!");
    ChineseUi = 1;
    CBulkTransfer::ShowUsbLinkLostMessage();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[1].text.contains("USB")) << "the USB text whatever the link type";
    FirmwareMode = 1;
    CBulkTransfer::ShowUsbLinkLostMessage();
    EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(BulkTransferTest, ReadingAllMemoriesAsksForTheFileFirst) {
    // A cancelled chooser ends the read before anything is queued or shown, and without a message,
    // since it is no failure of the link.
    fileChosen = false;
    EXPECT_EQ(bulk.ReadAllMemoriesFromDevice(), 0);
    EXPECT_EQ(filesAsked, 1);
    EXPECT_EQ(queue.GetCount(), 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(window.calls.empty());

    fileChosen = true;
    // The return value tells whether the read was started: 1 here, 0 after the cancelled chooser
    // or without a link.
    EXPECT_EQ(bulk.ReadAllMemoriesFromDevice(), 1);
    std::vector<std::string> expected;
    int pos = 0;
    for (int m = 1; m <= 6; ++m) {
        for (int c = 0; c < 4; ++c)
            expected.push_back(At("R", BlockMusicInput, m, c) + " u119" + Pos(pos++));
        for (int c = 0; c < 8; ++c)
            expected.push_back(At("R", BlockOutput, m, c) + " u119" + Pos(pos++));
    }
    expected.back() += " readEnd";
    EXPECT_EQ(DrainTexts(), expected);
    EXPECT_EQ(expected.size(), 72u);
    // Six memories of 4 inputs and 8 outputs make 72 items at positions 0 to 71. The bar's upper
    // end is the count here, while the start-up read gives its last position, 22.
    EXPECT_EQ(viewBar, std::vector<int>{72});
    EXPECT_EQ(window.calls, (std::vector<std::string>{"range 0..72", "show 1 busy"}));
}

// ---------------------------------------------------------------------------------------------
// Writing presets

TEST_F(BulkTransferTest, WritingAPresetIntoAMemoryBracketsTheSlotAndTheMasterMute) {
    PresetEdited = 0;
    bulk.WritePresetToDevice(2, 0);
    // System units 6 and 7 go out between the name and the channel blocks but have no position, so
    // the first input follows the name directly, at 1.
    std::vector<std::string> expected{Master(0), Mark(1, 2), At("W", BlockSystem, 2, 0) + Pos(0),
                                      At("W", BlockSystem, 0, 6), At("W", BlockSystem, 0, 7)};
    for (int c = 0; c < 4; ++c) expected.push_back(At("W", BlockMusicInput, 2, c) + Pos(1 + c));
    for (int c = 0; c < 8; ++c) expected.push_back(At("W", BlockOutput, 2, c) + Pos(5 + c));
    // The end mark belongs to the last numbered block, the one at 12; the closing slot mark and
    // the end of the mute still follow it.
    expected.back() += " writeEnd";
    expected.push_back(Mark(0, 2));
    expected.push_back(Master(1));
    const auto items = Drain();
    EXPECT_EQ(Texts(items), expected);
    EXPECT_EQ(viewBar, std::vector<int>{12});
    EXPECT_EQ(window.calls, (std::vector<std::string>{"range 0..12", "show 1 busy"}));
    EXPECT_EQ(CurrentSlotByte, 2);
    EXPECT_EQ(PresetEdited.load(), 0) << "cleared after the block builders set it";
    // The blocks are the current image's, addressed to the memory; the name is the memory's.
    const auto block = RecordBytes(std::as_const(CurrentImage.outputs[6]));
    // Item 15 is output 6: five items come before the inputs, then the four inputs, then outputs 0
    // to 5.
    EXPECT_EQ(items[5 + 4 + 6].payload, Bytes(block.begin(), block.end()));
    // The memories are counted from 1 in slot numbers and from 0 in the array, so slot 2 is
    // PresetMemories[1].
    EXPECT_EQ(0, std::memcmp(items[2].payload.data(), PresetMemories[1].name, PresetNameSize - 1));
}

TEST_F(BulkTransferTest, AFullWriteStoresTheEditorFirstAndSelectsTheSlot) {
    // An edit made while offline lives only in the data object until the full write.
    data.GetOutput(3)->SetPolarity(1);
    data.GetMusicIn(1)->SetPolarity(1);
    // Confirms that the edit has not reached the image yet. Otherwise the payload checks below
    // would pass even if the full write did not store the editor first.
    ASSERT_EQ(CurrentImage.outputs[3].polarity, 0);

    // The second argument 1 asks for the full write. It has no mute around it and two more
    // numbered items, the current preset's name at 1 and the slot at 2, so the outputs end at 14
    // and not at 12.
    bulk.WritePresetToDevice(4, 1);
    std::vector<std::string> expected{Mark(1, 4),
                                      At("W", BlockSystem, 4, 0) + Pos(0),
                                      At("W", BlockSystem, 0, 6),
                                      At("W", BlockSystem, 0, 7),
                                      At("W", BlockSystem, 0, 0) + Pos(1),
                                      At("W", BlockSystem, 0, 52) + " =4" + Pos(2)};
    for (int c = 0; c < 4; ++c) expected.push_back(At("W", BlockMusicInput, 4, c) + Pos(3 + c));
    for (int c = 0; c < 8; ++c) expected.push_back(At("W", BlockOutput, 4, c) + Pos(7 + c));
    expected.back() += " writeEnd";
    expected.push_back(Mark(0, 4));
    const auto items = Drain();
    EXPECT_EQ(Texts(items), expected);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"range 0..14", "show 1 busy"}));
    // Six items come before the inputs and four inputs before the outputs, so this is output 3,
    // and the next check takes input 1: the two channels edited above.
    EXPECT_EQ(items[6 + 4 + 3].payload[offsetof(OutputBlock, polarity)], 1);
    EXPECT_EQ(items[6 + 1].payload[offsetof(InputSlot, polarity)], 1);
    // The model keeps what the closing mark sent: no writing under way, and slot 4.
    EXPECT_EQ(SystemUnit97.writing, 0);
    EXPECT_EQ(SystemUnit97.slot, 4);
}

TEST_F(BulkTransferTest, WritingWithoutALinkTellsTheUserOnlyForAMemory) {
    connected = 0;
    // Slot 0 is refused silently, whereas a memory, slot 6 below, brings up the message.
    bulk.WritePresetToDevice(0, 0);
    EXPECT_TRUE(boxes.empty());
    bulk.WritePresetToDevice(6, 1);
    EXPECT_EQ(boxes.size(), 1u);
    bulk.WriteAllMemoriesToDevice();
    EXPECT_EQ(boxes.size(), 1u) << "writing all memories is silent";
    EXPECT_EQ(queue.GetCount(), 0);
    EXPECT_TRUE(window.calls.empty());
    // Slots run from 0 to 6. The link is still down, and a valid memory would bring up a box here,
    // so an unchanged count shows that a wrong slot does not get as far as the message.
    bulk.WritePresetToDevice(7, 0);
    bulk.ReadPresetFromDevice(-1);
    EXPECT_EQ(boxes.size(), 1u) << "a slot the processor does not have is refused quietly";
}

TEST_F(BulkTransferTest, WritingAllMemoriesSendsTheCurrentPresetThenEachMemoryBetweenItsMarks) {
    // Gives each memory its own value in output 2, from 0x10 for memory 1 to 0x15 for memory 6, so
    // that a payload shows which memory it was taken from.
    for (int m = 0; m < 6; ++m)
        PresetMemories[static_cast<std::size_t>(m)].outputs[2].on = 0x10 + m;
    bulk.WriteAllMemoriesToDevice();

    std::vector<std::string> expected{Master(0), Mark(1, 0), At("W", BlockSystem, 0, 6),
                                      At("W", BlockSystem, 0, 7)};
    // The current preset has no name item and takes positions 0 to 11. Each memory then takes 13,
    // its name and 12 blocks: memory 1 has 12 to 24, and memory 6 ends at 89.
    int pos = 0;
    for (int c = 0; c < 4; ++c) expected.push_back(At("W", BlockMusicInput, 0, c) + Pos(pos++));
    for (int c = 0; c < 8; ++c) expected.push_back(At("W", BlockOutput, 0, c) + Pos(pos++));
    expected.push_back(Mark(0, 0));
    for (int m = 1; m <= 6; ++m) {
        expected.push_back(Mark(1, m));
        expected.push_back(At("W", BlockSystem, m, 0) + Pos(pos++));
        for (int c = 0; c < 4; ++c) expected.push_back(At("W", BlockMusicInput, m, c) + Pos(pos++));
        for (int c = 0; c < 8; ++c) {
            // The item with the write-end mark does not move the count on, so pos stays at 89, the
            // upper end of the bar.
            const bool last = m == 6 && c == 7;
            expected.push_back(At("W", BlockOutput, m, c) + Pos(last ? pos : pos++));
        }
        // The mark is added before the closing slot mark is appended, while the last element of
        // the list is still the last output.
        if (m == 6) expected.back() += " writeEnd";
        expected.push_back(Mark(0, m));
    }
    expected.push_back(At("W", BlockSystem, 0, 2));
    expected.push_back(Master(1));
    const auto items = Drain();
    // The list has 109 items: 4 to open, 12 blocks and a closing mark for the current preset, 15
    // for each of the six memories, and 2 at the end. The contiguity test below uses this number.
    EXPECT_EQ(Texts(items), expected);
    EXPECT_EQ(pos, 89);
    EXPECT_EQ(viewBar, std::vector<int>{89});
    EXPECT_EQ(window.calls, (std::vector<std::string>{"range 0..89", "show 1 busy"}));
    // Memory blocks come from the memories.
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Compares only the start of the text, because the position follows it. Memory 1 must
        // carry 0x10 and memory 5, in the next check, 0x14.
        if (items[i].text.rfind(At("W", BlockOutput, 1, 2), 0) == 0) {
            EXPECT_EQ(items[i].payload[offsetof(OutputBlock, on)], 0x10);
        }
        if (items[i].text.rfind(At("W", BlockOutput, 5, 2), 0) == 0) {
            EXPECT_EQ(items[i].payload[offsetof(OutputBlock, on)], 0x14);
        }
    }
    EXPECT_EQ(SystemUnit5.masterOn, 1);

    // The master byte was put back without a closing bracket write: a later bracket still
    // saves and restores it.
    bulk.ReadPresetFromDevice(1);
    // Only the ends of the sequence matter here: a saved master byte of 0 would show as a last
    // item with on=0, and the processor would stay muted.
    const auto texts = DrainTexts();
    EXPECT_EQ(texts.front(), Master(0));
    EXPECT_EQ(texts.back(), Master(1));
    EXPECT_EQ(SystemUnit5.masterOn, 1);
}

// ---------------------------------------------------------------------------------------------
// One channel's block

TEST_F(BulkTransferTest, AMusicInputBlockGoesOutWithTheInputSwitchedOff) {
    CMusic_InData& input = *data.GetMusicIn(2);
    // Switched on before the device counts as online, so this call leaves no change mark behind.
    input.SetOn(1);
    DeviceOnline = 1;  // setters would mark now
    bulk.SendMusicInputBlock(2);
    const auto items = Drain();
    const std::string main = At("W", BlockMusicInput, 0, 2) + " u31";
    // The main unit goes out twice around the block: first with the input off, so that it is
    // silent while its block is replaced, then with the input on again. The mute of the master
    // encloses all three.
    ASSERT_EQ(Texts(items), (std::vector<std::string>{
                                Master(0), main, At("W", BlockMusicInput, 0, 2), main, Master(1)}));
    // A unit frame's payload begins at its unit, so the bytes of the units before it are taken off
    // the field's offset. The whole block, item 2, is read with the plain offset.
    const std::size_t onInUnit = offsetof(InputSlot, on) - InputMainUnit * UnitSize;
    EXPECT_EQ(items[1].payload[onInUnit], 0);
    EXPECT_EQ(items[2].payload[offsetof(InputSlot, on)], 0);
    EXPECT_EQ(items[3].payload[onInUnit], 1);
    // Off is a value for the frames alone: the object and the current image are both on after the
    // sequence.
    EXPECT_EQ(input.GetOn(), 1);
    EXPECT_EQ(input.GetMainChanged(), 0) << "the scan sends no main unit of its own afterwards";
    EXPECT_EQ(CurrentImage.inputs[2].on, 1);

    connected = 0;
    bulk.SendMusicInputBlock(2);
    bulk.SendMusicInputBlock(4);
    EXPECT_EQ(queue.GetCount(), 0);
}

TEST_F(BulkTransferTest, AnOutputBlockGoesOutWithTheOutputSwitchedOffAndNoBracket) {
    CKTV_OutData& output = *data.GetOutput(5);
    output.SetOn(1);
    DeviceOnline = 1;
    // This edit is made online and leaves the main unit marked as changed. The sequence must carry
    // the edit and clear the mark, or the change scan would send the unit once more.
    output.SetLevel(480);
    ASSERT_EQ(output.IsMainChanged(), 1);
    bulk.SendOutputBlock(5);
    const auto items = Drain();
    const std::string main = At("W", BlockOutput, 0, 5) + " u31";
    ASSERT_EQ(Texts(items), (std::vector<std::string>{main, At("W", BlockOutput, 0, 5), main}));
    const std::size_t onInUnit = offsetof(OutputBlock, on) - OutputMainUnit * UnitSize;
    EXPECT_EQ(items[0].payload[onInUnit], 0);
    EXPECT_EQ(items[1].payload[offsetof(OutputBlock, on)], 0);
    // The level is wider than one byte and its low byte comes first: 480 is 0x1E0, so the byte
    // compared is 0xE0.
    EXPECT_EQ(items[1].payload[offsetof(OutputBlock, level)], 480 & 0xFF) << "the edit travels";
    EXPECT_EQ(items[2].payload[onInUnit], 1);
    EXPECT_EQ(output.GetOn(), 1);
    EXPECT_EQ(output.IsMainChanged(), 0);

    bulk.SendOutputBlockUnlocked(5);
    EXPECT_EQ(queue.GetCount(), 3);
    Drain();
    connected = 0;
    bulk.SendOutputBlock(5);
    bulk.SendOutputBlockUnlocked(5);
    bulk.SendOutputBlock(8);
    EXPECT_EQ(queue.GetCount(), 0);
}

TEST_F(BulkTransferTest, MutingAnOutputSwitchesItOffOnTheProcessorOnly) {
    CKTV_OutData& output = *data.GetOutput(0);
    // Set while still offline, so that it leaves no change mark and the check of the mark below
    // concerns the muting alone.
    output.SetOn(1);
    DeviceOnline = 1;
    bulk.MuteOutputOnDevice(0);
    const auto items = Drain();
    ASSERT_EQ(Texts(items), std::vector<std::string>{At("W", BlockOutput, 0, 0) + " u31"});
    EXPECT_EQ(items[0].payload[offsetof(OutputBlock, on) - OutputMainUnit * UnitSize], 0);
    EXPECT_EQ(output.GetOn(), 1) << "the object keeps its on value";
    EXPECT_EQ(output.IsMainChanged(), 0) << "so the output stays off until its next main unit";
    connected = 0;
    bulk.MuteOutputOnDevice(0);
    EXPECT_EQ(queue.GetCount(), 0);
}

// ---------------------------------------------------------------------------------------------
// Contiguity

// The I/O worker queues a change-scan frame whenever it likes; the sequences hold the lock, so
// none of those frames ever lands inside one.
TEST_F(BulkTransferTest, FramesTheWorkerQueuesNeverLandInsideASequence) {
    // A second thread queues frames as fast as it can while this one runs 60 sequences. Afterwards
    // the queue is cut at those frames, and the pieces are measured against the known sizes of the
    // sequences.
    std::atomic<bool> stop{false};
    std::atomic<int> scanFrames{0};
    std::thread worker([&] {
        while (!stop.load()) {
            auto poll = BuildUnitWriteFrame(StatusPollType, 0, 0);
            // The position -1 is the tag by which the count below tells the worker's frames from
            // the others. It works only as long as no item of a sequence holds -1, those without a
            // position included.
            poll->SetProgressPos(-1);
            {
                // Counted with the frame under the queue's lock, so that a count seen after a
                // sequence is never that of a frame queued before it.
                std::lock_guard lock(QueueLock());
                queue.Enqueue(std::move(poll));
                ++scanFrames;
            }
            std::this_thread::yield();
        }
    });
    // Between two sequences the worker gets its turn for sure; during one it may try any time.
    auto letTheWorkerIn = [&] {
        // Waits until the count moves on, which puts at least one scan frame between two
        // sequences. Without it two sequences could stand side by side and be counted as one run.
        const int seen = scanFrames.load();
        while (scanFrames.load() == seen) std::this_thread::yield();
    };
    // Waits for the first frame, so that the worker is known to be running before the first
    // sequence starts.
    letTheWorkerIn();
    for (int round = 0; round < 20; ++round) {
        bulk.WriteAllMemoriesToDevice();
        letTheWorkerIn();
        // Goes through the memories 1 to 6 in turn, as the next sequence goes through inputs 0 to
        // 3; neither the memory nor the input changes the number of items.
        bulk.ReadPresetFromDevice(1 + round % 6);
        letTheWorkerIn();
        bulk.SendMusicInputBlock(round % 4);
        letTheWorkerIn();
    }
    // The worker leaves its loop only when it sees this flag, so it must be set before the join.
    stop = true;
    worker.join();
    ASSERT_GT(scanFrames.load(), 0);

    // The items between two scan frames must be whole sequences, in the order they were queued:
    // a write of all memories is 109 items, a memory read 15, an input block 5.
    static constexpr int sizes[] = {109, 15, 5};
    std::vector<int> runs;
    int run = 0;
    {
        std::lock_guard lock(QueueLock());
        while (CSendData* head = queue.GetHead()) {
            if (head->GetProgressPos() == -1) {
                // Several scan frames in a row leave run at 0 after the first; such empty
                // stretches are not recorded, since they would spoil the count of 60.
                if (run) runs.push_back(run);
                run = 0;
            } else {
                ++run;
            }
            queue.PopHead();
        }
    }
    if (run) runs.push_back(run);
    int total = 0;
    int sequence = 0;
    int left = 0;  // items of the current sequence not yet seen
    for (int r : runs) {
        total += r;
        // Uses up the run against the expected sizes. A run of 109 empties the first sequence and
        // leaves 0; were it split into 50 and 59, the first piece would leave 59 and fail the
        // check below.
        for (int n = r; n > 0;) {
            if (left == 0) left = sizes[sequence++ % 3];
            const int take = std::min(n, left);
            n -= take;
            left -= take;
        }
        EXPECT_EQ(left, 0) << "a scan frame after " << total << " items splits a sequence";
    }
    // Twenty rounds of three sequences. A run of 124, a write and a read joined, would pass the
    // check in the loop, but it would leave 59 runs here.
    EXPECT_EQ(runs.size(), 60u) << "one run per sequence";
    // The sum, 2580 items, shows that nothing was lost or added, whatever the cuts between the
    // runs.
    EXPECT_EQ(total, 20 * (109 + 15 + 5));
}

}  // namespace
