/*
 * Paints a button from the images LoadSkin prepares and keeps a check of its own beside the pushed
 * state of the base class. PreSubclassWindow settles the kind from the template style, and
 * onMessage uses that kind to decide whether a check is accepted. The mouse, key and focus
 * handlers maintain the hover, held and check state; DrawItem combines it with the item state to
 * pick the picture, edge and caption colour. A mask serves twice: as the window's region, and
 * pixel by pixel in DrawBitmap.
 */
#include "controls/skin/xSkinButton.h"

#include "controls/skin/ControlMessages.h"
#include "model/Globals.h"
#include "platform/Theme.h"

#include <qdrawutil.h>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <vector>

using namespace platform;

CxSkinButton::CxSkinButton(QWidget* parent)
    : CButton(parent), m_font(makeFont(QStringLiteral("Arial"), 18, 500)) {
    // Without a hand cursor the button shows the arrow (a button with no cursor at all would
    // lose the pointer).
    LoadHandCursor(m_hCursor, Res());
    setCursor(m_hCursor ? *m_hCursor : QCursor(Qt::ArrowCursor));
}

CxSkinButton::~CxSkinButton() = default;

void CxSkinButton::PreSubclassWindow() {
    // The style must be read before BS_OWNERDRAW is added: that type is 0xB, with both low bits
    // set, so any button read afterwards would count as a check box. Type 3 gives a check box and
    // type 9 a radio button; the non-automatic types 2 and 4 end up as push buttons.
    const std::uint32_t style = GetStyle();
    if ((style & 0x3) == 0x3)
        m_nKind = CheckBox;
    else if ((style & BS_AUTORADIOBUTTON) == BS_AUTORADIOBUTTON)
        m_nKind = RadioButton;
    else
        m_nKind = PushButton;
    CButton::PreSubclassWindow();
    ModifyStyle(0, BS_OWNERDRAW);
}

// ---- skin ----------------------------------------------------------------------------------

