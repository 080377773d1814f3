#pragma once
// Off-screen painting for a paint handler: draw everything on the MemDC's painter, and the
// finished picture reaches the target in one copy when the MemDC goes out of scope (or at
// copyToTarget). Qt already double-buffers widgets, so this is about the picture, not flicker:
// graphs, the slider and the grid draw through it as their paint code expects, in the target's
// own logical coordinates.
//
// A printer (or PDF) target is drawn on directly: no buffer, and the target painter is handed out
// as it is.
//
// Background: with the flag, whatever the target already shows in the rectangle (a parent's
// background under a transparent control) stays where the caller draws nothing: the buffer starts
// transparent and is composed over the target. Drawing with the usual source-over composition
// gives the same picture as drawing on a copy of the target would. Without the flag the rectangle
// starts filled with the target painter's background colour.
#include <QImage>
#include <QPainter>
#include <QRect>

#include <memory>

namespace platform {

class MemDC {
public:
    // target must be active. rect: the area, in the target's logical coordinates, to buffer and
    // copy back; null for the target's clip box (the update area of a paint event).
    explicit MemDC(QPainter* target, const QRect* rect = nullptr, bool background = false);
    MemDC(QPainter* target, const QRect& rect, bool background = false)
        : MemDC(target, &rect, background) {}
    ~MemDC();

    MemDC(const MemDC&) = delete;
    MemDC& operator=(const MemDC&) = delete;

    // What to draw on: the buffer's painter, or the target itself when printing.
    QPainter* painter() { return memory_ ? &bufferPainter_ : target_; }
    QPainter* operator->() { return painter(); }
    QPainter& operator*() { return *painter(); }

    // Copies the picture to the target now (once); destruction then copies nothing more. Does
    // nothing when printing.
    void copyToTarget();

    bool isMemory() const { return memory_; }
    // The buffered area, in the target's logical coordinates.
    QRect rect() const { return rect_; }

private:
    QPainter* target_;
    QRect rect_;
    QRect deviceRect_;  // rect_ in the target's device pixels
    bool memory_ = false;
    bool copied_ = false;
    bool background_ = false;
    QImage buffer_;
    QPainter bufferPainter_;
};

}  // namespace platform
