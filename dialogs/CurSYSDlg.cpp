/*
 * Shows and edits the limiter and compressor values of eight outputs and one noise gate, with the
 * spin positions as working values and the data objects behind them as the store. Opening binds
 * the controls, gives the edits their value types and the spins their ranges, and only then loads
 * values, so the data set pointer has to be set before initialisation. From then on a control
 * notice is routed by its id to one routine, which reads the spin, calls the setter and brings the
 * spins of the linked outputs up to date. Compressor values also pass through page members that
 * all outputs share.
 */
#include "dialogs/CurSYSDlg.h"

#include "controls/skin/FontStatic.h"
#include "controls/value/COM_EXT_LIMStatic.h"
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "controls/value/ValueType.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/KTV_OutData.h"
#include "model/LinkGroupTable.h"
#include "model/Music_InData.h"
#include "model/ParameterImage.h"

#include <QComboBox>
#include <QKeyEvent>

#include <cstdint>
#include <mutex>

using platform::LPARAM;

namespace {

// One edit/spin pair of an output: its ids, how the edit shows the raw value, and its range.
struct PairSetup {
    // First of eight consecutive ids, one per output: the limiter threshold edit of index 3 is
    // 5620 + 3 = 5623.
    int editBase;
    int spinBase;
    // Decides how the edit formats the raw spin position; the position itself stays an integer.
    int type;
    const char* suffix;
    // The edit shows raw x 0.1 - 30.0: raw 0 reads -30.0, raw 300 reads 0.0, and the limiter's top
    // of 420 reads 12.0.
    bool threshold;  // scale 0.1, offset 30.0 (dBu)
    // Limits are spin positions, not stored values. For the releases the two differ by 50: 50 to
    // 5000 on the page is 0 to 4950 in the record.
    int min;
    int max;
};

// In the order the page sets them up.
constexpr PairSetup kPairs[] = {
    {CCurSYSDlg::IdLimitThresholdEdit, CCurSYSDlg::IdLimitThresholdSpin, NUM_LEVEL_DBU, "", true, 0,
     420},
    {CCurSYSDlg::IdLimitAttackEdit, CCurSYSDlg::IdLimitAttackSpin, NUM_TIME_FINE_MS, "", false, 0,
     206},
    {CCurSYSDlg::IdLimitReleaseEdit, CCurSYSDlg::IdLimitReleaseSpin, NUM_INT_SUFFIX, "ms", false,
     50, 5000},
    {CCurSYSDlg::IdCompThresholdEdit, CCurSYSDlg::IdCompThresholdSpin, NUM_LEVEL_DBU, "", true, 0,
     360},
    {CCurSYSDlg::IdCompAttackEdit, CCurSYSDlg::IdCompAttackSpin, NUM_TIME_FINE_MS, "", false, 0,
     206},
    {CCurSYSDlg::IdCompReleaseEdit, CCurSYSDlg::IdCompReleaseSpin, NUM_INT_SUFFIX, "ms", false, 50,
     5000},
    {CCurSYSDlg::IdCompRatioEdit, CCurSYSDlg::IdCompRatioSpin, NUM_RATIO, "", false, 1, 191},
};

// Which routine an edit or spin of a family runs.
struct FamilyRoute {
    int editBase;
    int spinBase;
    // Takes the output index. Edit and spin share the routine, so typed and stepped changes follow
    // one path.
    void (CCurSYSDlg::*routine)(int);
};

// The id ranges do not overlap, so the order of the entries does not affect which routine is
// found. A new family must keep clear of the eight ids behind each base.
constexpr FamilyRoute kRoutes[] = {
    {CCurSYSDlg::IdLimitThresholdEdit, CCurSYSDlg::IdLimitThresholdSpin,
     &CCurSYSDlg::OnLimitThreshold},
    {CCurSYSDlg::IdLimitAttackEdit, CCurSYSDlg::IdLimitAttackSpin, &CCurSYSDlg::OnLimitAttack},
    {CCurSYSDlg::IdLimitReleaseEdit, CCurSYSDlg::IdLimitReleaseSpin, &CCurSYSDlg::OnLimitRelease},
    {CCurSYSDlg::IdCompThresholdEdit, CCurSYSDlg::IdCompThresholdSpin,
     &CCurSYSDlg::OnCompThreshold},
    {CCurSYSDlg::IdCompRatioEdit, CCurSYSDlg::IdCompRatioSpin, &CCurSYSDlg::OnCompRatio},
    {CCurSYSDlg::IdCompAttackEdit, CCurSYSDlg::IdCompAttackSpin, &CCurSYSDlg::OnCompAttack},
    {CCurSYSDlg::IdCompReleaseEdit, CCurSYSDlg::IdCompReleaseSpin, &CCurSYSDlg::OnCompRelease},
};

// The range is half open: base 5620 accepts 5620 to 5627 and refuses 5628.
bool InFamily(unsigned id, int base) {
    return static_cast<int>(id) >= base && static_cast<int>(id) < base + CCurSYSDlg::kOutputs;
}

// The output record keeps its limiter and compressor codes as 16-bit words.
int Signed16(int v) {
    // Keeps the low 16 bits and reads them as a signed number: 300 stays 300, 65535 becomes -1.
    // Without this a negative word delivered unsigned would win every comparison as a large
    // positive value.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF));
}

}  // namespace

