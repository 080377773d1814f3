/*
 * Keeps an integer position, moves it by pointer, wheel, keys or caller, and paints a channel and
 * a thumb at the pixel it maps to. Drags go through Pixel2Pos and steps add to the position; both
 * end in SetPos, which clamps, while SetValue and SetReversePos store m_nPos as given. A press
 * starts the timer, moves set flags that onTimer turns into tracking reports, and EndDrag closes
 * the gesture. LoadImage and MakeMask prepare each bitmap and its mask, which DrawImage joins
 * again in paintEvent. The mapping uses sizes taken from loaded bitmaps, so load those before
 * relying on pixel positions.
 */
#include "controls/skin/BitmapSlider.h"

#include "controls/skin/ControlMessages.h"
#include "controls/skin/HandCursor.h"
#include "controls/value/NumEdit.h"
#include "model/Conversions.h"
#include "model/Globals.h"
#include "model/Tables.h"
#include "platform/MemDC.h"
#include "platform/Resources.h"
#include "platform/Theme.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>

using namespace platform;

namespace {

// Truncation toward zero of a double, kept within int (and 0 for NaN): positions stored unclamped
// or a degenerate range must not turn into undefined conversions.
int TruncToInt(double v) {
    // NaN has to be tested first: it compares false with both limits and would otherwise reach the
    // cast, which is undefined for it.
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

}  // namespace

CBitmapSlider::CBitmapSlider(QWidget* parent) : Window(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt delivers moves only while a button is held, and the mouse-over report
    // in mouseMoveEvent would not see a hovering pointer.
    setMouseTracking(true);
    LoadHandCursor(m_hCursor);
    // An empty m_hCursor after the load falls back to the arrow.
    if (m_bUseHandCursor && m_hCursor)
        setCursor(*m_hCursor);
    else
        setCursor(Qt::ArrowCursor);
}

CBitmapSlider::~CBitmapSlider() = default;

// ---- range and position -------------------------------------------------------------------------

void CBitmapSlider::SetRange(int nMin, int nMax, bool bRedraw) {
    SetRangeMin(nMin);
    SetRangeMax(nMax, bRedraw);
}

void CBitmapSlider::SetRangeMin(int nMin) {
    // Every owner passes 0; the travel always starts at 0.
    m_nMinAside = nMin;
    m_nMin = 0;
}

void CBitmapSlider::SetRangeMax(int nMax, bool bRedraw) {
    m_nMax = nMax;
    if (bRedraw) Redraw();
}

void CBitmapSlider::SetPos(int nPos) {
    // The order matters when the maximum is below the minimum: with a maximum of -5, a position of
    // 3 becomes -5 and then 0, so the minimum wins. std::clamp would be undefined for such a
    // range.
    m_nPos = std::max(std::min(nPos, m_nMax), m_nMin);
    Redraw();
}

int CBitmapSlider::SetPageSize(int nSize) {
    const int previous = m_nPage;
    m_nPage = nSize;
    return previous;
}

void CBitmapSlider::SetReversePos(int nPos) {
    // With a maximum of 100, an nPos of 120 stores -20, and GetReversePos gives 120 back. The
    // painting and mapping code must therefore cope with positions outside the range.
    m_nPos = m_nMax - nPos;
    Redraw();
}

// ---- values -------------------------------------------------------------------------------------

void CBitmapSlider::SetValue(int nValue) {
    // Each case is the inverse of the one in GetValue, so change both together. With a maximum of
    // 100 in mode 10, a value of 130 gives position 50, and GetValue returns 100 - 50 + 80 = 130.
    switch (m_nValueMode) {
        case 10:
            m_nPos = m_nMax - nValue + 80;
            break;
        case 33:
            m_nPos = nValue;
            break;
        case 34:
            m_nPos = nValue - 20;
            break;
        default:
            m_nPos = m_nMax - nValue;
            break;
    }
    update();
    // repaint draws before returning, so the new value shows even if the caller keeps the event
    // loop waiting; update alone would wait for the loop.
    if (isVisible()) repaint();
}

int CBitmapSlider::GetValue() const {
    switch (m_nValueMode) {
        case 10:
            return m_nMax - m_nPos + 80;
        case 33:
            return m_nPos;
        case 34:
            return m_nPos + 20;
        default:
            return m_nMax - m_nPos;
    }
}

void CBitmapSlider::SetFrequency(int nFreqHz) {
    const int index = NearestGridIndex(static_cast<double>(nFreqHz));
    // With a maximum of 135 in mode 1, grid index 35 gives position 100. With a maximum of 60 in
    // mode 2, index 200 gives 60 + 192 - 200 = 52. In other modes SetPos below just clamps and
    // redraws the old position.
    if (m_nValueMode == 1)
        m_nPos = m_nMax - index;
    else if (m_nValueMode == 2)
        m_nPos = m_nMax + 192 - index;
    SetPos(m_nPos);
}

void CBitmapSlider::SetValueFromDouble(double frequency) {
    // The fraction is dropped, not rounded: 1250.7 becomes 1250 before the nearest grid point is
    // looked up.
    SetFrequency(TruncToInt(frequency));
}

double CBitmapSlider::GetFrequency() {
    int index;
    if (m_nValueMode == 2) {
        index = m_nMax - m_nPos + 192;
    } else {
        // This write is why the method is not const. With a maximum of 136, position 136 would
        // read index 0; it becomes 135 and reads index 1.
        if (m_nValueMode == 1 && m_nPos == 136) m_nPos = 135;
        index = m_nMax - m_nPos;
    }
    // A position outside the range the grid covers reads the nearest end of the grid.
    index = std::clamp(index, 0, kFrequencyGridSize - 1);
    return FrequencyGrid[static_cast<std::size_t>(index)];
}

// ---- geometry and state -------------------------------------------------------------------------

void CBitmapSlider::SetMargin(int nLeft, int nTop, int nRight, int nBottom) {
    SetMarginLeft(nLeft);
    SetMarginTop(nTop);
    SetMarginRight(nRight);
    SetMarginBottom(nBottom);
}

// Disabling drops a drag without going through EndDrag, so no WM_SLIDER_CHANGED is posted for it.
// The later button release is swallowed by mouseReleaseEvent while the slider stays disabled.
void CBitmapSlider::Enable(bool bEnable) {
    m_bEnable = bEnable;
    if (!m_bEnable && m_bLButtonDown) {
        m_bLButtonDown = false;
        if (QWidget::mouseGrabber() == this) releaseMouse();
    }
    Redraw();
}

void CBitmapSlider::SetFocusState(bool bFocused) {
    if (bFocused == m_bFocus) return;
    m_bFocus = bFocused;
    Redraw();
}

void CBitmapSlider::EnableFocusRect(bool bEnable, bool bRedraw) {
    m_bFocusRect = bEnable;
    if (bRedraw) Redraw();
}

// m_pBuddy is a QPointer, so it turns null by itself when the edit is destroyed. The focus
// handlers test it before each use, and the slider does not own the edit.
void CBitmapSlider::SetBuddy(CNumEdit* pBuddy) {
    m_pBuddy = pBuddy;
}

CNumEdit* CBitmapSlider::GetBuddy() const {
    return m_pBuddy.data();
}

// ---- mapping ------------------------------------------------------------------------------------

double CBitmapSlider::Travel() const {
    // The number of pixels the thumb's centre can cover. A height of 200 with margins of 5 and a
    // thumb of 20 gives 170. It is zero or negative when the thumb and margins fill the slider,
    // which Pixel2Pos checks for.
    return m_bVertical ? double(m_nHeight - m_nMarginTop - m_nMarginBottom - m_nThumbHeight)
                       : double(m_nWidth - m_nMarginLeft - m_nMarginRight - m_nThumbWidth);
}

// Maps a position to the thumb's centre. With a travel of 170 and a start of 5 + 10 = 15, position
// 50 of 0..100 gives 15 + 85 = 100. The position is not clamped here: 120 gives 219, beyond the
// slider. Converting to double before subtracting avoids integer overflow.
int CBitmapSlider::Pos2Pixel(int nPos) const {
    const int start =
        m_bVertical ? m_nMarginTop + m_nThumbHeight / 2 : m_nMarginLeft + m_nThumbWidth / 2;
    // A range of one point puts the thumb at the start rather than dividing by zero.
    if (m_nMax == m_nMin) return start;
    const double fraction = (double(nPos) - m_nMin) / (double(m_nMax) - m_nMin);
    return start + TruncToInt(fraction * Travel());
}

// Reverse of Pos2Pixel: pixel 100 gives (100 - 15) / 170 * 100 = 50. Both directions truncate, so
// a round trip can lose one: position 1 maps to pixel 16, which maps back to 0. Compare pixels
// with pixels, as the mouse handlers do.
int CBitmapSlider::Pixel2Pos(int nPixel) const {
    const double travel = Travel();
    // No travel to move along: every pixel is the minimum.
    if (travel <= 0) return m_nMin;
    const int start =
        m_bVertical ? m_nMarginTop + m_nThumbHeight / 2 : m_nMarginLeft + m_nThumbWidth / 2;
    return TruncToInt(m_nMin + (double(nPixel) - start) / travel * (double(m_nMax) - m_nMin));
}

// Keeps a pointer coordinate where the thumb's centre may stand, 15 to 185 in a slider of 200 with
// margins of 5 and a thumb of 20. When the limits cross, the lower one wins. An odd thumb size can
// make this span one pixel longer than Travel; SetPos clamps what that adds.
int CBitmapSlider::ClampCoordinate(int coordinate) const {
    const int lo =
        m_bVertical ? m_nMarginTop + m_nThumbHeight / 2 : m_nMarginLeft + m_nThumbWidth / 2;
    const int hi = m_bVertical ? m_nHeight - m_nMarginBottom - m_nThumbHeight / 2
                               : m_nWidth - m_nMarginRight - m_nThumbWidth / 2;
    return std::max(std::min(coordinate, hi), lo);
}

// Uses the same truncated half as Pos2Pixel, so position 0 puts the thumb's edge exactly on the
// margin, for odd sizes too: 15 - 10 = 5 for a thumb of 21.
QRect CBitmapSlider::GetThumbRect() const {
    const int p = Pos2Pixel(m_nPos);
    if (m_bVertical) return {m_nMarginLeft, p - m_nThumbHeight / 2, m_nThumbWidth, m_nThumbHeight};
    return {p - m_nThumbWidth / 2, m_nMarginTop, m_nThumbWidth, m_nThumbHeight};
}

// ---- reports ------------------------------------------------------------------------------------

void CBitmapSlider::Post(unsigned msg) {
    // The position is read when the message is posted, so callers must update m_nPos first.
    // Without a parent Window nothing is reported.
    if (Window* parent = parentWindow())
        parent->postMessage(msg, static_cast<WPARAM>(ctrlId()), static_cast<LPARAM>(m_nPos));
}

LRESULT CBitmapSlider::onMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SLIDER_SETFOCUS) {
        setFocus(Qt::OtherFocusReason);
        // Set here as well because Qt sends a focus event only once the window is active; the
        // focused look should not wait for that.
        m_bFocus = true;
        Redraw();
        return 0;
    }
    return Window::onMessage(msg, wParam, lParam);
}

