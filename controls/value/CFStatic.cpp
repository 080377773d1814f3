// CCFStatic: construction, binding to the data set, channel and mode selection, the report timer
// and the focus report. The pictures are in CFStaticPaint.cpp, the mouse in CFStaticMouse.cpp.
#include "controls/value/CFStatic.h"

#include "controls/value/ControlMessages.h"
#include "model/Effect_Data.h"
#include "model/KTV_Data.h"
#include "model/ParameterImage.h"

#include <QFocusEvent>
#include <QPainter>

#include <mutex>

CCFStatic::CCFStatic(QWidget* parent)
    : platform::Window(parent),
      m_hCursorMove(Qt::SizeAllCursor),
      m_hCursorWE(Qt::SizeHorCursor),
      m_hCursorNS(Qt::SizeVerCursor) {
    // Hover changes the cursor and the selection, so moves matter without a button held.
    setMouseTracking(true);
    // A static control is no tab stop; it takes the focus only when pressed.
    setFocusPolicy(Qt::NoFocus);
    // Qt no longer clears the widget before a paint, so paintEvent has to cover every pixel
    // itself: all black before the first binding, afterwards the picture plus black strips where
    // the window has outgrown it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(platform::makeFont(QStringLiteral("Arial"), 14));
}

CCFStatic::~CCFStatic() {
    m_pNotifyWnd = platform::WindowRef();
}

// ---------------------------------------------------------------------------------------------
// Binding and modes

void CCFStatic::SetNotifyWnd(platform::Window* window) {
    m_pNotifyWnd = platform::WindowRef(window);
}

// Keeps plain pointers into the data set, so the data must outlive the binding or be replaced by
// another call. No channel is chosen here; one of the Select methods points m_pEQ at an equaliser.
void CCFStatic::BindData(CKTV_Data* data, int kind) {
    m_pData = data;
    m_pEffect = data != nullptr ? data->GetEffectData() : nullptr;
    m_pMicRoute = data != nullptr ? &data->GetMicRoute() : nullptr;
    m_pMusicRoute = data != nullptr ? &data->GetMusicRoute() : nullptr;
    m_pOutRoute = data != nullptr ? &data->GetOutRoute() : nullptr;
    // Runs before the switch because the cases hand m_rcPlot on, and before the null test so that
    // an unbound graph still gets its grid and timer.
    Layout();
    if (data == nullptr) return;
    switch (kind) {
        case 1:
            m_pEffect->SetPlotRect(m_rcPlot);
            break;
        case 2:
            for (int i = 0; i < m_pMicRoute->GetSize(); ++i)
                m_pMicRoute->GetAt(i)->SetPlotRect(m_rcPlot);
            break;
        case 3:
            data->SetMusicPlotRect(m_rcPlot);
            break;
        case 4:
            data->SetOutputPlotRect(m_rcPlot);
            break;
        default:
            break;
    }
}

void CCFStatic::SelectEffect() {
    {
        std::lock_guard lock(ModelMutex());
        m_pEQ = m_pEffect != nullptr ? &m_pEffect->GetEQ() : nullptr;
    }
    m_nDataKind = 0;
    // The old selection belongs to the equaliser shown before; left in place, the redraw below
    // would shade its response in the new channel's picture.
    m_pSelFilter = nullptr;
    m_nMode = 1;
    m_nChannelCode = static_cast<int>(GraphChannelEffect);
    Redraw(-1);
}

void CCFStatic::SelectMicChannel(int i) {
    {
        std::lock_guard lock(ModelMutex());
        // Without a route or a record both pointers end up null; the picture then stops after
        // frame and grid, and the mouse code ignores moves.
        m_pMic = m_pMicRoute != nullptr ? m_pMicRoute->GetAt(i) : nullptr;
        m_pEQ = m_pMic != nullptr ? &m_pMic->GetEq() : nullptr;
    }
    // The data kind runs one below the mode: 0 to 3 here go with modes 1 to 4. SetMode changes the
    // mode alone.
    m_nDataKind = 1;
    m_pSelFilter = nullptr;
    m_nMode = 2;
    m_nChannelCode = static_cast<int>(GraphChannelMic(i));
    Redraw(-1);
}

