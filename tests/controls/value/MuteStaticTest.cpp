// The on/off indicator: its two looks, the setters that repaint at once, and its texts in both
// languages (pictures under screens/).
#include "controls/value/MuteStatic.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

namespace {

using platform::RGB;

// These tests draw the indicator into an image with grab and judge it by its pixels: the one at
// (1, 1) gives the background, and a search of the whole picture finds the text colour. The state
// picks one of two sets of background, text colour and wording, and each grab paints afresh from
// the current settings.
QColor Pixel(CMuteStatic& w, int x, int y) {
    return w.grab().toImage().pixelColor(x, y);
}

// Whether any pixel of the picture has the colour (the text's).
bool HasColour(const QImage& image, const QColor& colour) {
    // The match is exact, so blended pixels at the edges of letters do not count; one pixel of
    // pure text colour is enough.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour) return true;
    return false;
}

}  // namespace

TEST(MuteStatic, PaintsOnAndOffAndEveryNonZeroStateIsOn) {
    CMuteStatic w;
    w.resize(60, 24);
    EXPECT_EQ(w.cursor().shape(), Qt::PointingHandCursor);
    // Grabbed before any SetState, so this also fixes that a new indicator starts as on.
    QImage on = w.grab().toImage();
    EXPECT_EQ(on.pixelColor(1, 1), QColor(100, 105, 109));
    EXPECT_TRUE(HasColour(on, Qt::white)) << "On in white";

    w.SetState(0);
    const QImage off = w.grab().toImage();
    EXPECT_EQ(off.pixelColor(1, 1), QColor(200, 201, 205));
    EXPECT_TRUE(HasColour(off, Qt::red)) << "OFF in red";
    EXPECT_EQ(w.GetState(), 0);

    w.SetState(7);
    EXPECT_EQ(Pixel(w, 1, 1), QColor(100, 105, 109));

    // In both setters the first colour is for on and the second for off; the state is still 7
    // here, so the first pair shows.
    w.SetBkColors(RGB(0, 0, 80), RGB(80, 0, 0));
    w.SetTextColors(RGB(0, 255, 0), RGB(255, 255, 0));
    EXPECT_EQ(Pixel(w, 1, 1), QColor(0, 0, 80));
    EXPECT_TRUE(HasColour(w.grab().toImage(), QColor(0, 255, 0)));
    w.SetState(0);
    EXPECT_EQ(Pixel(w, 1, 1), QColor(80, 0, 0));

    w.SetTexts("", "");
    EXPECT_FALSE(HasColour(w.grab().toImage(), QColor(255, 255, 0))) << "no text, no ink";
}

TEST(MuteStatic, LanguagePutsBackItsTextsAndBothLanguagesAreShown) {
    const QString folder = QCoreApplication::applicationDirPath() + "/screens";
    QDir().mkpath(folder);
    CMuteStatic w;
    w.resize(60, 24);
    w.SetTexts("yes", "no");
    // SetLanguage overwrites the texts given to SetTexts, so a caller with its own wording has to
    // set it again after a language switch.
    w.SetLanguage(1);
    EXPECT_EQ(w.m_strOn, QStringLiteral("开"));
    EXPECT_EQ(w.m_strOff, QStringLiteral("关"));
    w.SetLanguage(0);
    EXPECT_EQ(w.m_strOn, "On");
    EXPECT_EQ(w.m_strOff, "OFF");

    for (int chinese : {0, 1}) {
        w.SetLanguage(chinese);
        // Two pictures 60 wide with a gap of 10 make 130; the second starts at 70.
        QImage both(130, 24, QImage::Format_RGB32);
        both.fill(Qt::black);
        w.SetState(1);
        const QImage on = w.grab().toImage();
        w.SetState(0);
        const QImage off = w.grab().toImage();
        QPainter p(&both);
        p.drawImage(0, 0, on);
        p.drawImage(70, 0, off);
        p.end();
        EXPECT_TRUE(both.save(folder + (chinese ? "/mutestatic_cn.png" : "/mutestatic_en.png")));
    }
}