bool CBitmapSlider::event(QEvent* event) {
    // Cuts stands first so that it is given every event, also outside a drag. With the operands
    // swapped it would see events only while the thumb is held.
    if (m_cut.Cuts(this, event) && m_bLButtonDown) EndDrag();
    return Window::event(event);
}

// Shared end of a gesture, for a release and for a drag cut short. m_bDragMoved must be read
// before it is cleared. A pending tracking report is dropped, since the change report already
// carries the final position.
void CBitmapSlider::EndDrag() {
    m_bLButtonDown = false;
    Redraw();
    if (m_bDragMoved) Post(WM_SLIDER_CHANGED);
    m_bDragMoved = false;
    m_bMouseMoved = false;
    killTimer(TrackingTimer);
}

void CBitmapSlider::onTimer(unsigned id) {
    if (id != TrackingTimer) return Window::onTimer(id);
    // Joins the moves of one period: three moves within 50 ms give one report, with the latest
    // position. A tick without movement posts nothing.
    if (m_bMouseMoved) {
        Post(WM_SLIDER_TRACKING);
        m_bMouseMoved = false;
    }
}

// ---- mouse --------------------------------------------------------------------------------------

void CBitmapSlider::mousePressEvent(QMouseEvent* event) {
    if (!m_bEnable) {
        // Accepting keeps the press from going on to the parent widget, as Qt would pass on an
        // ignored mouse event.
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) return Window::mousePressEvent(event);
    // The press holds the mouse (Qt's implicit grab) until the release.
    setFocus(Qt::MouseFocusReason);
    m_bLButtonDown = true;
    m_bDragMoved = false;

    const int coordinate = Coordinate(event->position().toPoint());
    const int centre = Pos2Pixel(m_nPos);
    const int half = m_bVertical ? m_nThumbHeight / 2 : m_nThumbWidth / 2;
    // Remembers where on the thumb it was gripped, so it does not jump to the pointer. With the
    // centre at 100 and a thumb of 20, a press at 107 gives offset 7, and moving to 117 puts the
    // centre at 110. A press at 130 is beside the thumb and gives 0.
    m_nMouseOffset = std::abs(coordinate - centre) <= half ? coordinate - centre : 0;

    const int c = ClampCoordinate(coordinate - m_nMouseOffset);
    if (c != centre) {
        // A press beside the thumb steps once toward the pointer and starts no drag.
        SetPos(Pixel2Pos(c) < m_nPos ? m_nPos - 1 : m_nPos + 1);
        // With the flag cleared, moves while the button is held count as hovering and the thumb
        // does not follow. m_bMouseMoved makes the next timer tick report the step.
        m_bLButtonDown = false;
        m_bMouseMoved = true;
    }
    setTimer(TrackingTimer, TrackingPeriodMs);
    Redraw();
    event->accept();
}