QImage CxSkinButton::LoadBitmap(int id) const {
    // A null image stands for "no such picture", whether the id is 0 or the resource is absent;
    // DrawItem tests for it and falls back to another face or a plain fill.
    if (id == 0 || !Res().hasImage(ImageType::Bitmap, id)) return QImage();
    return Res()
        .bitmapImage(id, languageFor(ChineseUi != 0))
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void CxSkinButton::LoadSkin(int normal, int pressed, int hover, int disabled, int focus, int mask,
                            int drawMode, int border, int focusMargin) {
    m_bNormal = m_bPressed = m_bDisabled = m_bMask = m_bHoverBmp = m_bFocus = QImage();
    m_bNormal = LoadBitmap(normal);
    m_bPressed = LoadBitmap(pressed);
    m_bHoverBmp = LoadBitmap(hover);
    m_bFocus = LoadBitmap(focus);
    // Without a disabled face of its own the button shows its normal face dimmed.
    m_bDisabled = disabled != 0 ? LoadBitmap(disabled) : dimmedFace(m_bNormal);
    m_nDrawMode = std::clamp(drawMode, 0, 2);
    m_bBorder = border != 0;
    m_nFocusMargin = std::max(0, focusMargin);

    if (mask != 0) {
        m_bMask = LoadBitmap(mask);
        if (!m_bMask.isNull()) {
            m_region = RegionFromMask(m_bMask);
            // An all-white mask leaves nothing of the button: it shows nothing and takes no
            // clicks. (An empty mask would mean no mask at all to the window system, so the
            // region is put beside the button instead.)
            setMask(m_region.isEmpty() ? QRegion(-1, -1, 1, 1) : m_region);
            // At natural size the window takes the mask's size, so that region and window cover
            // the same pixels.
            if (m_nDrawMode == Natural) resize(m_bMask.size());
        }
    }
    // A new region can uncover parts of the parent, so the parent is repainted as well as the
    // button.
    if (QWidget* parent = parentWidget()) parent->update();
    update();
}

QRegion CxSkinButton::RegionFromMask(const QImage& mask, QRgb transparent) {
    QRegion region;
    if (mask.isNull()) return region;
    const QImage image = mask.convertToFormat(QImage::Format_RGB32);
    // Pixels in Format_RGB32 carry 0xFF in the top byte, so the transparent colour needs it too or
    // no pixel would compare equal.
    const QRgb clear = transparent | 0xFF000000u;
    std::vector<QRect> runs;
    runs.reserve(40);
    for (int y = image.height() - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int x = 0;
        // Skips clear pixels, then collects a run. In a row of clear, set, set, clear, set, clear
        // the runs are x 1 width 2 and x 4 width 1; the last skip reaches the end of the row, and
        // the test x > start keeps an empty run out.
        while (x < image.width()) {
            while (x < image.width() && line[x] == clear) ++x;
            const int start = x;
            while (x < image.width() && line[x] != clear) ++x;
            if (x > start) runs.emplace_back(start, y, x - start, 1);
        }
    }
    for (const QRect& r : runs) region += r;
    return region;
}

COLORREF CxSkinButton::SetCaptionColor(COLORREF colour) {
    const COLORREF before = m_crText;
    m_crText = colour;
    return before;
}

void CxSkinButton::SetTipText(const QString& text) {
    m_bTipCreated = true;
    setToolTip(text);
}

void CxSkinButton::SetTipColors(COLORREF text, COLORREF background) {
    // Colours given before the first SetTipText are dropped, not kept for later.
    if (m_bTipCreated) m_tipColors = std::pair{toQColor(text), toQColor(background)};
}

void CxSkinButton::EnableRepeat(int value) {
    m_bRepeat = true;
    m_nRepeatValue = value;
}

void CxSkinButton::SetCheck(int check) {
    // Goes through the message, so a direct call and a BM_SETCHECK sent from elsewhere share the
    // same rules in onMessage.
    sendMessage(BM_SETCHECK, static_cast<WPARAM>(check), 0);
}

int CxSkinButton::GetCheck() {
    return static_cast<int>(sendMessage(BM_GETCHECK, 0, 0));
}

// ---- drawing -------------------------------------------------------------------------------

void CxSkinButton::FillFace(QPainter& painter, const QRect& item) const {
    painter.fillRect(item, palette().color(QPalette::Button));
}

void CxSkinButton::DrawEdge(QPainter& painter, const QRect& item, bool sunken) const {
    qDrawShadePanel(&painter, item, palette(), sunken, 2);
}

void CxSkinButton::DrawBitmap(QPainter& painter, const QImage& bitmap, const QRect& item) const {
    // The bitmap must not be null: its size of 0 would keep these loops from advancing, so
    // DrawItem checks before it calls. For an item 100 wide and a bitmap 40 wide, columns start at
    // 0, 40 and 80 and the last is cut to 20. Tiles skip the mask operations below and are shaped
    // by the window region alone.
    if (m_nDrawMode == Tiled) {
        // Rows and columns of the bitmap's own size from the top-left; the last ones are cut.
        for (int y = item.top(); y <= item.bottom(); y += bitmap.height())
            for (int x = item.left(); x <= item.right(); x += bitmap.width())
                painter.drawImage(QPoint(x, y), bitmap,
                                  QRect(0, 0, std::min(bitmap.width(), item.right() + 1 - x),
                                        std::min(bitmap.height(), item.bottom() + 1 - y)));
        return;
    }
    const bool stretch = m_nDrawMode == Stretched;
    const QRect target = stretch ? item : QRect(item.topLeft(), bitmap.size());
    if (m_bMask.isNull()) {
        painter.drawImage(target, bitmap);
        return;
    }
    // Picture xor, mask and, picture xor: white mask pixels give back what was there, black
    // ones leave the picture.
    const QRect maskTarget = stretch ? item : QRect(item.topLeft(), m_bMask.size());
    // One channel as an example: background 0x30 and picture 0x55 give 0x65. A white mask keeps
    // 0x65, and the second xor brings back 0x30; a black mask makes it 0, and the second xor
    // leaves 0x55. The save and restore keep these modes away from the edge and caption drawn
    // later.
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.drawImage(target, bitmap);
    painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    painter.drawImage(maskTarget, m_bMask);
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.drawImage(target, bitmap);
    painter.restore();
}

void CxSkinButton::DrawItem(const DRAWITEMSTRUCT& dis) {
    QPainter& painter = *dis.hDC;
    const QRect item = dis.rcItem.toQRect();
    const bool pushed = (dis.itemState & ODS_SELECTED) != 0;
    const bool focused = (dis.itemState & ODS_FOCUS) != 0;

    // Held: the pushed look follows the pointer; a change repaints, so this paint stops.
    if (m_bHeld && HasCapture()) {
        // event() updates m_bPointerOver on moves and presses. When the pointer is dragged off,
        // pushed is still true, so SetState(false) is called; the following paint finds the two
        // equal and draws the raised face.
        if (m_bPointerOver != pushed) {
            SetState(m_bPointerOver);
            return;
        }
    }

    // The caption starts 2 pixels inside the focus rectangle: a margin of 3 insets it by 5 on the
    // left and right.
    QRect captionRect = item.adjusted(m_nFocusMargin + 2, 0, -(m_nFocusMargin + 2), 0);
    const QString caption = GetWindowText();
    const unsigned format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    painter.setBackgroundMode(Qt::TransparentMode);

    // Handled first and left by return, so hover, press and focus do not affect a disabled button.
    if (dis.itemState & ODS_DISABLED) {
        if (!m_bDisabled.isNull())
            DrawBitmap(painter, m_bDisabled, item);
        else
            FillFace(painter, item);
        if (m_bBorder) DrawEdge(painter, item, false);
        // The caption where and as it stands enabled, in the disabled text colour.
        if (m_nCheck) captionRect.translate(1, 1);
        painter.setFont(m_font);
        painter.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
        drawText(painter, CRect::fromQRect(captionRect), caption, format);
        return;
    }

    // A checked button looks the same as a pushed one, caption shift and sunken edge included.
    if (pushed || m_nCheck) {
        if (!m_bPressed.isNull())
            DrawBitmap(painter, m_bPressed, item);
        else
            FillFace(painter, item);
        captionRect.translate(1, 1);
        if (m_bBorder) DrawEdge(painter, item, true);
    } else {
        // The normal bitmap is the base of the raised look: without it the hover and focus bitmaps
        // are not used either. With it, hover wins over focus.
        if (m_bNormal.isNull())
            FillFace(painter, item);
        else if (m_bHover && !m_bHoverBmp.isNull())
            DrawBitmap(painter, m_bHoverBmp, item);
        else if (focused && !m_bFocus.isNull())
            DrawBitmap(painter, m_bFocus, item);
        else
            DrawBitmap(painter, m_bNormal, item);
        if (m_bBorder) DrawEdge(painter, item, false);
    }

    if (focused && m_nFocusMargin > 0) {
        const int m = m_nFocusMargin;
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
        // drawRect with a 1-pixel pen reaches one pixel past the rectangle's width, hence the
        // extra -1. For an item 100 wide and a margin of 4, the lines fall on columns 4 and 95,
        // leaving 4 pixels on both sides.
        painter.drawRect(item.adjusted(m, m, -m - 1, -m - 1));
    }
    painter.setFont(m_font);
    // A press clears the hover flag, so m_bHeld is tested too; otherwise the caption would lose
    // its hover colour while held.
    painter.setPen(toQColor(m_bHover || m_bHeld ? m_crHover : m_crText));
    drawText(painter, CRect::fromQRect(captionRect), caption, format);
}

// ---- check ---------------------------------------------------------------------------------

LRESULT CxSkinButton::onMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case BM_SETCHECK:
            // A push button has no check to set.
            m_nCheck = (wParam != 0 && m_nKind != PushButton) ? 1 : 0;
            if (m_nKind == RadioButton && m_nCheck) {
                // The others get a separate uncheck message, whose handler posts nothing further,
                // so the group cannot answer back and forth. It is posted, not sent: they still
                // read as checked until their messages are handled.
                for (Window* other : DialogGroup(this))
                    if (other != this) other->postMessage(WM_SKINBUTTON_UNCHECK, 0, 0);
            }
            update();
            return 0;
        case BM_GETCHECK:
            return m_nCheck;
        case WM_SKINBUTTON_UNCHECK:
            if (m_nCheck) {
                m_nCheck = 0;
                update();
            }
            return 0;
        default:
            return CButton::onMessage(msg, wParam, lParam);
    }
}

