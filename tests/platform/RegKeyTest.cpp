#include "platform/RegKey.h"

#include "tests/support/ChildTest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>

#include <cstdint>

using platform::RegKey;

// Readable failure messages (found by argument-dependent lookup from inside GoogleTest).
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

const QString kUsbPath = QStringLiteral("/dev/hidraw0");
const QString kWinHidPath = QStringLiteral(
    "\\\\?\\hid#vid_0483&pid_5750#7&1a2b3c&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}");
const char* const kChildDirVar = "KQ715_REGKEY_SECOND_PROCESS_DIR";

QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

class RegKeyTest : public ::testing::Test {
protected:
    // Every test starts from an empty program key.
    void SetUp() override {
        RegKey root;
        if (!root.open(QString())) return;
        for (const QString& sub : root.subKeyNames()) ASSERT_TRUE(RegKey::deleteKey(sub));
        ASSERT_TRUE(root.deleteAllValues());
        ASSERT_TRUE(root.subKeyNames().isEmpty());
    }
};

}  // namespace

TEST_F(RegKeyTest, StoreIsTheProgramsFileInTheSettingsFolder) {
    EXPECT_EQ(RegKey::rootPath(), "Software\\QT-RK550_PKWT-AV1.00_GB2312.exe");
    RegKey key;
    ASSERT_TRUE(key.create("DspMcu"));
    ASSERT_TRUE(key.setStringValue("Language", "English"));
    const QFileInfo file(RegKey::storageLocation());
    EXPECT_EQ(file.fileName(), "QT-RK550_PKWT-AV1.00_GB2312.exe.conf");
    // The test main points the settings folder at a temporary folder.
    EXPECT_EQ(file.absolutePath(),
              QFileInfo(qEnvironmentVariable("XDG_CONFIG_HOME")).absoluteFilePath());
    EXPECT_TRUE(file.exists());
}

TEST_F(RegKeyTest, OpenNeedsAnExistingKeyCreateMakesOneWithItsParents) {
    RegKey key;
    EXPECT_FALSE(key.open("DspMcu"));
    EXPECT_FALSE(key.isOpen());
    EXPECT_FALSE(RegKey::keyExists("DspMcu"));

    ASSERT_TRUE(key.create("DspMcu"));
    EXPECT_TRUE(key.isOpen());
    EXPECT_TRUE(RegKey::keyExists("DspMcu"));  // exists while it holds nothing
    EXPECT_TRUE(key.valueNames().isEmpty());

    ASSERT_TRUE(key.create("PC_File\\Recent\\Deep"));
    EXPECT_EQ(key.subKey(), "PC_File\\Recent\\Deep");
    EXPECT_TRUE(RegKey::keyExists("PC_File\\Recent"));

    RegKey root;
    ASSERT_TRUE(root.open(QString()));
    EXPECT_EQ(sorted(root.subKeyNames()), QStringList({"DspMcu", "PC_File"}));
    RegKey pcFile;
    ASSERT_TRUE(pcFile.open("PC_File"));
    EXPECT_EQ(pcFile.subKeyNames(), QStringList({"Recent"}));
    EXPECT_TRUE(pcFile.valueNames().isEmpty());
}

TEST_F(RegKeyTest, StringValuesRoundTrip) {
    const std::pair<QString, QString> values[] = {
        {"Language", "Chinese"},
        {"File_Path", QStringLiteral("/home/用户/文档/预设")},
        {"List", "a, b,c"},
        {"Padded", "  both ends  "},
        {"Lines", "one\ntwo\r\n"},
        {"Marks", "\"quoted\"; #not a comment = @Variant(0)"},
        {"Empty", ""},
    };
    RegKey key;
    ASSERT_TRUE(key.create("DspMcu"));
    for (const auto& [name, value] : values)
        ASSERT_TRUE(key.setStringValue(name, value)) << name.toStdString();

    RegKey again;  // a second handle reads from the store
    ASSERT_TRUE(again.open("DspMcu"));
    for (const auto& [name, value] : values) {
        QString got = "unset";
        EXPECT_TRUE(again.queryStringValue(name, &got)) << name.toStdString();
        EXPECT_EQ(got, value) << name.toStdString();
    }
    ASSERT_TRUE(key.setStringValue("Language", "English"));
    QString got;
    EXPECT_TRUE(again.queryStringValue("Language", &got));
    EXPECT_EQ(got, "English");

    got = "unchanged";
    EXPECT_FALSE(again.queryStringValue("Name", &got));
    EXPECT_EQ(got, "unchanged");
    EXPECT_FALSE(again.setStringValue(QString(), "x"));  // no default value
}