// Qt delivers the second press of a quick pair as a double click, so without this, fast clicking
// beside the thumb would lose every other step.
void CBitmapSlider::mouseDoubleClickEvent(QMouseEvent* event) {
    // The slider has no double clicks: the second press is a press.
    mousePressEvent(event);
}

void CBitmapSlider::mouseMoveEvent(QMouseEvent* event) {
    // The pointer is back with no button held: the drag's release went elsewhere.
    if (m_bLButtonDown && CGestureCut::ButtonGone(event)) EndDrag();
    // The flag is tested again because EndDrag above may have cleared it; that same move is then
    // handled as hovering.
    if (m_bLButtonDown && m_bEnable) {
        const int c = ClampCoordinate(Coordinate(event->position().toPoint()) - m_nMouseOffset);
        // Pixels are compared after clamping, so pulling past the end is no movement: at position
        // 100 the thumb stands at 185 and c stays 185.
        if (c != Pos2Pixel(m_nPos)) {
            SetPos(Pixel2Pos(c));
            m_bMouseMoved = true;
            m_bDragMoved = true;
        }
        event->accept();
        return;
    }
    const QPoint point = event->position().toPoint();
    // Qt can repeat a move at an unchanged point; only a new point is reported.
    if (m_bMouseMoveNotify && point != m_ptLastMouse) {
        m_ptLastMouse = point;
        if (Window* parent = parentWindow())
            parent->sendMessage(WM_CONTROL_MOUSEOVER,
                                MouseKeyFlags(event->buttons(), event->modifiers()),
                                static_cast<LPARAM>(ctrlId()));
    }
    event->accept();
}