CCurSYSDlg::CCurSYSDlg(QWidget* parent)
    : Dialog(IDD, parent, platform::languageFor(ChineseUi != 0)) {}

CCurSYSDlg::~CCurSYSDlg() = default;

// ---- set-up -----------------------------------------------------------------------------------

void CCurSYSDlg::DoDataExchange() {
    // The later set-up steps reach the controls through these tables, so binding has to come
    // first.
    for (int k = 0; k < kOutputs; ++k) m_curves[k] = bind<CCOM_EXT_LIMStatic>(IdCurve + k);
    for (const PairSetup& p : kPairs) {
        for (int k = 0; k < kOutputs; ++k) {
            // A control that bind does not find gets no entry, and Edit or Spin then returns null
            // for its id.
            if (auto* e = bind<CNumEdit>(p.editBase + k)) m_edits[p.editBase + k] = e;
            if (auto* s = bind<CNumSpin>(p.spinBase + k)) m_spins[p.spinBase + k] = s;
        }
    }
    if (auto* e = bind<CNumEdit>(IdNoiseGateEdit)) m_edits[IdNoiseGateEdit] = e;
    if (auto* s = bind<CNumSpin>(IdNoiseGateSpin)) m_spins[IdNoiseGateSpin] = s;
    // Labels are entered even when bind returns null, so users of this map must test the pointer
    // as well as the id.
    for (int id = IdRowLabelFirst; id <= IdRowLabelLast; ++id) m_labels[id] = bind<CFontStatic>(id);
    for (int id : {IdRatioLabelUpper, IdRatioLabelLower, IdSourceLabel, IdNoiseGateLabel})
        m_labels[id] = bind<CFontStatic>(id);
}

bool CCurSYSDlg::onInitDialog() {
    DoDataExchange();
    SetupLabels();
    setWindowTitle(ChineseUi ? QStringLiteral("系统") : QStringLiteral("System"));

    CNumEdit* gate = Edit(IdNoiseGateEdit);
    CNumSpin* gateSpin = Spin(IdNoiseGateSpin);
    if (gate && gateSpin) {
        // With scale 1.0 and offset 120.0 the positions 0 to 100 read as -120 to -20 dB.
        AttachSpin(gateSpin, gate);
        gateSpin->SetRange32(0, 100);
        gate->SetScale(1.0);
        gate->SetOffset(120.0);
        gate->SetType(NUM_LEVEL_DB, QString());
        gate->SetLimitText(kNoiseGateTextLimit);
    }
    // Types and ranges must stand before LoadValues positions the spins, because positions are
    // checked against the range.
    SetupChannelControls();
    LoadValues();
    setKeyFilter(true);
    return true;
}

