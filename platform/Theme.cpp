/*
 * Turns the colours and fonts of the skin manifest into one shared theme, and derives from it a
 * palette and style sheet for dialogs and dimmed pictures for disabled controls. Theme::current()
 * parses the manifest on first use and hands out the same object afterwards. dimmedFace takes its
 * ground from that object, while palette() and dialogStyleSheet() read the fields of the theme
 * they are called on. drawDimmed lets a callback paint into a transparent image and passes the
 * result through dimmedFace. The contrast functions depend only on the colours passed in.
 */
#include "platform/Theme.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// The "#rrggbb" form drops alpha, so a translucent colour becomes opaque in the style sheet.
QString css(const QColor& c) {
    return c.name(QColor::HexRgb);
}

// Blends the stored sRGB channels linearly: t = 0 gives a, t = 1 gives b, and t must stay within 0
// to 1 to keep the channels valid. Blue 68 mixed half way with 34 gives 51. The result is opaque.
QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(static_cast<float>(a.redF() * (1 - t) + b.redF() * t),
                            static_cast<float>(a.greenF() * (1 - t) + b.greenF() * t),
                            static_cast<float>(a.blueF() * (1 - t) + b.blueF() * t));
}

// The relative luminance of an sRGB colour.
double luminance(const QColor& c) {
    // Undoes the sRGB transfer curve, because the weights below apply to linear light.
    auto linear = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so black gives 0 and white gives 1.
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // Dividing the larger by the smaller makes the argument order irrelevant, and the 0.05 keeps
    // black from causing a division by zero: white on black is 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableTextOn(const QList<QColor>& grounds) {
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    // 21 is the largest possible ratio, so any ground can only lower it. With no grounds both stay
    // at 21, and the strict comparison below gives ties to white.
    double worstWhite = 21.0;
    double worstBlack = 21.0;
    for (const QColor& g : grounds) {
        worstWhite = std::min(worstWhite, contrastRatio(white, g));
        worstBlack = std::min(worstBlack, contrastRatio(black, g));
    }
    return worstBlack > worstWhite ? black : white;
}

QImage dimmedFace(const QImage& face) {
    if (face.isNull()) return face;
    // How much of a pixel's own colour a dimmed pixel keeps beside its grey, and how far it is
    // drawn towards the ground.
    constexpr double kColourKept = 0.25;
    constexpr double kTowardsGround = 0.5;
    const QColor ground = Theme::current().ground;
    // Straight alpha lets the colour channels be changed without regard to alpha; premultiplied
    // ones would have to stay at or below it. scanLine detaches shared pixels, so the caller's
    // image is untouched.
    QImage out = face.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb px = line[x];
            const double grey = qGray(px);
            const auto dim = [&](int channel, int groundChannel) {
                // Both steps move between two values in 0 to 255, so no clamping is needed.
                // Channel 200 with grey 100 keeps 125; half way to a ground channel of 29 is 77.
                const double kept = grey + (channel - grey) * kColourKept;
                return static_cast<int>(
                    std::lround(kept + (groundChannel - kept) * kTowardsGround));
            };
            line[x] = qRgba(dim(qRed(px), ground.red()), dim(qGreen(px), ground.green()),
                            dim(qBlue(px), ground.blue()), qAlpha(px));
        }
    }
    out.setDevicePixelRatio(face.devicePixelRatio());
    return out;
}

QPixmap dimmedFace(const QPixmap& face) {
    if (face.isNull()) return face;
    QPixmap out = QPixmap::fromImage(dimmedFace(face.toImage()));
    out.setDevicePixelRatio(face.devicePixelRatio());
    return out;
}

void drawDimmed(QPainter& painter, const QRect& area, const std::function<void(QPainter&)>& draw) {
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Sized in device pixels, so 100 x 30 at ratio 1.5 becomes 150 x 45; setting the ratio below
    // lets the callback still draw in logical units.
    QImage look(area.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    look.setDevicePixelRatio(ratio);
    look.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the image is read. Only the font is carried
        // over, so the callback must set its own pen, brush and transform.
        QPainter lookPainter(&look);
        lookPainter.setFont(painter.font());
        draw(lookPainter);
    }
    painter.drawImage(area.topLeft(), dimmedFace(look));
}

Theme Theme::fromManifest(const QByteArray& json) {
    Theme t;
    // Malformed JSON or a missing "theme" object gives an empty object here, so every field then
    // keeps its default.
    const QJsonObject theme = QJsonDocument::fromJson(json).object().value("theme").toObject();
    const std::pair<const char*, QColor*> colours[] = {
        {"ground", &t.ground}, {"panel", &t.panel}, {"face", &t.face},
        {"border", &t.border}, {"text", &t.text},   {"textDisabled", &t.textDisabled},
        {"accent", &t.accent},
    };
    for (const auto& [key, target] : colours) {
        const QColor c = QColor::fromString(theme.value(QLatin1String(key)).toString());
        if (c.isValid()) *target = c;
    }
    const QString latin = theme.value("fontLatin").toString();
    const QString cjk = theme.value("fontCjk").toString();
    if (!latin.isEmpty()) t.fontLatin = latin;
    if (!cjk.isEmpty()) t.fontCjk = cjk;
    return t;
}

