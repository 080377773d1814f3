#pragma once
// The eight route panels laid out in a host view, shown and active; and a route panel that
// records the messages it receives and stands in for the user at its position pop-up.
#include "PanelTestView.h"
#include "panels/OutRoute_Dlg.h"

#include <QMenu>
#include <QTest>

#include <functional>
#include <map>
#include <memory>

namespace paneltest {

// What a pop-up shows of one command.
struct MenuMark {
    QString text;
    bool enabled = false;  // the item and every sub-menu above it
    bool checked = false;
};
// Every command of a pop-up, through its sub-menus; also the titles of its top level.
std::map<int, MenuMark> ReadMenu(QMenu& menu, QStringList* topTitles = nullptr);

class SpyRoutePanel : public COutRoute_Dlg {
public:
    using COutRoute_Dlg::COutRoute_Dlg;
    std::vector<Message> received;
    int tracked = 0;
    QPoint trackedAt;
    std::map<int, MenuMark> shown;
    QStringList shownTitles;
    int choose = 0;  // the command the stand-in user picks (0: closes the pop-up)

protected:
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override {
        if (msg >= platform::WM_USER) received.push_back({msg, w, l});
        return COutRoute_Dlg::onMessage(msg, w, l);
    }
    int TrackPositionMenu(QMenu& menu, const QPoint& at) override {
        ++tracked;
        trackedAt = at;
        shownTitles.clear();
        shown = ReadMenu(menu, &shownTitles);
        return choose;
    }
};

class RoutePanelTest : public ModelFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    // Builds the view with its panels (again) in the current language.
    void MakeView();
    // A spy panel for output ch in place of the view's panel.
    SpyRoutePanel* MakeSpy(int ch);
    COutRoute_Dlg* Panel(int i) const { return view->panels[static_cast<std::size_t>(i)]; }
    std::unique_ptr<TestView> view;
};

}  // namespace paneltest