// After a press beside the thumb m_bLButtonDown is already false, yet the release still runs
// EndDrag, which reports that step and stops the timer started by the press.
void CBitmapSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_bEnable) {
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) return Window::mouseReleaseEvent(event);
    // A release reports the position whether or not the thumb moved.
    m_bDragMoved = true;
    EndDrag();
    event->accept();
}

// Turning the wheel away from the user moves a vertical thumb up, toward the minimum, but a
// horizontal one right, toward the maximum; hence the opposite signs by orientation.
void CBitmapSlider::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    // A sideways wheel is another message, which the slider does not handle.
    if (delta.y() == 0 && delta.x() != 0) return Window::wheelEvent(event);
    // Only a single notch moves the thumb; a faster turn (two notches in one message) or a
    // fraction of a notch moves nothing, yet is reported as a change all the same.
    if (delta.y() == 120)
        SetPos(m_bVertical ? m_nPos - 1 : m_nPos + 1);
    else if (delta.y() == -120)
        SetPos(m_bVertical ? m_nPos + 1 : m_nPos - 1);
    Post(WM_SLIDER_CHANGED);
    event->accept();
}

// ---- keys and focus -----------------------------------------------------------------------------

void CBitmapSlider::StepKey(int nNewPos) {
    // SetPos goes first so that the report carries the clamped position. Page Up from 5 with a
    // page of 13 asks for -8 and reports 0; at an end of the range the key is still reported.
    SetPos(nNewPos);
    Post(WM_SLIDER_CHANGED);
}

