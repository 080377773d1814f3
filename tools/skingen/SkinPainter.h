#pragma once
// Draws the faces of the skin with QPainter: one look for the whole program (dark graphite ground,
// light text, one accent colour for checked and active states, flat faces with a subtle gradient).
// Every state is drawn so that it differs clearly from the others.
#include "tools/skingen/SkinManifest.h"

#include <QImage>

namespace skingen {

class SkinPainter {
public:
    explicit SkinPainter(Theme theme) : m_theme(std::move(theme)) {}

    // One state's face of an entry in one language (entry.size).
    QImage face(const SkinEntry& entry, const QString& state, bool chinese) const;
    // All of the entry's states, as strips side by side or stacked.
    QImage sheet(const SkinEntry& entry, bool chinese) const;

private:
    struct Look;  // the colours and offsets of one state
    Look lookFor(const SkinEntry& entry, const QString& state) const;

    void drawButton(QPainter& p, const SkinEntry& e, const Look& look, bool tab) const;
    void drawPanel(QPainter& p, const SkinEntry& e, const Look& look) const;
    void drawMarks(QPainter& p, const SkinEntry& e, const Look& look, bool chinese) const;
    void drawLabel(QPainter& p, const SkinEntry& e, const Look& look) const;
    void drawSliderTrack(QPainter& p, const SkinEntry& e, const Look& look) const;
    void drawSliderThumb(QPainter& p, const SkinEntry& e, const Look& look) const;
    void drawLamp(QPainter& p, const SkinEntry& e, const Look& look) const;
    void drawDropList(QPainter& p, const SkinEntry& e, const Look& look) const;
    void drawStepField(QPainter& p, const SkinEntry& e, const QString& state,
                       const Look& look) const;
    void drawCarPanel(QPainter& p, const SkinEntry& e, const Look& look) const;
    void drawLockedPage(QPainter& p, const SkinEntry& e, const Look& look) const;
    void drawAppIcon(QPainter& p, const SkinEntry& e, const Look& look) const;
    void drawCaption(QPainter& p, const SkinEntry& e, const QRectF& rect, const Look& look,
                     int flags) const;

    Theme m_theme;
};

}  // namespace skingen
