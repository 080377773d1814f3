/*
 * Turns Win32 drawing terms into Qt ones: colours, DT_ flags, and fonts asked for by face and
 * height. One face table drives font creation, the choice of a narrow cut and the substitutions
 * registered at start-up, so a row added there reaches all three. Text drawing takes its flags
 * from the DT_ translation but shortens over-long text itself before painting. A positive font
 * height is converted to an em size through a measured ratio, cached for the life of the process
 * behind a mutex.
 */
#include "platform/Gdi.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace platform {

namespace {

constexpr const char* kSans = "Liberation Sans";
constexpr const char* kSansNarrow = "Liberation Sans Narrow";
constexpr const char* kSerif = "Liberation Serif";
constexpr const char* kMono = "Liberation Mono";
constexpr const char* kCjkSans = "Noto Sans CJK SC";
constexpr const char* kCjkSerif = "Noto Serif CJK SC";
constexpr const char* kCjkMono = "Noto Sans Mono CJK SC";

// The fonts that stand in for the Windows faces the program asks for. Each has a Chinese face
// behind it, so Chinese text always gets the Simplified Chinese glyph forms.
struct FaceMapping {
    const char* windowsFace;
    // Keep this name ASCII: narrowFont compares it as Latin-1, while the other users decode it as
    // UTF-8.
    const char* family;
    const char* cjkFamily;
    QFont::StyleHint hint;
};

// Each Windows face should appear once: for a repeated name findFace would return the first row,
// but setupFonts would leave the last one registered.
constexpr FaceMapping kFaces[] = {
    {"Arial", kSans, kCjkSans, QFont::SansSerif},
    {"Helvetica", kSans, kCjkSans, QFont::SansSerif},
    {"Arial Narrow", kSansNarrow, kCjkSans, QFont::SansSerif},
    {"Times New Roman", kSerif, kCjkSerif, QFont::Serif},
    {"Times", kSerif, kCjkSerif, QFont::Serif},
    {"Courier New", kMono, kCjkMono, QFont::Monospace},
    {"Courier", kMono, kCjkMono, QFont::Monospace},
    {"SimSun", kCjkSerif, kCjkSerif, QFont::Serif},
    {"\u5B8B\u4F53", kCjkSerif, kCjkSerif, QFont::Serif},  // SimSun by its Chinese name
    {"SimHei", kCjkSans, kCjkSans, QFont::SansSerif},
    {"\u9ED1\u4F53", kCjkSans, kCjkSans, QFont::SansSerif},  // SimHei by its Chinese name
    {"Microsoft YaHei", kCjkSans, kCjkSans, QFont::SansSerif},
    {"\u5FAE\u8F6F\u96C5\u9ED1", kCjkSans, kCjkSans, QFont::SansSerif},  // Microsoft YaHei
};

const FaceMapping* findFace(const QString& face) {
    const QString name = face.trimmed();
    for (const FaceMapping& m : kFaces) {
        if (name.compare(QString::fromUtf8(m.windowsFace), Qt::CaseInsensitive) == 0) return &m;
    }
    return nullptr;
}

// Em size per pixel of cell height (ascent + descent) of the family, measured once per family.
double emPerCellPixel(const QFont& font) {
    static std::mutex mutex;
    static QHash<QString, double> cache;
    // The key is the whole family list without size or weight, so the first font measured for a
    // list settles the ratio for later ones.
    const QString key = font.families().join(QLatin1Char(','));
    std::lock_guard lock(mutex);
    auto it = cache.constFind(key);
    if (it != cache.constEnd()) return *it;

    // Measured on a large copy so that rounding in the metrics hardly counts: an ascent of 905 and
    // a descent of 212 make a cell of 1117 and a ratio of about 0.895.
    QFont probe(font);
    probe.setPixelSize(1000);
    const QFontMetricsF m(probe);
    const double cell = m.ascent() + m.descent();
    // Any sane face has a cell between its em and twice its em.
    const double ratio = cell >= 1000.0 && cell <= 2000.0 ? 1000.0 / cell : 2048.0 / 2288.0;
    cache.insert(key, ratio);
    return ratio;
}

}  // namespace

QColor toQColor(COLORREF c, int alpha) {
    // QColor becomes invalid when a component is out of range, hence the clamp on alpha.
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c), std::clamp(alpha, 0, 255));
}

COLORREF fromQColor(const QColor& c) {
    const QColor rgb = c.toRgb();
    return RGB(rgb.red(), rgb.green(), rgb.blue());
}