void CBitmapSlider::keyPressEvent(QKeyEvent* event) {
    int next;
    switch (event->key()) {
        case Qt::Key_PageUp:
            next = m_nPos - m_nPage;
            break;
        case Qt::Key_PageDown:
            next = m_nPos + m_nPage;
            break;
        case Qt::Key_End:
            next = m_nMax;
            break;
        case Qt::Key_Home:
            next = m_nMin;
            break;
        case Qt::Key_Left:
        case Qt::Key_Up:
            next = m_nPos - 1;
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            next = m_nPos + 1;
            break;
        default:
            // Other keys go on to the dialog (Enter, Escape and the like).
            return Window::keyPressEvent(event);
    }
    // Accepted before the enabled check, so a disabled slider swallows its own keys instead of
    // letting the arrows reach the parent.
    event->accept();
    if (!m_bEnable || !m_cut.KeyActs(event)) return;
    StepKey(next);
}

void CBitmapSlider::focusInEvent(QFocusEvent* event) {
    Window::focusInEvent(event);
    if (m_pBuddy) m_pBuddy->SetHighlight(true);
    m_bFocus = true;
    // Posted although the position has not changed: gaining the focus alone makes the slider
    // report where it stands.
    Post(WM_SLIDER_TRACKING);
    Redraw();
}

// Mirrors focusInEvent for the look and the buddy's highlight, but posts no message.
void CBitmapSlider::focusOutEvent(QFocusEvent* event) {
    Window::focusOutEvent(event);
    m_bFocus = false;
    if (m_pBuddy) m_pBuddy->SetHighlight(false);
    Redraw();
}

// ---- images -------------------------------------------------------------------------------------

bool CBitmapSlider::LoadImage(int id, QImage* out) {
    // The interface language is read at each load, so images already loaded keep their language
    // until they are set again. *out is written only on success, and its 32-bit format is what
    // MakeMask needs to walk the lines as QRgb.
    const Resources& res = Resources::global();
    if (id == 0 || !res.hasImage(ImageType::Bitmap, id)) return false;
    QImage image = res.bitmapImage(id, languageFor(ChineseUi.load() != 0));
    if (image.isNull()) return false;
    *out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return true;
}

// Expects an image in the format LoadImage produces. The mask starts fully clear, meaning nothing
// is transparent, and only matching pixels are marked.
void CBitmapSlider::MakeMask(Image* img, COLORREF clrTrans, int sampleX, int sampleY) {
    QImage& image = img->image;
    img->mask = QImage(image.size(), QImage::Format_ARGB32_Premultiplied);
    img->mask.fill(Qt::transparent);
    QRgb key;
    // SampleColor has its top byte set, which an ordinary red-green-blue COLORREF leaves zero, so
    // it cannot be mistaken for a real colour.
    if (clrTrans == SampleColor) {
        // A sample point outside the image names no colour: nothing is transparent.
        if (!image.valid(sampleX, sampleY)) return;
        key = image.pixel(sampleX, sampleY) & 0xFFFFFF;
    } else {
        // COLORREF keeps red in the low byte and QRgb keeps it in the third, so the colour is
        // rebuilt: 0x0000FF becomes the key 0xFF0000.
        key = qRgb(GetRValue(clrTrans), GetGValue(clrTrans), GetBValue(clrTrans)) & 0xFFFFFF;
    }
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        auto* maskLine = reinterpret_cast<QRgb*>(img->mask.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Only opaque pixels match, because premultiplied storage scales the colour of the
            // others and the comparison would not mean the same colour.
            if ((line[x] & 0xFFFFFF) == key && qAlpha(line[x]) == 255) {
                maskLine[x] = 0xFFFFFFFF;
                // Cleared, so that OR-ing the image later adds nothing there.
                line[x] = 0;
            }
        }
    }
}