void CCFStatic::SelectMusicChannel(int i) {
    {
        std::lock_guard lock(ModelMutex());
        m_pMusic = m_pMusicRoute != nullptr ? m_pMusicRoute->GetAt(i) : nullptr;
        m_pEQ = m_pMusic != nullptr ? &m_pMusic->GetEq() : nullptr;
    }
    m_nDataKind = 2;
    m_pSelFilter = nullptr;
    m_nMode = 3;
    m_nChannelCode = static_cast<int>(GraphChannelMusic(i));
    Redraw(-1);
}

void CCFStatic::SelectOutputChannel(int i) {
    {
        std::lock_guard lock(ModelMutex());
        m_pOutput = m_pOutRoute != nullptr ? m_pOutRoute->GetAt(i) : nullptr;
        m_pEQ = m_pOutput != nullptr ? &m_pOutput->GetEq() : nullptr;
    }
    m_pSelFilter = nullptr;
    m_nDataKind = 3;
    m_nMode = 4;
    m_nChannelCode = static_cast<int>(GraphChannelOutput(i));
    // DrawOutputPicture skips this index among the grey curves and draws this output last, in the
    // accent colour.
    m_nOutput = i;
    Redraw(-1);
}

void CCFStatic::SetMode(int mode) {
    m_nMode = mode;
    Redraw(-1);
}

void CCFStatic::Redraw(int index) {
    // The index outlives this call: each later paint applies it again until the next Redraw or
    // Reset. After Redraw(5) in mode 4 with more than five filters, filter 5 is selected again at
    // every paint until Redraw(-1). It is stored even when the mode test below returns early.
    m_nForced = index;
    if (m_nMode < 0 || m_nMode > 4) return;
    QPainter p;
    if (!BeginPicture(p)) return;
    DrawModePicture(p);
    p.end();
    update();
}

void CCFStatic::Enable(int enable) {
    update();
    setEnabled(enable != 0);
}

void CCFStatic::Reset(int enable) {
    // The forced index goes too: the paint below would otherwise select that filter again.
    m_nForced = -1;
    m_pSelFilter = nullptr;
    Enable(enable);
    PaintNow();
}

void CCFStatic::PaintNow() {
    ComposeAll();
    update();
}

void CCFStatic::ComposeAll() {
    QPainter p;
    if (!BeginPicture(p)) return;
    DrawBackground(p);
    DrawModePicture(p);
}

int CCFStatic::GetGridX(int k) const {
    return (k >= 0 && k < kGridLines) ? m_nGridX[static_cast<std::size_t>(k)] : 0;
}

// ---------------------------------------------------------------------------------------------
// Reports to the notify window

void CCFStatic::onTimer(unsigned id) {
    if (id != kNotifyTimerId || m_pNotifyWnd.get() == nullptr) return;
    // Many moves between two ticks leave one flag and so give one message. A pending edit goes
    // first: if the button was released meanwhile, this tick reports the edit and the next one the
    // release.
    if (m_bPending != 0) {
        m_bPending = 0;
        m_pNotifyWnd.postMessage(WM_GRAPH_CHANGED, static_cast<platform::WPARAM>(m_nItem),
                                 m_nChannelCode);
    } else if (m_bReleased != 0) {
        // Repeats every tick until the notify window clears m_bReleased.
        m_pNotifyWnd.postMessage(WM_GRAPH_CHANGED, static_cast<platform::WPARAM>(m_nItem),
                                 m_nChannelCode);
    }
}

void CCFStatic::focusOutEvent(QFocusEvent* event) {
    platform::Window::focusOutEvent(event);
    if (m_pNotifyWnd.get() != nullptr) m_pNotifyWnd.postMessage(WM_GRAPH_KILLFOCUS, 0, 0);
}