// ---- mouse and keys ------------------------------------------------------------------------

bool CxSkinButton::event(QEvent* e) {
    // Recorded before the event is passed on, so the handlers and the paint that follow work with
    // the current position.
    if (e->type() == QEvent::MouseMove || e->type() == QEvent::MouseButtonPress)
        m_bPointerOver = rect().contains(static_cast<QMouseEvent*>(e)->position().toPoint());
    if (e->type() == QEvent::ToolTip && m_bTipCreated && m_tipColors) {
        // The tooltip in this button's own colours.
        const QPalette before = QToolTip::palette();
        QPalette palette = before;
        palette.setColor(QPalette::ToolTipText, m_tipColors->first);
        palette.setColor(QPalette::ToolTipBase, m_tipColors->second);
        QToolTip::setPalette(palette);
        QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), toolTip(), this);
        QToolTip::setPalette(before);
        return true;
    }
    return CButton::event(e);
}

void CxSkinButton::mouseMoveEvent(QMouseEvent* event) {
    // No hover starts during a held drag, so the flag cleared by the press stays clear until the
    // button is let go; the next move may then set it.
    if (!(m_bHeld && HasCapture()) && !m_bHover) {
        TrackMouseLeave();
        m_bHover = true;
        update();
    }
    CButton::mouseMoveEvent(event);
}

