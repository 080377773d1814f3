/*
 * Shared helpers for the button tests: a parent window that logs the messages it receives, a
 * temporary skin folder that becomes a Resources object, image probes, and simulated input. A test
 * adds its images to the folder first and asks for the resources afterwards, because the index is
 * written once, at the first request. The pump functions let posted events and repaints run before
 * a test looks at the result.
 */
#include "ButtonTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace skintest {

MessageLog::MessageLog(QWidget* parent) : Window(parent) {
    resize(400, 300);
}

// Returns copies in order of arrival, so the result stays valid when the log grows or is cleared.
std::vector<Message> MessageLog::of(unsigned msg) const {
    std::vector<Message> out;
    for (const Message& m : messages)
        if (m.msg == msg) out.push_back(m);
    return out;
}

platform::LRESULT MessageLog::onMessage(unsigned msg, platform::WPARAM wParam,
                                        platform::LPARAM lParam) {
    // Each message that gets here is logged and answered with 0, without going on to the base
    // class.
    messages.push_back({msg, wParam, lParam});
    return 0;
}

SkinFolder::SkinFolder() {
    // QImage::save does not create folders, so both must exist before the first image is added.
    QDir(m_dir.path()).mkpath("skin/bitmap");
    QDir(m_dir.path()).mkpath("skin/png");
}

void SkinFolder::addBitmap(int id, const QImage& image) {
    add("bitmap", id, image);
}

void SkinFolder::addPng(int id, const QImage& image) {
    add("png", id, image);
}

void SkinFolder::add(const char* type, int id, const QImage& image) {
    const QString file = QStringLiteral("%1/%2.png").arg(type).arg(id);
    EXPECT_TRUE(image.save(m_dir.path() + "/skin/" + file)) << file.toStdString();
    // The file path is relative to the skin folder, for example "png/5.png" for id 5. The entry
    // goes in under the id as text, so adding the same id again replaces the earlier entry of that
    // type.
    const QJsonObject entry{{"kind", "button"},
                            {"size", QJsonArray{image.width(), image.height()}},
                            {"states", QJsonArray{"normal"}},
                            {"files", QJsonObject{{"any", file}}}};
    (QLatin1String(type) == QLatin1String("png") ? m_pngs : m_bitmaps)
        .insert(QString::number(id), entry);
}

const platform::Resources& SkinFolder::res() {
    // Index and Resources are made on the first call only; an image added later is saved to disk
    // but never reaches the index. The index file is closed before Resources is built, so its
    // contents are complete on disk by then.
    if (!m_res) {
        QFile index(m_dir.path() + "/skin/index.json");
        EXPECT_TRUE(index.open(QIODevice::WriteOnly));
        index.write(QJsonDocument(QJsonObject{{"bitmap", m_bitmaps}, {"png", m_pngs}}).toJson());
        index.close();
        m_res = std::make_unique<platform::Resources>(m_dir.path());
    }
    return *m_res;
}

QImage solid(QSize size, QColor colour) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

void pump() {
    // Handling one event may post another, such as a repaint after a state change; the repeated
    // rounds give such follow-ups a chance to run.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

void pumpFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    // Events keep running while the time passes, so timers fire as they would in the program. The
    // short sleep keeps the loop from using the processor fully.
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qSleep(2);
    }
    pump();
}

QRect inkBox(const QImage& image, QColor colour) {
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb want = colour.rgb();
    // Starts null and grows by each fully opaque pixel of exactly this colour; it stays null when
    // none matches. Matches at (3, 4) and (10, 6) give a box at (3, 4) that is 8 wide and 3 high.
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) | 0xFF000000u) == want && qAlpha(img.pixel(x, y)) == 255)
                box |= QRect(x, y, 1, 1);
    return box;
}

QRgb pixelAt(QWidget* widget, QPoint at) {
    // Each call renders the whole widget anew, so the pixel shows its present state, but many
    // probes are slow.
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32).pixel(at);
}

QFont crispFont(int pixelHeight) {
    QFont font("Liberation Sans");
    font.setPixelSize(pixelHeight);
    font.setBold(true);
    // Without antialiasing the glyph pixels have the pure text colour, which the exact comparison
    // in inkBox needs.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

QString screensFolder() {
    const QString folder = QCoreApplication::applicationDirPath() + "/screens";
    QDir().mkpath(folder);
    return folder;
}

void click(QWidget* widget, QPoint at, Qt::MouseButton button) {
    QTest::mouseClick(widget, button, Qt::NoModifier, at);
}

void doubleClick(QWidget* widget, QPoint at) {
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
    // The double-click event falls between the second press and its release, so a button sees two
    // full press and release pairs with the double click inside the second.
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
}

void hover(QWidget* widget, QPoint at) {
    QTest::mouseMove(widget, at);
    pump();
}

}  // namespace skintest
