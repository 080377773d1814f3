/*
 * Collects a paint handler's drawing in an image and copies it to the target painter once, or
 * hands out the target itself when printing. The constructor settles the mode, the rectangle and
 * the buffer, then sets up the buffer's painter to match the target. The copy is made on request
 * or at destruction, whichever comes first, so the target painter must still exist at that point.
 */
#include "platform/MemDC.h"

#include <QPaintDevice>
#include <QPaintEngine>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

bool isPrinting(const QPainter* p) {
    const QPaintDevice* device = p->device();
    if (device && device->devType() == QInternal::Printer) return true;
    const QPaintEngine* engine = p->paintEngine();
    return engine && engine->type() == QPaintEngine::Pdf;  // QPdfWriter
}

// The clip box of the target in its logical coordinates: its own clip, else the area the paint
// event asked for, else the whole device.
QRect clipBox(const QPainter* p) {
    // Rounded outwards, so pixels the clip covers only in part are included.
    if (p->hasClipping()) return p->clipBoundingRect().toAlignedRect();
    const QTransform toLogical = p->deviceTransform().inverted();
    if (const QPaintEngine* engine = p->paintEngine()) {
        const QRegion system = engine->systemClip();
        if (!system.isEmpty()) return toLogical.mapRect(system.boundingRect());
    }
    const QPaintDevice* device = p->device();
    const qreal dpr = device->devicePixelRatioF();
    // The inverse transform expects device pixels: a device 200 units wide at a ratio of 1.5 is
    // 300 pixels here and maps back to 200.
    const QRect pixels(0, 0, static_cast<int>(std::lround(device->width() * dpr)),
                       static_cast<int>(std::lround(device->height() * dpr)));
    return toLogical.mapRect(pixels);
}

}  // namespace

MemDC::MemDC(QPainter* target, const QRect* rect, bool background)
    : target_(target), background_(background) {
    Q_ASSERT_X(target && target->isActive(), "MemDC", "an active target painter is required");
    // Q_ASSERT_X vanishes from release builds, so the condition is tested again.
    const bool usable = target && target->isActive();
    if (usable && isPrinting(target)) {
        rect_ = rect ? *rect : clipBox(target);
        return;  // straight onto the printer
    }

    memory_ = true;
    if (!usable) {
        // Nothing to copy to: the caller still gets somewhere to draw.
        target_ = nullptr;
        rect_ = rect ? *rect : QRect(0, 0, 1, 1);
    } else {
        rect_ = rect ? *rect : clipBox(target);
    }
    const qreal dpr = usable ? target->device()->devicePixelRatioF() : 1.0;
    // Rounded up so the last partial pixel has room: 101 units at a ratio of 1.5 need 152 pixels.
    // The minimum of 1 gives the painter a valid image even for an empty rectangle.
    const QSize pixels(std::max(1, static_cast<int>(std::ceil(rect_.width() * dpr))),
                       std::max(1, static_cast<int>(std::ceil(rect_.height() * dpr))));
    buffer_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    buffer_.setDevicePixelRatio(dpr);
    if (background_)
        buffer_.fill(Qt::transparent);
    else
        buffer_.fill(usable ? target->background().color() : QColor(Qt::white));

    bufferPainter_.begin(&buffer_);
    // The target's transform and clip are not taken over, as they apply when the image is drawn
    // onto it.
    if (usable) {
        bufferPainter_.setFont(target->font());
        bufferPainter_.setPen(target->pen());
        bufferPainter_.setBrush(target->brush());
        bufferPainter_.setBackground(target->background());
        bufferPainter_.setBackgroundMode(target->backgroundMode());
        bufferPainter_.setRenderHints(target->renderHints());
    }
    // The caller's logical coordinates address the buffer: the rectangle's corner is its first
    // pixel.
    bufferPainter_.translate(-rect_.topLeft());
}

void MemDC::copyToTarget() {
    if (!memory_ || copied_) return;
    // Set before the checks below, so a call that finds the target inactive also uses up the one
    // copy.
    copied_ = true;
    if (!target_ || !target_->isActive() || rect_.isEmpty()) return;
    target_->save();
    // Source replaces the target's pixels outright; the surrounding save and restore give the
    // caller its own mode back.
    target_->setCompositionMode(background_ ? QPainter::CompositionMode_SourceOver
                                            : QPainter::CompositionMode_Source);
    target_->drawImage(QRectF(rect_), buffer_);
    target_->restore();
}

MemDC::~MemDC() {
    copyToTarget();
    // The painter has to finish before the image it draws on is destroyed.
    if (bufferPainter_.isActive()) bufferPainter_.end();
}

}  // namespace platform
