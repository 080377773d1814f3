// The band rows of the equaliser pages: binding, command routing, field lookup, the off button and
// the keys that move between the fields.
#include "panels/EqBandRows.h"

#include "controls/skin/BitmapSlider.h"
#include "controls/skin/FontStatic.h"
#include "controls/skin/XPButton.h"
#include "controls/value/ControlMessages.h"
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "model/Filter.h"
#include "model/Globals.h"
#include "model/ParameterImage.h"
#include "panels/PanelMessages.h"
#include "platform/Dialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include <mutex>

namespace {

// Pixels each band value keeps free on either side of its field. The fields of a row stand about
// a pixel apart, so neighbouring values are at least twice this (plus that pixel) apart: a row of
// five-digit frequencies or of Q values then reads as separate numbers, not as one long one.
constexpr int kBandValueMargin = 3;

}  // namespace

// Row i takes its controls from first id + i, so the ids of a kind have to be consecutive in the
// template and the span as long as the page's band count.
void BindBandRows(platform::Dialog& page, const EqBandIds& ids, std::span<EqBandControls> rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int b = static_cast<int>(i);
        EqBandControls& c = rows[i];
        c.number = page.bind<CFontStatic>(ids.number + b);
        c.freq = page.bind<CNumEdit>(ids.freq + b);
        c.freqSpin = page.bind<CNumSpin>(ids.freqSpin + b);
        c.q = page.bind<CNumEdit>(ids.q + b);
        c.qSpin = page.bind<CNumSpin>(ids.qSpin + b);
        c.gain = page.bind<CNumEdit>(ids.gain + b);
        c.gainSpin = page.bind<CNumSpin>(ids.gainSpin + b);
        c.slider = page.bind<CBitmapSlider>(ids.slider + b);
        c.off = page.bind<CXPButton>(ids.off + b);
        for (CNumEdit* value : {c.freq, c.q, c.gain})
            if (value) value->SetFitMargin(kBandValueMargin);
    }
}

// Tests each kind's half-open id range: with ids.freq = 100 and count = 7, id 103 gives band 3 and
// id 107 is past the frequency fields. Spins, sliders and off buttons are not looked up.
int BandOfField(const EqBandIds& ids, int count, int id) {
    for (int first : {ids.freq, ids.q, ids.gain})
        if (id >= first && id < first + count) return id - first;
    return -1;
}

void UnhookBandSliders(std::span<const EqBandControls> rows, CFilter* filter) {
    if (!filter) return;
    // The filter is released just when it notifies one of these sliders; another window it reports
    // to stays set.
    for (const EqBandControls& row : rows)
        if (row.slider && filter->GetNotifyWnd() == row.slider) filter->SetNotifyWnd(nullptr);
}

bool SwitchBandOff(const EqBandControls& row, const std::function<CFilter*()>& filterOf,
                   const std::function<void()>& showOff,
                   const std::function<bool(CNumSpin*, int)>& spinSet, int* off) {
    // A checked button means the band is off, so a press asks for 0 (on) when checked and 1 (off)
    // when not.
    int state = row.off->GetCheck() ? 0 : 1;
    int gain = 0;
    {
        // The lock covers the filter alone. The state and gain are copied out, and the controls
        // are updated from the copies after it is released.
        std::lock_guard lock(ModelMutex());
        CFilter* filter = filterOf();
        if (!filter) return false;
        // A band at exactly 0 dB stays off whatever is asked.
        filter->SetOff(state);
        state = filter->IsOff();
        gain = filter->GetGainCode();
    }
    if (state) {
        showOff();
    } else {
        // A refused gain ends here: the slider, the button and *off keep their values, and
        // ToggleBandOff returns without passing the change on.
        if (!spinSet(row.gainSpin, gain)) return false;
        row.slider->SetValue(gain);
        row.off->SetCheck(0);
    }
    *off = state;
    return true;
}

