#include "controls/value/NumEdit.h"

#include "controls/value/ControlMessages.h"
#include "controls/value/EditPasteFilter.h"
#include "controls/value/NumSpin.h"
#include "model/Globals.h"
#include "platform/Gdi.h"
#include "platform/Resources.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QValidator>

#include <algorithm>

namespace {

// The edit posts these to itself, as the system's edit posts the focus messages.
constexpr unsigned kMsgSetFocus = 0x0007;   // WM_SETFOCUS
constexpr unsigned kMsgKillFocus = 0x0008;  // WM_KILLFOCUS

constexpr platform::COLORREF kBlack = platform::RGB(0, 0, 0);
constexpr platform::COLORREF kWhite = platform::RGB(255, 255, 255);
constexpr platform::COLORREF kInactiveText = platform::RGB(200, 200, 200);
constexpr platform::COLORREF kDisabledText = platform::RGB(128, 128, 128);

// The input-noise dialog draws its edits on a light ground, so their text is black.
bool HasDarkText(int id) {
    return id >= 3581 && id <= 3584;
}

// A character that would be a double-byte character in the program's code page: the edits take
// numbers and unit letters only, so such characters are dropped as they are typed.
bool IsDoubleByteText(const QString& text) {
    for (QChar c : text)
        if (c.unicode() > 0x7F) return true;
    return false;
}

// The edit's text limit as the system's edit keeps it: typing cannot make the text longer than
// the limit (deleting is always allowed), while text the program sets may be longer. QLineEdit's
// own maximum length would cut the shown value ("-15.0dB" to "-15.0d" under a limit of 6).
class TypedLengthLimit : public QValidator {
public:
    TypedLengthLimit(int limit, QLineEdit* edit)
        : QValidator(edit), m_limit(limit), m_edit(edit), m_size(edit->text().size()) {
        // The size of the text before a change: the edit holds its new text while validating.
        connect(edit, &QLineEdit::textChanged, this,
                [this](const QString& t) { m_size = t.size(); });
    }
    // Text the program sets passes whole (a refused text would also stop later typing checks).
    void SetText(const QString& text) const {
        m_setting = true;
        m_edit->setText(text);
        m_setting = false;
    }
    State validate(QString& text, int&) const override {
        if (m_setting) return Acceptable;
        const bool grows = text.size() > m_size;
        return (grows && text.size() > m_limit) ? Invalid : Acceptable;
    }

private:
    int m_limit;
    QLineEdit* m_edit;
    qsizetype m_size;
    mutable bool m_setting = false;
};

// The smallest size a value is written in to make it fit its field.
constexpr int kFitFloorPixels = 8;

// The inner control writes in the edit's font, or narrower or smaller when the value is wider
// than the field less `margin` on each side: a frequency of five digits or a signed level with
// its unit then reads whole instead of losing its first characters, and a field in a row of
// fields keeps a gap to its neighbours. The narrow cut of the face comes first at each size, so a
// value keeps the height of the row's other values as long as it can. A field not laid out yet
// takes the font as it is.
void FitTextFont(QLineEdit* control, QFont font, int margin) {
    if (!control) return;
    const int px =
        std::max(1, font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize());
    font.setPixelSize(px);
    QFont narrow = platform::narrowFont(font);
    const bool hasNarrow = !(narrow == font);
    const QString text = control->text();
    // The text margins give the text the whole width.
    const int room = control->width() > 0 ? std::max(1, control->width() - 2 * margin) : 0;
    const auto fits = [&](const QFont& f) {
        return QFontMetrics(f).horizontalAdvance(text) <= room;
    };
    QFont shown = font;
    if (room > 0 && !fits(font)) {
        const int floor = std::min(px, kFitFloorPixels);
        for (int size = px;; --size) {
            font.setPixelSize(size);
            narrow.setPixelSize(size);
            if (fits(font)) {
                shown = font;
                break;
            }
            if (hasNarrow && fits(narrow)) {
                shown = narrow;
                break;
            }
            if (size <= floor) {
                shown = hasNarrow ? narrow : font;
                break;
            }
        }
    }
    if (!(shown == control->font()) || !control->testAttribute(Qt::WA_SetFont))
        control->setFont(shown);
}

QString Css(platform::COLORREF c) {
    return QStringLiteral("rgb(%1, %2, %3)")
        .arg(platform::GetRValue(c))
        .arg(platform::GetGValue(c))
        .arg(platform::GetBValue(c));
}

}  // namespace

