// The document's archive preset files (written and read back byte for byte, refused when the
// magic differs or the data is short) and the framework's list of recent files.
#include "tests/shell/ShellTestSupport.h"

#include "model/DataLock.h"
#include "shell/LTM372App.h"
#include "shell/RecentFileList.h"

#include <QSettings>

using namespace shelltest;

namespace {

// Sets recognisable values in the global model, has the document write them as an archive, wipes
// the model and reads the archive back. The all-presets test also checks byte offsets in between,
// so a mistake shared by writer and reader would still show there. Model data is set under
// ModelMutex in short blocks that end before the document is called. The recent-files test runs
// the application once against the user's settings store.
class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override { resetProcessState(); }
    void TearDown() override {
        DataLocked = 0;
        LockCode = QString();
        resetProcessState();
    }
    CLTM372Doc doc;
};

// Builds the header as the archive stores it: one length byte, then the text without a terminator.
// LTM3720_ALLFile_2.0 has 19 characters, so its header takes the 20 bytes used in the offsets
// below.
QByteArray Magic(const char* text) {
    QByteArray m(text);
    return char(m.size()) + m;
}

}  // namespace

TEST_F(ArchiveTest, AllPresetsRoundTripWithTheLockAndTheSystemBytes) {
    {
        std::lock_guard lock(ModelMutex());
        for (int m = 0; m < PresetMemoryCount; ++m) PresetMemories[m].name[0] = 'A' + m;
        SystemUnit2.inputMode = 1;
        SystemUnit2.inputPage = 2;
        SystemUnit2.setting7 = 7;
        SystemUnit5.masterVolume.set(0x1234);
        SystemUnit5.masterOn = 0;
        SystemUnit6.speakerType[3] = 9;
        SystemUnit7.speakerType[1] = 5;
    }
    DataLocked = 1;
    LockCode = QStringLiteral("abc123");
    const QByteArray file = doc.WriteAllPresetsArchive();
    ASSERT_TRUE(file.startsWith(Magic("LTM3720_ALLFile_2.0")));
    // Header, seven preset images, then 31 system bytes. The live preset is the seventh image,
    // hence the six images skipped below to reach it.
    EXPECT_EQ(file.size(), 20 + 7 * int(sizeof(PresetImage)) + 31);
    // The live preset carries the lock mark and the code in output block 0.
    const qsizetype live = 20 + 6 * qsizetype(sizeof(PresetImage));
    const qsizetype block0 = live + (reinterpret_cast<const char*>(&CurrentImage.outputs[0]) -
                                     reinterpret_cast<const char*>(&CurrentImage));
    EXPECT_EQ(std::uint8_t(file[block0 + 288]), 0x21);
    EXPECT_EQ(file.mid(block0 + 290, 6), "abc123");
    // The system bytes: unit 2 byte 0, unit 5 byte 2, the master volume (low byte first)...
    const QByteArray system = file.right(31);
    EXPECT_EQ(system[0], 1);
    EXPECT_EQ(std::uint8_t(system[2]), 0x34);
    EXPECT_EQ(std::uint8_t(system[3]), 0x12);
    EXPECT_EQ(system[4], 2);
    EXPECT_EQ(system[6], 1);
    EXPECT_EQ(system[11], 7);
    EXPECT_EQ(system[14], 0);  // master on
    // The two speaker lists start at bytes 15 and 23 of the system bytes, eight apart, so entry 3
    // of the first is byte 18 and entry 1 of the second is byte 24.
    EXPECT_EQ(system[15 + 3], 9);
    EXPECT_EQ(system[23 + 1], 5);

    // Everything comes back from the file.
    resetProcessState();
    // Cleared so that the 1 expected after reading can only come from the file.
    DataLocked = 0;
    SelectedInputMode = 1;
    ASSERT_EQ(doc.ReadAllPresetsArchive(file), 1);
    std::lock_guard lock(ModelMutex());
    for (int m = 0; m < PresetMemoryCount; ++m) EXPECT_EQ(PresetMemories[m].name[0], 'A' + m);
    EXPECT_EQ(DataLocked.load(), 1);
    EXPECT_EQ(SystemUnit2.inputPage, 2);
    EXPECT_EQ(SystemUnit5.masterVolume.get(), 0x1234);
    EXPECT_EQ(SystemUnit6.speakerType[3], 9);
    EXPECT_EQ(SystemUnit7.speakerType[1], 5);
}

