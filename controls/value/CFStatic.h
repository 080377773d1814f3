#pragma once
// The response graph: the magnitude response of one channel's equaliser on a logarithmic
// frequency axis (20 Hz to 20 kHz) and a linear gain axis (+12 dB to -12 dB), with a numbered
// handle on every filter, the shaded response and settings text of the selected filter and, for
// an output, the curves of the other outputs the user chose to see. The user edits the filters by
// dragging their handles; the graph reports the edits to its notify window at most every 200 ms.
//
// The graph only draws what the channel records and their filters keep (curve points, handle,
// side-handle and label rectangles) and turns mouse moves into the filters' own drag operations
// (CFilter::HitTest, OnDrag, OnMouseMove); it never computes a response or a setting itself.
//
// Modes: 0 the empty grid, 1 the effect block, 2 a microphone input, 3 a music input, 4 an
// output. Any other mode draws nothing and ignores the mouse.
//
// Painting: every picture is composed in an off-screen image of the client size (the background,
// then the mode picture over the plot rectangle) and shown in one copy. Redraw composes the mode
// picture at once, so the selection it resolves and the curves it recomputes are current when it
// returns; the window then shows the image at its next paint.
//
// Threads: user-interface thread only. The I/O worker scans the same filters, so the graph holds
// ModelMutex() while it reads filters and curve points and while a drag writes them.
#include "controls/value/GestureCut.h"
#include "platform/Gdi.h"
#include "platform/Window.h"

#include <QCursor>
#include <QImage>

#include <QRgb>
#include <QString>

#include <array>
#include <vector>

class CEffect_Data;
class CFilter;
class CKTVEQ;
class CKTV_Data;
class CKTV_MicRoute;
class CKTV_MusicRoute;
class CKTV_OutData;
class CKTV_OutRoute;
class CMIC_InData;
class CMusic_InData;
class QPainter;

class CCFStatic : public platform::Window {
    Q_OBJECT

public:
    using CPoint = platform::CPoint;
    using CRect = platform::CRect;

    // The timer that reports drags to the notify window, and its period.
    static constexpr unsigned kNotifyTimerId = 3;
    static constexpr unsigned kNotifyPeriodMs = 200;
    // Insets of the plot rectangle in the client rectangle.
    static constexpr int kPlotLeft = 40;
    static constexpr int kPlotTop = 10;
    static constexpr int kPlotRight = 10;
    static constexpr int kPlotBottom = 20;
    static constexpr int kGridLines = 27;
    // Music inputs show and handle their first 15 filters only.
    static constexpr int kMusicFilterLimit = 15;
    // The watermark of the output picture and where its top-left corner goes.
    static constexpr int kWatermarkBitmap = 1268;
    static constexpr CPoint kWatermarkAt{256, 80};

    explicit CCFStatic(QWidget* parent = nullptr);
    ~CCFStatic() override;

    // --- binding and modes
    void SetNotifyWnd(platform::Window* window);
    // Takes the data set's effect block and routes, lays the plot out and gives the plot rectangle
    // to the channels of the kind: 3 the music inputs, 4 the outputs (1 the effect block and 2 the
    // microphone inputs, so that those modes draw and drag on this plot too).
    void BindData(CKTV_Data* data, int kind);
    void SelectEffect();
    void SelectMicChannel(int i);
    void SelectMusicChannel(int i);
    void SelectOutputChannel(int i);
    void SetMode(int mode);
    int GetMode() const { return m_nMode; }
    // Composes the picture of the current mode now. index 0 or more forces filter index as the
    // selected one (modes 3 and 4 keep it selected); -1 keeps the selection.
    void Redraw(int index);
    // Repaints without erasing, then enables or disables the window.
    virtual void Enable(int enable);
    // Forgets the selection, enables or disables the graph and draws it at once.
    void Reset(int enable);

    // Set when the left button is released, cleared when it is pressed; the notify window clears
    // it once it has handled the report of a release (until then the report repeats every tick).
    int m_bReleased = 0;