void CCurSYSDlg::SetupLabels() {
    for (auto& [id, label] : m_labels) {
        if (!label) continue;
        label->SetFontHeight(kLabelFontHeight);
        // The row labels read left to right into their rows; the two captions above keep theirs.
        if (id != IdSourceLabel && id != IdNoiseGateLabel) label->SetAlignLeft(true);
    }
}

void CCurSYSDlg::AttachSpin(CNumSpin* spin, CNumEdit* edit) {
    spin->SetBuddy(edit);
    // A copy of the original rectangle: the edit is resized below, and the spin's place is still
    // worked out from the old width.
    const QRect e = edit->geometry();
    // The spin keeps its own width, or takes 12 pixels if it has none, but never more than half
    // the edit. For an edit 60 wide and a spin 16 wide, the edit shrinks to 44 and the spin fills
    // the last 16.
    const int w = std::min(spin->width() > 0 ? spin->width() : 12, e.width() / 2);
    edit->setGeometry(e.x(), e.y(), e.width() - w, e.height());
    spin->setGeometry(e.x() + e.width() - w, e.y(), w, e.height());
}

void CCurSYSDlg::SetupChannelControls() {
    for (int k = 0; k < kOutputs; ++k) {
        // The types first: a spin takes its buddy's value type when it is given its range.
        for (const PairSetup& p : kPairs) {
            CNumEdit* edit = Edit(p.editBase + k);
            CNumSpin* spin = Spin(p.spinBase + k);
            // Half a pair is left untouched, since range, type and placement all need both
            // controls.
            if (!edit || !spin) continue;
            AttachSpin(spin, edit);
            edit->SetType(p.type, QString::fromLatin1(p.suffix));
            if (p.threshold) {
                edit->SetScale(0.1);
                edit->SetOffset(30.0);
            }
            spin->SetRange32(p.min, p.max);
        }
        if (CCOM_EXT_LIMStatic* curve = Curve(k)) {
            curve->Layout();
            curve->SetMode(kCurveThresholdMode);
        }
    }
}

void CCurSYSDlg::LoadValues() {
    // Without a data set nothing is loaded, not even the compressor values that live in the page
    // itself.
    if (!m_pKTVData) return;
    // A stored value the spin cannot show is shown clamped after the data-exception question;
    // the page leaves the stored value alone until the user edits that control.
    if (CMusic_InData* in = m_pKTVData->GetMusicIn(0))
        SetSpinPos(IdNoiseGateSpin, in->GetThreshold());
    if (Curve(0)) Curve(0)->SetData(m_pKTVData);
    for (int k = 0; k < kOutputs; ++k) {
        if (CKTV_OutData* out = Output(k)) {
            SetSpinPos(IdLimitThresholdSpin + k, out->GetLimitThreshold());
            SetSpinPos(IdLimitAttackSpin + k, out->GetLimitAttack());
            // A stored 150 is shown as 200 ms; OnLimitRelease takes the 50 off again.
            SetSpinPos(IdLimitReleaseSpin + k, out->GetLimitRelease() + kReleaseShownOffset);
        }
        // These come from the page's members instead of the record, so they are shown even where
        // Output(k) is null, and every output starts with the same four values.
        SetSpinPos(IdCompThresholdSpin + k, m_compThreshold);
        SetSpinPos(IdCompAttackSpin + k, m_compAttack);
        SetSpinPos(IdCompReleaseSpin + k, m_compRelease + kReleaseShownOffset);
        SetSpinPos(IdCompRatioSpin + k, m_compRatio);
        if (CCOM_EXT_LIMStatic* curve = Curve(k)) {
            curve->SetData(m_pKTVData);
            curve->SelectChannel(k);
        }
    }
}

// ---- keys and commands ------------------------------------------------------------------------