TEST_F(RegKeyTest, DevicePathsAsValueNamesRoundTripUnchanged) {
    const QStringList names = {
        kUsbPath,  kWinHidPath,       "%key", "%25", "a/b\\c%2F%", "//",
        "General", "名字 with space", "Sub",
    };
    RegKey usb;
    ASSERT_TRUE(usb.create("USB"));
    ASSERT_TRUE(usb.create("USB\\Sub"));  // a subkey with the same name as a value
    ASSERT_TRUE(usb.open("USB"));
    for (const QString& name : names)
        ASSERT_TRUE(usb.setStringValue(name, "0")) << name.toStdString();

    RegKey other;
    ASSERT_TRUE(other.open("USB"));
    EXPECT_EQ(sorted(other.valueNames()), sorted(names));
    EXPECT_EQ(other.subKeyNames(), QStringList({"Sub"}));  // no name was split into keys
    for (const QString& name : names) {
        QString data;
        EXPECT_TRUE(other.queryStringValue(name, &data)) << name.toStdString();
        EXPECT_EQ(data, "0") << name.toStdString();
    }
    EXPECT_FALSE(other.hasValue("/dev/hidraw1"));
    EXPECT_FALSE(other.hasValue("\\\\?\\HID#VID_0483"));
}

TEST_F(RegKeyTest, DeletingValuesAndKeys) {
    RegKey usb;
    ASSERT_TRUE(usb.create("USB\\Sub"));
    ASSERT_TRUE(usb.setStringValue("inner", "1"));
    ASSERT_TRUE(usb.open("USB"));
    for (const QString& name : {kUsbPath, kWinHidPath, QStringLiteral("Sub")})
        ASSERT_TRUE(usb.setStringValue(name, "0"));

    EXPECT_TRUE(usb.deleteValue(kWinHidPath));
    EXPECT_FALSE(usb.deleteValue(kWinHidPath));
    EXPECT_FALSE(usb.hasValue(kWinHidPath));
    EXPECT_TRUE(usb.hasValue(kUsbPath));

    // The value "Sub" goes; the subkey "Sub" and its value stay.
    EXPECT_TRUE(usb.deleteValue("Sub"));
    RegKey sub;
    ASSERT_TRUE(sub.open("USB\\Sub"));
    EXPECT_TRUE(sub.hasValue("inner"));

    ASSERT_TRUE(usb.setStringValue("Sub", "0"));
    EXPECT_TRUE(usb.deleteAllValues());
    EXPECT_TRUE(usb.valueNames().isEmpty());
    EXPECT_TRUE(RegKey::keyExists("USB"));  // an emptied key stays
    EXPECT_TRUE(sub.hasValue("inner"));

    // Dropping the whole list: delete the key and create it again, empty.
    ASSERT_TRUE(usb.setStringValue("Sub", "0"));
    ASSERT_TRUE(usb.setStringValue(kUsbPath, "0"));
    EXPECT_TRUE(RegKey::deleteKey("USB\\Sub"));
    EXPECT_TRUE(usb.hasValue("Sub"));  // the value of the same name is not the key
    EXPECT_TRUE(RegKey::deleteKey("USB"));
    EXPECT_FALSE(RegKey::deleteKey("USB"));
    EXPECT_FALSE(RegKey::keyExists("USB"));
    EXPECT_FALSE(RegKey().open("USB"));
    EXPECT_FALSE(usb.hasValue(kUsbPath));  // an open handle sees the deletion
    ASSERT_TRUE(usb.create("USB"));
    EXPECT_TRUE(usb.valueNames().isEmpty());
    EXPECT_TRUE(usb.subKeyNames().isEmpty());
    EXPECT_FALSE(RegKey::deleteKey(QString()));  // never the program's own key
}