// Draws the piece of the image that starts at source and has the size of dest, without scaling.
void CBitmapSlider::DrawImage(QPainter& painter, const QImage& image, const QImage* mask,
                              const QRect& dest, QPoint source) {
    if (image.isNull() || dest.isEmpty()) return;
    const QRect from(source, dest.size());
    if (mask == nullptr || mask->isNull()) {
        painter.drawImage(dest.topLeft(), image, from);
        return;
    }
    // What lies under the mask's pixels stays; elsewhere the image covers it (a pixel the mask
    // leaves but the image has cleared shows black, as AND-ing then OR-ing would give).
    QImage part = image.copy(from).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < part.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(part.scanLine(y));
        for (int x = 0; x < part.width(); ++x) {
            const int mx = from.x() + x;
            const int my = from.y() + y;
            // The mask may be smaller than the image, as when the thumb borrows the disabled
            // thumb's mask; outside it the image covers.
            const bool keep = mask->valid(mx, my) && qAlpha(mask->pixel(mx, my)) != 0;
            line[x] = keep ? 0 : (line[x] | 0xFF000000);
        }
    }
    painter.drawImage(dest.topLeft(), part);
}

bool CBitmapSlider::SetBitmapChannel(int nChannelID, int nActiveID, bool bTransparent,
                                     COLORREF clrpTransColor, int iTransPixelX, int iTransPixelY) {
    // Removing the channel keeps the window's size and m_nWidth and m_nHeight, so the thumb still
    // has its travel.
    if (nChannelID == 0) {
        m_bChannelLoaded = false;
        m_Channel = {};
        m_ChannelActive = {};
        m_bChannelActive = false;
        Redraw();
        return true;
    }
    // Everything is loaded aside first: a missing image leaves the slider as it was.
    Image channel;
    if (!LoadImage(nChannelID, &channel.image)) return false;
    if (bTransparent) MakeMask(&channel, clrpTransColor, iTransPixelX, iTransPixelY);
    Image active;
    if (nActiveID != 0) {
        if (!LoadImage(nActiveID, &active.image)) return false;
        if (bTransparent) MakeMask(&active, clrpTransColor, iTransPixelX, iTransPixelY);
        // The active channel is drawn over the plain one: a face of another size is refused.
        if (active.image.size() != channel.image.size()) return false;
    }
    // Nothing below can fail, so the old images are replaced only after both loads and the size
    // check have passed.
    m_Channel = std::move(channel);
    m_ChannelActive = std::move(active);
    m_bChannelActive = nActiveID != 0;
    m_nWidth = m_Channel.image.width();
    m_nHeight = m_Channel.image.height();

    resize(m_nWidth, m_nHeight);
    m_rcClient = rect();
    m_bTransparentChannel = bTransparent;
    m_bChannelLoaded = true;
    // What a transparent slider shows through is the parent's.
    if (QWidget* parent = parentWidget()) parent->update(geometry());
    Redraw();
    return true;
}

bool CBitmapSlider::SetBitmapThumb(int nThumbID, int nActiveID, bool bTransparent,
                                   COLORREF clrpTransColor, int iTransPixelX, int iTransPixelY) {
    // m_nThumbID is -1 while no thumb is loaded, so an id of 0 gets past this test, and a removed
    // thumb can be loaded again under its old id.
    if (nThumbID == m_nThumbID) return true;
    if (nThumbID == 0) {
        m_bThumbLoaded = false;
        m_Thumb = {};
        m_ThumbActive = {};
        m_bThumbActive = false;
        m_nThumbID = -1;
        Redraw();
        return true;
    }
    Image thumb;
    if (!LoadImage(nThumbID, &thumb.image)) return false;
    if (bTransparent) MakeMask(&thumb, clrpTransColor, iTransPixelX, iTransPixelY);
    Image active;
    if (nActiveID != 0) {
        if (!LoadImage(nActiveID, &active.image)) return false;
        if (bTransparent) MakeMask(&active, clrpTransColor, iTransPixelX, iTransPixelY);
    }
    // Replaces the mask along with the image, so a mask put there by SetBitmapThumbDisabled is
    // lost. Call that method after this one.
    m_Thumb = std::move(thumb);
    m_ThumbActive = std::move(active);
    m_bThumbActive = nActiveID != 0;
    // The plain thumb alone sets the size used for mapping; the active one is drawn into the same
    // rectangle.
    m_nThumbWidth = m_Thumb.image.width();
    m_nThumbHeight = m_Thumb.image.height();
    // Without a channel the travel comes from the window's size at this moment, so give the window
    // its size first.
    if (!m_bChannelLoaded) {
        m_rcClient = rect();
        m_nWidth = m_rcClient.width();
        m_nHeight = m_rcClient.height();
    }
    m_bTransparentThumb = bTransparent;
    m_bThumbLoaded = true;
    m_nThumbID = nThumbID;
    if (QWidget* parent = parentWidget()) parent->update(geometry());
    Redraw();
    return true;
}

