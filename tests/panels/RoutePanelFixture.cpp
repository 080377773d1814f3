/*
 * Builds a host view with its route panels around each test and reads pop-up menus into a map
 * keyed by command id. SetUp prepares the model first, because MakeView lays the panels out over
 * its data, and TearDown drops the view before that data goes. MakeSpy swaps one laid-out panel
 * for a recording one, so it needs a view that MakeView has already filled.
 */
#include "RoutePanelFixture.h"

#include "model/Globals.h"
#include "model/ParameterImage.h"

#include <QAction>

namespace paneltest {

namespace {
// A sub-menu gets no entry of its own; its disabled state is passed down, so an enabled item under
// a greyed sub-menu reads as disabled.
void ReadInto(QMenu& menu, bool enabled, std::map<int, MenuMark>& out) {
    for (QAction* action : menu.actions()) {
        if (action->isSeparator()) continue;
        if (QMenu* sub = action->menu()) {
            ReadInto(*sub, enabled && sub->isEnabled() && action->isEnabled(), out);
            continue;
        }
        out[action->data().toInt()] = {action->text(), enabled && action->isEnabled(),
                                       action->isChecked()};
    }
}
}  // namespace

std::map<int, MenuMark> ReadMenu(QMenu& menu, QStringList* topTitles) {
    std::map<int, MenuMark> out;
    ReadInto(menu, true, out);
    if (topTitles) {
        for (QAction* action : menu.actions()) *topTitles << action->text();
    }
    return out;
}

void RoutePanelTest::SetUp() {
    ModelFixture::SetUp();
    MakeView();
}

void RoutePanelTest::TearDown() {
    view.reset();
    ModelFixture::TearDown();
}

void RoutePanelTest::MakeView() {
    view.reset();
    view = std::make_unique<TestView>();
    view->LayoutRoutePanels(*data);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    pump();
    // Drops what building and showing recorded, so tests count only their own messages.
    view->clear();
}

SpyRoutePanel* RoutePanelTest::MakeSpy(int ch) {
    COutRoute_Dlg* old = Panel(ch);
    auto* spy = new SpyRoutePanel(view.get(), view.get());
    spy->create();
    spy->SetBackground(ChineseUi ? 1151 : 1152);
    spy->SetChannelButtonBitmaps(818 + 3 * ch, 817 + 3 * ch, 819 + 3 * ch);
    spy->setGeometry(old->geometry());
    spy->m_nChannel = ch;
    spy->m_pOutData = data->GetOutput(ch);
    spy->m_nLinkMask = old->m_nLinkMask;
    spy->SetChecked(old->GetChecked());
    spy->SetSelected(0);
    spy->UpdateCaption();
    spy->show();
    view->panels[static_cast<std::size_t>(ch)] = spy;
    delete old;
    pump();
    return spy;
}

}  // namespace paneltest
