/*
 * Keeps a value field, its spin and a slider on one number and reports accepted changes to the
 * parent window. Edits arrive through onCommand and slider moves through onMessage; each handler
 * copies the value to the other control and then calls PostValue. Steps and reposts run through
 * FinishStep, which offers the value to the spin first and stops if it is refused. The control
 * pointers come from onInitDialog, so the setters skip a control that is not bound and the getters
 * fall back to a default. Navigation keys become messages posted to the strip itself, and the view
 * does the actual focus move.
 */
#include "panels/GainDlg.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/BitmapSlider.h"
#include "controls/skin/ComBoxBtn.h"
#include "controls/value/ControlMessages.h"
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "controls/value/ValueType.h"
#include "model/Globals.h"
#include "model/ParameterImage.h"
#include "panels/RoutePanelMessages.h"
#include "panels/RoutePanelView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>
#include <mutex>

using platform::LPARAM;
using platform::LRESULT;
using platform::WPARAM;

namespace {

// The button faces of the strip: the mute button (normal, hover, pressed; checked set) and the
// hidden step buttons.
constexpr int kMuteNormal = 1007, kMuteHover = 1006, kMutePressed = 1008;
// The step buttons have no pressed picture: onInitDialog passes the hover one for both states.
constexpr int kStepUpNormal = 1208, kStepUpHover = 1209;
constexpr int kStepDownNormal = 1211, kStepDownHover = 1212;

}  // namespace

CGainDlg::CGainDlg(QWidget* parent) : Dialog(IDD, parent, platform::languageFor(ChineseUi != 0)) {}

CGainDlg::~CGainDlg() = default;

// All seven controls are bound before the first one is set up. If one is missing, the strip still
// reports success, but it stays without ranges, pictures and key filter.
bool CGainDlg::onInitDialog() {
    m_btnDown = bind<CBitButton>(IdStepDown);
    m_btnUp = bind<CBitButton>(IdStepUp);
    m_btnMute = bind<CBitButton>(IdMute);
    m_edit = bind<CNumEdit>(IdValueEdit);
    m_spin = bind<CNumSpin>(IdValueSpin);
    m_slider = bind<CBitmapSlider>(IdSlider);
    m_selector = bind<CComBoxBtn>(IdSelector);
    if (!m_btnDown || !m_btnUp || !m_btnMute || !m_edit || !m_spin || !m_slider || !m_selector) {
        qWarning("CGainDlg: template %d lacks a control", IDD);
        return true;
    }

    // The spin works on the field's number, so OnValueField can read an edit through the spin's
    // position.
    m_spin->SetBuddy(m_edit);
    m_spin->SetRange32(0, kMaxValue);

    // The field holds the raw value and shows raw * 1.0 - 60: 66 reads as 6 dB and 60 as 0 dB.
    m_edit->SetScale(1.0);
    m_edit->SetOffset(60.0);
    m_edit->SetType(NUM_GAIN_DB, QString());
    m_edit->setFont(UiFont3);
    m_edit->SetPartner(m_slider);

    m_slider->SetRange(0, kMaxValue, false);
    m_slider->SetMargin(4, 4, 4, 3);
    m_slider->SetVertical(false);

    // The last three faces are the checked set: a muted button looks pressed, and holding it down
    // shows the normal face.
    m_btnMute->SetBitmaps(kMuteNormal, kMuteHover, kMutePressed, kMutePressed, kMutePressed,
                          kMuteNormal);

    // The list gets the selector's own id, which onMessage compares with the wParam of
    // WM_DROPLIST_SELECT.
    m_selector->CreateDropList(this, IdSelector);
    m_selector->EnableMouseMoveNotify(true);

    m_btnUp->SetBitmaps(kStepUpNormal, kStepUpHover, kStepUpHover);
    m_btnDown->SetBitmaps(kStepDownNormal, kStepDownHover, kStepDownHover);

    setKeyFilter(true);
    return true;
}

// ---- what the view calls ------------------------------------------------------------------------

void CGainDlg::SetBackgroundBitmap(int id) {
    m_nBackId = id;
    // The language is read at the moment of the call, so a later change of ChineseUi reaches the
    // picture only through another call.
    m_bmpBack = platform::Resources::global().bitmap(id, platform::languageFor(ChineseUi != 0));
    update();
}

void CGainDlg::SetSelectorBitmap(int normalId, int hoverId) {
    if (m_selector) m_selector->SetBitmap(normalId, hoverId);
}

void CGainDlg::AddSelectorItem(const QString& text) {
    if (m_selector) m_selector->AddString(text);
}