bool CCurSYSDlg::preTranslateKey(QKeyEvent* event) {
    // Other key events, such as releases, are passed on unhandled.
    if (event->type() != QEvent::KeyPress) return false;
    const int key = event->key();
    // Qt reports the main Enter key as Key_Return and the keypad one as Key_Enter, so both are
    // tested.
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape) return false;
    // Not a dialog key here: the focus leaves the edit (which takes its typed value) and the page
    // stays open.
    setFocus(Qt::OtherFocusReason);
    // True reports the key as handled, also when no edit had the focus.
    return true;
}

bool CCurSYSDlg::onCommand(unsigned id, unsigned code, LPARAM lParam) {
    if (code == 0) {
        for (const FamilyRoute& r : kRoutes) {
            // The offset from the family's base is the output index. Id 5653 fails the edit range
            // at 5620, matches the spin range at 5650 and runs OnLimitThreshold(3).
            if (InFamily(id, r.editBase)) {
                (this->*r.routine)(static_cast<int>(id) - r.editBase);
                return true;
            }
            if (InFamily(id, r.spinBase)) {
                (this->*r.routine)(static_cast<int>(id) - r.spinBase);
                return true;
            }
        }
        // The gate exists once, so its two ids are compared directly and no index is passed.
        if (id == IdNoiseGateEdit || id == IdNoiseGateSpin) {
            OnNoiseGate();
            return true;
        }
    }
    if (code == platform::CBN_SELCHANGE) {
        const int n = static_cast<int>(id);
        // Only six lists belong here, 9130 to 9135; the next two ids are the ratio labels.
        if (n >= IdSourceModeList && n < IdSourceModeList + kHiddenLists) {
            OnSourceMode(n - IdSourceModeList);
            return true;
        }
        if (n >= IdReleaseList && n < IdReleaseList + kHiddenLists) {
            // The list's selection is not read: the routine takes the value from the release spin
            // with the same index.
            OnLimitRelease(n - IdReleaseList);
            return true;
        }
        if (n == IdSourceList) return true;  // the source list holds nothing to act on
    }
    return Dialog::onCommand(id, code, lParam);
}

// ---- the routines -------------------------------------------------------------------------------

void CCurSYSDlg::OnLimitThreshold(int k) {
    CKTV_OutData* out = Output(k);
    if (!out) return;
    int v = SpinPos(IdLimitThresholdSpin + k);
    // The limiter never sits below the compressor of the same output.
    const int comp = Signed16(out->GetCompThreshold());
    if (v < comp) {
        v = comp;
        SetSpinPos(IdLimitThresholdSpin + k, v);
    }
    // The setter has to run before the loop below, which shows what it has copied to the linked
    // outputs.
    out->SetLimitThreshold(v);  // copies the limiter to the rest of the link group
    RefreshCurve(k);
    int n = 0;
    // Output k is not in the list, which is why its own curve is refreshed separately above.
    const auto linked = LinkedOutputs(k, n);
    for (int j = 0; j < n; ++j) {
        const int i = linked[j];
        if (CKTV_OutData* o = Output(i))
            SetSpinPos(IdLimitThresholdSpin + i, o->GetLimitThreshold());
        RefreshCurve(i);
    }
}

void CCurSYSDlg::OnLimitAttack(int k) {
    // Unlike the threshold routine, this one refreshes no curve.
    CKTV_OutData* out = Output(k);
    if (!out) return;
    out->SetLimitAttack(SpinPos(IdLimitAttackSpin + k));
    // The attack setter copies nothing: the linked outputs show their own attack again.
    int n = 0;
    const auto linked = LinkedOutputs(k, n);
    for (int j = 0; j < n; ++j) {
        const int i = linked[j];
        if (CKTV_OutData* o = Output(i)) SetSpinPos(IdLimitAttackSpin + i, o->GetLimitAttack());
    }
}

