// A screen of the skinned buttons in their states, with the program's own sample faces, saved
// for a person to look at (build/test/tests/screens/buttons.png). It checks only that the faces
// it shows are real skin images, not placeholders.
#include "controls/skin/BitButton.h"
#include "controls/skin/BtnPng.h"
#include "controls/skin/XPButton.h"
#include "controls/skin/xSkinButton.h"

#include "ButtonTestSupport.h"
#include "model/Globals.h"
#include "platform/Theme.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

using namespace platform;
using namespace skintest;

namespace {

// The sample faces of res/skin/buttons.json.
constexpr int BitFaces = 9761;  // normal, hover, pressed, checked, checked hover, checked
                                // pressed, disabled, checked disabled: 9761-9768
constexpr int XpFaces = 9771;   // the same states, lettered: 9771-9778
constexpr int PngFaces = 9781;  // English set 9781-9788; Chinese set 9791-9796
constexpr int PngFacesCn = 9791;

// A panel with a striped ground, so that the PNG faces show what lies behind them.
class Panel : public MessageLog {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x1d, 0x1f, 0x22));
        QLinearGradient band(0, 250, 0, 330);
        band.setColorAt(0, QColor(0x27, 0x2a, 0x2e));
        band.setColorAt(1, QColor(0x3a, 0x50, 0x66));
        p.fillRect(QRect(0, 236, width(), 84), band);
        p.setPen(QColor(0x52, 0x57, 0x5f));
        for (int x = 0; x < width(); x += 12) p.drawLine(x, 236, x + 60, 320);
    }
};

QLabel* note(QWidget* parent, const QString& text, QPoint at) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet("color: #9aa0a8; font: 10px 'Liberation Sans';");
    label->move(at);
    label->show();
    return label;
}

