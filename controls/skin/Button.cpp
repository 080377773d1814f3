/*
 * Reproduces the system button control on top of a Qt widget. Mouse and key events drive m_pushed;
 * a release while it is set runs AutoCheck and then reports BN_CLICKED to the parent.
 * EnsureSubclassed settles the style and calls PreSubclassWindow once, and the entry points that
 * depend on the style call it first. Painting goes to the subclass's DrawItem for owner-drawn
 * types and to DrawStandard for the rest. The free functions at the end look up styles and dialog
 * groups, which automatic radio buttons use to clear one another.
 */
#include "controls/skin/Button.h"

#include "platform/Dialog.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

using namespace platform;

namespace {

// Takes the bare type from GetButtonType, not the whole style word, because it compares for
// equality.
bool isRadioType(unsigned type) {
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

bool isCheckType(unsigned type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
           type == BS_AUTO3STATE;
}

}  // namespace

CButton::CButton(QWidget* parent) : Window(parent) {
    // The system's buttons see every move over them, take the focus when clicked and paint on
    // whatever their parent shows beneath them. The Tab key reaches those with WS_TABSTOP.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

CButton::~CButton() = default;

bool CButton::Create(const QString& caption, std::uint32_t style, const QRect& rect,
                     QWidget* parent, int id) {
    if (!parent) return false;
    setParent(parent);
    setCtrlId(id);
    setGeometry(rect);
    setWindowTitle(caption);
    // Marking the style as given keeps EnsureSubclassed from replacing it with that of a template
    // control. The style has to be in place before that call, since PreSubclassWindow may read it.
    m_style = style | WS_CHILD;
    m_styleGiven = true;
    setEnabled((style & WS_DISABLED) == 0);
    EnsureSubclassed();
    // Shown last, so the subclassing step is over before the first paint.
    setVisible((style & WS_VISIBLE) != 0);
    return true;
}

void CButton::ModifyStyle(std::uint32_t remove, std::uint32_t add) {
    // A bit in both arguments ends up set, because removal comes first. Changing the style before
    // the subclassing step also makes it count as given, so the template is then not consulted.
    m_style = (m_style & ~remove) | add;
    m_styleGiven = true;
    ApplyTabStop();
    update();
}

bool CButton::IsOwnerDraw() const {
    // Tests the bits rather than equality: a BS_3STATE button (5) with BS_OWNERDRAW (0xB) added
    // has type 0xF and still counts as owner-drawn.
    return (GetButtonType() & BS_OWNERDRAW) == BS_OWNERDRAW;
}

unsigned CButton::GetState() const {
    // Check values 0 to 2 fit in the two low bits, below BST_PUSHED. A checked button that is held
    // and has the focus gives 1 + 4 + 8 = 13.
    unsigned state = static_cast<unsigned>(m_stdCheck) & 0x3;
    if (m_pushed) state |= BST_PUSHED;
    if (hasFocus()) state |= BST_FOCUS;
    return state;
}

void CButton::SetState(bool pushed) {
    SetPushed(pushed);
}

void CButton::SetCheck(int check) {
    const unsigned type = GetButtonType();
    if (!isCheckType(type) && !isRadioType(type)) return;  // push buttons have no check
    // Out-of-range values are pulled to the nearest end, so 5 becomes 2, the indeterminate state.
    // The parent is not told of a change made here.
    const int value = std::clamp(check, 0, 2);
    if (value == m_stdCheck) return;
    m_stdCheck = value;
    update();
}

void CButton::Click() {
    if (!isEnabled()) return;
    // The check changes before the report, so the parent's handler reads the new value. The pushed
    // state is not touched.
    AutoCheck();
    notifyParent(BN_CLICKED);
}

const Resources& CButton::Res() const {
    return m_res ? *m_res : Resources::global();
}

void CButton::EnsureSubclassed() {
    if (m_subclassed) return;
    // Set before the work, so a nested call from PreSubclassWindow returns at once instead of
    // running the step again.
    m_subclassed = true;
    if (!m_styleGiven) {
        // A button bound to a template control takes the template's style.
        if (auto* dialog = qobject_cast<Dialog*>(parentWidget())) {
            // Found by control id, so the id and the dialog parent must be set before the first
            // polish or paint. Without a matching control the style keeps its value, at first 0, a
            // plain push button.
            if (const DialogControl* c = dialog->controlTemplate(ctrlId())) m_style = c->style;
        }
        m_styleGiven = true;
    }
    // Applied before PreSubclassWindow, so an override that changes the focus policy has the last
    // word, unless it calls ModifyStyle afterwards.
    ApplyTabStop();
    PreSubclassWindow();
}

void CButton::ApplyTabStop() {
    // The style decides only whether the Tab key reaches the button. Whether a click focuses it
    // stays the class's own choice: a button that takes the focus itself in its press handler,
    // after noting its state, must not be focused by the click before that handler runs.
    const bool byClick = (focusPolicy() & Qt::ClickFocus) != 0;
    const bool byTab = (m_style & WS_TABSTOP) != 0;
    if (byClick)
        setFocusPolicy(byTab ? Qt::StrongFocus : Qt::ClickFocus);
    else
        setFocusPolicy(byTab ? Qt::TabFocus : Qt::NoFocus);
}

void CButton::PreSubclassWindow() {}

void CButton::DrawItem(const DRAWITEMSTRUCT&) {}

bool CButton::PreTranslateMessage(QEvent*) {
    return false;
}

bool CButton::CancelMouseLeave() {
    const bool was = m_leaveTracked;
    m_leaveTracked = false;
    return was;
}

void CButton::RefreshParentArea() {
    // geometry() is in the parent's coordinates, as the parent's update() expects.
    if (QWidget* parent = parentWidget()) parent->update(geometry());
    update();
}

void CButton::SetPushed(bool pushed) {
    // Moves repeat the same value while the button is held; leaving early avoids a repaint for
    // each.
    if (m_pushed == pushed) return;
    m_pushed = pushed;
    update();
}

void CButton::AutoCheck() {
    // Only the automatic types act. For the others, owner-drawn included, a click is just reported
    // and the check is the owner's business.
    switch (GetButtonType()) {
        case BS_AUTOCHECKBOX:
            // An indeterminate box (2) becomes checked, as an unchecked one does.
            SetCheck(m_stdCheck == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
            break;
        case BS_AUTO3STATE:
            // Runs 0, 1, 2 and back to 0.
            SetCheck((m_stdCheck + 1) % 3);
            break;
        case BS_AUTORADIOBUTTON:
            SetCheck(BST_CHECKED);
            // The group starts with this button, which is skipped. Siblings count by their present
            // type, so a radio button turned into an owner-drawn one is left alone.
            for (Window* w : DialogGroup(this)) {
                auto* other = qobject_cast<CButton*>(w);
                if (other && other != this && isRadioType(other->GetButtonType()))
                    other->SetCheck(BST_UNCHECKED);
            }
            break;
        default:
            break;
    }
}

// ---- events --------------------------------------------------------------------------------

bool CButton::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::Polish:
            EnsureSubclassed();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
            EnsureSubclassed();
            // Consumed here, the event reaches neither the press nor the key handler, so no pushed
            // state begins.
            if (PreTranslateMessage(e)) return true;
            break;
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(e);
            if (m_captured && !rect().contains(me->position().toPoint())) {
                // Held and outside: the pointer has left the button, which keeps the mouse
                // only to follow the pushed state.
                if (m_leaveTracked) {
                    // Cleared before the notice, so it is delivered once per request and
                    // OnMouseLeave may ask again. The Leave event that Qt sends later then finds
                    // nothing pending.
                    m_leaveTracked = false;
                    OnMouseLeave();
                }
                // The qualified call passes over a subclass's override, which would otherwise
                // renew its leave request while the pointer is outside.
                CButton::mouseMoveEvent(me);
                return true;
            }
            // The subclass's move handler runs inside this call and may ask for a hover notice, so
            // the flag can be tested only afterwards.
            const bool handled = Window::event(e);
            if (m_hoverTracked) {
                m_hoverTracked = false;
                OnMouseHover();
            }
            return handled;
        }
        case QEvent::Leave:
            if (m_leaveTracked) {
                m_leaveTracked = false;
                OnMouseLeave();
            }
            break;
        default:
            break;
    }
    return Window::event(e);
}

void CButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Qt keeps sending moves to the widget while the button is down; this flag tells such moves
    // from plain hovering and lets the release count.
    m_captured = true;
    SetPushed(true);
}

void CButton::mouseMoveEvent(QMouseEvent* event) {
    // Dragging out releases the look and dragging back in restores it, so where the pointer is at
    // release decides whether it is a click.
    if (m_captured) SetPushed(rect().contains(event->position().toPoint()));
}

void CButton::mouseReleaseEvent(QMouseEvent* event) {
    // After a loss of focus or a disabling has cleared m_captured, the release ends here without a
    // click.
    if (event->button() != Qt::LeftButton || !m_captured) return;
    m_captured = false;
    // Read before SetPushed(false) clears it. The report comes last, when the button is already
    // released and its check is up to date.
    const bool clicked = m_pushed;
    SetPushed(false);
    if (clicked) {
        AutoCheck();
        notifyParent(BN_CLICKED);
    }
}

void CButton::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Owner-drawn and radio buttons, and those that ask for it, report the double click; then
    // it counts as a press.
    const unsigned type = GetButtonType();
    if (IsOwnerDraw() || isRadioType(type) || (m_style & BS_NOTIFY)) notifyParent(BN_DOUBLECLICKED);
    // The virtual call runs a subclass's press handler as well. The release that follows then
    // makes a second BN_CLICKED.
    mousePressEvent(event);
}

void CButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        // Auto-repeat presses are swallowed, so holding the bar is one press.
        if (!event->isAutoRepeat()) {
            m_spaceHeld = true;
            SetPushed(true);
        }
        return;
    }
    Window::keyPressEvent(event);
}

void CButton::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && m_spaceHeld) {
        m_spaceHeld = false;
        // The click depends on the pushed state, not on the key alone: if SetState(false) came in
        // between, releasing the bar reports nothing.
        const bool clicked = m_pushed;
        SetPushed(false);
        if (clicked) {
            AutoCheck();
            notifyParent(BN_CLICKED);
        }
        return;
    }
    Window::keyReleaseEvent(event);
}

void CButton::focusOutEvent(QFocusEvent* event) {
    // Losing the focus ends a press without a click.
    if (m_captured || m_spaceHeld) {
        m_captured = false;
        m_spaceHeld = false;
        SetPushed(false);
    }
    update();
    Window::focusOutEvent(event);
}

void CButton::changeEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::EnabledChange:
            if (!isEnabled()) {
                // Disabling drops a press in progress, so a later release reports no click. The
                // fields are written directly because the update below repaints anyway.
                m_captured = false;
                m_spaceHeld = false;
                m_pushed = false;
            }
            update();
            break;
        case QEvent::WindowTitleChange:
        case QEvent::FontChange:
        case QEvent::PaletteChange:
            update();
            break;
        default:
            break;
    }
    Window::changeEvent(event);
}

void CButton::paintEvent(QPaintEvent*) {
    // The style decides between the two ways of painting, so it must be settled first.
    EnsureSubclassed();
    QPainter painter(this);
    if (!IsOwnerDraw()) {
        DrawStandard(painter);
        return;
    }
    // The record and its painter live only for this call; DrawItem must not keep the pointer.
    DRAWITEMSTRUCT dis;
    dis.CtlID = static_cast<unsigned>(ctrlId());
    dis.hDC = &painter;
    dis.rcItem = CRect::fromQRect(rect());
    if (m_pushed) dis.itemState |= ODS_SELECTED;
    if (!isEnabled()) dis.itemState |= ODS_DISABLED;
    if (hasFocus()) dis.itemState |= ODS_FOCUS;
    DrawItem(dis);
}