void CxSkinButton::OnMouseLeave() {
    Q_ASSERT(m_bHover);  // a leave notice is asked for only together with the hover
    m_bHover = false;
    update();
}

void CxSkinButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The flag is cleared only if the pending leave notice could be cancelled. A notice arriving
    // after the flag was cleared would fail the assertion in OnMouseLeave.
    if (m_bHover && CancelMouseLeave()) m_bHover = false;
    m_bHeld = true;
    if (m_bRepeat) setTimer(RepeatTimer, RepeatPeriodMs);
    CButton::mousePressEvent(event);
    // Set on both sides of the base step: code run inside it sees the button as held, and a clear
    // made there, such as the one in focusOutEvent, does not last.
    m_bHeld = true;
    update();
}

void CxSkinButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    // An empty mask() means the window has no mask, so the rectangle alone decides; otherwise the
    // point must also lie in the region.
    const bool overItself = rect().contains(at) && (mask().isEmpty() || mask().contains(at));
    // Checked before the base class handles the release, so an owner that reads GetCheck while
    // handling the click finds the new state.
    if (m_nKind == RadioButton && overItself) SetCheck(1);
    m_bHeld = false;
    update();
    if (m_bRepeat) killTimer(RepeatTimer);
    CButton::mouseReleaseEvent(event);
}

void CxSkinButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // A second press, with the same flags and point.
    mousePressEvent(event);
}

void CxSkinButton::keyPressEvent(QKeyEvent* event) {
    // Key repeats are left out, or a check box would keep flipping while the space bar is held.
    // The base class still receives the key.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        if (m_nKind == CheckBox)
            SetCheck(m_nCheck ? 0 : 1);
        else if (m_nKind == RadioButton)
            SetCheck(1);
    }
    CButton::keyPressEvent(event);
}

void CxSkinButton::focusOutEvent(QFocusEvent* event) {
    // Losing the focus ends the hold only while this button has the capture.
    if (HasCapture()) {
        Q_ASSERT(!m_bHover);  // a press clears the hover
        m_bHeld = false;
    }
    CButton::focusOutEvent(event);
}

void CxSkinButton::onTimer(unsigned id) {
    // The first message comes a full period after the press: a hold of 500 ms posts two, at about
    // 200 and 400 ms, and a click shorter than 200 ms posts none.
    if (id == RepeatTimer) {
        if (Window* parent = parentWindow())
            parent->postMessage(WM_SKINBUTTON_REPEAT, static_cast<WPARAM>(ctrlId()),
                                m_nRepeatValue);
    }
    CButton::onTimer(id);
}
