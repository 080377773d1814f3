// Off-screen painting: the picture reaches the target in the caller's coordinates, the background
// rule, the clip box as the default area, one copy only, and printers drawn on directly.
#include "platform/MemDC.h"

#include <gtest/gtest.h>

#include <QPdfWriter>
#include <QTemporaryDir>

using platform::MemDC;

namespace {

QImage canvas(QColor fill = QColor(10, 20, 30)) {
    QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

}  // namespace

TEST(MemDC, DrawsInTheTargetsCoordinatesAwayFromTheOrigin) {
    QImage image = canvas();
    {
        QPainter target(&image);
        target.translate(3, 2);  // the caller's logical coordinates are not the device's
        const QRect area(10, 8, 20, 12);
        MemDC dc(&target, &area, false);
        ASSERT_TRUE(dc.isMemory());
        dc->fillRect(QRect(10, 8, 1, 1), Qt::red);     // the rectangle's corner
        dc->fillRect(QRect(29, 19, 1, 1), Qt::green);  // its last pixel
        dc->fillRect(QRect(40, 30, 5, 5), Qt::blue);   // outside: not copied
        EXPECT_EQ(image.pixelColor(13, 10), QColor(10, 20, 30)) << "nothing before the copy";
    }
    EXPECT_EQ(image.pixelColor(13, 10), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(32, 21), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(45, 34), QColor(10, 20, 30));
}

TEST(MemDC, BackgroundFlagKeepsWhatTheTargetShowedWhereNothingIsDrawn) {
    QImage image = canvas();
    image.setPixelColor(5, 5, Qt::yellow);  // a parent's picture under a transparent control
    {
        QPainter target(&image);
        const QRect area(0, 0, 20, 20);
        MemDC dc(&target, area, true);
        dc->fillRect(QRect(10, 10, 2, 2), Qt::red);
        dc->fillRect(QRect(0, 15, 4, 1), QColor(255, 255, 255, 128));  // blends over the picture
    }
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::yellow));
    EXPECT_EQ(image.pixelColor(6, 6), QColor(10, 20, 30));
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::red));
    const QColor blended = image.pixelColor(1, 15);
    EXPECT_NEAR(blended.red(), (10 + 255) / 2, 2);
    EXPECT_NEAR(blended.blue(), (30 + 255) / 2, 2);
}

TEST(MemDC, WithoutBackgroundFlagTheAreaStartsInTheTargetsBackgroundColour) {
    QImage image = canvas();
    {
        QPainter target(&image);
        target.setBackground(QColor(0, 0, 200));
        const QRect area(4, 4, 8, 8);
        MemDC dc(&target, area);
        dc->fillRect(QRect(4, 4, 1, 1), Qt::red);
    }
    EXPECT_EQ(image.pixelColor(4, 4), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(8, 8), QColor(0, 0, 200));
    EXPECT_EQ(image.pixelColor(12, 12), QColor(10, 20, 30)) << "outside the area";
}

TEST(MemDC, WithoutRectangleOnlyTheClipBoxIsBuffered) {
    QImage image = canvas();
    {
        QPainter target(&image);
        target.setClipRect(QRect(20, 10, 6, 4));  // the part a paint event asked for
        MemDC dc(&target);
        EXPECT_EQ(dc.rect(), QRect(20, 10, 6, 4));
        dc->fillRect(image.rect(), Qt::magenta);
    }
    EXPECT_EQ(image.pixelColor(20, 10), QColor(Qt::magenta));
    EXPECT_EQ(image.pixelColor(25, 13), QColor(Qt::magenta));
    EXPECT_EQ(image.pixelColor(19, 10), QColor(10, 20, 30));
    EXPECT_EQ(image.pixelColor(26, 14), QColor(10, 20, 30));
}

TEST(MemDC, CopyToTargetCopiesOnce) {
    QImage image = canvas();
    {
        QPainter target(&image);
        const QRect area(0, 0, 10, 10);
        MemDC dc(&target, area, true);
        dc->fillRect(QRect(0, 0, 1, 1), Qt::red);
        dc.copyToTarget();
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red));
        dc->fillRect(QRect(1, 1, 1, 1), Qt::red);  // after the copy: goes nowhere
        target.end();  // the target may be released right after copyToTarget
    }
    EXPECT_EQ(image.pixelColor(1, 1), QColor(10, 20, 30));
}

TEST(MemDC, PrinterIsDrawnOnDirectlyAndStaysUsable) {
    QTemporaryDir dir;
    QPdfWriter pdf(dir.filePath("page.pdf"));
    QPainter target(&pdf);
    ASSERT_TRUE(target.isActive());
    {
        const QRect area(0, 0, 100, 100);
        MemDC dc(&target, area, false);
        EXPECT_FALSE(dc.isMemory());
        EXPECT_EQ(dc.painter(), &target);
        dc->drawLine(0, 0, 100, 100);
    }
    EXPECT_TRUE(target.isActive());
    target.drawLine(100, 0, 0, 100);
    EXPECT_TRUE(target.end());
}