void PostFieldMove(platform::Window& page, QKeyEvent* event, bool graphic, bool arrows) {
    if (event->type() != QEvent::KeyPress) return;
    // Qt marks keys of the numeric keypad with KeypadModifier; without removing it, Enter on the
    // keypad would be dropped as a modified key.
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::NoModifier) return;
    // The field with the focus: a numeric edit of this page (its inner line edit has the focus).
    CNumEdit* field = nullptr;
    // Climbs from the focused widget to the nearest CNumEdit and takes it just when it is a direct
    // child of this page, so a field inside a nested window does not count.
    for (QWidget* w = QApplication::focusWidget(); w && w != &page; w = w->parentWidget()) {
        if (auto* edit = qobject_cast<CNumEdit*>(w)) {
            if (edit->parentWidget() == &page) field = edit;
            break;
        }
    }
    const platform::WPARAM id = field ? static_cast<platform::WPARAM>(field->ctrlId()) : 0;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (field) {
                if (graphic)
                    page.postMessage(WM_FOCUS_NEXT, id, VK_RIGHT);
                else
                    page.postMessage(WM_FOCUS_PREV, id, 0);
            }
            break;
        case Qt::Key_Tab:
            if (field) page.postMessage(WM_FOCUS_NEXT, id, VK_RIGHT);
            break;
        case Qt::Key_Right:
            if (field && arrows) page.postMessage(WM_FOCUS_NEXT, id, VK_RIGHT);
            break;
        case Qt::Key_Left:
            if (field && arrows) page.postMessage(WM_FOCUS_NEXT, id, VK_LEFT);
            break;
        case Qt::Key_Escape:
            // Unlike the other keys, Escape works without a focused field.
            page.setFocus(Qt::OtherFocusReason);
            break;
        default:
            break;
    }
}

// ---- the pages' base ----------------------------------------------------------------------------

bool CEqPage::onCommand(unsigned id, unsigned code, platform::LPARAM lParam) {
    const int n = static_cast<int>(id);
    if (code == 0) {
        // A field and its spin share a handler, because the handlers read the value from the spin
        // whichever of the two sent the command. Slider ids are not in the table and fall through
        // to Dialog.
        const std::pair<int, void (CEqPage::*)(int)> kinds[] = {
            {m_ids.freq, &CEqPage::SetBandFreq}, {m_ids.freqSpin, &CEqPage::SetBandFreq},
            {m_ids.q, &CEqPage::SetBandQ},       {m_ids.qSpin, &CEqPage::SetBandQ},
            {m_ids.gain, &CEqPage::SetBandGain}, {m_ids.gainSpin, &CEqPage::SetBandGain},
            {m_ids.off, &CEqPage::ToggleBandOff}};
        for (const auto& [first, handler] : kinds) {
            if (n >= first && n < first + m_bandCount) {
                (this->*handler)(n - first);
                return true;
            }
        }
    }
    return Dialog::onCommand(id, code, lParam);
}

platform::LRESULT CEqPage::onMessage(unsigned msg, platform::WPARAM wParam,
                                     platform::LPARAM lParam) {
    switch (msg) {
        case WM_GRAPH_KILLFOCUS:
        case WM_CONTROL_MOUSEOVER:
            return 0;
        case WM_FOCUS_NEXT:
            OnFocusNext(static_cast<int>(wParam), static_cast<int>(lParam));
            return 0;
        case WM_FOCUS_PREV:
            OnFocusPrev(static_cast<int>(wParam));
            return 0;
        default:
            break;
    }
    return Dialog::onMessage(msg, wParam, lParam);
}

bool CEqPage::preTranslateKey(QKeyEvent* event) {
    PostFieldMove(*this, event, GraphicMode() != 0, m_arrowKeys);
    return false;
}

void CEqPage::LoadPictures(int chineseId, int englishId) {
    const platform::Resources& res = platform::Resources::global();
    m_pictureCn = res.bitmapImage(chineseId, platform::Language::Chinese);
    m_pictureEn = res.bitmapImage(englishId, platform::Language::English);
}

QImage CEqPage::PagePicture() const {
    return Picture(ChineseUi.load() != 0);
}

void CEqPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QImage picture = PagePicture();
    p.drawImage(QPoint(0, 0), picture);
    OnPicturePainted(picture);
}

void CEqPage::FocusControl(int id) {
    Window* w = child(id);
    if (auto* edit = qobject_cast<CNumEdit*>(w)) {
        // The inner line edit gets the focus, not the CNumEdit around it; PostFieldMove finds the
        // field again by climbing from there.
        edit->editControl()->setFocus(Qt::OtherFocusReason);
    } else if (w) {
        w->setFocus(Qt::OtherFocusReason);
    }
}

