#pragma once
// A menu whose items are painted as flat coloured bars: the selected item in a light blue-grey
// with a dark blue outline, the others in the menu colour. Every item is 150 pixels wide and as
// high as the menu bar; the item text is drawn over the bar.
//
// It is a menu value (platform::Menu) that shows itself as a QMenu with that look.
//
// User-interface thread only.
#include "platform/Gdi.h"
#include "platform/Resources.h"

#include <QSize>
#include <QString>

class QMenu;
class QPainter;
class QRect;
class QWidget;

class CColorMenu : public platform::Menu {
public:
    static constexpr int kItemWidth = 150;
    static constexpr platform::COLORREF kSelectedFill = platform::RGB(182, 189, 210);
    static constexpr platform::COLORREF kSelectedFrame = platform::RGB(10, 36, 106);

    CColorMenu() = default;
    CColorMenu(const platform::Menu& menu) : platform::Menu(menu) {}  // NOLINT: a menu value
    ~CColorMenu();

    // Loads the menu resource; false when there is none.
    bool LoadMenu(int resourceId, const platform::Resources& res = platform::Resources::global());

    // The size of every item.
    static QSize MeasureItem();
    // Paints one item: the bar and its text.
    static void DrawItem(QPainter& painter, const QRect& rect, bool selected, const QString& text);
    // The colour of the menu and of unselected items.
    static QColor MenuColour();

    // A QMenu of the entries drawn this way (owned by parent). Pop-ups keep the same look.
    QMenu* CreatePopup(QWidget* parent, platform::Language lang) const;
};
