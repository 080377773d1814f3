/*
 * Draws a button from PNG faces that are blended with the parent's background once and afterwards
 * only copied. The Load methods fill m_images, the first paint with a non-empty size takes the
 * background and fills m_cache, and DrawItem picks an entry from the check, hover, pressed and
 * disabled flags. Images and the rotation mode therefore have to be set before that paint to show
 * in the faces composed there. The mouse handlers change flags and ask for a repaint; the
 * pointer's own hover comes through CButton's tracking notices, and CButton also reports the
 * click.
 */
#include "controls/skin/BtnPng.h"

#include "controls/skin/ControlMessages.h"
#include "model/Globals.h"
#include "platform/Theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTransform>

using namespace platform;

namespace {

// The turn comes first and the mirror second: mode 5 is one quarter turn clockwise (5 & 3 = 1) and
// then a left-right mirror (5 & 4). For odd quarter turns the opposite order would give a
// different picture.
QImage rotateFlip(const QImage& image, int mode) {
    QImage out = image;
    const int quarterTurns = mode & 3;
    if (quarterTurns != 0) out = out.transformed(QTransform().rotate(90.0 * quarterTurns));
    if (mode & 4) out = out.mirrored(true, false);
    return out;
}

// Relies on the Cn faces standing together in the enum, 8 to 13.
bool isChineseFace(CBtnPng::Face face) {
    return face >= CBtnPng::CnStandard && face <= CBtnPng::CnCheckedPressed;
}

}  // namespace

CBtnPng::CBtnPng(QWidget* parent) : CButton(parent) {
    // SetResources cannot have run yet, so Res() gives the program's global resources here. If no
    // hand cursor was loaded, the button keeps the arrow.
    LoadHandCursor(m_hCursor, Res());
    setCursor(m_bUseHandCursor && m_hCursor ? *m_hCursor : QCursor(Qt::ArrowCursor));
}

CBtnPng::~CBtnPng() = default;

// ---- images --------------------------------------------------------------------------------

void CBtnPng::LoadFace(Face face, int id, Language lang) {
    // Replaces the image only; an entry already in m_cache stays, so a face composed earlier keeps
    // its old look.
    m_images[face] = std::make_unique<CPngResourceImage>();
    m_images[face]->Load(id, Res(), lang);
}

void CBtnPng::SizeTo(Face face) {
    if (!m_images[face] || !m_images[face]->IsLoaded()) return;  // keeps its own size
    // The recorded size is that of the picture before any turn, and it becomes the size of every
    // face composed later.
    m_nWidth = m_images[face]->Size().width();
    m_nHeight = m_images[face]->Size().height();
    resize(m_nWidth, m_nHeight);
    raise();
}

void CBtnPng::LoadImages(int standard, int hover, int pressed) {
    // The standard sets are the English interface's; the Chinese ones come separately.
    LoadFace(Standard, standard, Language::English);
    LoadFace(Hover, hover, Language::English);
    LoadFace(Pressed, pressed, Language::English);
    SizeTo(Standard);
}

void CBtnPng::LoadAltImages(int standard, int hover, int pressed) {
    LoadFace(CheckedStandard, standard, Language::English);
    LoadFace(CheckedHover, hover, Language::English);
    LoadFace(CheckedPressed, pressed, Language::English);
}

void CBtnPng::LoadLanguageImages(int standard, int hover, int pressed, int checkedStandard,
                                 int checkedHover, int checkedPressed) {
    LoadFace(CnStandard, standard, Language::Chinese);
    LoadFace(CnHover, hover, Language::Chinese);
    LoadFace(CnPressed, pressed, Language::Chinese);
    LoadFace(CnCheckedStandard, checkedStandard, Language::Chinese);
    LoadFace(CnCheckedHover, checkedHover, Language::Chinese);
    LoadFace(CnCheckedPressed, checkedPressed, Language::Chinese);
    // BuildFaceCache skips the Chinese entries until this is set, so a set loaded after the first
    // paint is still composed on the next one.
    m_bChineseLoaded = true;
}

void CBtnPng::LoadDisabledImages(int disabled, int checkedDisabled) {
    LoadFace(Disabled, disabled, Language::English);
    LoadFace(CheckedDisabled, checkedDisabled, Language::English);
    SizeTo(Disabled);
}

QSize CBtnPng::FaceSize() const {
    // Before an image has set the size, faces are as large as the widget itself.
    return m_nWidth > 0 && m_nHeight > 0 ? QSize(m_nWidth, m_nHeight) : size();
}

// ---- the face cache ------------------------------------------------------------------------

