/*
 * Chooses and paints a push button's face and caption from flags (check, hover, pressed, selected)
 * that the mouse handlers and the owner's setters change. PreSubclassWindow has to run first, as
 * it settles the draw mode DrawItem goes by. In DrawOwn mode control passes from DrawItem to
 * DrawButton, then TakeFaceSize, which may resize the button, then DrawLook and DrawCaption.
 * PreTranslateMessage looks at presses before the button handles them and posts the extra reports,
 * one of them through a timer and onTimer. Hover reaches the partner buttons through SetHover.
 */
#include "controls/skin/BitButton.h"

#include "controls/skin/ControlMessages.h"
#include "model/Globals.h"
#include "platform/Clock.h"
#include "platform/Theme.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStringList>

#include <algorithm>

using namespace platform;

CBitButton::CBitButton(QWidget* parent) : CButton(parent) {
    // Has to come before UpdateCursor, which falls back to the arrow while m_hCursor is empty.
    LoadHandCursor(m_hCursor, Res());
    UpdateCursor();
}

CBitButton::~CBitButton() = default;

// ---- configuration -------------------------------------------------------------------------

void CBitButton::SetBitmaps(int normal, int hover, int pressed, int altNormal, int altHover,
                            int altPressed) {
    m_normal.bitmap[0] = normal;
    m_normal.bitmap[1] = hover;
    m_normal.bitmap[2] = pressed;
    // The fallback is resolved here, once: a later change to the normal set does not reach the
    // checked one. Slot 3, the selected face, is left alone in both sets.
    m_alt.bitmap[0] = altNormal ? altNormal : normal;
    m_alt.bitmap[1] = altHover ? altHover : hover;
    m_alt.bitmap[2] = altPressed ? altPressed : pressed;
    update();
}

void CBitButton::SetAltBitmap(int id) {
    m_alt.bitmap[0] = m_alt.bitmap[1] = m_alt.bitmap[2] = id;
    update();
}

void CBitButton::SetDisabledBitmaps(int unchecked, int checked) {
    m_nDisabledUnchecked = unchecked;
    m_nDisabledChecked = checked;
    update();
}

void CBitButton::SetSelectedBitmaps(int normal, int alt) {
    // Unlike the other face setters this does not redraw, so new ids show at the next paint. An id
    // of 0 here makes a selected resting button a plain fill in the button colour.
    m_normal.bitmap[3] = normal;
    m_alt.bitmap[3] = alt;
}

void CBitButton::SetSelected(bool selected) {
    if (m_bSelected == selected) return;
    m_bSelected = selected;
    update();
}

void CBitButton::SetTextColors(COLORREF normal, COLORREF hover, COLORREF pressed,
                               COLORREF altNormal, COLORREF altHover, COLORREF altPressed) {
    // There is no fallback for the checked set, unlike the faces: a 0 passed for it is black.
    // Nothing is redrawn.
    m_normal.colour[0] = normal;
    m_normal.colour[1] = hover;
    m_normal.colour[2] = pressed;
    m_alt.colour[0] = altNormal;
    m_alt.colour[1] = altHover;
    m_alt.colour[2] = altPressed;
}

void CBitButton::SetFonts(const QFont* normal, const QFont* hover, const QFont* pressed,
                          const QFont* altNormal, const QFont* altHover, const QFont* altPressed) {
    // The pointers are kept and read at paint time, so the fonts must outlive the button or be
    // replaced first.
    m_normal.font[0] = normal;
    m_normal.font[1] = hover;
    m_normal.font[2] = pressed;
    m_alt.font[0] = altNormal;
    m_alt.font[1] = altHover;
    m_alt.font[2] = altPressed;
}

void CBitButton::SetCheck(int check) {
    m_nCheck = check;
    // OnMouseLeave leaves the partners alone while this button is checked, so a hover they took
    // before the check is dropped here.
    if (check == 0) SetPartnersHover(false);
    update();
}

void CBitButton::SetMultiLineText(bool on, int format) {
    m_bMultiLine = on;
    m_nMultiLineFormat = format;
}

void CBitButton::SetLinkedButtons(CBitButton* first, CBitButton* second) {
    m_partner[0] = first;
    m_partner[1] = second;
}