void CCurSYSDlg::OnLimitRelease(int k) {
    CKTV_OutData* out = Output(k);
    if (!out) return;
    // A shown 200 ms is stored as 150, and the spin's lower end of 50 as 0.
    out->SetLimitRelease(SpinPos(IdLimitReleaseSpin + k) - kReleaseShownOffset);
    int n = 0;
    const auto linked = LinkedOutputs(k, n);
    for (int j = 0; j < n; ++j) {
        const int i = linked[j];
        if (CKTV_OutData* o = Output(i))
            SetSpinPos(IdLimitReleaseSpin + i, o->GetLimitRelease() + kReleaseShownOffset);
    }
}

void CCurSYSDlg::OnCompThreshold(int k) {
    CKTV_OutData* out = Output(k);
    if (!out) return;
    m_compThreshold = SpinPos(IdCompThresholdSpin + k);
    // The compressor never rises above the limiter of the same output.
    const int limit = Signed16(out->GetLimitThreshold());
    // The cap is applied to member and spin before the setter is called. With the limiter at 250
    // (-5.0 dBu), a position of 300 is pulled back to 250.
    if (m_compThreshold > limit) {
        m_compThreshold = limit;
        SetSpinPos(IdCompThresholdSpin + k, m_compThreshold);
    }
    out->SetCompThreshold(m_compThreshold);
    RefreshCurve(k);
    int n = 0;
    const auto linked = LinkedOutputs(k, n);
    for (int j = 0; j < n; ++j) {
        const int i = linked[j];
        if (CKTV_OutData* o = Output(i)) m_compThreshold = o->GetCompThreshold();
        SetSpinPos(IdCompThresholdSpin + i, m_compThreshold);
        RefreshCurve(i);
    }
}

void CCurSYSDlg::OnCompAttack(int k) {
    CKTV_OutData* out = Output(k);
    if (!out) return;
    // Attack positions are codes and not milliseconds: 20 is shown as 14 ms.
    m_compAttack = SpinPos(IdCompAttackSpin + k);
    out->SetCompAttack(m_compAttack);
    int n = 0;
    const auto linked = LinkedOutputs(k, n);
    for (int j = 0; j < n; ++j) {
        const int i = linked[j];
        if (CKTV_OutData* o = Output(i)) m_compAttack = o->GetCompAttack();
        SetSpinPos(IdCompAttackSpin + i, m_compAttack);
    }
}

void CCurSYSDlg::OnCompRelease(int k) {
    CKTV_OutData* out = Output(k);
    if (!out) return;
    m_compRelease = SpinPos(IdCompReleaseSpin + k);
    out->SetCompRelease(m_compRelease - kReleaseShownOffset);
    int n = 0;
    const auto linked = LinkedOutputs(k, n);
    for (int j = 0; j < n; ++j) {
        const int i = linked[j];
        if (CKTV_OutData* o = Output(i)) m_compRelease = o->GetCompRelease();
        SetSpinPos(IdCompReleaseSpin + i, m_compRelease + kReleaseShownOffset);
    }
}

void CCurSYSDlg::OnCompRatio(int k) {
    CKTV_OutData* out = Output(k);
    if (!out) return;
    m_compRatio = SpinPos(IdCompRatioSpin + k);
    out->SetCompRatio(m_compRatio);
    RefreshCurve(k);
    int n = 0;
    const auto linked = LinkedOutputs(k, n);
    for (int j = 0; j < n; ++j) {
        const int i = linked[j];
        // The linked spins get k's position directly; the ratio is not read back from their
        // records.
        SetSpinPos(IdCompRatioSpin + i, m_compRatio);
        RefreshCurve(i);
    }
}

void CCurSYSDlg::OnNoiseGate() {
    // A missing data set and a missing music input are treated alike: the edit has no effect.
    CMusic_InData* in = m_pKTVData ? m_pKTVData->GetMusicIn(0) : nullptr;
    if (!in) return;
    m_noiseGate = SpinPos(IdNoiseGateSpin);
    // A click into the edit reports too; an unchanged value is not sent again.
    if (in->GetThreshold() != m_noiseGate) in->SetThreshold(m_noiseGate);
}