void CGainDlg::SetSelectorIndex(int index) {
    if (m_selector) m_selector->SetCurSel(index);
}

// The index counts from 0, and -1 stands for a missing selector. OnSelector adds 1 before posting,
// so that case would go out as 0.
int CGainDlg::GetSelectorIndex() const {
    return m_selector ? m_selector->GetCurSel() : -1;
}

void CGainDlg::ResetSelector() {
    if (m_selector) m_selector->ResetContent();
}

void CGainDlg::SetSliderChannelBitmap(int id, int activeId, bool transparent, unsigned colour,
                                      int x, int y) {
    if (m_slider) m_slider->SetBitmapChannel(id, activeId, transparent, colour, x, y);
}

void CGainDlg::SetSliderThumbBitmap(int id, int activeId, bool transparent, unsigned colour, int x,
                                    int y) {
    if (m_slider) m_slider->SetBitmapThumb(id, activeId, transparent, colour, x, y);
}

void CGainDlg::SetSliderThumbDisabledBitmap(int id) {
    if (m_slider) m_slider->SetBitmapThumbDisabled(id);
}

// Only the slider's range changes here. The spin stays on 0 to kMaxValue, so the two can differ,
// and FinishStep therefore reads the final value back from the slider.
void CGainDlg::SetRange(int min, int max, bool redraw) {
    if (m_slider) m_slider->SetRange(min, max, redraw);
}

// Sets the display without going through the spin or PostValue, so a value coming from the view is
// not reported back by this method.
void CGainDlg::SetValue(int v) {
    if (m_slider) m_slider->SetPos(v);
    if (m_edit) m_edit->SetValue(v);
}

// Without a slider the result is 0, which is also the OFF value; a caller cannot tell the two
// apart.
int CGainDlg::GetValue() const {
    return m_slider ? m_slider->GetPos() : 0;
}

// ---- commands and messages
// ------------------------------------------------------------------------

bool CGainDlg::onCommand(unsigned id, unsigned code, LPARAM lParam) {
    // Notification code 0 alone is handled here, for clicks as well as for a changed value; other
    // codes belong to the base class.
    if (code != 0) return Dialog::onCommand(id, code, lParam);
    switch (id) {
        case IdValueEdit:
        case IdValueSpin:
            OnValueField();
            return true;
        case IdMute:
            OnMute();
            return true;
        case IdStepDown:
            OnStepDown();
            return true;
        case IdStepUp:
            OnStepUp();
            return true;
        default:
            return Dialog::onCommand(id, code, lParam);
    }
}

LRESULT CGainDlg::onMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        // Both slider messages run the same handler; the flag marks the release, which also moves
        // the keyboard focus.
        case WM_SLIDER_TRACKING:
            OnSliderTracking(static_cast<int>(wParam), false);
            return 1;
        case WM_SLIDER_CHANGED:
            OnSliderTracking(static_cast<int>(wParam), true);
            return 1;
        case WM_DROPLIST_SELECT:
            if (static_cast<int>(wParam) == IdSelector) OnSelector();
            return 1;
        case WM_FOCUS_NEXT:
            OnFocusNext(static_cast<int>(lParam));
            return 0;
        case WM_FOCUS_PREV:
            OnFocusPrev();
            return 0;
        default:
            return Dialog::onMessage(msg, wParam, lParam);
    }
}

void CGainDlg::OnValueField() {
    if (!m_spin || !m_slider) return;
    const int v = m_spin->GetPos();
    // The slider follows before the post, so GetValue already agrees when the parent handles the
    // message.
    m_slider->SetPos(v);
    PostValue(v);
}

void CGainDlg::OnSliderTracking(int id, bool released) {
    if (id != IdSlider || !m_slider || !m_spin) return;
    const int v = m_slider->GetPos();
    // A refusal by the spin ends the move here: command 98 goes out, with no focus change and no
    // posted value.
    if (!m_spin->SetPos(v)) {
        if (m_pView) m_pView->SendCommand98();
        return;
    }
    // A released slider hands the keyboard to the value field, where Enter, Tab and the arrows
    // lead on through the output panel's fields.
    if (released && m_edit) m_edit->editControl()->setFocus(Qt::OtherFocusReason);
    PostValue(v);
}

void CGainDlg::OnStepDown() {
    // Clamped before the spin sees it: at 0 the step offers 0 again, which is still posted if
    // accepted.
    if (m_slider) FinishStep(std::max(0, m_slider->GetPos() - 1));
}

void CGainDlg::OnStepUp() {
    if (m_slider) FinishStep(std::min(kMaxValue, m_slider->GetPos() + 1));
}