bool CBitmapSlider::SetBitmapThumbDisabled(int nID) {
    Image disabled;
    if (!LoadImage(nID, &disabled.image)) return false;
    MakeMask(&disabled, SampleColor, 0, 0);
    m_ThumbDisabled = std::move(disabled.image);
    // One mask now cuts both thumbs, so the disabled bitmap needs the same outline as the normal
    // one. It applies only when the thumb was set as transparent.
    m_Thumb.mask = std::move(disabled.mask);
    return true;
}

// ---- painting -----------------------------------------------------------------------------------

void CBitmapSlider::paintEvent(QPaintEvent*) {
    QPainter target(this);
    const QRect client = rect();
    // A transparent channel shows the parent through it; an opaque one starts from the ground.
    MemDC dc(&target, client, m_bTransparentChannel);
    QPainter& p = *dc;
    const int pixel = Pos2Pixel(m_nPos);
    // Disabled with its window, the slider shows its images dimmed, the position kept.
    const bool windowEnabled = isEnabled();
    // Dims by the window's enabled state alone; a slider switched off through Enable keeps its
    // channel undimmed.
    const auto look = [windowEnabled](const QImage& image) {
        return windowEnabled ? image : platform::dimmedFace(image);
    };

    if (m_bChannelLoaded) {
        const QImage* mask = m_bTransparentChannel ? &m_Channel.mask : nullptr;
        const QRect whole(0, 0, m_nWidth, m_nHeight);
        if (m_bChannelActive && m_bEnable) {
            // The active image up to the thumb, the channel beyond it.
            const QImage* activeMask = m_bTransparentChannel ? &m_ChannelActive.mask : nullptr;
            // Unclamped positions can map outside the slider. With a height of 200, pixel 219
            // becomes 200, which leaves the second part empty, and DrawImage skips it.
            const int split = std::clamp(pixel, 0, m_bVertical ? m_nHeight : m_nWidth);
            const QRect before =
                m_bVertical ? QRect(0, 0, m_nWidth, split) : QRect(0, 0, split, m_nHeight);
            const QRect after = m_bVertical ? QRect(0, split, m_nWidth, m_nHeight - split)
                                            : QRect(split, 0, m_nWidth - split, m_nHeight);
            DrawImage(p, look(m_ChannelActive.image), activeMask, before, before.topLeft());
            DrawImage(p, look(m_Channel.image), mask, after, after.topLeft());
        } else {
            DrawImage(p, look(m_Channel.image), mask, whole, {0, 0});
        }
    }

    const QRect thumbRect = GetThumbRect();
    const QImage* thumbMask = m_bTransparentThumb ? &m_Thumb.mask : nullptr;
    // The normal or active thumb needs both enabled states. Otherwise the disabled bitmap is
    // preferred, drawn as loaded and without dimming.
    if (m_bThumbLoaded && m_bEnable && windowEnabled) {
        const bool active = m_bThumbActive && (m_bLButtonDown || m_bFocus);
        const Image& thumb = active ? m_ThumbActive : m_Thumb;
        const QImage* mask = m_bTransparentThumb ? &thumb.mask : nullptr;
        DrawImage(p, thumb.image, mask, thumbRect, {0, 0});
    } else if (!m_ThumbDisabled.isNull()) {
        DrawImage(p, m_ThumbDisabled, thumbMask, thumbRect, {0, 0});
    } else if (m_bThumbLoaded) {
        // No disabled thumb: the thumb dimmed, so the position still shows.
        DrawImage(p, platform::dimmedFace(m_Thumb.image), thumbMask, thumbRect, {0, 0});
    }
}
