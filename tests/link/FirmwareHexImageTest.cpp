// Intel HEX records of a controller image and the check of its start address and version.
#include "tests/link/FirmwareTestSupport.h"

#include "link/FirmwareHexImage.h"
#include "platform/Dialog.h"
#include "platform/ScriptedAnswers.h"

#include <gtest/gtest.h>

using namespace firmwaretest;

namespace {

// A record line with its checksum.
QString Record(int type, int address, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> b = {
        static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(address >> 8),
        static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(type)};
    b.insert(b.end(), data.begin(), data.end());
    std::uint8_t sum = 0;
    for (std::uint8_t v : b) sum = static_cast<std::uint8_t>(sum + v);
    // The two's complement makes all bytes of the record add up to 0 modulo 256. For type 4 with
    // data 08 00 the bytes 02 00 00 04 08 00 add up to 0x0E, so the record ends in F2.
    b.push_back(static_cast<std::uint8_t>(-sum));
    QString line = QStringLiteral(":");
    for (std::uint8_t v : b) line += QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
    return line;
}

std::vector<std::uint8_t> Text(const char* s) {
    return {s, s + std::strlen(s)};
}

// The image of a program for this processor: start 0x08005000, version at 0x08008000.
void ReadProgram(CFirmwareHexImage& hex, const char* version) {
    // Mode 0 also stores the two bytes of the extended address in the data, which is why the
    // expected image begins with 08 00.
    ASSERT_EQ(hex.ParseHexRecord(Record(4, 0, {0x08, 0x00}), 0), 1);
    // The first data record supplies the low half of the start address, 0x5000; the later one at
    // 0x8000 leaves it as it is.
    ASSERT_EQ(hex.ParseHexRecord(Record(0, 0x5000, {1, 2, 3, 4}), 1), 1);
    ASSERT_EQ(hex.ParseHexRecord(Record(0, 0x8000, Text(version)), 1), 1);
    // The end record is accepted with its line break still attached and adds nothing to the data.
    ASSERT_EQ(hex.ParseHexRecord(QStringLiteral(":00000001FF\r\n"), 1), 1);
}

TEST(FirmwareHexImage, RecordsBuildTheImage) {
    CFirmwareHexImage hex;
    ReadProgram(hex, "MDVQ-EV1.07 build");
    // Data is joined in the order of the records; the gap between 0x5004 and 0x8000 is not filled.
    std::vector<std::uint8_t> expected = {0x08, 0x00, 1, 2, 3, 4};
    const auto version = Text("MDVQ-EV1.07 build");
    expected.insert(expected.end(), version.begin(), version.end());
    EXPECT_EQ(hex.Data(), expected);
    EXPECT_EQ(hex.StartAddress(), CFirmwareHexImage::ProgramStart);
    // The version text ends before the blank, although the record's remaining characters stay in
    // the data.
    EXPECT_EQ(hex.VersionText(), "MDVQ-EV1.07");

    // Mode 1 keeps an extended address out of the data; lower-case digits are read too.
    CFirmwareHexImage second;
    EXPECT_EQ(second.ParseHexRecord(Record(4, 0, {0x08, 0x01}).toLower(), 1), 1);
    EXPECT_TRUE(second.Data().empty());
    EXPECT_EQ(second.StartAddress()[1], 0x01);
}

TEST(FirmwareHexImage, MalformedRecordsAreRefusedWhole) {
    const QString good = Record(0, 0x5000, {1, 2, 3, 4});
    QString badSum = good;
    // Picks a digit that surely differs from the present one. The good record ends in A2, so this
    // one ends in A0.
    badSum[badSum.size() - 1] = badSum.back() == u'0' ? u'1' : u'0';
    const QString cases[] = {
        QString(),
        QStringLiteral(":"),
        good.mid(1),                  // no colon
        good.left(good.size() - 1),   // odd number of digits
        good.left(good.size() - 2),   // shorter than its byte count says
        good + QStringLiteral("00"),  // longer
        badSum,
        QStringLiteral(":04500000zz020304AA"),  // not hex
        Record(4, 0, {0x08}),                   // an extended address of one byte
    };
    for (const QString& line : cases) {
        // A fresh object for each line, so a refused record must leave both data and start address
        // in their initial state, with no part of it stored.
        CFirmwareHexImage hex;
        EXPECT_EQ(hex.ParseHexRecord(line, 0), 0) << line.toStdString();
        EXPECT_TRUE(hex.Data().empty());
        EXPECT_EQ(hex.StartAddress(), (std::array<std::uint8_t, 4>{}));
    }
}

TEST(FirmwareHexImage, ConfirmingTheVersion) {
    LinkStateGuard guard;
    CFirmwareHexImage other;
    ASSERT_EQ(other.ParseHexRecord(Record(4, 0, {0x08, 0x00}), 0), 1);
    // A start at 0x6000 instead of 0x5000 is refused before any question about the version is
    // asked.
    ASSERT_EQ(other.ParseHexRecord(Record(0, 0x6000, {1}), 1), 1);
    EXPECT_EQ(other.ConfirmFirmwareVersion(), 0);

    CFirmwareHexImage wrongVersion;
    // The start address is right here, so the refusal comes from the version alone.
    ReadProgram(wrongVersion, "MDVQ-EV2.00");
    EXPECT_EQ(wrongVersion.ConfirmFirmwareVersion(), 0);

    CFirmwareHexImage right;
    ReadProgram(right, "MDVQ-EV1.08");
    // Copied before the question is first asked, so the list holds just the two error boxes of the
    // refused images.
    const std::vector<ShownBox> boxes = guard.Boxes();  // the guard answers OK, not YES
    EXPECT_EQ(right.ConfirmFirmwareVersion(), 0);
    // Only IDYES confirms; OK from the guard and IDNO both give 0.
    platform::setMessageBoxHandler([](const QString&, unsigned, int) { return platform::IDNO; });
    EXPECT_EQ(right.ConfirmFirmwareVersion(), 0);
    platform::setMessageBoxHandler([](const QString&, unsigned, int) { return platform::IDYES; });
    EXPECT_EQ(right.ConfirmFirmwareVersion(), 1);
    platform::setMessageBoxHandler(nullptr);

    // Each refused image shows one box, in the order of the calls above.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Update file is error!");
    EXPECT_EQ(boxes[0].code, -3);
    EXPECT_EQ(boxes[1].text, "Update version error!");
    QString asked;
    unsigned askedType = 0;
    platform::setMessageBoxHandler([&](const QString& text, unsigned type, int) {
        asked = text;
        askedType = type;
        return platform::IDYES;
    });
    // The flag is read at each call, so the same image asks in Chinese now and in English once it
    // is 0 again.
    ChineseUi = 1;
    EXPECT_EQ(right.ConfirmFirmwareVersion(), 1);
    EXPECT_EQ(asked, QString::fromUtf8("是否将当前固件更新到MDVQ-EV1.08版本?"));
    EXPECT_EQ(askedType, platform::MB_YESNO);
    ChineseUi = 0;
    // The result does not matter here; the call is made for the question, which the handler stores
    // over the earlier one.
    right.ConfirmFirmwareVersion();
    EXPECT_EQ(asked, "Firmware Update toMDVQ-EV1.08?");
}

}  // namespace
