#pragma once
// The skin manifest (res/skin/manifest.json): the theme colours and one entry per image to draw.
// The format is described in res/README.md. Loading checks every field, so that a wrong edit
// stops the build with a message that names the entry and the field.
#include <QColor>
#include <QMap>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

namespace skingen {

struct Theme {
    QColor ground{0x1d, 0x1f, 0x22};  // window and panel ground: dark graphite
    QColor panel{0x27, 0x2a, 0x2e};   // raised panels
    QColor face{0x3a, 0x3e, 0x44};    // control faces
    QColor border{0x52, 0x57, 0x5f};
    QColor text{0xe6, 0xe8, 0xeb};
    QColor textDisabled{0x70, 0x75, 0x7d};
    QColor accent{0x2f, 0xa4, 0xe7};  // selection and active states
    QString fontLatin = "Liberation Sans";
    QString fontCjk = "Noto Sans CJK SC";
};

// Per-entry colour overrides; an invalid colour means "the theme's".
struct EntryColors {
    QColor face;
    QColor text;
    QColor accent;
    QColor ground;
    QColor on;  // a lamp's lit colour
};

// A text or frame that a panel carries at a place of its own: the labels, group frames and value
// boxes of a dialog's background picture. Coordinates are pixels of the panel's face.
struct SkinMark {
    QRect rect;
    QString textCn;
    QString textEn;
    QString frame;   // "" none, "group" a titled group frame, "box" a sunken value field
    QString align;   // "left" (default), "center" or "right"
    int fontPx = 0;  // 0: 12 pixels
    bool bold = false;
};

struct SkinEntry {
    int id = 0;             // the whole image (all states); 0 when only per-state ids are wanted
    bool png = false;       // a PNG resource (may be transparent) rather than a bitmap
    QString kind;           // button, tab, panel, label, sliderTrack, sliderThumb, lamp, ...
    QSize size;             // of one state's face
    QStringList states;     // the strips, in order
    bool vertical = false;  // strips stacked top to bottom rather than left to right
    QString captionCn;
    QString captionEn;
    int fontPx = 0;  // 0: chosen from the face height
    bool bold = false;
    int ticks = 0;  // slider tracks: tick marks along the groove
    // Pages (carPanel, lockedPage): the part of the face the picture is drawn in, in pixels.
    QRect area;
    EntryColors colors;
    // Single-state images with ids of their own: the same face in both languages' variants,
    // the Chinese face, the English face.
    QMap<QString, int> stateIds;
    QMap<QString, int> stateIdsCn;
    QMap<QString, int> stateIdsEn;
    // Panels only: labels and frames drawn over the ground.
    std::vector<SkinMark> marks;

    bool bilingual() const {
        if (captionCn != captionEn) return true;
        for (const SkinMark& m : marks)
            if (m.textCn != m.textEn) return true;
        return false;
    }
    QString caption(bool chinese) const { return chinese ? captionCn : captionEn; }
};

class SkinManifest {
public:
    // Reads and checks the manifest; false with a message on any fault.
    bool load(const QString& path, QString* error);

    const Theme& theme() const { return m_theme; }
    const std::vector<SkinEntry>& entries() const { return m_entries; }

    // The states a face can be drawn in.
    static const QStringList& knownStates();
    static const QStringList& knownKinds();

private:
    Theme m_theme;
    std::vector<SkinEntry> m_entries;
};

}  // namespace skingen