// Puts several buttons under the pointer at once, as no real pointer can: each gets a move
// without the leave of the one before.
void pointAt(QWidget* widget) {
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

COLORREF ref(const char* hex) {
    const QColor c(hex);
    return RGB(c.red(), c.green(), c.blue());
}

TEST(ButtonScreens, SkinnedButtonsInTheirStates) {
    const Resources& res = Resources::global();
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(res.hasImage(ImageType::Bitmap, BitFaces + i));
        ASSERT_TRUE(res.hasImage(ImageType::Bitmap, XpFaces + i));
        ASSERT_TRUE(res.hasImage(ImageType::Png, PngFaces + i));
    }
    parkPointer();
    Panel panel;
    panel.resize(820, 330);
    panel.setPalette(Theme::current().palette());
    QFont captionFont = makeFont("Arial", 14, 700);
    const COLORREF text = ref("#e6e8eb"), hot = ref("#ffffff"), accent = ref("#2fa4e7");

    // Bitmap buttons: normal, hover, pressed, checked, checked hover, disabled, checked
    // disabled, and a two-line memory button.
    const char* bitNames[] = {"normal",        "hover",    "pressed",          "checked",
                              "checked hover", "disabled", "checked disabled", "multi-line"};
    std::vector<CBitButton*> bits;
    for (int i = 0; i < 8; ++i) {
        auto* b = new CBitButton(&panel);
        b->Create(i == 7 ? "Memory\n1" : "Output", BS_PUSHBUTTON | WS_VISIBLE,
                  QRect(12 + i * 100, 30, 80, 24), &panel, 2000 + i);
        b->SetBitmaps(BitFaces, BitFaces + 1, BitFaces + 2, BitFaces + 3, BitFaces + 4,
                      BitFaces + 5);
        b->SetDisabledBitmaps(BitFaces + 6, BitFaces + 7);
        b->SetTextColors(text, hot, accent, hot, hot, accent);
        b->SetDisabledTextColor(ref("#70757d"));
        b->setFont(captionFont);
        if (i == 7) b->SetMultiLineText(true, 4);
        note(&panel, bitNames[i], QPoint(14 + i * 100, 62));
        bits.push_back(b);
    }
    bits[1]->SetHover(true);
    bits[2]->SetHover(true);
    QTest::mousePress(bits[2], Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    bits[3]->SetCheck(1);
    bits[4]->SetCheck(1);
    bits[4]->SetHover(true);
    bits[5]->setEnabled(false);
    bits[6]->SetCheck(1);
    bits[6]->setEnabled(false);
    note(&panel, "CBitButton", QPoint(12, 10));

    // XP buttons: faces with their own lettering; a new button is checked.
    const char* xpNames[] = {"checked",         "checked hover", "checked pressed", "unchecked",
                             "unchecked hover", "disabled look", "locked face"};
    std::vector<CXPButton*> xps;
    for (int i = 0; i < 7; ++i) {
        auto* b = new CXPButton(&panel);
        b->Create("", BS_PUSHBUTTON | WS_VISIBLE, QRect(12 + i * 104, 108, 80, 20), &panel,
                  2100 + i);
        b->SetBitmaps(XpFaces + 3, XpFaces + 4, XpFaces + 5, XpFaces, XpFaces + 1, XpFaces + 2);
        b->SetDisabledBitmaps(XpFaces + 7, XpFaces + 6);
        b->SetFaceLockBitmaps(XpFaces + 5, XpFaces + 2);
        note(&panel, xpNames[i], QPoint(14 + i * 104, 140));
        xps.push_back(b);
    }
    for (int i : {1, 2, 4}) pointAt(xps[i]);
    QTest::mousePress(xps[2], Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    xps[3]->SetCheck(0);
    xps[4]->SetCheck(0);
    xps[5]->SetDisabled(true);
    xps[6]->SetFaceLock(true);
    note(&panel, "CXPButton", QPoint(12, 88));

    // Skin buttons: a push button (normal, pressed), a checked radio, a disabled one, a
    // bordered button without bitmaps, and a tiled face.
    const char* skinNames[] = {"normal",   "pressed",         "checked radio",
                               "disabled", "no skin, border", "tiled"};
    std::vector<CxSkinButton*> skins;
    for (int i = 0; i < 6; ++i) {
        auto* b = new CxSkinButton(&panel);
        b->Create(i == 4 ? "Plain" : "Start",
                  (i == 2 ? BS_AUTORADIOBUTTON : BS_PUSHBUTTON) | WS_VISIBLE,
                  QRect(12 + i * 120, 186, i == 5 ? 110 : 92, 28), &panel, 2200 + i);
        if (i == 4)
            b->LoadSkin(0, 0, 0, 0, 0, 0, CxSkinButton::Stretched, 1);
        else
            b->LoadSkin(BitFaces, BitFaces + 2, BitFaces + 1, BitFaces + 6, 0, 0,
                        i == 5 ? CxSkinButton::Tiled : CxSkinButton::Stretched);
        b->SetCaptionColor(text);
        note(&panel, skinNames[i], QPoint(14 + i * 120, 218));
        skins.push_back(b);
    }
    QTest::mousePress(skins[1], Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    skins[2]->SetCheck(1);
    skins[3]->setEnabled(false);
    note(&panel, "CxSkinButton", QPoint(12, 166));

    // PNG buttons over the striped band: standard, hover, pressed, checked, checked hover,
    // disabled, and the Chinese set.
    const char* pngNames[] = {"standard",      "hover",    "pressed", "checked",
                              "checked hover", "disabled", "Chinese", "Chinese checked"};
    std::vector<CBtnPng*> pngs;
    for (int i = 0; i < 8; ++i) {
        auto* b = new CBtnPng(&panel);
        b->Create("", BS_PUSHBUTTON | WS_VISIBLE, QRect(16 + i * 92, 262, 10, 10), &panel,
                  4600 + i);
        b->LoadImages(PngFaces, PngFaces + 1, PngFaces + 2);
        b->LoadAltImages(PngFaces + 3, PngFaces + 4, PngFaces + 5);
        b->LoadDisabledImages(PngFaces + 6, PngFaces + 7);
        if (i >= 6)
            b->LoadLanguageImages(PngFacesCn, PngFacesCn + 1, PngFacesCn + 2, PngFacesCn + 3,
                                  PngFacesCn + 4, PngFacesCn + 5);
        note(&panel, pngNames[i], QPoint(16 + i * 92, 300));
        pngs.push_back(b);
    }
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    pump();
    QTest::mousePress(pngs[2], Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    pngs[3]->SetCheck(1);
    pngs[4]->SetCheck(1);
    pngs[5]->setEnabled(false);
    pngs[7]->SetCheck(1);
    note(&panel, "CBtnPng (over the striped band)", QPoint(12, 240));
    pngs[1]->SetHover(true);
    pngs[2]->SetHover(true);
    pngs[4]->SetHover(true);
    pump();

    ChineseUi = 1;  // only the buttons with a Chinese set change
    const QImage shot = panel.grab().toImage();
    ChineseUi = 0;
    const QString path = screensFolder() + "/buttons.png";
    EXPECT_TRUE(shot.save(path)) << path.toStdString();

    // The faces on the screen are the skin's own, at the skin's sizes.
    EXPECT_EQ(bits[0]->size(), res.skinInfo(ImageType::Bitmap, BitFaces).faceSize);
    EXPECT_EQ(xps[0]->size(), res.skinInfo(ImageType::Bitmap, XpFaces + 3).faceSize);
    EXPECT_EQ(pngs[0]->size(), res.skinInfo(ImageType::Png, PngFaces).faceSize);
    EXPECT_EQ(pngs[6]->GetCurrentFace(), CBtnPng::CnStandard);
    EXPECT_EQ(pngs[7]->GetCurrentFace(), CBtnPng::CnCheckedStandard);

    QTest::mouseRelease(bits[2], Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    QTest::mouseRelease(xps[2], Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(skins[1], Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(pngs[2], Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
}

}  // namespace
