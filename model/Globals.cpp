/*
 * Holds the state and texts the whole program shares: the interface language, connection settings,
 * message texts in Chinese and English, the speaker menu, and the brush and fonts used for
 * drawing. Fixed texts are ready once static initialisation is done, but the menu, brush and fonts
 * start empty and need their load or create function called before use. The helpers at the end
 * depend on this state: images are picked by ChineseUi, and elapsed times read zero until
 * PerfFrequency is set.
 */
#include "model/Globals.h"

#include "platform/Text.h"

std::atomic<int> ChineseUi{0};
// Counter ticks per second. Zero means not yet set, and FormatElapsedSeconds tests for it before
// dividing.
std::atomic<std::int64_t> PerfFrequency{0};
std::atomic<std::uint16_t> DevicePort{kDefaultDevicePort};

// ---- Connection and link texts ------------------------------------------------------------------
SharedText DeviceAddress{QString::fromLatin1(kDefaultDeviceAddress)};
const QString NetworkMenuText = QStringLiteral("WIFI");
SharedText DevicePath;
// Starts as the four-letter word NULL, not as empty text, so a test for emptiness does not detect
// the unset state.
SharedText SerialPortName{QStringLiteral("NULL")};
// From here on, a name ending in Cn holds the Chinese text and the same name without it the
// English one. Nothing here chooses between them; the code that shows a message has to.
const QString ConnectFailUsbCn =
    QStringLiteral("连接失败  请检查USB线缆是否插好或\n该设备已经连接上了另一软件!");
const QString ConnectFailUsb = QStringLiteral("Connection failure!");
const QString ConnectFailWifiCn =
    QStringLiteral("连接失败  请检查WIFI是否已连接到设备或\n该设备已经连接上了另一软件!");
const QString ConnectFailWifi = QStringLiteral("Connection failure!");
const QString NotConnectedTextCn = QStringLiteral("未连接设备");
const QString NotConnectedText = QStringLiteral("Not connected devices");
const QString ConnectedTextCn = QStringLiteral("已连接设备");
const QString ConnectedText = QStringLiteral("Connected device");
const QString WifiResetOkTextCn = QStringLiteral("恢复WIFI出厂设置成功");
const QString WifiResetOkText = QStringLiteral("Load WIFI factory default success");
const QString WifiResetFailTextCn = QStringLiteral("恢复WIFI出厂设置失败");
const QString WifiResetFailText = QStringLiteral("Load WIFI factory default failure");

// ---- Prompt texts -------------------------------------------------------------------------------
const QString PromptCaptionCn = QStringLiteral("提示");
const QString PromptCaption = QStringLiteral("Prompting");
const QString WarningCaptionCn = QStringLiteral("警告");
const QString WarningCaption = QStringLiteral("Warning");
const QString RestoreEqQuestionCn = QStringLiteral("是否恢复所有均衡?");
const QString RestoreEqQuestion = QStringLiteral("Whether Restore All EQ?");
const QString BypassEqQuestionCn = QStringLiteral("是否直通所有均衡?");
const QString BypassEqQuestion = QStringLiteral("Whether ByPass All EQ?");
const QString ResetEqQuestionCn = QStringLiteral("是否重置所有均衡?");
const QString ResetEqQuestion = QStringLiteral("Whether the reset All EQ?");
const QString PeqToGeqQuestionCn = QStringLiteral("是否把参量均衡模式转换为图示均衡模式?");
const QString PeqToGeqQuestion = QStringLiteral("Whether the P.EQ Mode convert to G.EQ Mode?");
const QString GeqToPeqQuestionCn = QStringLiteral("是否把图示均衡模式转换为参量均衡模式?");
const QString GeqToPeqQuestion = QStringLiteral("Whether the G.EQ Mode convert to P.EQ Mode?");

// ---- File dialogs -------------------------------------------------------------------------------
const QString PresetFileExt = QStringLiteral("jssh");
// Description and pattern are separated by a bar and the list ends with two, the Windows dialog
// form. Qt's own file dialogs expect another syntax, so this text cannot be passed to them as it
// is.
const QString PresetFileFilter = QStringLiteral(".jssh|*.jssh||");
const QString AllPresetsFileExt = QStringLiteral("jsah");
const QString AllPresetsFileFilter = QStringLiteral(".jsah|*.jsah||");
// The same extension as PresetFileExt, so a file's name alone does not tell the two uses apart.
const QString MapFileExt = QStringLiteral("jssh");
const QString MapFileFilter = QStringLiteral(".jssh|*.jssh||");
const QString FirmwareFileExt = QStringLiteral("bin");
const QString FirmwareFileFilter = QStringLiteral(".bin|*.bin||");
SharedText AllPresetsFilePath;
SharedText FirmwareFileName;
SharedText LanguageSetting;

