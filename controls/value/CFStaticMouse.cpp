// CCFStatic: hover, press, drag and release, and the cursor. The graph finds the handle under the
// pointer and keeps each filter's pointer-state flags; the filter's own drag operations turn the
// pointer into settings (and mark the changed unit for sending).
#include "controls/value/CFStatic.h"

#include "model/Effect_Data.h"
#include "model/KTV_Data.h"
#include "model/ParameterImage.h"

#include <QMouseEvent>

#include <mutex>

namespace {

bool IsCrossover(const CFilter* f) {
    return f->GetKind() == CFilter::kHighPass || f->GetKind() == CFilter::kLowPass;
}

}  // namespace

bool CCFStatic::event(QEvent* event) {
    if (m_cut.Cuts(this, event)) EndDrag();
    return platform::Window::event(event);
}

void CCFStatic::mouseMoveEvent(QMouseEvent* event) {
    // The pointer is back with no button held: the drag's release went elsewhere.
    if (CGestureCut::ButtonGone(event)) EndDrag();
    OnMouseMove(CPoint(event->position().toPoint().x(), event->position().toPoint().y()));
    OnSetCursor();
    platform::Window::mouseMoveEvent(event);
}

void CCFStatic::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        OnLButtonDown(CPoint(event->position().toPoint().x(), event->position().toPoint().y()));
        OnSetCursor();
        event->accept();
        return;
    }
    platform::Window::mousePressEvent(event);
}

void CCFStatic::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        OnLButtonUp(CPoint(event->position().toPoint().x(), event->position().toPoint().y()));
        OnSetCursor();
        event->accept();
        return;
    }
    platform::Window::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Hover and drag

void CCFStatic::OnMouseMove(CPoint p) {
    if (m_nMode < 1 || m_nMode > 4 || m_pEQ == nullptr) return;
    std::lock_guard lock(ModelMutex());
    const CPoint last = m_ptLastMove;
    m_ptLastMove = p;
    CFilter* b = m_pSelFilter;
    if (b != nullptr && IsCrossover(b)) {
        if (OnCrossoverMove(p, last)) return;
        // Let go: the handle the pointer is on now is found by this same move, so that it can
        // be grabbed at once (the keyboard may have selected the other corner meanwhile).
        b = nullptr;
    }

    int hit = 0;
    bool search = true;
    if (b != nullptr) {
        // The selected filter's own handles come first, so that it stays selected where its
        // handle overlaps another.
        if (!b->GetHandleRect().PtInRect(p) && b->m_draggingHandle != 0) {
            m_bChanged = b->HitTest(p);
            Redraw(-1);
            if (m_bChanged != 0) {
                m_bPending = 1;
                Redraw(-1);
            }
            search = false;
        } else if (b->GetHandleRect().PtInRect(p)) {
            b->m_handleHot = 1;
            b->m_lowSideHot = 0;
            b->m_highSideHot = 0;
            if (b->m_draggingHandle != 0) BandDragStep(p);
            hit = b->GetHandleRect().PtInRect(p) ? 1 : 0;
            search = false;
        } else if (b->GetExtra() != 0) {
            // A bypassed equaliser offers no bandwidth: only the handles of other filters.
        } else if (!b->GetLowSideRect().PtInRect(p) && b->m_draggingLowSide != 0) {
            SideDragStep(p);
            search = false;
        } else if (b->GetLowSideRect().PtInRect(p)) {
            b->m_handleHot = 0;
            b->m_lowSideHot = 1;
            b->m_highSideHot = 0;
            b->m_draggingHighSide = 0;
            if (b->m_draggingLowSide != 0) SideDragStep(p);
            hit = b->GetLowSideRect().PtInRect(p) ? 1 : 0;
            search = false;
        } else if (!b->GetHighSideRect().PtInRect(p) && b->m_draggingHighSide != 0) {
            SideDragStep(p);
            search = false;
        } else if (b->GetHighSideRect().PtInRect(p)) {
            b->m_handleHot = 0;
            b->m_highSideHot = 1;
            b->m_lowSideHot = 0;
            b->m_draggingLowSide = 0;
            if (b->m_draggingHighSide != 0) SideDragStep(p);
            hit = b->GetHighSideRect().PtInRect(p) ? 1 : 0;
            search = false;
        }
    }
    if (search && SearchHandles(p)) hit = 1;
    m_bHit = hit;
}

void CCFStatic::BandDragStep(CPoint p) {
    m_bChanged = m_pSelFilter->HitTest(p);
    if (m_bChanged != 0) {
        m_bPending = 1;
        Redraw(-1);
    }
}

void CCFStatic::SideDragStep(CPoint p) {
    m_bChanged = m_pSelFilter->OnDrag(p.x, p.y);
    if (m_bChanged != 0) {
        m_bPending = 1;
        Redraw(-1);
    }
}

// The first handle under the pointer selects its filter; with none, nothing changes.
bool CCFStatic::SearchHandles(CPoint p) {
    const int n = ShownFilterCount();
    for (int i = 0; i < n; ++i) {
        CFilter* f = m_pEQ->GetAt(i);
        if (f == nullptr || !f->GetHandleRect().PtInRect(p)) continue;
        m_pSelFilter = f;
        f->m_handleHot = 1;
        m_nItem = i;
        Redraw(-1);
        return true;
    }
    return false;
}

