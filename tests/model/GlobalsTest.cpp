/*
 * Checks the shared values and helpers of the model: number and time texts, paired Chinese and
 * English texts, network defaults, fonts, speaker menus and PNG loading. Much of what is tested is
 * process-wide state, so tests that change PerfFrequency, ChineseUi or DeviceAddress also put a
 * value back for the tests that follow. The resource tests share a fixture that writes a small
 * resource folder to a temporary directory and hands it to the loaders as an argument. The loaders
 * then fill SpeakerMenu or an image, which the tests inspect.
 */
#include "model/Globals.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QTemporaryDir>

#include <memory>

#include <thread>

namespace {

// The text is the counter divided by PerfFrequency with six decimals: 25,000,000 / 10,000,000
// gives 2.500000. A null counter gives the zero text.
TEST(Globals, ElapsedSecondsText) {
    const std::int64_t saved = PerfFrequency;
    PerfFrequency = 10'000'000;
    std::int64_t counter = 10'000'000;
    EXPECT_EQ(FormatElapsedSeconds(&counter), QStringLiteral("延时(秒)=1.000000 "));
    counter = 25'000'000;
    EXPECT_EQ(FormatElapsedSeconds(&counter), QStringLiteral("延时(秒)=2.500000 "));
    EXPECT_EQ(FormatElapsedSeconds(nullptr), QStringLiteral("延时(秒)=0.000000 "));
    PerfFrequency = 0;  // not yet read at start: no division by zero
    EXPECT_EQ(FormatElapsedSeconds(&counter), QStringLiteral("延时(秒)=0.000000 "));
    // A negative frequency counts as unusable, like zero; dividing by it would print -5000000
    // seconds here.
    PerfFrequency = -5;
    EXPECT_EQ(FormatElapsedSeconds(&counter), QStringLiteral("延时(秒)=0.000000 "));
    PerfFrequency = saved;
}

// Base 16 is padded with zeros to four upper-case digits, and longer numbers keep all their
// digits: 10 gives 000A, 0x12345 gives 12345. Bases 10 and 2 are not padded.
TEST(Globals, RadixText) {
    EXPECT_EQ(IntToRadixText(10, 16), "000A");
    EXPECT_EQ(IntToRadixText(255, 16), "00FF");
    EXPECT_EQ(IntToRadixText(65535, 16), "FFFF");
    EXPECT_EQ(IntToRadixText(0x12345, 16), "12345");
    EXPECT_EQ(IntToRadixText(10, 10), "10");
    EXPECT_EQ(IntToRadixText(-5, 10), "-5");
    // In base 16 a negative number shows its 32-bit two's complement pattern, while base 10 writes
    // a minus sign.
    EXPECT_EQ(IntToRadixText(-1, 16), "FFFFFFFF");
    EXPECT_EQ(IntToRadixText(5, 2), "101");
    EXPECT_EQ(IntToRadixText(35, 36), "Z");
    // Digits 0-9 and A-Z allow bases 2 to 36; a base outside that range gives an empty text.
    EXPECT_EQ(IntToRadixText(5, 1), "");
    EXPECT_EQ(IntToRadixText(5, 37), "");
    EXPECT_EQ(IntToRadixText(5, 0), "");
}

TEST(Globals, TextsArePairedByLanguageAndCompiledAsUtf8) {
    // Fatal, because the next two lines index both characters. A source file read in another
    // encoding would change the length or the code points.
    ASSERT_EQ(PromptCaptionCn.size(), 2);
    EXPECT_EQ(PromptCaptionCn[0].unicode(), 0x63D0);  // 提
    EXPECT_EQ(PromptCaptionCn[1].unicode(), 0x793A);  // 示
    EXPECT_EQ(ConnectFailUsbCn.count(QLatin1Char('\n')), 1);
    EXPECT_TRUE(ConnectFailUsbCn.startsWith(QStringLiteral("连接失败  请检查USB")));
    EXPECT_TRUE(ConnectFailWifiCn.endsWith(QStringLiteral("该设备已经连接上了另一软件!")));

    const int saved = ChineseUi;
    // UiText looks at ChineseUi on each call: nonzero picks the first text, zero the second.
    ChineseUi = 1;
    EXPECT_EQ(UiText(WarningCaptionCn, WarningCaption), QStringLiteral("警告"));
    ChineseUi = 0;
    EXPECT_EQ(UiText(WarningCaptionCn, WarningCaption), QStringLiteral("Warning"));
    ChineseUi = saved;
}

TEST(Globals, NetworkDefaultsAndSharedTexts) {
    EXPECT_EQ(DevicePort.load(), 8899);
    // Holds only while no earlier test has left another address behind.
    EXPECT_EQ(DeviceAddress.get(), "10.10.100.254");
    EXPECT_EQ(SerialPortName.get(), "NULL");
    EXPECT_TRUE(LockCode.get().isEmpty());

    // A reader thread sees either value, whole, while the UI thread rewrites the text.
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop) {
            // One copy is taken and compared twice. Reading DeviceAddress separately for each
            // comparison could see a different value each time and fail although both were whole.
            const QString a = DeviceAddress;
            EXPECT_TRUE(a == "10.10.100.254" || a == "127.0.0.1");
        }
    });
    for (int i = 0; i < 2000; ++i) DeviceAddress = (i % 2) ? "127.0.0.1" : "10.10.100.254";
    stop = true;
    reader.join();
    DeviceAddress = QString::fromLatin1(kDefaultDeviceAddress);
}

