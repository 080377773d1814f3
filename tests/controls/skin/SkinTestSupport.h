#pragma once
// Shared pieces of the skin-control tests: a parent window that records the messages its
// controls send and the areas it repaints, and paints a two-colour checker as its "skin", so that
// a transparent control can be seen to leave it alone; a paint counter; pixel helpers.
#include "controls/skin/ControlMessages.h"
#include "platform/Gdi.h"
#include "platform/Resources.h"
#include "platform/Window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QTest>

#include <vector>

namespace skintest {

using platform::COLORREF;
using platform::RGB;

inline constexpr COLORREF SkinA = RGB(40, 90, 60);
inline constexpr COLORREF SkinB = RGB(60, 40, 90);
inline constexpr int SkinCell = 8;

// The skin colour of a parent pixel.
inline COLORREF skinAt(int x, int y) {
    return ((x / SkinCell) + (y / SkinCell)) % 2 == 0 ? SkinA : SkinB;
}

class RecordingParent : public platform::Window {
public:
    struct Message {
        unsigned msg = 0;
        platform::WPARAM wParam = 0;
        platform::LPARAM lParam = 0;
        // WM_NOTIFY: the header's fields as they were while the message was handled.
        platform::Window* from = nullptr;
        platform::WPARAM idFrom = 0;
        unsigned code = 0;
    };
    std::vector<Message> messages;
    // The answer to TCN_SELCHANGING (non-zero keeps the old tab).
    platform::LRESULT refuseSelChange = 0;
    QRegion painted;
    int paints = 0;

    explicit RecordingParent(int w = 400, int h = 240) { resize(w, h); }

    std::vector<Message> of(unsigned msg) const {
        std::vector<Message> out;
        for (const Message& m : messages)
            if (m.msg == msg) out.push_back(m);
        return out;
    }

protected:
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override {
        Message m{msg, w, l};
        if (msg == WM_NOTIFY) {
            const auto* header = reinterpret_cast<const NMHDR*>(l);
            m.from = header->hwndFrom;
            m.idFrom = header->idFrom;
            m.code = header->code;
            messages.push_back(m);
            return header->code == (0u - 552u) ? refuseSelChange : 0;
        }
        messages.push_back(m);
        return 0;
    }
    void paintEvent(QPaintEvent* e) override {
        painted += e->region();
        ++paints;
        QPainter p(this);
        for (int y = 0; y < height(); y += SkinCell)
            for (int x = 0; x < width(); x += SkinCell)
                p.fillRect(x, y, SkinCell, SkinCell, platform::toQColor(skinAt(x, y)));
    }
};

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++count;
        return false;
    }
};

// Shows the top-level window and lets it paint.
inline void showAndSettle(QWidget* top) {
    top->show();
    if (!QTest::qWaitForWindowExposed(top)) qWarning("window not exposed");
    QCoreApplication::processEvents();
}

// Puts the pointer on the window's bottom-left corner. A move to where the pointer already is
// delivers nothing, so a test that moves onto a control starts from here.
inline void pointerToCorner(QWidget* top) {
    QTest::mouseMove(top, QPoint(1, top->height() - 2));
    QCoreApplication::processEvents();
}

// What a widget paints, freshly rendered, one device pixel per pixel.
inline QImage snap(QWidget* w) {
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline COLORREF px(const QImage& image, int x, int y) {
    return platform::fromQColor(image.pixelColor(x, y));
}

// How many pixels of a rectangle of the image are near a colour (each channel within tolerance).
inline int countNear(const QImage& image, const QRect& area, COLORREF color, int tolerance = 0) {
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - platform::GetRValue(color)) <= tolerance &&
                std::abs(c.green() - platform::GetGValue(color)) <= tolerance &&
                std::abs(c.blue() - platform::GetBValue(color)) <= tolerance)
                ++n;
        }
    return n;
}

// The horizontal extent of the pixels of a rectangle that differ from a colour: {first, last}
// column, or {-1, -1} when all match.
inline std::pair<int, int> inkColumns(const QImage& image, const QRect& area, COLORREF ground) {
    int first = -1, last = -1;
    const QRect r = area.intersected(image.rect());
    for (int x = r.left(); x <= r.right(); ++x)
        for (int y = r.top(); y <= r.bottom(); ++y)
            if (px(image, x, y) != ground) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

inline QString screensFolder() {
    const QString folder = QCoreApplication::applicationDirPath() + "/screens";
    QDir().mkpath(folder);
    return folder;
}

}  // namespace skintest
