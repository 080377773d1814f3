#pragma once
// The input mixer page: how much each of the sixteen inputs of the processor (high-level inputs
// 1-8, AUX 1-4, S/PDIF left and right, Bluetooth left and right) feeds the output being edited
// (CurrentOutputIndex). Each input has a strip: a level edit (0-100) with a hidden up-down, a
// horizontal bitmap slider, hidden minus and plus step buttons, and an idle look (a grey slider
// and a value label) that only ShowInputMode shows.
//
// The main view owns one page for the whole run: it creates it hidden from template 965 inside
// its tab control, sets m_pView and m_pKTVData, calls Initialize, and shows it on the mixer page.
// The page shows the levels of the current output's record (RefreshFromImage) and writes every
// change through the record's setters, which mark unit 33 or 34 while DeviceOnline is set: the
// change scan packs the unit into CurrentImage and sends it. The page never writes CurrentImage
// itself: that is what the processor was read or written to hold, a read-back under way fills
// it, and a level written there would pass for the processor's. It tells the view of each change,
// which keeps the route panel's source indicator in step (WM_MIX_LEVEL_CHANGED). ApplyDefaultMix
// gives an output the default mix of a speaker position.
//
// The class is split by concern: MixInPutCom.cpp (controls, set-up, refresh, painting, input
// groups), MixInPutComEdit.cpp (level changes, messages, keys), MixInPutComDefault.cpp (default
// mix by speaker position).
//
// User-interface thread only.
#include "dialogs/DialogMessages.h"
#include "panels/RouteMixCom.h"
#include "platform/Dialog.h"

#include <QPainter>
#include <QPixmap>
#include <QString>

#include <array>
#include <optional>

class CBitButton;
class CBitmapSlider;
class CKTV_Data;
class CKTV_OutData;
class CMixPageView;
class CNumEdit;
class CNumSpin;

class CMixInPutCom : public platform::Dialog {
    Q_OBJECT

public:
    static constexpr int IDD = 965;
    static constexpr int kInputCount = 16;
    static constexpr int kLevelMax = 100;
    // Backgrounds (1280 by 612 pixels), per interface language.
    static constexpr int kBackgroundCn = 993;
    static constexpr int kBackgroundEn = 994;
    // The client area WM_MIX_REDRAW repaints: (10, 20) to (80, 448).
    static constexpr int kRedrawLeft = 10, kRedrawTop = 20, kRedrawRight = 80, kRedrawBottom = 448;
    // The colour the value labels draw their text in.
    static constexpr unsigned kLabelColor = 0x00827E7E;  // RGB(126, 128, 130)

    // ---- the strip of input k (1-16): control ids, names, images; 0 or empty outside 1-16
    static int EditId(int k);
    static int SliderId(int k);
    static int SpinId(int k);
    static int DownId(int k);
    static int UpId(int k);
    static int IdleSliderId(int k);
    static int LabelId(int k);
    static int SpareId(int k);
    static int SliderChannelBitmap(int k);
    // The input's name, as its tooltip shows it.
    static QString InputName(int k, bool chinese);
    // Where the page writes the name of input k, before its level edit; empty while the edit is
    // hidden.
    QRect InputNameRect(int k) const;
    // The input whose control of that family has the id, or 0.
    static int InputOfEdit(int id);
    static int InputOfSlider(int id);
    static int InputOfSpin(int id);
    static int InputOfDown(int id);
    static int InputOfUp(int id);
    static int InputOfSpare(int id);
    // The default mix of a speaker position type 0-24 (entry k - 1 for input k); none above 24
    // (and below 0).
    static std::optional<std::array<int, kInputCount>> DefaultMixRow(int type);

    explicit CMixInPutCom(QWidget* parent = nullptr);
    ~CMixInPutCom() override;

    // ---- set by the view before Initialize
    CMixPageView* m_pView = nullptr;
    CKTV_Data* m_pKTVData = nullptr;

    // The output record the level setters write: set by the refresh and by the default mix.
    CKTV_OutData* m_pCurOutput = nullptr;
    // Which output and input the last level change concerned.
    MixLevelTarget m_LevelTarget;
    // The last level shown or set for each input (entry k - 1).
    std::array<int, kInputCount> m_nMixLevel{};
    // Strip index the view resets when it switches to the mixer page; kept for the view.
    int m_nRedrawStrip = 0;

