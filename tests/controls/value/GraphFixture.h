#pragma once
// Shared by the response-graph and dynamics-graph tests: a shown host window that records the
// messages posted to it (MessageRecorder), a preset data set built offline over a clean current
// image, and helpers to read pixels and save screens.
#include "controls/value/ControlMessages.h"
#include "model/DeviceOnline.h"
#include "model/KTV_Data.h"
#include "model/ParameterImage.h"
#include "model/TextFields.h"
#include "platform/Window.h"
#include "tests/controls/value/MessageRecorder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPointF>
#include <QTest>

#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

// Readable failure messages (found by argument-dependent lookup from inside GoogleTest).
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QPointF& p, std::ostream* os) {
    *os << '(' << p.x() << ", " << p.y() << ')';
}

// The model side of every graph test: a data set over a clean image, offline, no link groups.
class GraphModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedImage = std::make_unique<PresetImage>(CurrentImage);
        {
            std::lock_guard lock(ModelMutex());
            CurrentImage = PresetImage{};
        }
        DeviceOnline = 0;
        CurveVisibilityFlags.fill(0);
        SetTextFieldReporter([](const QString&, int) {});
        data = std::make_unique<CKTV_Data>();
        host = std::make_unique<MessageRecorder>();
        host->resize(900, 600);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }
    void TearDown() override {
        host.reset();
        data.reset();
        DeviceOnline = 0;
        CurveVisibilityFlags.fill(0);
        SetTextFieldReporter(nullptr);
        std::lock_guard lock(ModelMutex());
        CurrentImage = *m_savedImage;
    }

    // Lets the posted messages arrive.
    static void Pump() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    static void SaveScreen(const QImage& image, const char* file) {
        const QString folder = QCoreApplication::applicationDirPath() + "/screens";
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(image.save(folder + "/" + file));
    }

    std::unique_ptr<CKTV_Data> data;
    std::unique_ptr<MessageRecorder> host;

private:
    std::unique_ptr<PresetImage> m_savedImage;
};

// Colour tests on composed pictures.
// The colour of a pixel, opaque (the pictures are opaque).
inline QRgb PixelAt(const QImage& image, int x, int y) {
    const QRgb c = image.pixel(x, y);
    return qRgb(qRed(c), qGreen(c), qBlue(c));
}
inline bool Near(QRgb a, QRgb b, int tolerance = 40) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}
// How many pixels of the rectangle (right and bottom exclusive) are within tolerance of colour.
inline int CountNear(const QImage& image, const QRect& r, QRgb colour, int tolerance = 40) {
    int n = 0;
    const QRect bounded = r.intersected(image.rect());
    for (int y = bounded.top(); y <= bounded.bottom(); ++y)
        for (int x = bounded.left(); x <= bounded.right(); ++x)
            if (Near(PixelAt(image, x, y), colour, tolerance)) ++n;
    return n;
}