// Sets this button's own flag and does not pass it on, so two buttons linked to each other cannot
// call back and forth without end.
void CBitButton::SetHover(bool hover) {
    m_bHover = hover;
    update();
}

void CBitButton::SetPartnersHover(bool hover) {
    for (const QPointer<CBitButton>& partner : m_partner)
        if (partner) partner->SetHover(hover);
}

void CBitButton::ShowWindow(int nCmdShow) {
    if (nCmdShow == SW_HIDE) {
        // A hidden button sees no leave notice: it must not come back lit or held.
        m_partner[0] = nullptr;
        // The links are not restored on showing: the owner must call SetLinkedButtons again after
        // a hide.
        m_partner[1] = nullptr;
        m_bHover = false;
        m_bPressed = false;
        CancelMouseLeave();
    }
    setVisible(nCmdShow != SW_HIDE);
}

void CBitButton::SetUseHandCursor(bool on) {
    m_bUseHandCursor = on;
    UpdateCursor();
}

void CBitButton::UpdateCursor() {
    if (m_bUseHandCursor && m_hCursor)
        setCursor(*m_hCursor);
    else
        setCursor(Qt::ArrowCursor);
}

// ---- subclassing and reports ---------------------------------------------------------------

void CBitButton::PreSubclassWindow() {
    const std::uint32_t style = GetStyle();
    switch (style & (BS_LEFT | BS_RIGHT)) {
        case BS_LEFT:
            m_nAlign = DT_LEFT;
            break;
        case BS_RIGHT:
            m_nAlign = DT_RIGHT;
            break;
        default:  // none or BS_CENTER
            m_nAlign = DT_CENTER;
            break;
    }
    const unsigned type = style & BS_TYPEMASK;
    // With the Windows style values, BS_AUTOCHECKBOX (3) and BS_GROUPBOX (7) match here.
    // BS_OWNERDRAW is 0xB, which has the bits of both this test and the radio test below, so each
    // has to exclude it by name.
    if ((type & 0x3) == 0x3 && type != BS_OWNERDRAW) {
        // Check boxes and the like keep the framework's look. (An owner-drawn template is
        // already ours to draw.)
        m_nDrawMode = DrawFramework;
    } else if ((type & BS_AUTORADIOBUTTON) == BS_AUTORADIOBUTTON && type != BS_OWNERDRAW) {
        // In this mode DrawItem takes neither of its branches and paints nothing.
        m_nDrawMode = DrawNothing;
    } else {
        m_nDrawMode = DrawOwn;
        ModifyStyle(0, BS_OWNERDRAW);
    }
    CButton::PreSubclassWindow();
}

// Reports are posted, not sent, so the parent acts on them after this event has been dealt with.
bool CBitButton::PreTranslateMessage(QEvent* event) {
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool dblclk = event->type() == QEvent::MouseButtonDblClick;
    if (!press && !dblclk) return false;
    const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
    Window* parent = parentWindow();
    const int id = ctrlId();
    if (id == MousePanelButtonId) {
        if (press && button == Qt::RightButton) {
            if (parent) parent->postMessage(WM_BITBUTTON_MOUSE, WM_RBUTTONDOWN, 0);
        } else if (dblclk && button == Qt::LeftButton) {
            if (parent) parent->postMessage(WM_BITBUTTON_MOUSE, WM_LBUTTONDBLCLK, 0);
            // Qt delivers the second press of a double click as MouseButtonDblClick, so the timer
            // armed by the first press is still the one to stop. It has to be stopped within
            // PressReportDelayMs, or the single-press report is already out.
            killTimer(PressReportTimer);
        } else if (press && button == Qt::LeftButton) {
            setTimer(PressReportTimer, PressReportDelayMs);
            // Remembered for onTimer through a QPointer, which turns null if the parent is
            // destroyed before the timer fires.
            m_reportWnd = parent;
        }
    } else if (press && button == Qt::RightButton && id >= FirstMemoryButtonId &&
               id <= LastMemoryButtonId && MemoryDialogOpen == 1) {
        if (parent) parent->postMessage(WM_BITBUTTON_RCLICK, WM_RBUTTONDOWN, id);
    }
    return false;  // the press goes on to the button as usual
}