    // The controls of the strips (entry k - 1), bound to the template's controls by Initialize.
    std::array<CBitmapSlider*, kInputCount> m_sliderIdle{};
    std::array<platform::DialogItem*, kInputCount> m_labelMix{};
    std::array<CBitButton*, kInputCount> m_btnDown{};
    std::array<CBitButton*, kInputCount> m_btnUp{};
    std::array<CNumSpin*, kInputCount> m_spinMix{};
    std::array<CBitmapSlider*, kInputCount> m_sliderMix{};
    std::array<CNumEdit*, kInputCount> m_editMix{};
    std::array<CBitButton*, kInputCount> m_btnSpare{};
    QPixmap m_bmpBackCn;
    QPixmap m_bmpBackEn;
    // One route cell per output. They are never created as windows (nor given a parent, so they
    // never show); only their hooks are called.
    std::array<CRouteMixCom, 8> m_RouteCell;

    // ---- operations of the view
    // The set-up: binds the controls (creating the page from its template when the view has not
    // done so), loads the backgrounds, sets the tooltips in the current language, gives the
    // strips their images, ranges and fonts, hides the idle looks, then RefreshFromImage.
    void Initialize();
    // Shows the sixteen levels of the current output's record (what the editor loaded, with the
    // user's changes since). 1 when all were shown;
    // 0 when a stored level was refused and the user chose to restore the default data (the
    // view has then been asked for system command 98; the later inputs keep their display).
    // Writes nothing and sends nothing.
    int RefreshFromImage();
    // The language switch's refresh of the route cells.
    void RefreshRouteCells();
    // Shows the strips of one input group active and the others idle (modes 0-3; any other
    // mode changes nothing). Nothing in the program calls it.
    void ShowInputMode(int mode);
    // Gives output o (0-7) the default mix of speaker position type t (0-24; above 24 the levels
    // the page holds) in its record, shows it on the strips and makes output o's record the one
    // the level edits write. Posts no message.
    void ApplyDefaultMix(int o, int t);

protected:
    bool onInitDialog() override;
    // A page is part of the view: Enter and Escape never close it.
    void onOK() override {}
    void onCancel() override {}
    bool onCommand(unsigned id, unsigned code, platform::LPARAM lParam) override;
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override;
    bool preTranslateKey(QKeyEvent* event) override;
    // Tab in a level edit moves the focus through WM_FOCUS_NEXT only.
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;
    void DrawInputNames(QPainter& p, bool chinese);

private:
    // ---- level changes (MixInPutComEdit.cpp)
    void OnMixEdit(int k);
    void OnMixSpin(int k);
    void OnMixDown(int k);
    void OnMixUp(int k);
    void OnMixStep(int k, int delta);
    // Sliders 2837-2855 (odd) and 2858-2878 (step 4): 1; any other id does nothing (0).
    platform::LRESULT OnSliderChanged(platform::WPARAM id);
    void OnMixLevel(platform::WPARAM target, platform::LPARAM level);
    void OnMixRedraw();
    void OnMixSelect(platform::WPARAM output, platform::LPARAM lParam);
    void OnFocusNext(platform::WPARAM id, platform::LPARAM key);
    void OnFocusPrev(platform::WPARAM id);
    void FocusNextEdit(int id);
    void FocusPrevEdit(int id);
    void FocusEdit(int k);
    // The common end of every level change: record, m_nMixLevel, target, WM_MIX_LEVEL.
    void CommitLevel(int k, int v);
    // Label k takes edit k's text.
    void CopyEditTextToLabel(int k);
    // The level edit the focus is in (its input), or 0.
    int FocusedEditInput() const;

    // ---- set-up (MixInPutCom.cpp)
    void BindControls();
    void SetUpStrips();
    // Shows level v on the strip of input k (edit, sliders, label), as a load does.
    void ShowLevel(int k, int v);

    // One record per input, so that a change still waiting in the queue keeps naming its own
    // input while the next change of another input is made.
    std::array<MixLevelTarget, kInputCount> m_targets{};
    bool m_initialized = false;
};