    // --- state, for the owner and for tests
    CFilter* GetSelFilter() const { return m_pSelFilter; }
    CKTVEQ* GetEq() const { return m_pEQ; }
    int GetItem() const { return m_nItem; }
    int GetChannelCode() const { return m_nChannelCode; }
    int GetDataKind() const { return m_nDataKind; }
    int IsHit() const { return m_bHit; }
    int IsChanged() const { return m_bChanged; }
    int IsPending() const { return m_bPending; }
    const CRect& GetPlotRect() const { return m_rcPlot; }
    const CRect& GetClientRect() const { return m_rcClient; }
    int GetGridX(int k) const;
    // The last composed picture (client size; null before the first).
    const QImage& Picture() const { return m_picture; }
    // The filter labels and the settings text of the last mode picture, in drawing order.
    struct DrawnText {
        CRect rect;
        QString text;
        QRgb colour = 0;
        unsigned format = 0;  // DT_ flags
    };
    const std::vector<DrawnText>& LastTexts() const { return m_texts; }

    // The picture of the background alone, then the mode picture: what a paint shows.
    void PaintNow();

protected:
    bool event(QEvent* event) override;
    void onTimer(unsigned id) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // --- geometry (CFStaticPaint.cpp)
    void Layout();
    // --- pictures (CFStaticPaint.cpp); each paints over the plot rectangle of m_picture
    bool BeginPicture(QPainter& painter);
    void ComposeAll();  // background and mode picture into m_picture
    void DrawBackground(QPainter& p);
    void DrawModePicture(QPainter& p);
    void DrawEmptyPicture(QPainter& p);
    void DrawInputPicture(QPainter& p);  // modes 1 and 2
    void DrawMusicPicture(QPainter& p);
    void DrawOutputPicture(QPainter& p);
    void DrawPlotFrame(QPainter& p, platform::COLORREF border);
    void DrawGrid(QPainter& p);
    void DrawArea(QPainter& p, const CFilter* filter);
    void DrawLabels(QPainter& p, int count, int highlighted, bool accent);
    void DrawSideHandles(QPainter& p, const CFilter* filter, platform::COLORREF outline);
    void DrawSettings(QPainter& p, CFilter* filter, platform::COLORREF colour);
    // The forced index when it names a filter of the shown equaliser, else -1.
    int ForcedIndex() const;
    int ShownFilterCount() const;  // the filters the mouse and the labels reach

    // --- mouse (CFStaticMouse.cpp)
    void OnMouseMove(CPoint p);
    void OnLButtonDown(CPoint p);
    void OnLButtonUp(CPoint p);
    // A drag whose release was lost ends where it stands, as a release there would.
    void EndDrag();
    // The move over a selected crossover filter; false when it let the filter go.
    bool OnCrossoverMove(CPoint p, CPoint last);
    // Band drag step: the result of the drag operation, pending and redraw when it changed.
    void BandDragStep(CPoint p);
    void SideDragStep(CPoint p);
    bool SearchHandles(CPoint p);
    void OnSetCursor();
    // The limit filters of the crossover handling: the shown channel's high-pass and low-pass.
    CFilter* LimitHpf() const;
    CFilter* LimitLpf() const;

    platform::WindowRef m_pNotifyWnd;
    CKTV_Data* m_pData = nullptr;
    CEffect_Data* m_pEffect = nullptr;
    CKTV_MicRoute* m_pMicRoute = nullptr;
    CMIC_InData* m_pMic = nullptr;
    CKTV_MusicRoute* m_pMusicRoute = nullptr;
    CMusic_InData* m_pMusic = nullptr;
    CKTV_OutRoute* m_pOutRoute = nullptr;
    CKTV_OutData* m_pOutput = nullptr;
    CKTVEQ* m_pEQ = nullptr;
    CFilter* m_pSelFilter = nullptr;
    QCursor m_hCursorMove;
    QCursor m_hCursorWE;
    QCursor m_hCursorNS;
    std::array<int, kGridLines> m_nGridX{};
    CRect m_rcClient;
    CRect m_rcPlot;
    int m_bHit = 0;
    int m_bChanged = 0;
    int m_bPending = 0;
    int m_nItem = 0;
    int m_nForced = -1;
    int m_nMode = 0;
    int m_nDataKind = 0;
    int m_nChannelCode = 0;
    int m_nOutput = 0;
    // Where the pointer was at the previous move: a crossover handle the pointer enters is
    // ready to be grabbed, also when its filter was selected by an edit rather than by the pointer.
    CPoint m_ptLastMove{-1000, -1000};
    CGestureCut m_cut;

    QImage m_picture;
    std::vector<DrawnText> m_texts;
};