void CCurSYSDlg::OnSourceMode(int j) {
    CKTV_OutData* out = Output(j);
    auto* list = item(IdSourceModeList + j);
    auto* combo = list ? list->widgetAs<QComboBox>() : nullptr;
    if (!out || !combo) return;
    // The index is -1 while nothing is selected, as in an empty list; that lands in the default
    // branch and leaves both flags as they are.
    switch (combo->currentIndex()) {
        case 0:  // left only
            // The flags switch a side off, so 0 lets the left source through and the 1 on the next
            // line silences the right.
            out->SetLeftSourceOff(0);
            out->SetRightSourceOff(1);
            break;
        case 1:  // right only
            out->SetLeftSourceOff(1);
            out->SetRightSourceOff(0);
            break;
        case 2:  // left and right
            out->SetLeftSourceOff(0);
            out->SetRightSourceOff(0);
            break;
        default:  // no selection
            break;
    }
}

// ---- helpers ----------------------------------------------------------------------------------

CNumEdit* CCurSYSDlg::Edit(int id) const {
    // find is used because operator[] would insert a null entry for an unknown id and cannot be
    // called in a const method.
    const auto it = m_edits.find(id);
    return it != m_edits.end() ? it->second : nullptr;
}

CNumSpin* CCurSYSDlg::Spin(int id) const {
    const auto it = m_spins.find(id);
    return it != m_spins.end() ? it->second : nullptr;
}

CCOM_EXT_LIMStatic* CCurSYSDlg::Curve(int k) const {
    // The range is tested before the cast; a negative k would otherwise turn into a huge index.
    return k >= 0 && k < kOutputs ? m_curves[static_cast<std::size_t>(k)] : nullptr;
}

CFontStatic* CCurSYSDlg::Label(int id) const {
    const auto it = m_labels.find(id);
    return it != m_labels.end() ? it->second : nullptr;
}

CKTV_OutData* CCurSYSDlg::Output(int k) const {
    // Callers take null as "nothing to edit", so a bad index and a missing data set end the same
    // way.
    if (!m_pKTVData || k < 0 || k >= kOutputs) return nullptr;
    return m_pKTVData->GetOutput(k);
}

std::array<int, CCurSYSDlg::kOutputs> CCurSYSDlg::LinkedOutputs(int k, int& count) const {
    // Only the first count entries mean anything. The rest stay 0, which would read as output 0,
    // so loops must stop at count.
    std::array<int, kOutputs> out{};
    count = 0;
    if (k < 0 || k >= kOutputs) return out;
    // Held while the whole table is scanned, so the group numbers belong to one state. The mutex
    // is recursive, so a caller that already holds it can call this. The returned list is a copy
    // and is used after the lock is gone.
    std::lock_guard<std::recursive_mutex> lock(ModelMutex());
    // Outputs are linked when their group numbers are equal. With groups 1, 2, 1, 1 for the first
    // four outputs and other numbers after them, k = 2 gives 0 and 3, and count is 2.
    const int key = LinkGroupTable.group[static_cast<std::size_t>(k)];
    for (int i = 0; i < kOutputs; ++i)
        if (i != k && LinkGroupTable.group[static_cast<std::size_t>(i)] == key) out[count++] = i;
    return out;
}

int CCurSYSDlg::SpinPos(int id) const {
    CNumSpin* spin = Spin(id);
    return spin ? spin->GetPos() : 0;
}

void CCurSYSDlg::SetSpinPos(int id, int value) {
    // The answer to an out-of-range question changes nothing here: the value is shown clamped.
    if (CNumSpin* spin = Spin(id)) spin->SetPos(value);
}

void CCurSYSDlg::RefreshCurve(int k) {
    if (CCOM_EXT_LIMStatic* curve = Curve(k)) curve->Refresh();
}
