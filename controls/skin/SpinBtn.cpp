#include "controls/skin/SpinBtn.h"

#include "controls/skin/ControlMessages.h"
#include "controls/skin/HandCursor.h"
#include "controls/value/NumSpin.h"
#include "model/Globals.h"
#include "platform/Theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

using namespace platform;

namespace {

// The system's hover notice, emulated with a window timer of the button's own.
constexpr unsigned kHoverTimerId = 0x7F02;
// Hover times: after a press, and after each move over an active button.
constexpr int kPressHoverMs = 1000;
constexpr int kMoveHoverMs = 1;

}  // namespace

CSpinBtn::CSpinBtn(QWidget* parent) : CButton(parent) {
    // The button takes the focus itself when pressed (after noting its face), never by Tab.
    setFocusPolicy(Qt::NoFocus);
    LoadHandCursor(m_hCursor, Res());
    if (m_bUseHandCursor && m_hCursor)
        setCursor(*m_hCursor);
    else
        setCursor(Qt::ArrowCursor);
}

CSpinBtn::~CSpinBtn() = default;

bool CSpinBtn::Create(const QString& caption, std::uint32_t style, const CRect& rect,
                      Window* parent, unsigned id) {
    return CButton::Create(caption, style, rect.toQRect(), parent, static_cast<int>(id));
}

void CSpinBtn::PreSubclassWindow() {
    const std::uint32_t type = GetStyle() & BS_TYPEMASK;
    if ((type & 0x3) == 0x3) {
        m_nKind = KindStandard;  // check boxes (and group boxes, owner-draw) keep their drawing
    } else if ((type & 0x9) == 0x9) {
        m_nKind = KindRadio;
    } else {
        m_nKind = KindOwnDrawing;
        ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
    }
}

// ---- configuration -------------------------------------------------------------------------

void CSpinBtn::SetBitmaps(int idle, int downLit, int active, int upLit) {
    m_nBitmaps = {idle, downLit, active, upLit};
    if (idle != 0 && Res().hasImage(ImageType::Bitmap, idle)) {
        const QPixmap face = Res().bitmap(idle, languageFor(ChineseUi != 0));
        resize(face.size());
    }
    // The arrow zones: the first and last 1/5.5 of the width, each edge cut to whole pixels.
    const CRect client = CRect::fromQRect(rect());
    const double z = client.Width() / 5.5;
    m_rcDown = CRect(client.left, client.top, static_cast<int>(client.left + z), client.bottom);
    m_rcMiddle = CRect(static_cast<int>(client.left + z), client.top,
                       static_cast<int>(client.right - z), client.bottom);
    m_rcUp = CRect(static_cast<int>(client.right - z), client.top, client.right, client.bottom);
}

void CSpinBtn::SetPressed(bool pressed) {
    m_bActive = pressed;
    m_nState = pressed ? FaceActive : FaceIdle;
    update();
}

void CSpinBtn::SetBuddy(int id, CNumSpin* spin) {
    m_nBuddyId = id;
    m_pBuddy = spin;
    m_bBound = true;
}

void CSpinBtn::SetFace(int face) {
    if (face == m_nState) return;
    m_nState = face;
    update();
}

// ---- stepping ------------------------------------------------------------------------------

void CSpinBtn::StepBuddy() {
    StepBuddyAs(m_bActive, m_nState);
}

void CSpinBtn::StepBuddyAs(bool active, int face) {
    if (!active) return;
    CNumSpin* spin = m_pBuddy.data();
    if (!spin) return;  // every panel binds the spin before it shows the button
    if (face == FaceDownLit)
        spin->StepBy(-1);
    else if (face == FaceUpLit)
        spin->StepBy(+1);
}

void CSpinBtn::FaceFromPoint(const QPoint& at) {
    const CPoint p(at.x(), at.y());
    // Outside all three zones (only while the mouse is held) the face stays as it is.
    if (m_rcMiddle.PtInRect(p))
        SetFace(FaceActive);
    else if (m_rcDown.PtInRect(p))
        SetFace(FaceDownLit);
    else if (m_rcUp.PtInRect(p))
        SetFace(FaceUpLit);
}

void CSpinBtn::TrackHover(int ms) {
    setTimer(kHoverTimerId, static_cast<unsigned>(ms));
}

void CSpinBtn::StopRepeat() {
    killTimer(kRepeatTimerId);
    killTimer(kHoverTimerId);
}

void CSpinBtn::onTimer(unsigned id) {
    if (id == kRepeatTimerId) {
        StepBuddy();
    } else if (id == kHoverTimerId) {
        killTimer(kHoverTimerId);  // a hover notice comes once per request
        OnMouseHover();
    }
    CButton::onTimer(id);
}

void CSpinBtn::OnMouseHover() {
    // Starting the timer again restarts it.
    if (m_bHeld) setTimer(kRepeatTimerId, static_cast<unsigned>(m_nRepeatPeriod));
}

void CSpinBtn::OnMouseLeave() {
    m_bHeld = false;
    // Nothing steps once the mouse is off the button, so the repeat stops here too.
    StopRepeat();
    m_nState = m_bActive ? FaceActive : FaceIdle;
    update();
}

// ---- mouse and keys ------------------------------------------------------------------------

