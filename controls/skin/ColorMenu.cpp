/*
 * Turns a menu value into a QMenu with flat, fixed-width items. CreatePopup fills the QMenu and
 * then gives it and its submenus one shared ColorMenuStyle, which sends item drawing to
 * CColorMenu::DrawItem and item sizes to MeasureItem. Separators are filled with the menu colour,
 * and everything else goes to the base style.
 */
#include "controls/skin/ColorMenu.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include <algorithm>

namespace {

// Draws and measures the items of a colour menu; everything else as the application's style.
class ColorMenuStyle : public QProxyStyle {
public:
    // The base style is created by name, because a QProxyStyle takes ownership of a style object
    // passed to it and the application's own style must not be handed over.
    ColorMenuStyle() : QProxyStyle(QApplication::style()->name()) {}

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_MenuItem) {
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                if (item->menuItemType == QStyleOptionMenuItem::Separator) {
                    painter->fillRect(item->rect, CColorMenu::MenuColour());
                    return;
                }
                // The part after the tab is the shortcut and is not drawn: "&Open\tCtrl+O" is
                // painted as "Open".
                QString text = item->text.section(QLatin1Char('\t'), 0, 0);
                text.remove(QLatin1Char('&'));
                CColorMenu::DrawItem(*painter, item->rect, item->state & State_Selected, text);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        if (type == CT_MenuItem) {
            const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
            // Separators keep the height the base style gives them; other items get the one fixed
            // size, whatever their text.
            if (!item || item->menuItemType != QStyleOptionMenuItem::Separator)
                return CColorMenu::MeasureItem();
        }
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
};

void ApplyLook(QMenu* menu, QStyle* style) {
    menu->setStyle(style);
    // A widget's style is not passed on to its children, so each submenu must be given it
    // separately.
    for (QAction* action : menu->actions())
        if (QMenu* sub = action->menu()) ApplyLook(sub, style);
}

}  // namespace

CColorMenu::~CColorMenu() = default;

bool CColorMenu::LoadMenu(int resourceId, const platform::Resources& res) {
    // Only the platform::Menu part is assigned, and it is replaced even when the result is not
    // valid.
    static_cast<platform::Menu&>(*this) = res.menu(resourceId);
    return isValid();
}

QSize CColorMenu::MeasureItem() {
    // The height of a menu bar of the application's style.
    const int bar = QApplication::style()->pixelMetric(QStyle::PM_MenuBarItemSpacing) +
                    QApplication::fontMetrics().height() +
                    2 * QApplication::style()->pixelMetric(QStyle::PM_MenuBarVMargin) + 4;
    // A font height of 10 with no spacing or margins would give 14, which is raised to 18.
    return QSize(kItemWidth, std::max(bar, 18));
}

QColor CColorMenu::MenuColour() {
    return QApplication::palette().color(QPalette::Window);
}

void CColorMenu::DrawItem(QPainter& painter, const QRect& rect, bool selected,
                          const QString& text) {
    painter.save();
    if (selected) {
        painter.setPen(QPen(platform::toQColor(kSelectedFrame), 1));
        painter.setBrush(platform::toQColor(kSelectedFill));
    } else {
        painter.setPen(QPen(MenuColour(), 0));
        painter.setBrush(MenuColour());
    }
    // A one-pixel outline reaches one pixel past the rectangle's size on the right and bottom, so
    // the rectangle is shrunk by one to stay inside the item.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    // The text on the bar, dark on the light selection, in the menu's text colour otherwise.
    painter.setPen(selected ? platform::toQColor(kSelectedFrame)
                            : QApplication::palette().color(QPalette::WindowText));
    painter.drawText(rect.adjusted(8, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    painter.restore();
}

QMenu* CColorMenu::CreatePopup(QWidget* parent, platform::Language lang) const {
    auto* menu = new QMenu(parent);
    // The entries must be there before ApplyLook, which walks the existing actions to find the
    // submenus.
    populate(menu, lang);
    auto* style = new ColorMenuStyle;
    // setStyle does not take ownership, so the style is made a child of the top menu and is
    // deleted with it.
    style->setParent(menu);
    ApplyLook(menu, style);
    return menu;
}
