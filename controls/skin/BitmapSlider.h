#pragma once
// The skinned slider of every panel: a channel bitmap with a thumb bitmap that the user drags,
// clicks, steps with the keyboard or turns with the mouse wheel. It keeps an integer position in
// 0..maximum and reports to its parent Window by posted messages, each with the control id in
// wParam and the raw position in lParam:
//   WM_SLIDER_TRACKING  when it gains the focus, and at the next tick of its 50 ms timer 5 after
//                       the position moved during a press (at most one per tick while dragging);
//   WM_SLIDER_CHANGED   on the left-button release, after each arrow, Page Up/Down, Home or End
//                       key and after each wheel message (also when the thumb did not move);
// and, while mouse-over reports are on and no drag is under way, sends WM_CONTROL_MOUSEOVER
// (mouse-key flags, control id) when the pointer reaches a new point over it.
//
// A panel converts between the raw position and the value it shows through the value mode
// (SetValue / GetValue), and may bind a numeric edit (SetBuddy) whose highlight follows the
// slider's focus; the edit in turn shows its own focus on the slider (SetFocusState). A filter of
// the model moves a bound slider through CFilterSliderSink (frequency or gain code).
//
// The slider's own enabled state (Enable) is separate from the window's: a disabled slider shows
// its disabled thumb (its thumb dimmed where it has none) and ignores mouse buttons and keys, yet
// the wheel still moves it. With its window disabled the slider shows channel and thumb dimmed
// (platform::dimmedFace), the position kept.
//
// Whatever takes the input before a drag's release (see controls/value/GestureCut.h) ends the
// drag where the thumb stands, reported as a release there would be; a key held across it steps
// no more until pressed again.
//
// Images: a channel (and optionally an active channel, shown from the start of the travel up to
// the thumb) and a thumb (and optionally an active thumb, shown while dragging or focused), each
// drawn opaque or through a mask of one transparent colour. The window takes the channel's size.
#include "controls/value/GestureCut.h"
#include "controls/value/NumEditPartner.h"
#include "model/FilterSliderSink.h"
#include "platform/Gdi.h"
#include "platform/Window.h"

#include <QCursor>
#include <QImage>
#include <QPointer>
#include <QRect>

#include <optional>

class CNumEdit;

class CBitmapSlider : public platform::Window, public CFilterSliderSink, public CNumEditPartner {
    Q_OBJECT

public:
    static constexpr unsigned TrackingTimer = 5;
    static constexpr unsigned TrackingPeriodMs = 50;
    // A transparent colour of this value takes the colour of the image's sample pixel.
    static constexpr platform::COLORREF SampleColor = 0xFF000000;

    explicit CBitmapSlider(QWidget* parent = nullptr);
    ~CBitmapSlider() override;

    // ---- range and position ----
    // maximum := nMax. The minimum stays 0 (a minimum given here is kept aside and never used);
    // the position is not re-clamped.
    void SetRange(int nMin, int nMax, bool bRedraw = false);
    void SetRangeMin(int nMin);
    void SetRangeMax(int nMax, bool bRedraw = false);
    int GetRangeMin() const { return m_nMin; }
    int GetRangeMax() const { return m_nMax; }
    // Clamped to the maximum, then to the minimum; redraws.
    void SetPos(int nPos);
    int GetPos() const { return m_nPos; }
    // Returns the previous page (the step of Page Up and Page Down).
    int SetPageSize(int nSize);
    int GetPageSize() const { return m_nPage; }
    int GetReversePos() const { return m_nMax - m_nPos; }
    // position := maximum - nPos, not clamped; redraws.
    void SetReversePos(int nPos);

    // ---- values ----
    // Value modes: 10 (value = maximum - position + 80), 33 (value = position), 34 (value =
    // position + 20); any other (0, 1, 2 included) value = maximum - position. Modes 1 and 2 also
    // place the thumb by frequency (SetFrequency).
    void SetValueMode(int nMode) { m_nValueMode = nMode; }
    int GetValueMode() const { return m_nValueMode; }
    // The position for the value through the mode, not clamped; repaints at once.
    void SetValue(int nValue) override;
    int GetValue() const;
    // Modes 1 and 2: the position of the frequency-grid point nearest to the frequency (mode 1:
    // maximum - index; mode 2: maximum + 192 - index, the grid from 5000 Hz up); other modes
    // leave the position. Then clamped as SetPos; redraws.
    void SetFrequency(int nFreqHz);
    // The filter's report of a new frequency: SetFrequency with the whole Hz.
    void SetValueFromDouble(double frequency) override;
    // The grid frequency of the position (modes as SetFrequency). In mode 1 a position of 136
    // first becomes 135.
    double GetFrequency();

    // ---- geometry ----
    // The thumb's centre keeps at least the margin plus half the thumb from each edge.
    void SetMargin(int nLeft, int nTop, int nRight, int nBottom);
    void SetMarginLeft(int nMargin) { m_nMarginLeft = nMargin; }
    void SetMarginTop(int nMargin) { m_nMarginTop = nMargin; }
    void SetMarginRight(int nMargin) { m_nMarginRight = nMargin; }
    void SetMarginBottom(int nMargin) { m_nMarginBottom = nMargin; }
    // 1 vertical (the minimum at the top), 0 horizontal (the minimum at the left); no redraw.
    void SetVertical(bool bVertical) { m_bVertical = bVertical; }
    bool IsVertical() const { return m_bVertical; }