// The edit control inside the numeric edit: a QLineEdit whose focus, mouse and character
// handling goes through the numeric edit first, as the system's subclassed edit does.
class NumEditControl : public QLineEdit {
public:
    explicit NumEditControl(CNumEdit* owner) : QLineEdit(owner), m_owner(owner) {}

    void DefaultPress(QMouseEvent* e) { QLineEdit::mousePressEvent(e); }

protected:
    void focusInEvent(QFocusEvent* e) override {
        QLineEdit::focusInEvent(e);
        // A pop-up menu borrowing the focus is no focus change for the edit.
        if (e->reason() != Qt::PopupFocusReason && !m_owner->m_destroying)
            m_owner->OnSetFocusReflect();
    }
    void focusOutEvent(QFocusEvent* e) override {
        QLineEdit::focusOutEvent(e);
        if (e->reason() != Qt::PopupFocusReason && !m_owner->m_destroying) m_owner->OnKillFocus();
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton)
            m_owner->OnLButtonDown(e);
        else
            QLineEdit::mousePressEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        QLineEdit::mouseDoubleClickEvent(e);
        // The posted focus message selects the whole text again, as a fresh focus does.
        if (e->button() == Qt::LeftButton) m_owner->postMessage(kMsgSetFocus);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        // A read-only edit shows no caret and lets no drag select.
        if (isReadOnly()) return;
        QLineEdit::mouseMoveEvent(e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        const QString text = e->text();
        if (!text.isEmpty() && IsDoubleByteText(text)) {
            e->accept();
            return;
        }
        if (!text.isEmpty()) m_owner->OnChar();
        QLineEdit::keyPressEvent(e);
    }
    void inputMethodEvent(QInputMethodEvent* e) override {
        if (IsDoubleByteText(e->commitString())) {
            e->accept();
            return;
        }
        QLineEdit::inputMethodEvent(e);
    }

private:
    CNumEdit* m_owner;
};

CNumEdit::CNumEdit(QWidget* parent) : Window(parent) {
    auto* control = new NumEditControl(this);
    m_edit = control;
    m_edit->setFrame(false);
    m_edit->setAlignment(Qt::AlignCenter);
    // The system's borderless edit writes up to its own edges; a line edit keeps two pixels free
    // on each side, which the small value fields cannot spare. These margins give them back.
    m_edit->setTextMargins(-2, 0, -2, 0);
    m_edit->setContextMenuPolicy(Qt::NoContextMenu);
    m_edit->setGeometry(rect());
    // Tab reaches the edit; a click gives the focus only through OnLButtonDown, which first tells
    // the parent about the click.
    setFocusPolicy(Qt::TabFocus);
    m_edit->setFocusPolicy(Qt::TabFocus);
    setFocusProxy(m_edit);
    connect(m_edit, &QLineEdit::textEdited, this, [this] { OnTextEdited(); });
    // Pasted and dropped text meets the same filter as typed text.
    new CEditPasteFilter(m_edit, [this](const QString& text) {
        QString typed;
        for (QChar c : text)
            if (c.unicode() >= 0x20 && !IsDoubleByteText(QString(c))) typed += c;
        if (typed.isEmpty()) return;
        OnChar();
        m_edit->insert(typed);
    });
    ApplyLook();
}

CNumEdit::~CNumEdit() {
    // The inner control loses the focus as it is torn down; nothing reacts to that.
    m_destroying = true;
    delete m_edit;
    m_edit = nullptr;
}

// ---- value and parameters ------------------------------------------------------------------

void CNumEdit::SetValue(int v) {
    if (v < m_fields.min || v > m_fields.max) return;
    m_fields.value = v;
    UpdateText();
}