void CButton::DrawStandard(QPainter& painter) {
    QStyleOptionButton option;
    option.initFrom(this);
    option.text = GetWindowText();
    const unsigned type = GetButtonType();
    QStyle::ControlElement element = QStyle::CE_PushButton;
    if (isCheckType(type)) {
        element = QStyle::CE_CheckBox;
    } else if (isRadioType(type)) {
        element = QStyle::CE_RadioButton;
    }
    if (element == QStyle::CE_PushButton) {
        // A push button is either sunken or raised, while check boxes and radio buttons first show
        // their mark and add the sunken state when held.
        option.state |= m_pushed ? QStyle::State_Sunken : QStyle::State_Raised;
    } else {
        option.state |= m_stdCheck == BST_CHECKED     ? QStyle::State_On
                        : m_stdCheck == BST_UNCHECKED ? QStyle::State_Off
                                                      : QStyle::State_NoChange;
        if (m_pushed) option.state |= QStyle::State_Sunken;
    }
    style()->drawControl(element, &option, &painter, this);
}

LRESULT CButton::onMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case BM_GETCHECK:
            // GetCheck and SetCheck are not virtual, so these messages work on m_stdCheck even
            // when a subclass hides the methods with its own.
            return GetCheck();
        case BM_SETCHECK:
            SetCheck(static_cast<int>(wParam));
            return 0;
        case BM_GETSTATE:
            return static_cast<LRESULT>(GetState());
        case BM_SETSTATE:
            SetState(wParam != 0);
            return 0;
        case BM_CLICK:
            Click();
            return 0;
        default:
            return Window::onMessage(msg, wParam, lParam);
    }
}

// ---- styles and groups ---------------------------------------------------------------------

std::uint32_t ControlStyle(const QWidget* control) {
    // A button's own word comes first, since ModifyStyle may have moved it away from the
    // template's. A null control falls through every cast to 0.
    if (auto* button = qobject_cast<const CButton*>(control)) return button->GetStyle();
    if (auto* item = qobject_cast<const DialogItem*>(control)) return item->style();
    auto* window = qobject_cast<const Window*>(control);
    auto* dialog = control ? qobject_cast<const Dialog*>(control->parentWidget()) : nullptr;
    if (window && dialog) {
        if (const DialogControl* c = dialog->controlTemplate(window->ctrlId())) return c->style;
    }
    return 0;
}

std::vector<Window*> DialogGroup(Window* control) {
    QWidget* parent = control ? control->parentWidget() : nullptr;
    // Without a parent there is no group, and the control stands alone.
    if (!parent) return {control};

    std::vector<Window*> order;
    auto add = [&order, parent](Window* w) {
        // Windows of their own are left out, and the duplicate test lets the two passes below
        // overlap.
        if (w && w->parentWidget() == parent && !w->isWindow() &&
            std::find(order.begin(), order.end(), w) == order.end())
            order.push_back(w);
    };
    if (auto* dialog = qobject_cast<Dialog*>(parent)) {
        for (const DialogControl& c : dialog->dialogTemplate().controls) add(dialog->child(c.id));
    }
    // Adds the children that the template does not name, behind those it does, in the parent's
    // child order.
    for (QObject* o : parent->children()) add(qobject_cast<Window*>(o));

    const auto at = std::find(order.begin(), order.end(), control);
    if (at == order.end()) return {control};
    // Walks back to the nearest control with WS_GROUP, the control itself included, or to the
    // first of all.
    auto first = at;
    while (first != order.begin() && !(ControlStyle(*first) & WS_GROUP)) --first;
    // Starts one past the first, whose own WS_GROUP would otherwise end the group at once.
    auto last = first + 1;
    while (last != order.end() && !(ControlStyle(*last) & WS_GROUP)) ++last;

    // With A (WS_GROUP), B, C, D (WS_GROUP) and control C, first is A and last is D: C is taken,
    // then A and B are added, giving C, A, B.
    std::vector<Window*> group(at, last);
    group.insert(group.end(), first, at);
    return group;
}
