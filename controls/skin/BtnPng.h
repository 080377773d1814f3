#pragma once
// CBtnPng: a button whose faces are PNG images with transparency, laid over what the parent
// shows behind the button. Faces: standard, hover and pressed; the same three while checked;
// disabled and checked-disabled; and, for the Chinese interface, a second standard, hover and
// pressed set of each kind. Each face is composed once, on the first paint, over a copy of the
// parent's picture under the button, and kept; painting then only copies the face that matches
// the state. A language switch therefore needs no new faces: the paint chooses the Chinese ones
// while ChineseUi is 1. Later changes of the parent's picture or of the images do not reach the
// faces already composed. A button given no disabled images shows, while disabled, its standard
// face (of the check state and the language shown) dimmed.
//
// Reports: the click as WM_COMMAND / BN_CLICKED; with mouse-over reports on, every move to a new
// point sends WM_CONTROL_MOUSEOVER. Partner buttons light up with this one while it is
// unchecked. The tag is the owner's (the output channel at a speaker position, -1 at first).
#include "controls/skin/Button.h"
#include "controls/skin/HandCursor.h"
#include "controls/skin/PngResourceImage.h"

#include <QCursor>
#include <QImage>
#include <QPointer>

#include <array>
#include <memory>
#include <optional>

class CBtnPng : public CButton {
    Q_OBJECT

public:
    enum DrawMode { DrawOwn = 0, DrawFramework = 2, DrawNothing = 4 };
    // The faces, in the order the cache composes them.
    enum Face {
        Standard,
        Hover,
        Pressed,
        CheckedStandard,
        CheckedHover,
        CheckedPressed,
        Disabled,
        CheckedDisabled,
        CnStandard,
        CnHover,
        CnPressed,
        CnCheckedStandard,
        CnCheckedHover,
        CnCheckedPressed,
        FaceCount
    };
    // GDI+ rotate/flip values: rotation clockwise by 90 x (value & 3), then a mirror when
    // value & 4.
    enum RotateFlip {
        RotateNoneFlipNone = 0,
        Rotate90FlipNone = 1,
        Rotate180FlipNone = 2,
        Rotate270FlipNone = 3,
        RotateNoneFlipX = 4,
        Rotate90FlipX = 5,
        Rotate180FlipX = 6,
        Rotate270FlipX = 7
    };

    explicit CBtnPng(QWidget* parent = nullptr);
    ~CBtnPng() override;

    // Standard, hover and pressed PNG ids. The button takes the standard image's size (it keeps
    // its own when that image does not load) and comes to the top of its siblings.
    void LoadImages(int standard, int hover, int pressed);
    // The three checked faces; no resize.
    void LoadAltImages(int standard, int hover, int pressed);
    // The Chinese standard, hover and pressed faces, then the three checked ones.
    void LoadLanguageImages(int standard, int hover, int pressed, int checkedStandard,
                            int checkedHover, int checkedPressed);
    // Disabled and checked-disabled; sizes the button like LoadImages.
    void LoadDisabledImages(int disabled, int checkedDisabled);
    void SetRotateFlip(int mode) { m_nRotateFlip = mode; }
    // Composes the missing standard, checked and disabled faces over the background already
    // taken (a clear one when none was taken yet).
    void RenderMissingImages();

    void Redraw() { update(); }
    // Nothing when unchanged; unchecking clears the partners' hover.
    void SetCheck(int check);
    int GetCheck() const { return m_nCheck; }
    void SetTag(int tag) { m_nTag = tag; }
    int GetTag() const { return m_nTag; }
    void SetLinkedButtons(CBtnPng* first, CBtnPng* second);
    void SetHover(bool hover);
    bool IsHover() const { return m_bHover; }
    bool IsPressed() const { return m_bPressed; }
    void EnableMouseMoveNotify(bool on) { m_bMouseNotify = on; }

    // Shows (SW_SHOW) or hides (SW_HIDE) the button; hiding forgets the partners and drops the
    // hover and pressed looks.
    virtual void ShowWindow(int nCmdShow);
    void ShowButton(int nCmdShow) { ShowWindow(nCmdShow); }

    int GetDrawMode() const { return m_nDrawMode; }
    // The face the last paint showed, and whether a face has been composed.
    Face GetCurrentFace() const { return m_nCurrentFace; }
    bool HasCachedFace(Face face) const { return m_cache[face].has_value(); }
    bool HasBackground() const { return m_background.has_value(); }
    bool IsChineseSetLoaded() const { return m_bChineseLoaded; }

protected:
    void PreSubclassWindow() override;
    void DrawItem(const DRAWITEMSTRUCT& dis) override;
    void OnMouseHover() override;
    void OnMouseLeave() override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void LoadFace(Face face, int id, platform::Language lang);
    void SizeTo(Face face);
    // Takes the parent's picture under the button (once) and composes every missing face.
    void BuildFaceCache();
    void Compose(Face face, const QImage& background);
    // The loaded image of a face (null: none).
    QImage Picture(Face face) const;
    // The picture, turned and mirrored as set, over the background.
    QImage Composed(const QImage& background, const QImage& picture) const;
    // The disabled look of a button given no disabled images: the standard face of its check
    // state and of the language shown, dimmed, over the background.
    QImage DimmedRestingFace() const;
    QSize FaceSize() const;
    void SetPartnersHover(bool hover);

    std::array<std::unique_ptr<CPngResourceImage>, FaceCount> m_images;
    bool m_bHover = false;
    bool m_bPressed = false;
    int m_nCheck = 0;
    int m_nDrawMode = DrawOwn;
    const DRAWITEMSTRUCT* m_pDrawItem = nullptr;
    std::optional<QCursor> m_hCursor;
    bool m_bUseHandCursor = true;
    std::optional<QImage> m_background;
    std::array<std::optional<QImage>, FaceCount> m_cache;
    bool m_bChineseLoaded = false;
    Face m_nCurrentFace = Standard;
    bool m_bCurrentSet = false;
    int m_nHeight = 0;
    int m_nWidth = 0;
    int m_nRotateFlip = RotateNoneFlipNone;
    bool m_bMouseNotify = false;
    QPoint m_lastMouse{0, 0};
    int m_nTag = -1;
    QPointer<CBtnPng> m_partner[2];
};
