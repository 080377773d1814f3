#pragma once
// Process-wide objects: the language flag, shared texts in both languages, file-dialog filters,
// names and versions, the path lists, fonts, brush, curve colours and the speaker-position menu.
// They exist from process start to exit. Texts come in pairs: the Chinese one (suffix Cn) is used
// while ChineseUi is 1, the English one while it is 0.
#include "platform/Gdi.h"
#include "platform/Resources.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

// ---- Plain values (read by the I/O worker and the watchdog, hence atomic) -----------------------
extern std::atomic<int> ChineseUi;               // 1 Chinese interface, 0 English
extern std::atomic<std::int64_t> PerfFrequency;  // performance-counter counts per second
extern std::atomic<std::uint16_t> DevicePort;    // TCP port of the network module
inline constexpr std::uint16_t kDefaultDevicePort = 8899;
inline constexpr char kDefaultDeviceAddress[] = "10.10.100.254";

// The text of the interface language.
inline const QString& UiText(const QString& cn, const QString& en) {
    return ChineseUi ? cn : en;
}

// A text that one thread may change while another reads it (the network address is read by the
// watchdog thread, for one). Reads hand out a copy.
class SharedText {
public:
    explicit SharedText(const QString& initial = QString()) : m_text(initial) {}
    SharedText(const SharedText&) = delete;
    SharedText& operator=(const SharedText&) = delete;

    QString get() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_text;
    }
    void set(const QString& text) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_text = text;
    }
    operator QString() const { return get(); }
    SharedText& operator=(const QString& text) {
        set(text);
        return *this;
    }

private:
    mutable std::mutex m_mutex;
    QString m_text;
};

// ---- Connection and link texts ------------------------------------------------------------------
extern SharedText DeviceAddress;       // "10.10.100.254"
extern const QString NetworkMenuText;  // "WIFI"
extern SharedText DevicePath;          // HID path of the device being opened
extern SharedText SerialPortName;      // "NULL"
extern const QString ConnectFailUsbCn, ConnectFailUsb;
extern const QString ConnectFailWifiCn, ConnectFailWifi;
extern const QString NotConnectedTextCn, NotConnectedText;
extern const QString ConnectedTextCn, ConnectedText;
extern const QString WifiResetOkTextCn, WifiResetOkText;
extern const QString WifiResetFailTextCn, WifiResetFailText;

// ---- Prompt texts -------------------------------------------------------------------------------
extern const QString PromptCaptionCn, PromptCaption;
extern const QString WarningCaptionCn, WarningCaption;
extern const QString RestoreEqQuestionCn, RestoreEqQuestion;
extern const QString BypassEqQuestionCn, BypassEqQuestion;
extern const QString ResetEqQuestionCn, ResetEqQuestion;
extern const QString PeqToGeqQuestionCn, PeqToGeqQuestion;
extern const QString GeqToPeqQuestionCn, GeqToPeqQuestion;

// ---- File dialogs (filters separate their parts with '|')
// ------------------------------------------
extern const QString PresetFileExt, PresetFileFilter;
extern const QString AllPresetsFileExt, AllPresetsFileFilter;
extern const QString MapFileExt, MapFileFilter;
extern const QString FirmwareFileExt, FirmwareFileFilter;
extern SharedText AllPresetsFilePath;
extern SharedText FirmwareFileName;
extern SharedText LanguageSetting;

// ---- Names, versions and codes ------------------------------------------------------------------
extern const QString WindowTitle;  // "KQ715"
extern const QString ModelName;    // "KQ715"
extern const QString SoftwareVersionTextCn, SoftwareVersionText;
extern SharedText LockCode;     // the data-lock code, empty while unlocked
extern SharedText EnteredCode;  // the code typed at unlock; assigned before every use
extern const QString AccessCode;

// ---- Containers -------------------------------------------------------------------------------
extern QStringList HidPathList;      // matching HID paths, in enumeration order
extern QStringList ConnectPathList;  // the device paths of the connect pop-up

// ---- Speaker-position menu --------------------------------------------------------------------
inline constexpr int kSpeakerMenuChinese = 106;
inline constexpr int kSpeakerMenuEnglish = 107;
// The menu the route panels pop up: 106 while the interface is Chinese, 107 while English.
struct SpeakerMenuHolder {
    int menuId = 0;       // the menu last asked for; 0 until start-up loads one
    platform::Menu menu;  // invalid while the resources hold no such menu
};
extern SpeakerMenuHolder SpeakerMenu;
// Loads menu 106 or 107 into SpeakerMenu (start-up loads 106; the output panel reloads it when
// the language changes). Returns whether the menu was found; any id but 106 and 107 leaves the
// holder as it was and returns false.
bool LoadSpeakerMenu(int menuId, const platform::Resources& res = platform::Resources::global());

