/*
 * Turns clicks on two skinned buttons into WM_COMMAND messages for the top-level window and paints
 * a picture at the corner. The button pointers stay null until onInitDialog binds them, so
 * ModeButton can return null before then.
 */
#include "shell/CaptionView.h"

#include "controls/skin/xSkinButton.h"
#include "model/Globals.h"
#include "platform/DialogItem.h"

#include <QPainter>

using namespace platform;

CCaptionView::CCaptionView(QWidget* parent) : Dialog(IDD, parent, languageFor(ChineseUi != 0)) {}

CCaptionView::~CCaptionView() = default;

bool CCaptionView::onInitDialog() {
    m_btnFirst = bind<CxSkinButton>(IdFirstMode);
    m_btnSecond = bind<CxSkinButton>(IdSecondMode);
    return true;
}

CxSkinButton* CCaptionView::ModeButton(int which) const {
    return which == 0 ? m_btnFirst : m_btnSecond;
}

bool CCaptionView::onCommand(unsigned id, unsigned code, LPARAM lParam) {
    if ((id == IdFirstMode || id == IdSecondMode) && code == BN_CLICKED) {
        const unsigned command = id == IdFirstMode ? CommandFirstMode : CommandSecondMode;
        // A form that is itself the top-level window sends nothing, so the command cannot come
        // back here.
        if (auto* main = qobject_cast<Window*>(window()); main && main != this)
            main->sendMessage(WM_COMMAND, MAKEWPARAM(command, 0), 0);
        return true;
    }
    return Dialog::onCommand(id, code, lParam);
}

void CCaptionView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!m_bmpPicture.isNull()) painter.drawPixmap(0, 0, m_bmpPicture);
}