TEST(Globals, FontsBrushAndMenuAfterStartUp) {
    CreateUiFonts();
    // Both arrays run parallel to UiFonts: index 5 expects 16 pixels and bold, index 8 expects 16
    // pixels and black.
    const int heights[9] = {16, 108, 14, 12, 15, 16, 24, 16, 16};
    const int weights[9] = {QFont::Normal, QFont::Normal, QFont::Normal,
                            QFont::Normal, QFont::Normal, QFont::Bold,
                            QFont::Normal, QFont::Normal, QFont::Black};
    for (int i = 0; i < 9; ++i) {
        const QFont& f = *UiFonts[i];
        // The height is the character cell, ascent plus descent.
        EXPECT_NEAR(QFontMetrics(f).height(), heights[i], 1) << "font " << i + 1;
        EXPECT_EQ(f.weight(), weights[i]) << "font " << i + 1;
        EXPECT_FALSE(f.italic());
        EXPECT_FALSE(f.underline());
        // QFontInfo gives the family really matched, whereas QFont would only repeat the requested
        // one. The test therefore needs Liberation Sans on the machine.
        EXPECT_TRUE(QFontInfo(f).family().startsWith(QLatin1String("Liberation Sans")))
            << QFontInfo(f).family().toStdString();
    }
    ReleaseUiFonts();

    CreateSharedBrush();
    EXPECT_EQ(SharedBrush.style(), Qt::SolidPattern);
    EXPECT_EQ(SharedBrush.color(), QColor(227, 228, 238));
}

// A resource folder with the two speaker menus and one PNG in both languages.
class GlobalResources : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath("menus");
        QDir(dir.path()).mkpath("skin/png");
        // Both menus use the same command ids, so command 4101 is found in either language, two
        // submenus deep.
        write("menus/106.json", R"({"items": [{"id": 4100, "text": "空"},
            {"text": "前置", "items": [{"text": "左", "items": [{"id": 4101, "text": "高频"}]}]}]})");
        write("menus/107.json", R"({"items": [{"id": 4100, "text": "NULL"},
            {"text": "Front", "items": [{"text": "Left", "items": [{"id": 4101, "text": "Tweeter"}]}]}]})");
        write("skin/index.json", R"({"png": {"654": {"kind": "panel", "size": [4, 3],
            "states": ["normal"], "files": {"cn": "png/654.cn.png", "en": "png/654.en.png"}}}})");
        // The sizes match the index entry. Red for Chinese and blue for English let a single pixel
        // tell which file was decoded.
        QImage cn(4, 3, QImage::Format_ARGB32);
        cn.fill(Qt::red);
        ASSERT_TRUE(cn.save(dir.path() + "/skin/png/654.cn.png", "PNG"));
        QImage en(4, 3, QImage::Format_ARGB32);
        en.fill(Qt::blue);
        ASSERT_TRUE(en.save(dir.path() + "/skin/png/654.en.png", "PNG"));
        res = std::make_unique<platform::Resources>(dir.path());
    }
    void TearDown() override { ChineseUi = 0; }
    void write(const QString& relative, const QByteArray& content) {
        QFile f(dir.path() + "/" + relative);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Declared before res, so it is destroyed after it and the folder outlives the object that
    // reads from it.
    QTemporaryDir dir;
    std::unique_ptr<platform::Resources> res;
};

