#pragma once
// The dynamics-curve graph: the static transfer curve of an output channel's limiter, output
// level against input level, both from -30 to +12 on the 420-step scale of the limiter threshold
// code (0.1 per step). The curve runs at unity gain up to the threshold and flat above it; its
// knee is a dot the user drags up and down to set the threshold. A drag shows the new threshold in
// two bound spin and edit pairs, highlights the edits and sets the output's limiter threshold
// (which copies it to the output's link group and marks the limiter unit for sending).
//
// Mode 3 (the limiter curve) is the only mode that draws and handles the mouse.
//
// Binding: each pair is a numeric spin and its typed numeric edit on the limiter page, borrowed
// (a control that is destroyed first is simply no longer updated).
//
// Threads: user-interface thread only; the output is read and written under ModelMutex().
#include "controls/value/GestureCut.h"
#include "platform/Gdi.h"
#include "platform/Window.h"

#include <QCursor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRgb>

#include <QPointer>

#include <cstdint>

class CKTV_Data;
class CNumEdit;
class CNumSpin;
class CKTV_OutData;
class QPainter;

class CCOM_EXT_LIMStatic : public platform::Window {
    Q_OBJECT

public:
    using CPoint = platform::CPoint;
    using CRect = platform::CRect;

    static constexpr int kLimiterMode = 3;
    static constexpr int kThresholdSteps = 420;  // codes 0..420: -30 to +12 in 0.1 steps
    // Insets of the plot rectangle in the client rectangle.
    static constexpr int kPlotLeft = 20;
    static constexpr int kPlotTop = 5;
    static constexpr int kPlotRight = 10;
    static constexpr int kPlotBottom = 15;

    explicit CCOM_EXT_LIMStatic(QWidget* parent = nullptr);
    ~CCOM_EXT_LIMStatic() override;

    // --- set-up, in the order the pages call them
    void Layout();
    // Stores the mode; the limiter mode also takes its scales from the plot. Does not redraw.
    void SetMode(int mode);
    void SetData(CKTV_Data* data);
    // The output of that index, its limiter codes and its curve colour; draws at once. An index
    // the data set has no output for selects none (scales and grid only) and keeps the colour.
    void SelectChannel(int index);
    // Reads the selected output's limiter codes again and draws at once.
    void Refresh();
    void BindFirstControls(CNumSpin* spin, CNumEdit* edit);
    void BindSecondControls(CNumSpin* spin, CNumEdit* edit);

    // --- state, for the owner and for tests
    int GetMode() const { return m_nMode; }
    int GetChannel() const { return m_nChannel; }
    CKTV_OutData* GetOutput() const { return m_pOutput; }
    int GetThreshold() const { return m_nThreshold; }
    QRgb GetCurveColor() const { return m_crCurve; }
    const CRect& GetPlotRect() const { return m_rcPlot; }
    const CRect& GetKneeRect() const { return m_rcKnee; }
    QPointF GetKnee() const { return m_ptKnee; }
    QPointF GetEnd() const { return m_ptEnd; }
    double GetScaleX() const { return m_dScaleX; }
    double GetScaleY() const { return m_dScaleY; }
    int IsOverKnee() const { return m_bOverKnee; }
    int IsDragging() const { return m_bDragging; }
    // How many pictures have been composed (a drag step that changes nothing draws none).
    int GetDrawCount() const { return m_drawCount; }
    const QImage& Picture() const { return m_picture; }

    // The picture, composed now and shown at the next paint.
    void Draw();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void OnSetCursor();
    void DragThreshold(CPoint p);
    void CopyLimiterRecord();
    void DrawPicture(QPainter& p);

    CKTV_Data* m_pData = nullptr;
    CKTV_OutData* m_pOutput = nullptr;
    std::int16_t m_nThreshold = 0;
    std::int16_t m_nAttack = 0;
    std::int16_t m_nRelease = 0;
    QPointF m_ptStart;
    QPointF m_ptKnee;
    QPointF m_ptEnd;
    QPointF m_ptDashStart;
    double m_dScaleY = 0.0;
    double m_dScaleX = 0.0;
    CRect m_rcClient;
    CRect m_rcPlot;
    CRect m_rcKnee;
    int m_nMode = 0;
    int m_nChannel = -1;
    QFont m_font;
    QCursor m_hCursor;
    int m_bHit = 0;
    int m_bDragging = 0;
    CGestureCut m_cut;
    int m_bOverKnee = 0;
    QPointer<CNumSpin> m_pSpin1;
    QPointer<CNumEdit> m_pEdit1;
    QPointer<CNumSpin> m_pSpin2;
    QPointer<CNumEdit> m_pEdit2;
    QRgb m_crCurve = qRgba(0, 0, 0, 255);
    QImage m_picture;
    int m_drawCount = 0;
};