// The sleep blocks this thread for 10 ms and adds to the timer's 200, giving about 210 ms after
// the press. Killing the timer makes the report a single one per press.
void CBitButton::onTimer(unsigned) {
    Clock::sleepMs(10);
    if (m_reportWnd) m_reportWnd->postMessage(WM_BITBUTTON_MOUSE, WM_LBUTTONDOWN, 0);
    killTimer(PressReportTimer);
}

// ---- mouse ---------------------------------------------------------------------------------

void CBitButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_bPressed = true;
        update();
    }
    CButton::mousePressEvent(event);
}

void CBitButton::mouseReleaseEvent(QMouseEvent* event) {
    // Cleared before the base class sees the release, so code it runs from there already finds
    // IsPressed() false.
    if (event->button() == Qt::LeftButton) m_bPressed = false;
    CButton::mouseReleaseEvent(event);
}

void CBitButton::mouseMoveEvent(QMouseEvent* event) {
    // Hover is switched on by the first move, not by entering; later moves skip the repaint and
    // the partners until OnMouseLeave clears the flag.
    if (!m_bHover) {
        m_bHover = true;
        if (!m_nCheck) SetPartnersHover(true);
        update();
    }
    TrackMouseLeave();
    const QPoint at = event->position().toPoint();
    // A move event at an unchanged position is not reported. The message is sent, so the parent
    // has handled it before the base class gets the move.
    if (m_bMouseNotify && at != m_lastMouse) {
        m_lastMouse = at;
        if (Window* parent = parentWindow())
            parent->sendMessage(WM_CONTROL_MOUSEOVER,
                                MouseKeyFlags(event->buttons(), event->modifiers()), ctrlId());
    }
    CButton::mouseMoveEvent(event);
}

void CBitButton::OnMouseLeave() {
    m_bHover = false;
    update();
    if (!m_nCheck) SetPartnersHover(false);
}

// ---- drawing -------------------------------------------------------------------------------

void CBitButton::DrawItem(const DRAWITEMSTRUCT& dis) {
    m_pDrawItem = &dis;
    if (m_nDrawMode == DrawOwn)
        DrawButton(dis);
    else if (m_nDrawMode == DrawFramework)
        CButton::DrawItem(dis);
    m_pDrawItem = nullptr;
}

void CBitButton::DrawButton(const DRAWITEMSTRUCT& dis) {
    QPainter& painter = *dis.hDC;
    painter.setBackgroundMode(Qt::TransparentMode);
    const bool disabled = (dis.itemState & ODS_DISABLED) != 0;
    // Qt sets WA_ForceDisabled on a widget disabled by its own setEnabled(false), not on one that
    // is disabled merely because its parent is. That tells the two cases apart.
    const bool ownFace = !m_bDisabledFaceOwnOnly || testAttribute(Qt::WA_ForceDisabled);
    const int disabledFace = !ownFace ? 0 : m_nCheck ? m_nDisabledChecked : m_nDisabledUnchecked;
    if (disabled && disabledFace != 0) {
        const CRect client = TakeFaceSize(disabledFace, dis.rcItem);
        // No font or colour is needed: with disabled true, DrawCaption uses the disabled font and
        // colour instead.
        DrawLook(painter, client, disabledFace, true, nullptr, 0);
        return;
    }
    // A disabled button whose skin has no disabled face shows its resting look dimmed.
    const StateSet& set = m_nCheck ? m_alt : m_normal;
    // The pressed look needs hover as well: pressed with the pointer away gives 0, hover alone 1,
    // both 2. The selected face replaces slot 0 alone, so hovering over a selected button still
    // shows the hover face; font and colour have no selected slot and stay at 0.
    const int state = (disabled || !m_bHover) ? 0 : (m_bPressed ? 2 : 1);
    const int bitmap = (m_bSelected && state == 0) ? set.bitmap[3] : set.bitmap[state];
    const CRect client = TakeFaceSize(bitmap, dis.rcItem);
    if (!disabled) {
        DrawLook(painter, client, bitmap, false, set.font[state], set.colour[state]);
        return;
    }
    // The look is painted from 0,0 instead of the client's corner. Passing false for disabled
    // keeps the resting font and colour, since the dimming already marks the state.
    drawDimmed(painter, client.toQRect(), [&](QPainter& look) {
        look.setBackgroundMode(Qt::TransparentMode);
        const CRect origin(0, 0, client.Width(), client.Height());
        DrawLook(look, origin, bitmap, false, set.font[0], set.colour[0]);
    });
}