void CNumEdit::SetRange(int min, int max) {
    m_fields.min = min;
    m_fields.max = max;
    m_fields.value = min;
}

void CNumEdit::SetType(int type, const QString& suffix) {
    m_fields.type = type;
    m_fields.suffix = suffix;
    UpdateText();
}

void CNumEdit::SetTemperature(int t) {
    m_fields.temperature = t;
    UpdateText();
}

int CNumEdit::GetValue() {
    if (m_edited) {
        const QString text = GetWindowText();
        ReadParse(m_fields, text);
        m_edited = false;
        // Text without a number is no value: the field shows the value it keeps.
        if (!TextHoldsValue(m_fields.type, text) && HasReadParse(m_fields.type)) UpdateText();
    }
    return m_fields.value;
}

bool CNumEdit::UpdateText() {
    if (const auto text = DisplayText(m_fields)) SetWindowText(*text);
    if (platform::Window* overlay = OverlayWindow()) overlay->setWindowTitle(GetWindowText());
    RepaintParentUnder();
    return true;
}

void CNumEdit::UpdateOffText() {
    if (m_fields.type == NUM_DELAY_MS || m_fields.type == NUM_DELAY_CM ||
        m_fields.type == NUM_DELAY_INCH) {
        UpdateText();
        return;
    }
    const QString text = GetWindowText();
    if (!IsOffText(text)) return;
    const QString off = OffText(ChineseUi.load() != 0);
    if (text != off) {
        SetWindowText(off);
        if (platform::Window* overlay = OverlayWindow()) overlay->setWindowTitle(off);
    }
}

// ---- look ----------------------------------------------------------------------------------

void CNumEdit::SetHighlight(bool on) {
    if (on == m_highlighted) return;
    m_highlighted = on;
    ApplyLook();
    RepaintParentUnder();
}

void CNumEdit::SetActive(bool active) {
    if (active == m_active) return;
    m_active = active;
    ApplyLook();
    RepaintParentUnder();
}

CNumEdit::Colors CNumEdit::CtlColor() const {
    Colors c;
    if (m_highlighted) {
        c.text = kBlack;
        c.filled = true;
        c.background = kHighlightColor;
        return c;
    }
    // The level edits of the input mixer would be black for the output being edited; the page
    // field they were compared with never equals the output index, so they are white like the
    // other active edits.
    c.text = m_active ? (HasDarkText(ctrlId()) ? kBlack : kWhite) : kInactiveText;
    return c;
}

void CNumEdit::ApplyLook() {
    const Colors c = CtlColor();
    const QString background = c.filled ? Css(c.background) : QStringLiteral("transparent");
    const QString sheet = QStringLiteral(
                              "QLineEdit { border: none; padding: 0px; margin: 0px; background: %1;"
                              " color: %2; selection-background-color: %3; selection-color: %4; }"
                              " QLineEdit:disabled { color: %5; }")
                              .arg(background, Css(c.text), Css(platform::RGB(49, 106, 197)),
                                   Css(kWhite), Css(kDisabledText));
    // Panels hold many edits and the focus moves often: restyle only on a change.
    if (sheet != m_edit->styleSheet()) m_edit->setStyleSheet(sheet);
}

void CNumEdit::RepaintParentUnder() {
    // The edit has no background of its own (except while highlighted): the panel's skin under
    // it is drawn again whenever the text or the look changes.
    if (QWidget* parent = parentWidget()) parent->update(geometry());
    update();
}

// ---- partner and overlay ---------------------------------------------------------------------

void CNumEdit::SetPartner(CNumEditPartner* partner) {
    m_partner = partner;
    m_partnerObject = dynamic_cast<QObject*>(partner);
    m_partnerTracked = m_partnerObject != nullptr;
}

CNumEditPartner* CNumEdit::GetPartner() const {
    // A partner window that has been destroyed is no partner any more.
    if (m_partnerTracked && !m_partnerObject) return nullptr;
    return m_partner;
}

