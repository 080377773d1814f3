#pragma once
// The System page: a modal window (template 108) with the dynamics of all eight outputs side by
// side. Per output a limiter (threshold, attack, release), a compressor (threshold, ratio, attack,
// release) and the output's limiter curve; above them the noise gate of music input 1 and a source
// list. Only the main view's System button opens it.
//
// Every edit goes into the data objects at once through their setters, which mark the changed unit
// for sending while DeviceOnline is set; closing the page applies or discards nothing. After an
// edit of output k the page re-reads the same value of every other output of k's link group and
// shows it.
//
// The output record keeps no compressor (its compressor setters store nothing and its getters read
// 0), so the page's own four members are the only compressor values there are; one set serves all
// eight outputs and is lost when the page closes.
//
// Enter and Escape take the keyboard focus to the page (a typed edit commits on losing it) and
// never close it; only the close box does.
//
// User-interface thread only.
#include "platform/Dialog.h"

#include <array>
#include <map>

class CCOM_EXT_LIMStatic;
class CFontStatic;
class CKTV_Data;
class CKTV_OutData;
class CNumEdit;
class CNumSpin;

class CCurSYSDlg : public platform::Dialog {
    Q_OBJECT

public:
    static constexpr int IDD = 108;
    static constexpr int kOutputs = 8;

    // Control ids; k = 0..7 is the output index.
    static constexpr int IdLimitThresholdEdit = 5620, IdLimitThresholdSpin = 5650;
    static constexpr int IdLimitAttackEdit = 5630, IdLimitAttackSpin = 5660;
    static constexpr int IdLimitReleaseEdit = 5700, IdLimitReleaseSpin = 5710;
    static constexpr int IdCompThresholdEdit = 9500, IdCompThresholdSpin = 9540;
    static constexpr int IdCompRatioEdit = 9510, IdCompRatioSpin = 9550;
    static constexpr int IdCompAttackEdit = 9520, IdCompAttackSpin = 9560;
    static constexpr int IdCompReleaseEdit = 9530, IdCompReleaseSpin = 9570;
    static constexpr int IdNoiseGateEdit = 2059, IdNoiseGateSpin = 2060;
    static constexpr int IdCurve = 2513;
    static constexpr int IdSourceList = 2063;
    static constexpr int IdSourceLabel = 2061, IdNoiseGateLabel = 2062;
    static constexpr int IdRatioLabelUpper = 9136, IdRatioLabelLower = 9137;
    static constexpr int IdRowLabelFirst = 5600, IdRowLabelLast = 5605;
    // Hidden, empty lists: six source-mode lists and six limiter-release lists.
    static constexpr int IdSourceModeList = 9130, IdReleaseList = 5640;
    static constexpr int kHiddenLists = 6;

    // The stored limiter and compressor release is the shown number of milliseconds minus this.
    static constexpr int kReleaseShownOffset = 50;
    static constexpr int kLabelFontHeight = 15;
    static constexpr int kNoiseGateTextLimit = 8;
    static constexpr int kCurveThresholdMode = 3;

    explicit CCurSYSDlg(QWidget* parent = nullptr);
    ~CCurSYSDlg() override;

    // The preset data set, set by the opener before the modal run; never owned.
    CKTV_Data* m_pKTVData = nullptr;

    // The page's compressor values, which every output shows when the page opens: 0.0 dBu,
    // 14 ms, 200 ms (stored 150), 4.0:1. After an edit they hold what that edit left in them.
    int m_compThreshold = 300;
    int m_compAttack = 20;
    int m_compRelease = 150;
    int m_compRatio = 31;
    // The noise-gate value last written.
    int m_noiseGate = 0;

    // --- the shared routines of the control families (k = 0..7)
    void OnLimitThreshold(int k);
    void OnLimitAttack(int k);
    void OnLimitRelease(int k);
    void OnCompThreshold(int k);
    void OnCompRatio(int k);
    void OnCompAttack(int k);
    void OnCompRelease(int k);
    void OnNoiseGate();
    // Hidden list 9130+j: the source flags of output j by the list's selection.
    void OnSourceMode(int j);

    // --- the bound controls (null before the page is created or for an id it does not have)
    CNumEdit* Edit(int id) const;
    CNumSpin* Spin(int id) const;
    CCOM_EXT_LIMStatic* Curve(int k) const;
    CFontStatic* Label(int id) const;

protected:
    bool onInitDialog() override;
    bool onCommand(unsigned id, unsigned code, platform::LPARAM lParam) override;
    bool preTranslateKey(QKeyEvent* event) override;

private:
    void DoDataExchange();
    void SetupLabels();
    void SetupChannelControls();
    void LoadValues();
    // Binds the spin to the edit and places it over the edit's right end, as an up-down control
    // with the right-alignment style sits once it has its buddy.
    void AttachSpin(CNumSpin* spin, CNumEdit* edit);

    CKTV_OutData* Output(int k) const;
    // The outputs of k's link group other than k, ascending.
    std::array<int, kOutputs> LinkedOutputs(int k, int& count) const;
    // The position of a spin (its edit's value, pending typed text read first); 0 without one.
    int SpinPos(int id) const;
    void SetSpinPos(int id, int value);
    void RefreshCurve(int k);

    std::map<int, CNumEdit*> m_edits;
    std::map<int, CNumSpin*> m_spins;
    std::map<int, CFontStatic*> m_labels;
    std::array<CCOM_EXT_LIMStatic*, kOutputs> m_curves{};
};
