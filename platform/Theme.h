#pragma once
// The program's one look, for what is drawn at run time rather than taken from a skin image: the
// theme colours and faces of the skin manifest (res/skin/manifest.json, compiled in beside the
// generated images). Dialogs give their plain controls this look; skinned controls draw their own
// images, which skingen drew from the same theme.
#include <QColor>
#include <QImage>
#include <QList>
#include <QPalette>
#include <QPixmap>
#include <QString>

#include <functional>

class QPainter;
class QWidget;

namespace platform {

class Theme {
public:
    QColor ground{0x1d, 0x1f, 0x22};
    QColor panel{0x27, 0x2a, 0x2e};
    QColor face{0x3a, 0x3e, 0x44};
    QColor border{0x52, 0x57, 0x5f};
    QColor text{0xe6, 0xe8, 0xeb};
    QColor textDisabled{0x70, 0x75, 0x7d};
    QColor accent{0x2f, 0xa4, 0xe7};
    QString fontLatin = QStringLiteral("Liberation Sans");
    QString fontCjk = QStringLiteral("Noto Sans CJK SC");

    // The theme of the compiled skin manifest (":/skin/manifest.json"), read once; the colours
    // above where the manifest is missing or a colour in it is not valid.
    static const Theme& current();
    // A theme from manifest JSON; fields it lacks keep the defaults.
    static Theme fromManifest(const QByteArray& json);

    // Window, text, button and selection roles in the theme's colours.
    QPalette palette() const;
    // The style of the plain controls of a dialog (push buttons, labels, edits, lists...):
    // flat faces with a subtle gradient, light text, the accent for hover, focus and pressing.
    QString dialogStyleSheet() const;
    // Gives a dialog window the theme: the palette, its panel colour as background, the style of
    // its plain controls.
    void applyToDialog(QWidget* dialog, bool fillBackground) const;
};

// How far apart two colours stand for the eye: the ratio of their relative luminances (each plus
// 0.05), from 1 (the same) to 21 (black and white). Text reads well from 4.5 on.
double contrastRatio(const QColor& a, const QColor& b);
// White or black, whichever stands further from the least distant of the grounds given (white
// for none).
QColor readableTextOn(const QList<QColor>& grounds);

// The disabled look of a skinned control whose skin gives it no disabled image: its enabled face,
// lettering and pictures included, greyed and drawn half way towards the theme's ground. Every
// shape keeps its outline and stays apart from what surrounds it, only with less contrast;
// transparent pixels stay transparent.
QImage dimmedFace(const QImage& face);
QPixmap dimmedFace(const QPixmap& face);
// Draws what `draw` paints (from the origin, at the painter's font and pixel ratio) into `area`
// of the painter, dimmed as above.
void drawDimmed(QPainter& painter, const QRect& area, const std::function<void(QPainter&)>& draw);

}  // namespace platform