bool CEqPage::SpinSet(CNumSpin* spin, int value) {
    // A missing spin counts as success, so false always means that OnValueRefused has run and the
    // caller should stop.
    if (!spin || spin->SetPos(value)) return true;
    // The user chose to restore the processor's default data rather than load the bad value.
    OnValueRefused();
    return false;
}

// ---- band edits ---------------------------------------------------------------------------------

namespace {

// Each getter is the counterpart of the setter in ApplyBandValue. EditBand compares its result
// with the new value, so a kind whose two sides used different units would look changed at every
// edit.
int BandValueOf(const CFilter& filter, CEqPage::BandValue kind) {
    switch (kind) {
        case CEqPage::kBandFreq:
            return filter.GetFreqB();
        case CEqPage::kBandQ:
            return filter.GetQCode();
        case CEqPage::kBandGain:
            return filter.GetGainCode();
        case CEqPage::kBandOff:
            return filter.IsOff();
    }
    return 0;
}

}  // namespace

void CEqPage::ApplyBandValue(CFilter& filter, BandValue kind, int value) {
    switch (kind) {
        case kBandFreq:
            filter.SetFreq(value, 1);
            break;
        case kBandQ:
            filter.SetBandwidthCode(value);
            break;
        case kBandGain:
            filter.SetGainCode(value);
            break;
        case kBandOff:
            filter.SetOff(value);
            break;
    }
}

// Compares and sets under one lock, then calls the page's handlers with the lock released. For a
// filter that already holds gain code 150, a value of 150 leaves changed false and just
// ShowBandEdited runs.
void CEqPage::EditBand(int b, BandValue kind, int value, const std::function<void()>& changing) {
    bool changed = false;
    int off = 0;
    {
        std::lock_guard lock(ModelMutex());
        if (CFilter* filter = CurrentBandFilter(b)) {
            changed = BandValueOf(*filter, kind) != value;
            if (changed) ApplyBandValue(*filter, kind, value);
            // Read after the value is applied, since a new gain can change the off state: a band
            // at exactly 0 dB is off.
            off = filter->IsOff();
        }
    }
    if (changed) {
        if (changing) changing();
        if (kind == kBandGain) ShowBandOff(off, b);
        OnBandValueChanged(b, kind, value);
        if (kind == kBandGain) UpdateAllBypassButton();
    }
    // Runs for an unchanged value and for a missing filter too, so the page still shows which
    // field was touched.
    ShowBandEdited(b, kind);
}

void CEqPage::SetBandFreq(int b) {
    // The band check comes first because b indexes m_band below.
    if (!IsBand(b) || !FetchChannel()) return;
    EditBand(b, kBandFreq, m_band[static_cast<std::size_t>(b)].freqSpin->GetPos());
}

void CEqPage::SetBandQ(int b) {
    if (!IsBand(b) || !FetchChannel()) return;
    EditBand(b, kBandQ, m_band[static_cast<std::size_t>(b)].qSpin->GetPos());
}

void CEqPage::SetBandGain(int b) {
    if (!IsBand(b) || !FetchChannel()) return;
    const EqBandControls& row = m_band[static_cast<std::size_t>(b)];
    const int v = row.gainSpin->GetPos();
    // The slider follows the spin before the edit, so the two agree even when the filter already
    // holds the value and EditBand changes nothing.
    row.slider->SetValue(v);
    EditBand(b, kBandGain, v);
}

void CEqPage::ToggleBandOff(int b) {
    if (!IsBand(b) || !FetchChannel()) return;
    int off = 0;
    if (!SwitchBandOff(
            m_band[static_cast<std::size_t>(b)], [&] { return CurrentBandFilter(b); },
            [&] { ShowBandOff(1, b); }, [this](CNumSpin* s, int v) { return SpinSet(s, v); }, &off))
        return;
    // Passes on the state the filter took, which can differ from the one asked for when the gain
    // is 0 dB.
    OnBandValueChanged(b, kBandOff, off);
    UpdateAllBypassButton();
    // The off button has no highlight of its own, so the edit is shown on the band's gain field,
    // which then gets the focus.
    ShowBandEdited(b, kBandGain);
    FocusControl(m_ids.gain + b);
}