    // ---- state ----
    // The slider's own enabled state; disabling ends a drag. Redraws.
    void Enable(bool bEnable);
    bool IsEnable() const { return m_bEnable; }
    // The focused look (the active thumb); redraws when it changes. The buddy edit calls it.
    void SetFocusState(bool bFocused) override;
    bool IsFocused() const { return m_bFocus; }
    bool IsDragging() const { return m_bLButtonDown; }
    void EnableMouseMoveNotify(bool bEnable) { m_bMouseMoveNotify = bEnable; }
    // The dotted focus rectangle option. The sliders of this program have opaque channels, on
    // which it shows nothing; it is kept as a setting only.
    void EnableFocusRect(bool bEnable, bool bRedraw = true);
    // The edit whose highlight follows the slider's focus (borrowed; null for none).
    void SetBuddy(CNumEdit* pBuddy);
    CNumEdit* GetBuddy() const;

    // ---- images ----
    // Loads the channel (and the active channel, 0 for none) of the interface language, with a
    // mask when transparent (the transparent colour, or the sample pixel's colour for
    // SampleColor); the window takes the channel's size. A channel id of 0 removes the channel.
    // false, and nothing changes, when an image does not exist.
    bool SetBitmapChannel(int nChannelID, int nActiveID = 0, bool bTransparent = false,
                          platform::COLORREF clrpTransColor = SampleColor, int iTransPixelX = 0,
                          int iTransPixelY = 0);
    // The same for the thumb and the active thumb; the window keeps its size. The id of the
    // loaded thumb returns at once, whatever the other arguments; 0 removes the thumb.
    bool SetBitmapThumb(int nThumbID, int nActiveID = 0, bool bTransparent = false,
                        platform::COLORREF clrpTransColor = SampleColor, int iTransPixelX = 0,
                        int iTransPixelY = 0);
    // The thumb shown while disabled; the thumb's mask is made again from it (transparent: its
    // top-left pixel's colour), so both share one mask. No redraw.
    bool SetBitmapThumbDisabled(int nID);
    bool IsChannelLoaded() const { return m_bChannelLoaded; }
    bool IsThumbLoaded() const { return m_bThumbLoaded; }
    int GetThumbID() const { return m_nThumbID; }
    QSize GetThumbSize() const { return {m_nThumbWidth, m_nThumbHeight}; }
    QSize GetDrawSize() const { return {m_nWidth, m_nHeight}; }

    // ---- mapping (the thumb's centre pixel along the travel) ----
    int Pos2Pixel(int nPos) const;
    int Pixel2Pos(int nPixel) const;
    // The rectangle the thumb is drawn in at the current position.
    QRect GetThumbRect() const;

protected:
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override;
    bool event(QEvent* event) override;
    void onTimer(unsigned id) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Image {
        QImage image;  // transparent pixels cleared when masked
        QImage mask;   // white where the image is transparent, clear elsewhere
        bool isNull() const { return image.isNull(); }
    };
    static bool LoadImage(int id, QImage* out);
    // Marks the pixels of the transparent colour in a mask and clears them in the image.
    static void MakeMask(Image* img, platform::COLORREF clrTrans, int sampleX, int sampleY);
    // Draws a part of an image: through the mask when masked, else a plain copy.
    static void DrawImage(QPainter& painter, const QImage& image, const QImage* mask,
                          const QRect& dest, QPoint source);

    double Travel() const;
    int ClampCoordinate(int coordinate) const;
    int Coordinate(const QPoint& point) const { return m_bVertical ? point.y() : point.x(); }
    void Redraw() { update(); }
    void Post(unsigned msg);
    void StepKey(int nNewPos);
    // The drag ends: WM_SLIDER_CHANGED when it moved the thumb, the tracking timer stops.
    void EndDrag();

    QPointer<CNumEdit> m_pBuddy;
    int m_nValueMode = 0;
    std::optional<QCursor> m_hCursor;
    bool m_bUseHandCursor = true;
    bool m_bMouseMoveNotify = false;
    QPoint m_ptLastMouse{0, 0};

    int m_nMax = 100;
    int m_nMin = 0;
    int m_nMinAside = 0;  // a minimum given to SetRange, kept and never used
    int m_nPos = 0;
    int m_nPage = 13;

    QRect m_rcClient;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nThumbWidth = 0;
    int m_nThumbHeight = 0;
    int m_nMarginLeft = 0;
    int m_nMarginRight = 0;
    int m_nMarginTop = 0;
    int m_nMarginBottom = 0;

    int m_nMouseOffset = 0;
    bool m_bMouseMoved = false;  // the position changed since the last tracking report
    bool m_bVertical = true;
    bool m_bChannelActive = false;
    bool m_bThumbActive = false;
    bool m_bTransparentChannel = false;
    bool m_bTransparentThumb = false;
    bool m_bThumbLoaded = false;
    bool m_bChannelLoaded = false;
    bool m_bLButtonDown = false;  // dragging
    bool m_bDragMoved = false;    // the drag has moved the thumb
    CGestureCut m_cut;
    bool m_bFocus = false;
    bool m_bFocusRect = true;
    bool m_bEnable = true;

    Image m_Channel;
    Image m_ChannelActive;
    Image m_Thumb;
    Image m_ThumbActive;
    QImage m_ThumbDisabled;
    int m_nThumbID = -1;
};
