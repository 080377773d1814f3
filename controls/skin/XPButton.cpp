/*
 * Shows one bitmap for the whole button, picked at paint time from the check, hover, press, lock
 * and disabled flags. The setters and mouse handlers store state and the next paint reads it:
 * DrawItem asks ChooseBitmap for an id, fits the button to that image and paints it. An id of 0
 * leaves the previous face standing, which is why the last chosen id is kept as state. Entering
 * the button starts the tracking that later ends the hover, and a held left button can run a timer
 * that posts repeat messages to the parent.
 */
#include "controls/skin/XPButton.h"

#include "controls/skin/ControlMessages.h"
#include "model/Globals.h"
#include "platform/Theme.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

using namespace platform;

CXPButton::CXPButton(QWidget* parent)
    : CButton(parent), m_font(makeFont(QStringLiteral("Arial"), 15, 700)) {
    LoadHandCursor(m_hCursor, Res());
    UpdateCursor();
}

CXPButton::~CXPButton() = default;

// ---- configuration -------------------------------------------------------------------------

void CXPButton::SetBitmaps(int checkedNormal, int checkedHover, int checkedPressed, int normal,
                           int hover, int pressed) {
    m_checked = {checkedNormal, checkedHover, checkedPressed};
    m_unchecked = {normal, hover, pressed};
    DrawFace();
}

void CXPButton::SetCheck(int check) {
    m_nCheck = check;
    DrawFace();
}

void CXPButton::SetDisabled(bool on) {
    m_bDisabled = on;
    DrawFace();
    setEnabled(!on);
}

// Stores the ids without asking for a repaint; they take effect at the next paint.
void CXPButton::SetDisabledBitmaps(int checked, int unchecked) {
    m_nDisabledChecked = checked;
    m_nDisabledUnchecked = unchecked;
}

void CXPButton::SetFaceLock(bool on) {
    if (m_bFaceLock == on) return;
    m_bFaceLock = on;
    DrawFace();
}

void CXPButton::SetFaceLockBitmaps(int checked, int unchecked) {
    m_nLockChecked = checked;
    m_nLockUnchecked = unchecked;
    DrawFace();
}

void CXPButton::SetTextColor(COLORREF colour) {
    m_crText = colour;
    DrawFace();
}

void CXPButton::SetTextColor2(COLORREF colour) {
    m_crText2 = colour;
    DrawFace();
}

void CXPButton::SetHoverTextColor(COLORREF colour) {
    m_crHover = colour;
    DrawFace();
}

void CXPButton::SetSound(int mode, const QString& name) {
    m_nSoundMode = mode;
    m_strSound = name;
}

void CXPButton::SetHandCursor(bool on) {
    m_bHandCursor = on;
    UpdateCursor();
}

void CXPButton::UpdateCursor() {
    // m_hCursor stays empty when no hand cursor was loaded, and the arrow is then used even with
    // the hand switched on.
    if (m_bHandCursor && m_hCursor)
        setCursor(*m_hCursor);
    else
        setCursor(Qt::ArrowCursor);
}

void CXPButton::PreSubclassWindow() {
    // The button always draws its own face, whatever type its template gives it.
    ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
    CButton::PreSubclassWindow();
}

// ---- face ----------------------------------------------------------------------------------

bool CXPButton::ShowsDisabled() const {
    return m_bDisabled || !isEnabled();
}

int CXPButton::DisabledFace() const {
    return m_nCheck != 0 ? m_nDisabledChecked : m_nDisabledUnchecked;
}

int CXPButton::ChooseBitmap() const {
    const bool checked = m_nCheck != 0;
    // Disabled, by SetDisabled or with its window: the disabled face, or without one the resting
    // face, which DrawItem dims.
    if (ShowsDisabled() && DisabledFace() != 0) return DisabledFace();
    // The lock is tested after the disabled face and before hover and press. A lock id of 0 is
    // returned as it is, so the face shown last stays.
    if (m_bFaceLock) return checked ? m_nLockChecked : m_nLockUnchecked;
    const FaceSet& set = checked ? m_checked : m_unchecked;
    if (ShowsDisabled()) return set.normal;
    // The pressed face shows only where the set has a hover face as well.
    if (m_bHover && m_bPressed) return set.hover != 0 ? set.pressed : 0;
    if (m_bHover) return set.hover;
    return set.normal;
}

