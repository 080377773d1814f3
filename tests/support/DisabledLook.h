#pragma once
// Whether a control drawn disabled still shows what it shows enabled: a picture with shapes (not
// one flat colour), not the enabled look unchanged, of less contrast, and every clear edge of the
// enabled look (the outline of the face, the strokes of its lettering or picture) still an edge.
#include "platform/Theme.h"

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace disabledlook {

inline int channelSpread(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// The pixels where the picture changes (to the right or below) by more than `step`.
inline std::vector<bool> edges(const QImage& image, int step) {
    std::vector<bool> out(static_cast<std::size_t>(image.width() * image.height()), false);
    for (int y = 0; y + 1 < image.height(); ++y)
        for (int x = 0; x + 1 < image.width(); ++x) {
            const QRgb here = image.pixel(x, y);
            out[static_cast<std::size_t>(y * image.width() + x)] =
                channelSpread(here, image.pixel(x + 1, y)) > step ||
                channelSpread(here, image.pixel(x, y + 1)) > step;
        }
    return out;
}

// Between the darkest and the lightest pixel.
inline int lightnessRange(const QImage& image) {
    int lo = 255, hi = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int g = qGray(image.pixel(x, y));
            lo = std::min(lo, g);
            hi = std::max(hi, g);
        }
    return hi - lo;
}

// Whether a control's picture is a blank box: one flat colour, or nothing inside its outline
// that stands out (no lettering, no picture; a face's gradient changes too gently to count).
// Empty when it is not.
inline std::string blankness(const QImage& shot) {
    constexpr int kOutline = 4;
    const QImage image = shot.convertToFormat(QImage::Format_RGB32);
    if (lightnessRange(image) == 0) return "one flat colour";
    const QImage inside =
        image.copy(image.rect().adjusted(kOutline, kOutline, -kOutline, -kOutline));
    const std::vector<bool> shapes = edges(inside, 3);
    if (std::find(shapes.begin(), shapes.end(), true) == shapes.end())
        return "no lettering or picture";
    return {};
}

// What is wrong with the disabled look against the enabled one (both of the same control, same
// size); empty when nothing is.
inline std::string faults(const QImage& enabledShot, const QImage& disabledShot) {
    if (enabledShot.size() != disabledShot.size()) return "the size changed";
    const QImage enabled = enabledShot.convertToFormat(QImage::Format_RGB32);
    const QImage disabled = disabledShot.convertToFormat(QImage::Format_RGB32);
    const std::vector<bool> shown = edges(enabled, 24);
    const std::vector<bool> kept = edges(disabled, 3);
    int shownCount = 0, keptCount = 0;
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (shown[i]) {
            ++shownCount;
            if (kept[i]) ++keptCount;
        }
    if (shownCount == 0) return "the enabled look has no shapes to keep";
    std::string out;
    if (lightnessRange(disabled) == 0) out += "one flat colour; ";
    if (enabled == disabled) out += "the enabled look unchanged; ";
    if (lightnessRange(disabled) >= lightnessRange(enabled)) out += "not dimmed; ";
    if (keptCount < shownCount * 9 / 10)
        out += "shapes lost (" + std::to_string(keptCount) + " of " + std::to_string(shownCount) +
               " edges kept); ";
    return out;
}

// Whether the disabled look is the enabled one dimmed as the skinned faces dim it
// (platform::dimmedFace): almost every pixel as the dimmed enabled pixel, give or take the edges
// the face's transparency blends with the ground. Empty when it is; a look of its own (another
// face, a caption in another colour) is not.
inline std::string notDimmedOf(const QImage& enabledShot, const QImage& disabledShot) {
    if (enabledShot.size() != disabledShot.size()) return "the size changed";
    const QImage dimmed = platform::dimmedFace(enabledShot.convertToFormat(QImage::Format_RGB32))
                              .convertToFormat(QImage::Format_RGB32);
    const QImage disabled = disabledShot.convertToFormat(QImage::Format_RGB32);
    int off = 0;
    for (int y = 0; y < disabled.height(); ++y)
        for (int x = 0; x < disabled.width(); ++x)
            if (channelSpread(disabled.pixel(x, y), dimmed.pixel(x, y)) > 12) ++off;
    const int area = disabled.width() * disabled.height();
    if (off * 20 > area)
        return std::to_string(off) + " of " + std::to_string(area) +
               " pixels are not the enabled look dimmed";
    return {};
}

}  // namespace disabledlook