TEST_F(RegKeyTest, Dwords) {
    RegKey key;
    ASSERT_TRUE(key.create("Line_Set"));
    for (std::uint32_t v : {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        ASSERT_TRUE(key.setDwordValue("Line_Set", v));
        std::uint32_t got = 12345;
        EXPECT_TRUE(key.queryDwordValue("Line_Set", &got));
        EXPECT_EQ(got, v);
    }
    // The line setting is stored as decimal text.
    const std::pair<const char*, bool> texts[] = {
        {"1", true},   {" 0 ", true},         {"abc", false},
        {"-1", false}, {"4294967296", false}, {"", false},
    };
    for (const auto& [text, ok] : texts) {
        ASSERT_TRUE(key.setStringValue("Line_Set", text));
        std::uint32_t got = 777;
        EXPECT_EQ(key.queryDwordValue("Line_Set", &got), ok) << text;
        if (!ok) {
            EXPECT_EQ(got, 777u) << text;
        }
    }
    std::uint32_t got = 0;
    EXPECT_FALSE(key.queryDwordValue("Missing", &got));
}

TEST_F(RegKeyTest, ClosedKeyDoesNothing) {
    RegKey key;
    QString text;
    std::uint32_t n = 0;
    EXPECT_FALSE(key.setStringValue("Name", "x"));
    EXPECT_FALSE(key.queryStringValue("Name", &text));
    EXPECT_FALSE(key.setDwordValue("Name", 1));
    EXPECT_FALSE(key.queryDwordValue("Name", &n));
    EXPECT_FALSE(key.deleteValue("Name"));
    EXPECT_FALSE(key.deleteAllValues());
    EXPECT_TRUE(key.valueNames().isEmpty());

    ASSERT_TRUE(key.create("DspMcu"));
    RegKey moved = std::move(key);
    EXPECT_TRUE(moved.setStringValue("Name", "fw.bin"));
    moved.close();
    EXPECT_FALSE(moved.setStringValue("Name", "x"));
}

TEST_F(RegKeyTest, DamagedStoreFileDoesNotStopTheProgram) {
    RegKey key;
    ASSERT_TRUE(key.create("DspMcu"));
    key.close();
    {
        QFile file(RegKey::storageLocation());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        static const char junk[] = "\xFF\xFE[[[\n=\0\0garbage\n[DspMcu\nLanguage=\"open\n%zz=1\n";
        ASSERT_EQ(file.write(junk, sizeof junk - 1), qint64(sizeof junk - 1));
    }
    ASSERT_TRUE(key.create("DspMcu"));
    EXPECT_TRUE(key.setStringValue("Language", "Chinese"));
    QString got;
    RegKey other;
    ASSERT_TRUE(other.open("DspMcu"));
    EXPECT_TRUE(other.queryStringValue("Language", &got));
    EXPECT_EQ(got, "Chinese");
}

TEST_F(RegKeyTest, WriteFailuresAreReportedAndPass) {
    RegKey key;
    ASSERT_TRUE(key.create("PC_File"));
    // A folder where the file should be: nothing can be written there.
    const QString path = RegKey::storageLocation();
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkdir(path));
    EXPECT_FALSE(key.setStringValue("File_Path", "/tmp"));
    EXPECT_FALSE(RegKey().create("DspMcu"));

    // Once the store can be written again, so is what failed before.
    ASSERT_TRUE(QDir().rmdir(path));
    EXPECT_TRUE(key.setStringValue("Hex", "/opt"));
    RegKey dspMcu;
    EXPECT_TRUE(dspMcu.create("DspMcu"));
    EXPECT_TRUE(dspMcu.setStringValue("Language", "English"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("File_Path=/tmp")) << text.toStdString();
    EXPECT_TRUE(text.contains("Hex=/opt")) << text.toStdString();
    EXPECT_TRUE(text.contains("[DspMcu]\nLanguage=English")) << text.toStdString();
}

// The file holds the values that were set and nothing else: no line for a key that holds none,
// and none of the entries that earlier versions wrote into every key to make it exist.
TEST_F(RegKeyTest, TheFileHoldsOnlyTheValues) {
    {
        QFile file(RegKey::storageLocation());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(
            "[General]\n%25key=\n\n[DspMcu]\n%25key=\nLanguage=Chinese\n\n"
            "[USB]\n%25key=\n");
    }
    RegKey key;
    ASSERT_TRUE(key.create("PC_File\\Recent"));  // empty: the process keeps it
    ASSERT_TRUE(key.create("USB"));
    ASSERT_TRUE(key.setStringValue("%key", "0"));  // a value of that name is a value
    ASSERT_TRUE(key.setStringValue("/dev/hidraw1", "0"));
    ASSERT_TRUE(key.deleteValue("/dev/hidraw1"));
    ASSERT_TRUE(key.create("Line_Set"));
    ASSERT_TRUE(key.setStringValue("Line_Set", "1"));
    ASSERT_TRUE(key.deleteAllValues());  // emptied: it stays, and leaves the file

    QFile file(RegKey::storageLocation());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_EQ(text, "[DspMcu]\nLanguage=Chinese\n\n[USB]\n%2525key=0\n");
    for (const char* existing : {"PC_File", "PC_File\\Recent", "USB", "Line_Set", "DspMcu"})
        EXPECT_TRUE(RegKey::keyExists(existing)) << existing;
    RegKey root;
    ASSERT_TRUE(root.open(QString()));
    EXPECT_EQ(sorted(root.subKeyNames()), QStringList({"DspMcu", "Line_Set", "PC_File", "USB"}));
    EXPECT_TRUE(root.valueNames().isEmpty());
    RegKey usb;
    ASSERT_TRUE(usb.open("USB"));
    EXPECT_EQ(usb.valueNames(), QStringList({"%key"}));
    EXPECT_TRUE(RegKey::deleteKey("PC_File"));
    EXPECT_FALSE(RegKey::keyExists("PC_File\\Recent"));
}

// A second running copy of the program sees what the first wrote, and the first sees the
// second's changes without reopening its key. The second copy is this test binary again.
TEST_F(RegKeyTest, SecondProcessSeesWritesAndIsSeen) {
    RegKey usb;
    ASSERT_TRUE(usb.create("USB"));
    ASSERT_TRUE(usb.setStringValue(kWinHidPath, "0"));
    ASSERT_FALSE(usb.hasValue(kUsbPath));

    QProcess child;
    QProcessEnvironment env = testsupport::ChildTestEnvironment();
    env.insert(kChildDirVar, QFileInfo(RegKey::storageLocation()).absolutePath());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=RegKeySecondProcess.*", "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
    ASSERT_TRUE(output.contains("OK ] RegKeySecondProcess.DISABLED_UsesTheFirstOnesStore"))
        << output.toStdString();

    EXPECT_FALSE(usb.hasValue(kWinHidPath));
    QString data;
    EXPECT_TRUE(usb.queryStringValue(kUsbPath, &data));
    EXPECT_EQ(data, "0");
    EXPECT_EQ(usb.valueNames(), QStringList({kUsbPath}));
}

// Runs only as the second process of the test above (it is disabled in a normal run).
TEST(RegKeySecondProcess, DISABLED_UsesTheFirstOnesStore) {
    const QString dir = qEnvironmentVariable(kChildDirVar);
    ASSERT_FALSE(dir.isEmpty()) << "run by RegKeyTest.SecondProcessSeesWritesAndIsSeen";
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir);

    RegKey usb;
    ASSERT_TRUE(usb.open("USB"));
    QString data;
    ASSERT_TRUE(usb.queryStringValue(kWinHidPath, &data));
    EXPECT_EQ(data, "0");
    ASSERT_TRUE(usb.deleteValue(kWinHidPath));
    ASSERT_TRUE(usb.setStringValue(kUsbPath, "0"));
}