void CXPButton::DrawFace() {
    update();
}

void CXPButton::DrawItem(const DRAWITEMSTRUCT& dis) {
    QPainter& painter = *dis.hDC;
    const int chosen = ChooseBitmap();
    if (chosen != 0) {
        m_nShownBitmap = chosen;
        if (Res().hasImage(ImageType::Bitmap, chosen)) {
            const QSize natural = Res().skinInfo(ImageType::Bitmap, chosen).imageSize();
            // Resized only when the sizes differ: the resize brings another paint, which then
            // finds them equal and goes no further.
            if (natural != size()) resize(natural);
        }
    }
    if (m_nShownBitmap != 0) {
        // Stretched onto the client area; after the resize above that is the face's own size.
        const QPixmap face = Res().bitmap(m_nShownBitmap, languageFor(ChineseUi != 0));
        // Dimming stands in for a missing disabled face of the current check state; a real one is
        // drawn unchanged.
        const bool dimmed = ShowsDisabled() && DisabledFace() == 0;
        painter.drawPixmap(rect(), dimmed ? dimmedFace(face) : face);
    }
    const QString caption = m_bUseCaption ? m_strCaption : GetWindowText();
    if (!caption.isEmpty() && m_pLabel) {
        // The label beside the button paints over the parent's area; have it redrawn on top.
        if (QWidget* area = m_pLabel->parentWidget()) area->update(m_pLabel->geometry());
        m_pLabel->update();
    }
}

// ---- mouse ---------------------------------------------------------------------------------

void CXPButton::mouseMoveEvent(QMouseEvent* event) {
    // The block runs once per entry, because m_bHover stays set until OnMouseLeave clears it.
    // Without TrackMouseLeave the hover would not end and later entries would go unnoticed.
    if (!m_bHover) {
        m_bHover = true;
        update();
        TrackMouseLeave();
        if (m_bHoverSound && m_nSoundMode != 0)
            PlayHoverSound(m_strSound.isEmpty() ? HoverSound::Beep : HoverSound::Wave);
        const QPoint at = event->position().toPoint();
        // The point of the last report outlives the hover: after a report at (5, 5), coming back
        // in at (5, 5) sends nothing, while (5, 6) sends a new one.
        if (m_bMouseNotify && m_lastMouse != at) {
            m_lastMouse = at;
            if (Window* parent = parentWindow())
                parent->sendMessage(WM_CONTROL_MOUSEOVER,
                                    MouseKeyFlags(event->buttons(), event->modifiers()), ctrlId());
        }
    }
    CButton::mouseMoveEvent(event);
}

void CXPButton::OnMouseLeave() {
    m_bHover = false;
    update();
}

void CXPButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_bPressed = true;
        update();
        if (m_bAutoRepeat) {
            m_nRepeat = 0;
            setTimer(RepeatTimer, RepeatPeriodMs);
        }
    }
    CButton::mousePressEvent(event);
}

void CXPButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_bPressed = false;
        update();
        if (m_bAutoRepeat) {
            killTimer(RepeatTimer);
            m_nRepeat = 0;
        }
    }
    CButton::mouseReleaseEvent(event);
}

void CXPButton::onTimer(unsigned id) {
    if (id == RepeatTimer) {
        // Counted before posting, so the first message carries 1. A hold of 250 ms gives 1, 2 and
        // 3 at about 80, 160 and 240 ms; the release sets the count back to 0.
        ++m_nRepeat;
        if (Window* parent = parentWindow())
            parent->postMessage(WM_XPBUTTON_REPEAT, static_cast<WPARAM>(ctrlId()), m_nRepeat);
    }
    CButton::onTimer(id);
}

void CXPButton::PlayHoverSound(HoverSound sound) {
    if (sound == HoverSound::Beep) QApplication::beep();
    // HoverSound::Wave: the program carries no sound resource, so there is nothing to play.
}
