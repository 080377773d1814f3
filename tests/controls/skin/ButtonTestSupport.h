#pragma once
// Shared pieces of the skinned-button tests: a parent window that records the messages its
// controls send and post, a resources folder of images with known pixels, and small helpers for
// reading what a button drew.
#include "platform/Resources.h"
#include "platform/Window.h"

#include <QColor>
#include <QImage>
#include <QJsonObject>
#include <QPoint>
#include <QRect>
#include <QTemporaryDir>

#include <memory>
#include <vector>

class QWidget;

namespace skintest {

struct Message {
    unsigned msg = 0;
    platform::WPARAM wParam = 0;
    platform::LPARAM lParam = 0;
};

// A window that records every message it is sent or posted.
class MessageLog : public platform::Window {
public:
    explicit MessageLog(QWidget* parent = nullptr);
    std::vector<Message> messages;
    std::vector<Message> of(unsigned msg) const;
    int count(unsigned msg) const { return static_cast<int>(of(msg).size()); }

protected:
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override;
};

// A resources folder of its own: images under chosen ids, with the index the resources read.
// Add every image before the first res() call.
class SkinFolder {
public:
    SkinFolder();
    void addBitmap(int id, const QImage& image);
    void addPng(int id, const QImage& image);
    const platform::Resources& res();

private:
    void add(const char* type, int id, const QImage& image);
    QTemporaryDir m_dir;
    QJsonObject m_bitmaps;
    QJsonObject m_pngs;
    std::unique_ptr<platform::Resources> m_res;
};

QImage solid(QSize size, QColor colour);
// Runs the event loop until nothing is pending (posted messages, repaints).
void pump();
// Runs the event loop for about ms milliseconds.
void pumpFor(int ms);
// The smallest rectangle holding every pixel of exactly this colour; empty when there is none.
QRect inkBox(const QImage& image, QColor colour);
QRgb pixelAt(QWidget* widget, QPoint at);
// A font without antialiasing, so that caption pixels have exactly the pen's colour.
QFont crispFont(int pixelHeight = 14);
// Where screens for a person to look at are saved (build/.../tests/screens).
QString screensFolder();

// Mouse input as the platform delivers it: a click, a double click (press, release, press,
// double click, release), a move with no button held (through the cursor, so that the
// pointer's enter and leave reach the widgets).
void click(QWidget* widget, QPoint at = QPoint(), Qt::MouseButton button = Qt::LeftButton);
void doubleClick(QWidget* widget, QPoint at = QPoint());
void hover(QWidget* widget, QPoint at);

}  // namespace skintest