// ---- Names, versions and codes ------------------------------------------------------------------
const QString WindowTitle = QStringLiteral("KQ715");
const QString ModelName = QStringLiteral("KQ715");
const QString SoftwareVersionTextCn = QStringLiteral("软件版本 PDVQ-EV1.00");
const QString SoftwareVersionText = QStringLiteral("Software version PDVQ-EV1.00");
SharedText LockCode;
SharedText EnteredCode{QStringLiteral("000000")};
const QString AccessCode = QStringLiteral("kw3157");

// ---- Containers -------------------------------------------------------------------------------
QStringList HidPathList;
QStringList ConnectPathList;

// ---- Speaker-position menu --------------------------------------------------------------------
SpeakerMenuHolder SpeakerMenu;

// An unknown id is refused before SpeakerMenu is touched, so the current menu stays. A known id
// replaces it even when the loaded menu turns out invalid; on false, the holder may therefore
// already have changed.
bool LoadSpeakerMenu(int menuId, const platform::Resources& res) {
    if (menuId != kSpeakerMenuChinese && menuId != kSpeakerMenuEnglish) return false;
    SpeakerMenu.menuId = menuId;
    SpeakerMenu.menu = res.menu(menuId);
    return SpeakerMenu.menu.isValid();
}

// ---- Brush and fonts --------------------------------------------------------------------------
QBrush SharedBrush;

// Until this runs, SharedBrush is a default QBrush, which has no pattern and fills nothing.
void CreateSharedBrush() {
    SharedBrush = QBrush(platform::toQColor(SharedBrushColor), Qt::SolidPattern);
}

QFont UiFont1, UiFont2, UiFont3, UiFont4, UiFont5, UiFont6, UiFont7, UiFont8, UiFont9;

namespace {
struct FontSpec {
    int height;
    int weight;
};
// Row i describes the font behind UiFonts[i], so order matters and equal rows such as the first
// and eighth must both stay. The table needs at least as many rows as UiFonts has entries, because
// CreateUiFonts loops over the latter.
constexpr std::array<FontSpec, 9> kUiFontSpecs{{{16, 400},
                                                {108, 400},
                                                {14, 400},
                                                {12, 400},
                                                {15, 400},
                                                {16, 700},
                                                {24, 400},
                                                {16, 400},
                                                {16, 1200}}};
}  // namespace

void CreateUiFonts() {
    // Heights are character cells, as the layout was drawn for; makeFont serves Arial with a
    // metric-compatible face and caps the 1200 weight at the heaviest one.
    for (std::size_t i = 0; i < UiFonts.size(); ++i) {
        *UiFonts[i] = platform::makeFont(QStringLiteral("Arial"), kUiFontSpecs[i].height,
                                         kUiFontSpecs[i].weight);
    }
}

// The font objects stay in place and are only reset to the application's default font, so pointers
// to them remain valid and CreateUiFonts can fill them again.
void ReleaseUiFonts() {
    for (QFont* font : UiFonts) *font = QFont();
}

// ---- Helpers ----------------------------------------------------------------------------------
QString FormatElapsedSeconds(const std::int64_t* counter) {
    // Copied once, so that the test and the division see the same value even if another thread
    // changes the atomic in between.
    const std::int64_t frequency = PerfFrequency;
    double seconds = 0.0;
    // With 1500000 ticks at a frequency of 1000000 this gives 1.5 seconds. A null counter or an
    // unset frequency leaves 0.
    if (counter != nullptr && frequency > 0) {
        seconds = static_cast<double>(*counter) / static_cast<double>(frequency);
    }
    return QStringLiteral("延时(秒)=") + platform::formatFixed(seconds, 6) + QLatin1Char(' ');
}

// Returns 1 on success and 0 on any failure, and writes *out only on success, so the caller's
// image survives a failed load.
int LoadPngResource(int id, const QString& type, QImage* out, const platform::Resources& res) {
    if (out == nullptr || type.compare(QLatin1String("png"), Qt::CaseInsensitive) != 0) return 0;
    if (!res.hasImage(platform::ImageType::Png, id)) return 0;
    // The language is fixed at load time; after a switch, the image must be loaded again to match.
    const auto lang = ChineseUi ? platform::Language::Chinese : platform::Language::English;
    QImage image = res.png(id, lang);
    if (image.isNull()) return 0;
    *out = image;
    return 1;
}

QString IntToRadixText(int value, int radix) {
    if (radix < 2 || radix > 36) return {};
    // Only radix 10 keeps the sign. Other radices show the 32-bit pattern, so -1 gives -1 in radix
    // 10 but FFFFFFFF in radix 16.
    QString text = radix == 10 ? QString::number(static_cast<qlonglong>(value), 10)
                               : QString::number(static_cast<std::uint32_t>(value), radix);
    // Hexadecimal is padded to at least four digits and never cut: 255 becomes 00FF, while 74565
    // stays 12345.
    if (radix == 16 && text.size() < 4) text = text.rightJustified(4, QLatin1Char('0'));
    return text.toUpper();
}
