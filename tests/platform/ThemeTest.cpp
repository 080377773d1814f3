// The contrast measure of the look: known pairs of colours, and the text colour chosen over
// grounds that favour white, black, or neither clearly.
#include "platform/Theme.h"

#include <gtest/gtest.h>

using platform::contrastRatio;
using platform::readableTextOn;

TEST(ThemeContrast, KnownPairs) {
    const struct {
        QColor a, b;
        double ratio;
    } cases[] = {
        {Qt::white, Qt::black, 21.0},
        {Qt::black, Qt::white, 21.0},
        {QColor(0x77, 0x77, 0x77), Qt::white, 4.48},
        {QColor(255, 0, 0), Qt::black, 5.25},
        {QColor(0x2f, 0xa4, 0xe7), QColor(0x2f, 0xa4, 0xe7), 1.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(contrastRatio(c.a, c.b), c.ratio, 0.01) << c.a.name().toStdString();
}

TEST(ThemeContrast, TextTakesWhiteOrBlackByItsWorstGround) {
    EXPECT_EQ(readableTextOn({}), QColor(Qt::white));
    EXPECT_EQ(readableTextOn({QColor(0, 0, 255), QColor(0x3a, 0x3e, 0x44)}), QColor(Qt::white));
    EXPECT_EQ(readableTextOn({QColor(255, 255, 0), QColor(0xe6, 0xe8, 0xeb)}), QColor(Qt::black));
    // Pure red reads better with black, but not when dark purple lies behind the text too.
    EXPECT_EQ(readableTextOn({QColor(255, 0, 0)}), QColor(Qt::black));
    EXPECT_EQ(readableTextOn({QColor(255, 0, 0), QColor(128, 0, 127)}), QColor(Qt::white));
}