QImage CBtnPng::Picture(Face face) const {
    const CPngResourceImage* image = m_images[face].get();
    return image && image->IsLoaded() ? image->Image() : QImage();
}

QImage CBtnPng::Composed(const QImage& background, const QImage& picture) const {
    // The painter detaches this copy, so the shared background stays clean for the next face.
    QImage composed = background;
    if (!picture.isNull()) {
        QPainter painter(&composed);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The turned picture is stretched to fill the whole face, whatever its own proportions.
        painter.drawImage(QRect(QPoint(0, 0), FaceSize()), rotateFlip(picture, m_nRotateFlip));
    }
    return composed;
}

void CBtnPng::Compose(Face face, const QImage& background) {
    // A face without an image shows the background alone.
    m_cache[face] = Composed(background, Picture(face));
}

QImage CBtnPng::DimmedRestingFace() const {
    Face resting = m_nCheck ? CheckedStandard : Standard;
    // Each Chinese face lies CnStandard (8) above its English twin: Standard 0 becomes CnStandard
    // 8, CheckedStandard 3 becomes CnCheckedStandard 11.
    if (m_bChineseLoaded && ChineseUi == 1) resting = static_cast<Face>(resting + CnStandard);
    QImage clear(FaceSize(), QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    return Composed(m_background ? *m_background : clear, dimmedFace(Picture(resting)));
}

void CBtnPng::BuildFaceCache() {
    const QSize size = FaceSize();
    // Returning before the background is taken leaves everything to a later paint, when the button
    // has a size.
    if (size.isEmpty()) return;
    if (!m_background) {
        // The parent's own picture under the button, as it is now; what the parent paints later
        // does not reach the faces.
        QImage background(size, QImage::Format_ARGB32_Premultiplied);
        background.fill(Qt::transparent);
        // The region's top left corner lands at (0, 0) of the copy. Without DrawChildren in the
        // flags, sibling controls and this button itself stay out of the picture.
        if (QWidget* parent = parentWidget())
            parent->render(&background, QPoint(0, 0), QRegion(QRect(pos(), size)),
                           QWidget::DrawWindowBackground);
        m_background = background;
    }
    for (int f = Standard; f < FaceCount; ++f) {
        const Face face = static_cast<Face>(f);
        if (isChineseFace(face) && !m_bChineseLoaded) continue;
        if (!m_cache[face]) Compose(face, *m_background);
    }
    // Gives GetCurrentFace a starting value once; DrawItem sets it from then on in the own-drawing
    // mode.
    if (!m_bCurrentSet) {
        m_nCurrentFace = m_bChineseLoaded ? CnStandard : Standard;
        m_bCurrentSet = true;
    }
}

// Faces composed here over the clear image count as done, so BuildFaceCache will not compose them
// again over the parent's picture.
void CBtnPng::RenderMissingImages() {
    QImage clear(FaceSize(), QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    const QImage& background = m_background ? *m_background : clear;
    for (int f = Standard; f <= CheckedDisabled; ++f)
        if (!m_cache[f]) Compose(static_cast<Face>(f), background);
}

// ---- state ---------------------------------------------------------------------------------

void CBtnPng::SetCheck(int check) {
    if (check == m_nCheck) return;
    m_nCheck = check;
    // Partners lit before the button was checked stay lit when the pointer leaves, because
    // OnMouseLeave skips them while checked; this is where they go dark.
    if (!check) SetPartnersHover(false);
    update();
}

void CBtnPng::SetLinkedButtons(CBtnPng* first, CBtnPng* second) {
    m_partner[0] = first;
    m_partner[1] = second;
}

void CBtnPng::SetHover(bool hover) {
    m_bHover = hover;
    update();
}

// SetHover does not pass the hover on, so two buttons linked to each other cannot call back and
// forth. A partner already destroyed reads as null.
void CBtnPng::SetPartnersHover(bool hover) {
    for (const QPointer<CBtnPng>& partner : m_partner)
        if (partner) partner->SetHover(hover);
}

void CBtnPng::ShowWindow(int nCmdShow) {
    if (nCmdShow == SW_HIDE) {
        // The links do not come back with SW_SHOW; SetLinkedButtons has to be called again.
        m_partner[0] = nullptr;
        m_partner[1] = nullptr;
        m_bHover = false;
        m_bPressed = false;
        CancelMouseLeave();
    }
    update();
    setVisible(nCmdShow != SW_HIDE);
}

void CBtnPng::PreSubclassWindow() {
    // The type must be read before ModifyStyle below merges BS_OWNERDRAW into it. BS_OWNERDRAW
    // (0xB) contains the bits of both tests, hence its exclusion from each; a plain push button
    // (0) passes neither and draws itself.
    const unsigned type = GetButtonType();
    if ((type & 0x3) == 0x3 && type != BS_OWNERDRAW)
        m_nDrawMode = DrawFramework;
    else if ((type & BS_AUTORADIOBUTTON) == BS_AUTORADIOBUTTON && type != BS_OWNERDRAW)
        m_nDrawMode = DrawNothing;
    else
        m_nDrawMode = DrawOwn;
    // From here CButton::paintEvent goes to DrawItem, and AutoCheck no longer sees an automatic
    // type, so a click leaves the check to the owner.
    ModifyStyle(0, BS_OWNERDRAW);
    CButton::PreSubclassWindow();
}

// ---- painting ------------------------------------------------------------------------------

void CBtnPng::paintEvent(QPaintEvent* event) {
    EnsureSubclassed();
    // Must come before the base call, whose DrawItem only copies from the cache.
    BuildFaceCache();
    CButton::paintEvent(event);
}

void CBtnPng::DrawItem(const DRAWITEMSTRUCT& dis) {
    m_pDrawItem = &dis;
    if (m_nDrawMode == DrawOwn) {
        Face face;
        // The space bar sets CButton's pushed state but not m_bPressed, so holding it does not
        // show a pressed face.
        if (dis.itemState & ODS_DISABLED) {
            face = m_nCheck ? CheckedDisabled : Disabled;
        } else {
            // Pressed counts only while the pointer is on the button.
            if (m_nCheck)
                face = m_bHover ? (m_bPressed ? CheckedPressed : CheckedHover) : CheckedStandard;
            else
                face = m_bHover ? (m_bPressed ? Pressed : Hover) : Standard;
            // Checked, hovered and pressed gives CheckedPressed 5, which becomes CnCheckedPressed
            // 13. Disabled faces have no Chinese twin and never get here.
            if (m_bChineseLoaded && ChineseUi == 1)
                face = static_cast<Face>(face < Disabled ? face + CnStandard : face);
        }
        m_nCurrentFace = face;
        // The image is tested, not the cache: a disabled face without an image still has a cache
        // entry, holding the background alone.
        if ((dis.itemState & ODS_DISABLED) && Picture(face).isNull()) {
            // No disabled image: the resting face of the language shown, dimmed.
            dis.hDC->drawImage(QPoint(0, 0), DimmedRestingFace());
        } else if (m_cache[face]) {
            // Copied without scaling, so a button made smaller later shows the top left part of
            // the face.
            const QRect client = dis.rcItem.toQRect();
            dis.hDC->drawImage(QPoint(0, 0), *m_cache[face],
                               QRect(0, 0, client.width(), client.height()));
        }
    } else if (m_nDrawMode == DrawFramework) {
        CButton::DrawItem(dis);
    }
    m_pDrawItem = nullptr;
}

// ---- mouse ---------------------------------------------------------------------------------

void CBtnPng::mouseMoveEvent(QMouseEvent* event) {
    // Both requests last for one notice, so each move renews them. CButton::event delivers the
    // hover notice right after this handler returns.
    TrackMouseHover();
    TrackMouseLeave();
    const QPoint at = event->position().toPoint();
    // Repeated events at one point are reported once. The comparison starts from (0, 0), so a
    // first move exactly there is not reported.
    if (m_bMouseNotify && at != m_lastMouse) {
        m_lastMouse = at;
        if (Window* parent = parentWindow())
            parent->sendMessage(WM_CONTROL_MOUSEOVER,
                                MouseKeyFlags(event->buttons(), event->modifiers()), ctrlId());
    }
    CButton::mouseMoveEvent(event);
}

void CBtnPng::OnMouseHover() {
    // The notice comes after every move; only the first since the last leave repaints and lights
    // the partners.
    if (!m_bHover) {
        update();
        if (!m_nCheck) SetPartnersHover(true);
    }
    m_bHover = true;
}

void CBtnPng::OnMouseLeave() {
    m_bHover = false;
    update();
    if (!m_nCheck) SetPartnersHover(false);
}

void CBtnPng::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // A double click gets here too, since CButton's double-click handler calls this virtual
        // method.
        m_bPressed = true;
        update();
    }
    CButton::mousePressEvent(event);
}

void CBtnPng::mouseReleaseEvent(QMouseEvent* event) {
    // Cleared before the base call, which may report the click, so that the parent's handler
    // already finds IsPressed() false.
    if (event->button() == Qt::LeftButton) m_bPressed = false;
    CButton::mouseReleaseEvent(event);
}