void CSpinBtn::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        CButton::mousePressEvent(event);
        return;
    }
    // The second click of a double click arrives as a press followed by the double click; the
    // double click steps by the face the button showed before that press took the focus.
    m_bActiveBeforePress = m_bActive;
    m_nStateBeforePress = m_nState;
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    m_bFocus = true;
    m_bHeld = true;
    if (m_bActive) {
        TrackHover(kPressHoverMs);
        TrackMouseLeave();
    }
    CButton::mousePressEvent(event);
    // The edit takes the focus back, and with it presses this button again.
    if (Window* parent = parentWindow()) parent->postMessage(WM_LBUTTONDOWN, 0, 0);
}

void CSpinBtn::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        CButton::mouseDoubleClickEvent(event);
        return;
    }
    StepBuddyAs(m_bActiveBeforePress, m_nStateBeforePress);
}

void CSpinBtn::mouseMoveEvent(QMouseEvent* event) {
    // Held, and the pointer is back with no button down: the release went elsewhere.
    if (m_bHeld && CGestureCut::ButtonGone(event)) {
        m_bHeld = false;
        StopRepeat();
    }
    if (!rect().contains(event->position().toPoint())) {
        // A held mouse that moved off the button: the button let the mouse go when it lost the
        // focus, so the pointer has left it.
        if (CancelMouseLeave()) OnMouseLeave();
        CButton::mouseMoveEvent(event);
        return;
    }
    if (m_bActive) {
        FaceFromPoint(event->position().toPoint());
        TrackHover(kMoveHoverMs);
        TrackMouseLeave();
    } else {
        m_nState = FaceIdle;
        update();
    }
    CButton::mouseMoveEvent(event);
}

void CSpinBtn::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_bHeld = false;
        killTimer(kRepeatTimerId);
    }
    CButton::mouseReleaseEvent(event);
}

void CSpinBtn::wheelEvent(QWheelEvent* event) {
    if (!m_bFocus) {
        event->accept();  // swallowed
        return;
    }
    const int sum = std::clamp(m_nWheelAccum + event->angleDelta().y(), -120, 120);
    m_nWheelAccum = static_cast<short>(sum);
    if (sum == 120 || sum == -120) {
        if (sum > 0)
            OnWheelStepUp();
        else
            OnWheelStepDown();
        m_nWheelAccum = 0;
    }
    event->ignore();  // on to the parent, as a button passes the wheel on
}

void CSpinBtn::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Right) {
        if (QWidget* parent = parentWidget()) parent->setFocus(Qt::OtherFocusReason);
    }
    CButton::keyPressEvent(event);
}

void CSpinBtn::focusOutEvent(QFocusEvent* event) {
    m_bFocus = false;
    m_nState = FaceIdle;
    CButton::focusOutEvent(event);
}

bool CSpinBtn::event(QEvent* event) {
    // A button hidden, disabled or blocked while held gets no release: nothing may go on
    // stepping behind the edit.
    if (m_cut.Cuts(this, event)) {
        m_bHeld = false;
        StopRepeat();
    }
    return CButton::event(event);
}

// ---- painting ------------------------------------------------------------------------------

void CSpinBtn::DrawItem(const DRAWITEMSTRUCT& dis) {
    if (m_nKind == KindStandard) {
        CButton::DrawItem(dis);
        return;
    }
    if (m_nKind == KindRadio) return;

    QPainter& painter = *dis.hDC;
    painter.setBackgroundMode(Qt::TransparentMode);
    const bool disabled = (dis.itemState & ODS_DISABLED) != 0;
    const int idle = m_nBitmaps[0];
    if (disabled && m_nDisabledBitmap == 0 && idle != 0) {
        // Disabled without a disabled face of its own: the idle look, dimmed.
        const CRect client = TakeFaceSize(idle, dis.rcItem);
        drawDimmed(painter, client.toQRect(), [&](QPainter& look) {
            look.setBackgroundMode(Qt::TransparentMode);
            DrawLook(look, CRect(0, 0, client.Width(), client.Height()), idle, false);
        });
        return;
    }
    int bitmap = 0;
    if (disabled)
        bitmap = m_nDisabledBitmap;
    else if (m_nState >= 0 && m_nState < static_cast<int>(m_nBitmaps.size()))
        bitmap = m_nBitmaps[static_cast<size_t>(m_nState)];
    DrawLook(painter, TakeFaceSize(bitmap, dis.rcItem), bitmap, disabled);
}

CRect CSpinBtn::TakeFaceSize(int bitmap, const CRect& item) {
    m_nShownBitmap = bitmap;
    if (bitmap == 0 || !Res().hasImage(ImageType::Bitmap, bitmap)) return item;
    // Loaded and stretched anew at every paint; the button takes the face's size.
    const QSize face = Res().bitmap(bitmap, languageFor(ChineseUi != 0)).size();
    if (face != size()) resize(face);
    return CRect::fromQRect(rect());
}

void CSpinBtn::DrawLook(QPainter& painter, const CRect& client, int bitmap, bool disabled) {
    if (bitmap != 0)
        painter.drawPixmap(client.toQRect(), Res().bitmap(bitmap, languageFor(ChineseUi != 0)));
    else
        painter.fillRect(client.toQRect(), palette().color(QPalette::Button));

    const QString text = GetWindowText();
    painter.setFont(m_pTextFont ? *m_pTextFont : font());
    const unsigned format = DT_SINGLELINE | DT_CENTER | DT_VCENTER;
    if (disabled) {
        painter.setPen(toQColor(m_crDisabledText));
        drawText(painter, client, text, format);
    } else if (!text.isEmpty()) {
        // The face's lower edge carries no text: the value sits in the upper part.
        CRect r = client;
        r.bottom -= 5;
        painter.setPen(toQColor(m_crText));
        drawText(painter, r, text, format);
    }
}
