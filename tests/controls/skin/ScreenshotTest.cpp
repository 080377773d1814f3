// A panel of the small skin controls on the program's graphite ground, saved for a person to
// look at: build/test/tests/screens/smallskin_controls.png.
#include "SkinTestSupport.h"
#include "controls/skin/ButtonRadio.h"
#include "controls/skin/EnTabCtrl.h"
#include "controls/skin/FontStatic.h"
#include "controls/skin/GradientProgressCtrl.h"
#include "controls/skin/HyLink.h"
#include "controls/skin/SLamp.h"
#include "controls/skin/Show_Link.h"
#include "controls/skin/SxGroupBox.h"
#include "controls/skin/TransparentStatic.h"
#include "platform/Resources.h"
#include "platform/Theme.h"

#include <gtest/gtest.h>

#include <QLinearGradient>

using namespace platform;
using namespace skintest;

namespace {

// Builds one window with the small skin controls in typical states, renders it to an image and
// saves that as a PNG for a person to judge. The panel paints a vertical gradient from the theme,
// so controls that let their ground show through can be seen against something uneven. The
// controls are children of the panel and are deleted with it. The automatic checks are few: the
// file must be written, and the first progress bar must show red.
class GraphitePanel : public Window {
protected:
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = Theme::current();
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, theme.panel.lighter(115));
        g.setColorAt(1, theme.ground);
        p.fillRect(rect(), g);
    }
};

}  // namespace

TEST(SmallSkinScreens, ControlsOnTheGround) {
    // The look flags are a global shared with other tests; they are saved before the tab control
    // is set up and put back at the end.
    const int savedFlags = EnTabLookFlags;
    const Theme& theme = Theme::current();
    const COLORREF text = fromQColor(theme.text);
    GraphitePanel panel;
    panel.resize(640, 420);

    auto* tab = new CEnTabCtrl(&panel);
    tab->setGeometry(12, 12, 400, 120);
    CEnTabCtrl::EnableCustomLook(true, 0x1F);
    tab->PreSubclassWindow(0);
    tab->SetBkgndColor(RGB(227, 228, 238));
    tab->EnableDraw(2);
    // Inserting at the current item count appends, so the tabs keep the order of the list.
    for (const char* t : {"Output", "Mixer", "Locked"}) tab->InsertItem(tab->GetItemCount(), t);
    tab->SetCurSel(1);

    // Two indicators with different texts: this one is set blinking before the picture is taken,
    // the other stays still.
    auto* link = new CShow_Link(&panel);
    link->setGeometry(424, 12, 200, 40);
    link->SetText("Not connected devices");
    auto* linked = new CShow_Link(&panel);
    linked->setGeometry(424, 60, 200, 40);
    linked->SetText("Connected device");

    auto* caption = new CFontStatic(&panel);
    caption->setGeometry(12, 146, 300, 24);
    caption->SetText("Data transmission 60%");
    caption->SetFontStyle(QString(), 18, text, CFontStatic::StyleLeft);
    auto* filled = new CFontStatic(&panel);
    filled->setGeometry(324, 146, 300, 24);
    filled->SetText("Output 3  -12 dB");
    filled->SetFontStyle(QString(), 14, RGB(7, 115, 211), CFontStatic::StyleCentre);
    // This label gets a fill of its own, unlike the caption to its left, so both kinds of ground
    // can be compared.
    filled->SetBkColor(fromQColor(theme.face));

    auto* bar = new CGradientProgressCtrl(&panel);
    bar->setGeometry(12, 180, 300, 18);
    bar->SetShowPercent(true);
    // In the default range of 0 to 100 this covers 180 of the 300 pixels.
    bar->SetPos(60);
    auto* full = new CGradientProgressCtrl(&panel);
    full->setGeometry(324, 180, 300, 18);
    full->SetPos(100);

    auto* box = new CSxGroupBox(&panel);
    box->setGeometry(12, 212, 300, 110);
    box->PreSubclassWindow(BS_GROUPBOX);
    box->SetTextColor(text, false);
    box->SetLineColors(fromQColor(theme.ground), fromQColor(theme.border.lighter(130)), false);
    box->SetCaption("Communication interface", false);
    const char* choices[] = {"USB", "Network", "Keep settings"};
    // The first two are radio buttons and the third is a check box. WS_GROUP on the first opens
    // the group, as in a dialog. The rows start at 236, 262 and 288, inside the frame, which ends
    // at 322.
    for (int i = 0; i < 3; ++i) {
        auto* r = new CButtonRadio;
        const std::uint32_t type =
            i < 2 ? BS_AUTORADIOBUTTON | (i == 0 ? std::uint32_t(WS_GROUP) : 0u)
                  : std::uint32_t(BS_AUTOCHECKBOX);
        r->Create(choices[i], WS_VISIBLE | type, QRect(28, 236 + 26 * i, 260, 22), &panel,
                  1100 + i);
        r->SetTextColor(text);
        // USB and the check box are on and Network is off, so both states of a radio button appear
        // in the picture.
        r->SetCheck(i != 1);
    }

    auto* label = new CTransparentStatic(&panel);
    label->setGeometry(324, 216, 300, 40);
    label->PreSubclassWindow(SS_LEFT);
    label->SetTextColor(text);
    label->SetLabelText("Hex file: kq715_v1.00.hex, 63 kB, ready to send");

    auto* hy = new CHyLink(&panel);
    hy->setGeometry(324, 262, 300, 20);
    hy->setWindowTitle("http://www.example.com/kq715");
    hy->PreSubclassWindow(SS_LEFT | SS_NOTIFY | SS_CENTERIMAGE);

    // The low four bits give the number of green segments, and 0x40, 0x20 and 0x10 light amber,
    // orange and red. So the lamps show three green, then seven green with amber, then nine green
    // with all three warnings.
    const std::uint8_t levels[] = {0x03, 0x47, 0x79};
    for (int i = 0; i < 3; ++i) {
        auto* lamp = new CSLamp(&panel);
        lamp->setCtrlId(4800 + i);
        lamp->setGeometry(324, 296 + 18 * i, 130, 12);
        // The layout is computed from the size, so it comes after setGeometry; a lamp without it
        // shows just its background.
        lamp->InitLayout();
        lamp->SetLevel(levels[i]);
    }

    showAndSettle(&panel);
    // Blinking starts in the near-white phase, and the first tick comes about a second later.
    link->StartBlink();
    const QImage image = snap(&panel);
    link->StopBlink();
    const QString file = screensFolder() + "/smallskin_controls.png";
    ASSERT_TRUE(image.save(file)) << file.toStdString();
    // The image covers the whole panel, so the bar is looked up by its geometry in the panel and
    // not by its own rect. Red is the left end of the gradient.
    EXPECT_GT(countNear(image, bar->geometry(), RGB(255, 0, 0), 10), 0);
    EnTabLookFlags = savedFlags;
}