TEST_F(ArchiveTest, ReadersRefuseAnotherMagicOrShortDataAndChangeNothing) {
    // All four archives are taken before the model is changed: a reader that stored data before
    // refusing would put older values over Z, 4 and 9.
    const QByteArray all = doc.WriteAllPresetsArchive();
    const QByteArray one = doc.WritePresetArchive();
    const QByteArray map = doc.WriteOutputMapArchive();
    const QByteArray field = CLTM372Doc::WriteSoundFieldArchive();
    {
        std::lock_guard lock(ModelMutex());
        PresetMemories[0].name[0] = 'Z';
        SystemUnit6.speakerType[0] = 4;
        SystemSettings[65] = 9;
    }
    struct Row {
        const char* what;
        std::function<int()> read;
    };
    const Row rows[] = {
        {"all, short", [&] { return doc.ReadAllPresetsArchive(all.left(all.size() - 1)); }},
        {"all, one preset's magic", [&] { return doc.ReadAllPresetsArchive(one); }},
        {"one, short", [&] { return doc.ReadPresetArchive(one.left(100)); }},
        {"one, all presets' magic", [&] { return doc.ReadPresetArchive(all); }},
        {"map, short", [&] { return doc.ReadOutputMapArchive(map.left(map.size() - 3)); }},
        {"field, short", [&] { return CLTM372Doc::ReadSoundFieldArchive(field.left(5)); }},
        {"field, no such entry",
         [&] {
             QByteArray bad = field;
             // The index byte follows the header of 1 + 9 bytes, at offset 10. Length and magic
             // stay as written, so only the index 4 can cause this refusal.
             bad[Magic("Mode_File").size()] = char(4);
             return CLTM372Doc::ReadSoundFieldArchive(bad);
         }},
        {"empty", [&] { return doc.ReadPresetArchive(QByteArray()); }},
    };
    for (const Row& row : rows) EXPECT_EQ(row.read(), 0) << row.what;
    std::lock_guard lock(ModelMutex());
    EXPECT_EQ(PresetMemories[0].name[0], 'Z');
    EXPECT_EQ(SystemUnit6.speakerType[0], 4);
    EXPECT_EQ(SystemSettings[65], 9);
}

TEST_F(ArchiveTest, SoundFieldAndOutputMapRoundTrip) {
    {
        std::lock_guard lock(ModelMutex());
        // Byte 64 selects the entry to write. Entries are 16 bytes long, so entry 2 starts at 2 *
        // 16 = 32 and ends at byte 47.
        SystemSettings[64] = 2;
        for (int i = 0; i < 16; ++i) SystemSettings[32 + i] = std::uint8_t(100 + i);
        SystemUnit6.speakerType[7] = 24;
        CurrentImage.outputs[5].crossover.hpfFrequency.set(80);
        CurrentImage.outputs[5].crossover.lpfSlope = 3;
    }
    const QByteArray field = CLTM372Doc::WriteSoundFieldArchive();
    const QByteArray map = doc.WriteOutputMapArchive();
    EXPECT_EQ(map.size(), Magic("LTM3720_Map").size() + 16 + 8 * 8);
    {
        std::lock_guard lock(ModelMutex());
        SystemSettings.fill(0);
        SystemUnit6 = {};
    }
    doc.m_OutputCrossovers = {};
    ASSERT_EQ(CLTM372Doc::ReadSoundFieldArchive(field), 1);
    ASSERT_EQ(doc.ReadOutputMapArchive(map), 1);
    std::lock_guard lock(ModelMutex());
    // The index read goes to byte 65, the entry to the index read.
    EXPECT_EQ(SystemSettings[64], 0);
    EXPECT_EQ(SystemSettings[65], 2);
    EXPECT_EQ(SystemSettings[32], 100);
    EXPECT_EQ(SystemSettings[47], 115);
    EXPECT_EQ(SystemUnit6.speakerType[7], 24);
    // The crossovers are written from the live image's outputs but read into the document's
    // m_OutputCrossovers, which is why that member is cleared above and checked here.
    EXPECT_EQ(doc.m_OutputCrossovers[5].hpfFrequency.get(), 80);
    EXPECT_EQ(doc.m_OutputCrossovers[5].lpfSlope, 3);
}

TEST(RecentFiles, TheListIsKeptFromStartToExit) {
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, CRecentFileList::Organisation,
                    CRecentFileList::Application);
    // Entries left by an earlier run would break the check that File3 is absent.
    store.remove(CRecentFileList::Section);
    store.setValue(CRecentFileList::Section + "/File1", "/presets/a.jssh");
    store.setValue(CRecentFileList::Section + "/File2", "/presets/b.jsah");
    store.sync();

    resetProcessState();
    platform::FakeHidDevice device;
    device.setPresent(false);
    auto fake = std::make_shared<nettest::FakeNet>();
    fake->answer = platform::PingResult::NotAnswered;
    CLinkServices s;
    s.hid = &device;
    s.net = fake->services(fake);
    s.timing = viewTiming();
    {
        CLTM372App app(s);
        ASSERT_TRUE(app.InitInstance({QStringLiteral("kq715-tuner")}));
        EXPECT_EQ(app.RecentFiles().Files(), (QStringList{"/presets/a.jssh", "/presets/b.jsah"}));
        app.ExitInstance(0);
    }
    resetProcessState();
    // sync() also loads what other QSettings objects have stored, here the list as the application
    // left it at exit.
    store.sync();
    EXPECT_EQ(store.value(CRecentFileList::Section + "/File1").toString(), "/presets/a.jssh");
    EXPECT_EQ(store.value(CRecentFileList::Section + "/File2").toString(), "/presets/b.jsah");
    EXPECT_FALSE(store.contains(CRecentFileList::Section + "/File3"));

    CRecentFileList list;
    // A path added again moves to the front instead of appearing twice, and four are kept: /5
    // pushes out /1, then /3 goes ahead of /5, /4 and /2.
    for (const char* path : {"/1", "/2", "/3", "/4", "/5", "/3"}) list.Add(path);
    EXPECT_EQ(list.Files(), (QStringList{"/3", "/5", "/4", "/2"}));
}
