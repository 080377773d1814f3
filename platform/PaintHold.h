#pragma once
// Holds a window's painting while many of its controls take new values at once (a whole preset
// loaded): the controls' own immediate repaints are skipped, and the window is painted once,
// whole, when the hold ends. A control that repaints itself at once flushes the whole top-level
// window each time, so a load that did so for every band of the equaliser kept the
// user-interface thread, and a link thread waiting on it, busy painting. Holds of one window
// nest: the outermost ends it. User-interface thread only.
#include <QPointer>
#include <QWidget>

namespace platform {

class PaintHold {
public:
    explicit PaintHold(QWidget* window) : window_(window), held_(window && window->updatesEnabled()) {
        if (held_) window->setUpdatesEnabled(false);
    }
    ~PaintHold() {
        if (held_ && window_) window_->setUpdatesEnabled(true);  // and paints it whole
    }
    PaintHold(const PaintHold&) = delete;
    PaintHold& operator=(const PaintHold&) = delete;

private:
    QPointer<QWidget> window_;
    bool held_;
};

}  // namespace platform