void CGainDlg::StepByOwnId() {
    if (ctrlId() == IdStepUp) Step(1);
    if (ctrlId() == IdStepDown) Step(0);
}

void CGainDlg::Step(int up) {
    // At 66 a step up offers 67 to the spin, whereas OnStepUp would offer 66.
    if (m_slider) FinishStep(m_slider->GetPos() + (up != 0 ? 1 : -1));
}

void CGainDlg::RepostValue() {
    if (m_slider) FinishStep(m_slider->GetPos());
}

void CGainDlg::RepostValue2() {
    RepostValue();
}

void CGainDlg::FinishStep(int v) {
    if (!m_spin || !m_slider) return;
    // The spin goes first because it can refuse; the slider then still holds the old position.
    if (!m_spin->SetPos(v)) {
        if (m_pView) m_pView->SendCommand98();
        return;
    }
    m_slider->SetPos(v);
    // The slider keeps its range: a value the spin clamped is posted as the slider holds it.
    PostValue(m_slider->GetPos());
}

void CGainDlg::OnMute() {
    if (!m_btnMute) return;
    // The check state is read before it changes and equals the new master state: unmuted (0)
    // writes masterOn 0 and then checks the button.
    const int wasMuted = m_btnMute->GetCheck();
    {
        // The lock covers the write alone and is released before the view is asked to send the
        // unit.
        std::lock_guard<std::recursive_mutex> lock(ModelMutex());
        SystemUnit5.masterOn = wasMuted ? 1 : 0;
    }
    if (m_pView) m_pView->RequestSystemUnit5(1);
    m_btnMute->SetCheck(wasMuted ? 0 : 1);
}

void CGainDlg::OnSelector() {
    // The parent gets a position counted from 1 (the first entry is posted as 1), with the strip's
    // own control id to tell the sender.
    if (Window* parent = parentWindow())
        parent->postMessage(WM_STRIP_SELECT, static_cast<WPARAM>(ctrlId()),
                            static_cast<LPARAM>(GetSelectorIndex() + 1));
}

void CGainDlg::PostValue(int v) {
    if (Window* parent = parentWindow())
        parent->postMessage(WM_STRIP_VALUE, static_cast<WPARAM>(ctrlId()), static_cast<LPARAM>(v));
}

// ---- keyboard ---------------------------------------------------------------------------------

namespace {

// The control id of the edit control that has the keyboard focus inside `root`, or 0 when the
// focus is elsewhere or not on an edit control.
int FocusedEditId(QWidget* root) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !root->isAncestorOf(focus) || !qobject_cast<QLineEdit*>(focus)) return 0;
    // The focus sits on the inner line edit, while the control id belongs to the window around it,
    // so the walk goes up to the nearest platform window below the root.
    for (QWidget* w = focus; w && w != root; w = w->parentWidget()) {
        if (auto* window = qobject_cast<platform::Window*>(w)) return window->ctrlId();
    }
    return 0;
}

}  // namespace

bool CGainDlg::preTranslateKey(QKeyEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = event->key();
    // Escape is the one key consumed here: the strip itself takes the focus away from the field.
    if (key == Qt::Key_Escape) {
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    const bool forward =
        key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Right;
    if (forward || key == Qt::Key_Left) {
        if (const int id = FocusedEditId(this)) {
            // Posted instead of called, because returning false lets the key continue to the
            // field; the focus moves afterwards. Enter, Tab and Right all travel as VK_RIGHT.
            postMessage(WM_FOCUS_NEXT, static_cast<WPARAM>(id), forward ? VK_RIGHT : VK_LEFT);
        }
    }
    return false;
}

void CGainDlg::OnFocusNext(int key) {
    // OutputDelayEditId has the same number as IdStepDown but means a field of the output panel,
    // so it must go to the view and not be looked up among the strip's children.
    if (key == VK_LEFT) FocusOutputField(OutputDelayEditId);
    if (key == VK_RIGHT) FocusOutputField(OutputHpfEditId);
}

void CGainDlg::OnFocusPrev() {
    FocusOutputField(OutputHpfEditId);
}

void CGainDlg::FocusOutputField(int id) {
    if (m_pView) m_pView->FocusOutputField(id);
}

// ---- painting ---------------------------------------------------------------------------------

void CGainDlg::paintEvent(QPaintEvent* event) {
    // The base class paints first and the picture is drawn over it unscaled. Until
    // SetBackgroundBitmap has loaded one, the base painting is all that shows.
    Dialog::paintEvent(event);
    if (m_bmpBack.isNull()) return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_bmpBack);
}