// ---- Brush and fonts --------------------------------------------------------------------------
inline constexpr platform::COLORREF SharedBrushColor = platform::RGB(227, 228, 238);
extern QBrush SharedBrush;  // the dialogs' background; no brush until CreateSharedBrush
void CreateSharedBrush();

// Nine Arial fonts, created by CreateUiFonts at start through platform::makeFont, in this order
// of cell height in pixels / weight: 16/400, 108/400, 14/400, 12/400, 15/400, 16/700, 24/400,
// 16/400, 16/1200. The last asks for more than the heaviest weight and gets the heaviest (900).
extern QFont UiFont1, UiFont2, UiFont3, UiFont4, UiFont5, UiFont6, UiFont7, UiFont8, UiFont9;
inline const std::array<QFont*, 9> UiFonts{&UiFont1, &UiFont2, &UiFont3, &UiFont4, &UiFont5,
                                           &UiFont6, &UiFont7, &UiFont8, &UiFont9};
void CreateUiFonts();
// Gives the fonts back while the application object still exists (start-up's counterpart).
void ReleaseUiFonts();

// ---- Curve colours (ARGB) ---------------------------------------------------------------------
inline constexpr QRgb EffectCurveArgb = qRgba(215, 173, 26, 220);
inline constexpr std::array<QRgb, 2> MicCurveArgb{qRgba(255, 128, 51, 255),
                                                  qRgba(204, 153, 51, 255)};
// Music 1-4 are the four music inputs; 5-7 have no channel.
inline constexpr std::array<QRgb, 7> MusicCurveArgb{
    qRgba(0, 255, 255, 255), qRgba(223, 18, 123, 255),  qRgba(2, 123, 192, 255),
    qRgba(255, 255, 0, 255), qRgba(255, 102, 102, 255), qRgba(153, 0, 153, 255),
    qRgba(153, 255, 0, 255)};
// Outputs 1-8 ("FL" first); 9-12 have no channel. The dynamics graph uses the first eight too.
inline constexpr std::array<QRgb, 12> OutputCurveArgb{
    qRgba(215, 173, 26, 255), qRgba(0, 192, 0, 255),   qRgba(128, 128, 192, 255),
    qRgba(255, 64, 255, 255), qRgba(0, 192, 192, 255), qRgba(192, 168, 0, 255),
    qRgba(125, 128, 0, 255),  qRgba(0, 0, 255, 255),   qRgba(125, 128, 0, 255),
    qRgba(0, 0, 255, 255),    qRgba(50, 0, 255, 150),  qRgba(0, 50, 255, 100)};
// Pens of the response graph: the curve pen and the 3-pixel grey pen.
inline constexpr std::array<QRgb, 2> GraphPenArgb{qRgba(215, 173, 26, 255),
                                                  qRgba(100, 100, 100, 255)};
inline constexpr int kGraphGreyPenWidth = 3;
inline constexpr std::array<QRgb, 3> SpareCurveArgb{
    qRgba(255, 153, 204, 255), qRgba(153, 255, 0, 255), qRgba(255, 153, 204, 255)};

// ---- Helpers ----------------------------------------------------------------------------------
// Loads PNG resource id (type "png", in any letter case) of the interface language, decoded at
// once so the image owns its pixels. Returns 1 and sets *out on success; returns 0 and leaves
// *out unchanged for an unknown id, another type or a null out pointer.
int LoadPngResource(int id, const QString& type, QImage* out,
                    const platform::Resources& res = platform::Resources::global());

// "延时(秒)=%f " of the counter divided by PerfFrequency (seconds, six decimals). A null counter
// or a PerfFrequency that is not positive gives 0 seconds.
QString FormatElapsedSeconds(const std::int64_t* counter);

// The value in the given radix (2-36), upper case; in radix 10 signed, in other radices the
// value's 32-bit pattern. Radix 16 results of 1-3 digits are padded with zeros to 4 digits. An
// unsupported radix gives an empty text.
QString IntToRadixText(int value, int radix);
