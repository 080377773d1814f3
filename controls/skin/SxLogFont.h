#pragma once
// A font description given in points: size in tenths of a point, weight, italic and face. Made
// into a font as the system makes a point font on a 96-dpi screen (the height in pixels is the
// size x 96 / 720, rounded, taken as the em).
#include <QFont>
#include <QString>

struct SxLogFont {
    static constexpr int MaxFaceLength = 31;  // a face name of 32 characters or more does not fit

    int lfHeight = 0;  // tenths of a point
    int lfWidth = 0;
    int lfEscapement = 0;
    int lfOrientation = 0;
    int lfWeight = 0;
    bool lfItalic = false;
    bool lfUnderline = false;
    bool lfStrikeOut = false;
    int lfCharSet = 0;
    int lfOutPrecision = 3;   // stroke
    int lfClipPrecision = 2;  // stroke
    int lfQuality = 2;        // proof
    int lfPitchAndFamily = 0;
    QString lfFaceName;

    SxLogFont() = default;
    // A face name that is too long is a programming error; it is cut to the longest that fits.
    SxLogFont(int pointSizeTenths, int weight, bool italic, const QString& faceName);

    // The font the description stands for.
    QFont CreateFont() const;
    // Its height in pixels (the em).
    int PixelHeight() const;
};