bool CNumEdit::CreateOverlay(unsigned id, std::unique_ptr<CNumEditOverlay> button) {
    if (!button || m_overlayCreated) return false;
    const platform::CRect client(0, 0, width(), height());
    if (!button->Create(QString(), platform::WS_CHILD | platform::WS_VISIBLE | platform::BS_TOP,
                        client, this, id))
        return false;
    platform::Window* window = button->OverlayWindow();
    if (!window || window->parentWidget() != this) return false;
    // A child window of the edit from now on, deleted with it.
    m_overlay = button.release();
    m_overlayWindow = window;
    m_overlayCreated = true;
    window->hide();
    window->setFont(font());
    window->raise();
    return true;
}

platform::Window* CNumEdit::OverlayWindow() const {
    return m_overlayWindow.data();
}

CNumEditOverlay* CNumEdit::Overlay() const {
    return OverlayWindow() ? m_overlay : nullptr;
}

void CNumEdit::SetStepSpin(int id, CNumSpin* spin) {
    if (CNumEditOverlay* overlay = Overlay()) overlay->SetBuddy(id, spin);
}

// ---- window state --------------------------------------------------------------------------

int CNumEdit::ShowWindowImpl(bool show) {
    const int wasVisible = isHidden() ? 0 : 1;
    setVisible(show);
    return wasVisible;
}

int CNumEdit::ShowEdit(int show) {
    const bool visible = !isHidden();
    if (show == SW_HIDE && m_shown) {
        m_shown = false;
        return ShowWindowImpl(false);
    }
    if (show == SW_SHOW && !m_shown) {
        m_shown = true;
        return ShowWindowImpl(true);
    }
    if (show == SW_SHOW && m_shown && !visible) return ShowWindowImpl(true);
    if (show == SW_HIDE && !m_shown && visible) return ShowWindowImpl(false);
    return m_shown ? 1 : 0;
}

void CNumEdit::EnableWindow(bool enable) {
    setEnabled(enable);
}

void CNumEdit::SetReadOnly(bool readOnly) {
    RepaintParentUnder();
    if (platform::Window* overlay = OverlayWindow()) {
        overlay->setVisible(readOnly);
        if (readOnly) overlay->raise();
    }
    m_edit->setReadOnly(readOnly);
}

bool CNumEdit::IsReadOnly() const {
    return m_edit->isReadOnly();
}

QString CNumEdit::GetWindowText() const {
    return m_edit->text();
}

void CNumEdit::SetWindowText(const QString& text) {
    // As the system's edit does, a text set by the program is no user change.
    if (const auto* limit = dynamic_cast<const TypedLengthLimit*>(m_edit->validator()))
        limit->SetText(text);
    else
        m_edit->setText(text);
    m_edit->setModified(false);
    // A value set by the program shows from its first character, as the system's edit shows it;
    // a line edit would scroll to the caret at the end and hide the sign or the first digit.
    if (!m_edit->hasFocus()) {
        FitTextFont(m_edit, font(), m_fitMargin);
        m_edit->setCursorPosition(0);
    }
}

void CNumEdit::SetLimitText(int chars) {
    if (const QValidator* old = m_edit->validator()) {
        m_edit->setValidator(nullptr);
        delete old;
    }
    if (chars > 0) m_edit->setValidator(new TypedLengthLimit(chars, m_edit));
}

void CNumEdit::SetTextAlignment(Qt::Alignment alignment) {
    m_edit->setAlignment(alignment);
}

void CNumEdit::SetFitMargin(int pixels) {
    m_fitMargin = std::max(0, pixels);
    if (!m_edit->hasFocus()) FitTextFont(m_edit, font(), m_fitMargin);
}

// ---- commits -------------------------------------------------------------------------------

void CNumEdit::SendCommit() {
    if (Window* parent = parentWindow())
        parent->sendMessage(platform::WM_COMMAND,
                            platform::MAKEWPARAM(static_cast<unsigned>(ctrlId()), 0),
                            CommitLParam(this));
}