const Theme& Theme::current() {
    // Initialised once, even if several threads call at the same time, and the returned reference
    // stays valid while the program runs normally.
    static const Theme theme = [] {
        QFile f(QStringLiteral(":/skin/manifest.json"));
        return f.open(QIODevice::ReadOnly) ? fromManifest(f.readAll()) : Theme();
    }();
    return theme;
}

QPalette Theme::palette() const {
    QPalette p;
    // Active and Inactive get the same colours, so a dialog looks the same when it loses the
    // focus.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, panel);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, ground);
        p.setColor(group, QPalette::AlternateBase, panel);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, face);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::Highlight, accent);
        p.setColor(group, QPalette::HighlightedText, QColor(Qt::white));
        p.setColor(group, QPalette::Light, face.lighter(130));
        p.setColor(group, QPalette::Mid, border);
        p.setColor(group, QPalette::Dark, ground);
    }
    p.setColor(QPalette::Disabled, QPalette::Window, panel);
    p.setColor(QPalette::Disabled, QPalette::WindowText, textDisabled);
    p.setColor(QPalette::Disabled, QPalette::Text, textDisabled);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, textDisabled);
    p.setColor(QPalette::Disabled, QPalette::Button, mix(face, ground, 0.5));
    p.setColor(QPalette::Disabled, QPalette::Base, panel);
    return p;
}

QString Theme::dialogStyleSheet() const {
    // Scoped to the plain items of a dialog, so that controls a panel binds keep their own look.
    const QString item = QStringLiteral("platform--DialogItem > ");
    // The gradient is lighter at the top: with the default face, whose largest channel is 68, that
    // channel runs from about 76 down to 61.
    const QString faceTop = css(face.lighter(112));
    const QString faceBottom = css(face.darker(112));
    const QString hoverTop = css(mix(face, accent, 0.18).lighter(112));
    const QString hoverBottom = css(mix(face, accent, 0.18).darker(108));
    QString s;
    s += item +
         QStringLiteral(
             "QPushButton { color: %1; border: 1px solid %2; border-radius: 3px;"
             " padding: 0px 6px;"
             " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %3, stop:1 %4); }\n")
             .arg(css(text), css(border), faceTop, faceBottom);
    s += item +
         QStringLiteral(
             "QPushButton:hover { border-color: %1;"
             " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %2, stop:1 %3); }\n")
             .arg(css(accent), hoverTop, hoverBottom);
    s += item + QStringLiteral("QPushButton:focus { border: 1px solid %1; }\n").arg(css(accent));
    // These button rules have equal weight, so the later one wins where states overlap. Pressed
    // must follow hover and focus, since a pressed button is usually in those states too. Its
    // gradient is darker at the top, the reverse of the normal one, which makes the button look
    // sunk.
    s += item +
         QStringLiteral(
             "QPushButton:pressed { color: #ffffff; border-color: %1;"
             " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %2, stop:1 %1); }\n")
             .arg(css(accent.darker(115)), css(accent.darker(140)));
    s += item +
         QStringLiteral("QPushButton:disabled { color: %1; border-color: %2; background: %3; }\n")
             .arg(css(textDisabled), css(mix(border, ground, 0.5)), css(mix(face, ground, 0.5)));
    s += item + QStringLiteral("QLabel { color: %1; background: transparent; }\n").arg(css(text));
    s += item + QStringLiteral("QLabel:disabled { color: %1; }\n").arg(css(textDisabled));
    for (const char* edit :
         {"QLineEdit", "QPlainTextEdit", "QComboBox", "QListWidget", "QTreeWidget"}) {
        s += item + QLatin1String(edit) +
             QStringLiteral(
                 " { color: %1; background: %2; border: 1px solid %3;"
                 " selection-background-color: %4; }\n")
                 .arg(css(text), css(ground), css(border), css(accent));
    }
    for (const char* plain : {"QCheckBox", "QRadioButton", "QGroupBox"})
        s += item + QLatin1String(plain) + QStringLiteral(" { color: %1; }\n").arg(css(text));
    return s;
}

void Theme::applyToDialog(QWidget* dialog, bool fillBackground) const {
    if (!dialog) return;
    dialog->setPalette(palette());
    dialog->setAutoFillBackground(fillBackground);
    // This replaces any style sheet set on the dialog before.
    dialog->setStyleSheet(dialogStyleSheet());
}

}  // namespace platform