// Where flags conflict, DT_CENTER wins over DT_RIGHT and DT_BOTTOM over DT_VCENTER. For example
// 0x25 (centre, vertical centre, single line) gives AlignHCenter, AlignVCenter, TextSingleLine and
// TextShowMnemonic.
int alignmentFromDt(unsigned dtFlags) {
    int flags = 0;
    if (dtFlags & DT_CENTER)
        flags |= Qt::AlignHCenter;
    else if (dtFlags & DT_RIGHT)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;

    if (dtFlags & DT_SINGLELINE) {
        flags |= Qt::TextSingleLine;
        if (dtFlags & DT_BOTTOM)
            flags |= Qt::AlignBottom;
        else if (dtFlags & DT_VCENTER)
            flags |= Qt::AlignVCenter;
        else
            flags |= Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
        if (dtFlags & DT_WORDBREAK) flags |= Qt::TextWordWrap;
    }
    if (dtFlags & DT_NOCLIP) flags |= Qt::TextDontClip;
    if (!(dtFlags & DT_NOPREFIX)) flags |= Qt::TextShowMnemonic;
    return flags;
}

void drawText(QPainter& painter, const CRect& rect, const QString& text, unsigned dtFlags) {
    const QRect r = rect.toQRect();
    const int flags = alignmentFromDt(dtFlags);
    QString shown = text;
    // Wrapped text is not shortened. DT_WORDBREAK counts as wrapping only without DT_SINGLELINE,
    // so with both flags set the ellipsis still applies.
    if ((dtFlags & DT_END_ELLIPSIS) && !(dtFlags & DT_WORDBREAK && !(dtFlags & DT_SINGLELINE))) {
        const QFontMetrics fm(painter.font());
        // The mnemonic flag has to reach the measurement, or an '&' that is not painted would
        // count towards the width.
        const int elideFlags = flags & (Qt::TextShowMnemonic | Qt::TextSingleLine);
        if (dtFlags & DT_SINGLELINE) {
            shown = fm.elidedText(text, Qt::ElideRight, r.width(), elideFlags);
        } else {
            // Each line is shortened on its own, so one that is too wide does not swallow those
            // after it.
            QStringList lines = text.split(QLatin1Char('\n'));
            for (QString& line : lines)
                line = fm.elidedText(line, Qt::ElideRight, r.width(), elideFlags);
            shown = lines.join(QLatin1Char('\n'));
        }
    }
    painter.drawText(r, flags, shown);
}

QFont makeFont(const QString& face, int pixelHeight, int weight) {
    QFont font;
    const FaceMapping* m = findFace(face);
    if (m != nullptr) {
        font.setFamilies({QString::fromUtf8(m->family), QString::fromUtf8(m->cjkFamily)});
        font.setStyleHint(m->hint);
    } else {
        // A face that is not installed resolves to the next family, as a Swiss font would.
        QStringList families;
        if (!face.trimmed().isEmpty()) families << face.trimmed();
        families << QString::fromUtf8(kSans) << QString::fromUtf8(kCjkSans);
        font.setFamilies(families);
        font.setStyleHint(QFont::SansSerif);
    }
    font.setKerning(false);

    if (pixelHeight < 0) {
        font.setPixelSize(std::max(1, -pixelHeight));
    } else if (pixelHeight > 0) {
        // The families must be set before this call, because the ratio is measured on them. With a
        // ratio of 0.895 a height of 20 gives 17.9, which rounds to an em of 18.
        const double em = pixelHeight * emPerCellPixel(font);
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(em))));
    }

    // A negative weight counts as normal too, and one between the named steps, such as 450, passes
    // through unchanged.
    const int w = weight <= 0 ? 400 : std::min(weight, 900);
    font.setWeight(static_cast<QFont::Weight>(w));
    return font;
}

QFont narrowFont(const QFont& font) {
    // Only the first family decides. A makeFont font for a face outside the table carries that
    // face first, so it comes back unchanged.
    const QString face = font.families().value(0, font.family());
    const FaceMapping* m = findFace(face);
    const bool sans = face.compare(QLatin1String(kSans), Qt::CaseInsensitive) == 0 ||
                      (m != nullptr && QLatin1String(m->family) == QLatin1String(kSans));
    if (!sans) return font;
    QFont narrow(font);
    narrow.setFamilies({QString::fromUtf8(kSansNarrow), QString::fromUtf8(kCjkSans)});
    return narrow;
}

void setupFonts() {
    for (const FaceMapping& m : kFaces) {
        const QString face = QString::fromUtf8(m.windowsFace);
        QFont::removeSubstitutions(face);
        QFont::insertSubstitutions(face,
                                   {QString::fromUtf8(m.family), QString::fromUtf8(m.cjkFamily)});
    }
    // The stand-ins themselves fall back to the Simplified Chinese faces, not to whichever CJK
    // face the system would pick first.
    const std::pair<const char*, const char*> behind[] = {
        {kSans, kCjkSans}, {kSerif, kCjkSerif}, {kMono, kCjkMono}};
    for (const auto& [family, cjk] : behind) {
        QFont::removeSubstitutions(QString::fromUtf8(family));
        QFont::insertSubstitution(QString::fromUtf8(family), QString::fromUtf8(cjk));
    }
}

}  // namespace platform