bool CCFStatic::OnCrossoverMove(CPoint p, CPoint last) {
    CFilter* f = m_pSelFilter;
    const bool inHandle = f->GetHandleRect().PtInRect(p);
    // Entering the handle of the selected crossover makes it ready for a press, as the search
    // does for a handle it finds: an edit of the corner frequency selects the filter without the
    // pointer, and the first grab would otherwise do nothing. A pointer that stays on the handle
    // after a release has not entered it.
    if (inHandle && f->m_draggingHandle == 0 && !f->GetHandleRect().PtInRect(last))
        f->m_handleHot = 1;
    if (!inHandle && f->m_draggingHandle == 0) {
        // Only a crossover filter is let go by moving off its handle. The picture follows, so it
        // does not go on showing the filter as selected.
        m_pSelFilter = nullptr;
        m_bHit = 0;
        Redraw(-1);
        return false;
    }
    if (f->m_draggingHandle != 0) {
        // A high-pass filter stays at or below the low-pass frequency, a low-pass filter at or
        // above the high-pass frequency.
        const CFilter* limitFilter = f->GetKind() == CFilter::kHighPass ? LimitLpf() : LimitHpf();
        const int limit = limitFilter != nullptr
                              ? limitFilter->GetFreqB()
                              : (f->GetKind() == CFilter::kHighPass ? 20000 : 20);
        m_bChanged = f->OnMouseMove(p, limit);
        if (!inHandle) Redraw(-1);
        if (m_bChanged != 0) {
            m_bPending = 1;
            Redraw(-1);
        }
    }
    m_bHit = 1;
    return true;
}

CFilter* CCFStatic::LimitHpf() const {
    switch (m_nMode) {
        case 1:
            if (m_pEffect != nullptr) return m_pEffect->GetHPF();
            break;
        case 2:
            if (m_pMic != nullptr) return m_pMic->GetHpf();
            break;
        case 3:
            if (m_pMusic != nullptr) return m_pMusic->GetHpf();
            break;
        case 4:
            if (m_pOutput != nullptr) return m_pOutput->GetHpf();
            break;
        default:
            break;
    }
    return m_pEQ != nullptr ? m_pEQ->GetHpf() : nullptr;
}

CFilter* CCFStatic::LimitLpf() const {
    switch (m_nMode) {
        case 1:
            if (m_pEffect != nullptr) return m_pEffect->GetLPF();
            break;
        case 2:
            if (m_pMic != nullptr) return m_pMic->GetLpf();
            break;
        case 3:
            if (m_pMusic != nullptr) return m_pMusic->GetLpf();
            break;
        case 4:
            if (m_pOutput != nullptr) return m_pOutput->GetLpf();
            break;
        default:
            break;
    }
    return m_pEQ != nullptr ? m_pEQ->GetLpf() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Press and release

void CCFStatic::OnLButtonDown(CPoint p) {
    setFocus(Qt::MouseFocusReason);
    if (m_nMode >= 1 && m_nMode <= 4 && m_bHit != 0 && m_pSelFilter != nullptr) {
        std::lock_guard lock(ModelMutex());
        CFilter* f = m_pSelFilter;
        if (f->m_handleHot != 0) {
            f->m_draggingHandle = 1;
            f->GetHandleCenter(p);
        } else if (f->GetKind() == CFilter::kPeaking) {
            // Only peaking bands offer their bandwidth.
            if (f->m_lowSideHot != 0) {
                f->m_draggingLowSide = 1;
                f->OnDragSide(p.x, p.y);
            } else if (f->m_highSideHot != 0) {
                f->m_draggingHighSide = 1;
                f->OnDragSide(p.x, p.y);
            }
        }
    }
    m_bReleased = 0;
}

namespace {

// The filter's handle and both sides neither dragged nor hot any more.
void LetGo(CFilter& f) {
    f.m_draggingHandle = 0;
    f.m_handleHot = 0;
    f.m_draggingLowSide = 0;
    f.m_lowSideHot = 0;
    f.m_draggingHighSide = 0;
    f.m_highSideHot = 0;
}

}  // namespace

void CCFStatic::OnLButtonUp(CPoint) {
    m_bReleased = 1;
    if (m_nMode < 1 || m_nMode > 4 || m_pSelFilter == nullptr) return;
    std::lock_guard lock(ModelMutex());
    CFilter* f = m_pSelFilter;
    if (f->m_handleHot != 0) {
        LetGo(*f);
        m_bHit = 0;
        return;
    }
    if (f->m_lowSideHot != 0) {
        f->m_draggingLowSide = 0;
        f->m_lowSideHot = 0;
        m_bHit = 0;
    }
    if (f->m_highSideHot != 0) {
        f->m_highSideHot = 0;
        f->m_draggingHighSide = 0;
        m_bHit = 0;
    }
}

void CCFStatic::EndDrag() {
    if (m_pSelFilter == nullptr) return;
    {
        std::lock_guard lock(ModelMutex());
        CFilter* f = m_pSelFilter;
        if (f->m_draggingHandle == 0 && f->m_draggingLowSide == 0 && f->m_draggingHighSide == 0)
            return;
        // What the drag reached is already in the filter, marked for sending.
        LetGo(*f);
    }
    m_bHit = 0;
    m_bReleased = 1;
    OnSetCursor();
}

// ---------------------------------------------------------------------------------------------
// Cursor

void CCFStatic::OnSetCursor() {
    const CFilter* f = m_pSelFilter;
    if (f != nullptr && m_bHit != 0) {
        std::lock_guard lock(ModelMutex());
        if (f->m_lowSideHot != 0 || f->m_highSideHot != 0 || IsCrossover(f)) {
            setCursor(m_hCursorWE);
            return;
        }
        if (f->GetExtra() != 0) {
            // A band of a bypassed equaliser moves only up and down.
            setCursor(m_hCursorNS);
            return;
        }
    }
    setCursor(m_bHit != 0 ? m_hCursorMove : QCursor(Qt::ArrowCursor));
}