// Runs during painting, so the size follows the state: faces of different sizes make the button
// change size as the mouse moves over it. The id is recorded even when it is 0 or unknown.
CRect CBitButton::TakeFaceSize(int bitmap, const CRect& item) {
    m_nShownBitmap = bitmap;
    if (bitmap == 0 || !Res().hasImage(ImageType::Bitmap, bitmap)) return item;
    // The button takes the size of its face; the face is stretched onto the button.
    const QSize face = Res().bitmap(bitmap, languageFor(ChineseUi != 0)).size();
    // The comparison keeps a button that already fits from being resized at each paint. After a
    // resize the item rectangle is out of date, hence rect() below.
    if (face != size()) resize(face);
    return CRect::fromQRect(rect());
}

void CBitButton::DrawLook(QPainter& painter, const CRect& client, int bitmap, bool disabled,
                          const QFont* font, COLORREF colour) {
    if (bitmap != 0) {
        // An id the resources do not know shows its placeholder at the button's size.
        painter.drawPixmap(client.toQRect(), Res().bitmap(bitmap, languageFor(ChineseUi != 0)));
    } else {
        painter.fillRect(client.toQRect(), palette().color(QPalette::Button));
    }
    DrawCaption(painter, client, disabled, font, colour);
}

QFont CBitButton::FitCaptionFont(const QFont& font, const QString& text, const QRect& face) {
    const QRect room =
        face.adjusted(kCaptionMarginX, kCaptionMarginY, -kCaptionMarginX, -kCaptionMarginY);
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Height is counted as line spacing times lines. On a 60 x 30 face the room is 50 x 26, so two
    // lines fit with a spacing of up to 13.
    const auto fits = [&](const QFont& f) {
        const QFontMetrics fm(f);
        int widest = 0;
        for (const QString& line : lines) widest = std::max(widest, fm.horizontalAdvance(line));
        return widest <= room.width() && fm.lineSpacing() * lines.size() <= room.height();
    };
    if (fits(font)) return font;
    QFont fitted = font;
    // pixelSize() is -1 for a font set in points; QFontInfo then gives the size really used.
    int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    // The starting size is known not to fit, so the step comes before the test. A 12-pixel font
    // tries 11, 10 and so on, and stops at 7 even if the text is still too large.
    do {
        fitted.setPixelSize(--pixels);
    } while (pixels > kMinCaptionPixels && !fits(fitted));
    return fitted;
}

void CBitButton::DrawCaption(QPainter& painter, const CRect& client, bool disabled,
                             const QFont* font, COLORREF colour) {
    const QString text = GetWindowText();
    if (disabled) {
        painter.setFont(m_pDisabledFont ? *m_pDisabledFont : this->font());
        painter.setPen(toQColor(m_crDisabled));
        if (m_bCenterDisabled) {
            drawText(painter, client, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        } else {
            CRect r = client;
            // Moves the left edge alone, so a centred caption shifts by half the indent: 10 moves
            // it 5 pixels.
            r.left += m_nTextIndent;
            // Top and bottom move together, which lowers the caption by 3 pixels without changing
            // the height it is centred in.
            r.top += 3;
            r.bottom += 3;
            drawText(painter, r, text, m_nDisabledFormat | DT_VCENTER | DT_SINGLELINE);
        }
        return;
    }
    if (text.isEmpty()) return;
    painter.setFont(font ? *font : this->font());
    if (!m_bMultiLine) {
        painter.setPen(toQColor(colour));
        drawText(painter, client, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        return;
    }
    // Several lines: white, the block centred vertically by measuring it first. A block that
    // would run past the face's rounded edges (a name of wide letters) is written smaller, so it
    // shows whole.
    painter.setPen(QColor(255, 255, 255));
    // Must follow the setFont above, as it shrinks the painter's current font, and precede the
    // measuring below, which relies on the final size.
    painter.setFont(FitCaptionFont(painter.font(), text, client.toQRect()));
    const unsigned format = m_nAlign | DT_CENTER | DT_VCENTER;
    const QRect measured =
        QFontMetrics(painter.font()).boundingRect(client.toQRect(), alignmentFromDt(format), text);
    CRect r = client;
    r.top += (client.Height() - measured.height()) / 2;
    drawText(painter, r, text, format);
}