void CNumEdit::RunFocusLossParse() {
    const FocusLossResult result = FocusLossParse(m_fields, GetWindowText(), m_edited);
    if (result.refused) {
        // Typed text without a number: nothing is committed and the field shows its value again.
        m_edited = false;
        UpdateText();
        return;
    }
    if (!result.commit) return;
    UpdateText();
    SendCommit();
}

int CNumEdit::CommitDelayText() {
    const int type = m_fields.type;
    if (type == NUM_DELAY_MS || type == NUM_DELAY_CM || type == NUM_DELAY_INCH ||
        type == NUM_DELAY_MS_60)
        RunFocusLossParse();
    return m_fields.value;
}

void CNumEdit::StepValue(int d) {
    m_fields.value =
        ClampRaw(static_cast<long long>(m_fields.value) + d, m_fields.min, m_fields.max);
    UpdateText();
    SendCommit();
}

// ---- events of the edit control ------------------------------------------------------------

void CNumEdit::OnTextEdited() {
    m_edited = true;
}

void CNumEdit::OnChar() {
    RepaintParentUnder();
}

void CNumEdit::OnSetFocusReflect() {
    m_highlighted = true;
    ApplyLook();
    RepaintParentUnder();
    if (CNumEditPartner* partner = GetPartner()) partner->SetFocusState(true);
    if (IsReadOnly()) {
        // A read-only edit shows no caret; its step button shows it has the focus instead.
        m_edit->deselect();
        if (CNumEditOverlay* overlay = Overlay()) overlay->SetPressed(true);
    } else {
        m_edit->selectAll();
    }
}

void CNumEdit::OnKillFocus() {
    RunFocusLossParse();
    if (CNumEditOverlay* overlay = Overlay()) overlay->SetPressed(false);
    m_highlighted = false;
    ApplyLook();
    RepaintParentUnder();
    if (CNumEditPartner* partner = GetPartner()) partner->SetFocusState(false);
}

void CNumEdit::OnLButtonDown(QMouseEvent* event) {
    auto* control = static_cast<NumEditControl*>(m_edit);
    if (!m_active) {
        // The press goes on as usual (focus and caret); then the edit ends its focus look and
        // parses as if it had lost the focus.
        if (!m_edit->hasFocus()) m_edit->setFocus(Qt::MouseFocusReason);
        if (event) control->DefaultPress(event);
        postMessage(kMsgKillFocus);
        return;
    }
    // A click tells the parent which edit was touched, before the focus moves.
    QPointer<CNumEdit> alive(this);
    SendCommit();
    if (!alive) return;
    if (m_edit->hasFocus()) {
        if (event) control->DefaultPress(event);
        if (IsReadOnly()) m_edit->deselect();
    } else {
        // Taking the focus selects the whole text; the press itself is not passed on, so the
        // selection stays.
        m_edit->setFocus(Qt::MouseFocusReason);
        if (event) event->accept();
    }
}

platform::LRESULT CNumEdit::onMessage(unsigned msg, platform::WPARAM wParam,
                                      platform::LPARAM lParam) {
    switch (msg) {
        case WM_LBUTTONDOWN:  // posted by the overlay after a press on it
            OnLButtonDown(nullptr);
            return 0;
        case kMsgSetFocus:
            OnSetFocusReflect();
            return 0;
        case kMsgKillFocus:
            OnKillFocus();
            return 0;
        default:
            return Window::onMessage(msg, wParam, lParam);
    }
}

bool CNumEdit::event(QEvent* e) {
    // A dialog hands a bound control its template text as the window title.
    if (e->type() == QEvent::WindowTitleChange) SetWindowText(windowTitle());
    // The text lives in the inner control, which keeps the font its style sheet resolved when it
    // was made (the font of whatever window held the edit then): the edit's own font must reach
    // it, or the same field writes larger in one window than in another and cuts its value.
    if (e->type() == QEvent::FontChange && m_edit) FitTextFont(m_edit, font(), m_fitMargin);
    return Window::event(e);
}

void CNumEdit::resizeEvent(QResizeEvent* e) {
    m_edit->setGeometry(rect());
    FitTextFont(m_edit, font(), m_fitMargin);
    Window::resizeEvent(e);
}