TEST_F(GlobalResources, SpeakerMenuFollowsTheLanguage) {
    ASSERT_TRUE(LoadSpeakerMenu(kSpeakerMenuChinese, *res));
    EXPECT_EQ(SpeakerMenu.menuId, 106);
    ASSERT_NE(SpeakerMenu.menu.findCommand(4101), nullptr);
    EXPECT_EQ(SpeakerMenu.menu.findCommand(4101)->text.cn, QStringLiteral("高频"));

    ASSERT_TRUE(LoadSpeakerMenu(kSpeakerMenuEnglish, *res));
    EXPECT_EQ(SpeakerMenu.menuId, 107);
    EXPECT_EQ(SpeakerMenu.menu.findCommand(4101)->text.en, QStringLiteral("Tweeter"));

    EXPECT_FALSE(LoadSpeakerMenu(173, *res));  // not a speaker menu: holder unchanged
    EXPECT_EQ(SpeakerMenu.menuId, 107);
    EXPECT_TRUE(SpeakerMenu.menu.isValid());

    // The temporary directory object dies at the end of this statement and removes its folder, so
    // nothing can be found there. A valid menu id whose file is missing clears the holder, unlike
    // the refused id 173 above.
    platform::Resources empty(QTemporaryDir().path());
    EXPECT_FALSE(LoadSpeakerMenu(kSpeakerMenuChinese, empty));
    EXPECT_FALSE(SpeakerMenu.menu.isValid());
}

TEST_F(GlobalResources, PngResourceIsDecodedInTheInterfaceLanguage) {
    QImage image;
    ChineseUi = 1;
    ASSERT_EQ(LoadPngResource(654, QStringLiteral("png"), &image, *res), 1);
    EXPECT_EQ(image.size(), QSize(4, 3));
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    ChineseUi = 0;
    // The type is matched without regard to case. Pixel (3, 2) below is the last one of the 4 x 3
    // image.
    ASSERT_EQ(LoadPngResource(654, QStringLiteral("PNG"), &image, *res), 1);
    EXPECT_EQ(image.pixel(3, 2), qRgb(0, 0, 255));

    // An unknown id, another type or no out pointer: 0 and the image as it was.
    const QImage before = image;
    EXPECT_EQ(LoadPngResource(655, QStringLiteral("png"), &image, *res), 0);
    EXPECT_EQ(LoadPngResource(654, QStringLiteral("bmp"), &image, *res), 0);
    EXPECT_EQ(LoadPngResource(654, QStringLiteral("png"), nullptr, *res), 0);
    EXPECT_EQ(image, before);
}

// Each channel is read on its own, so swapped colour bytes or a lost alpha would show.
TEST(Globals, CurveColoursKeepAlphaApart) {
    EXPECT_EQ(qAlpha(EffectCurveArgb), 220);
    EXPECT_EQ(qRed(EffectCurveArgb), 215);
    EXPECT_EQ(qAlpha(OutputCurveArgb[10]), 150);
    EXPECT_EQ(qRed(OutputCurveArgb[10]), 50);
    EXPECT_EQ(qBlue(OutputCurveArgb[10]), 255);
    EXPECT_EQ(qGreen(MicCurveArgb[0]), 128);
}

}  // namespace
