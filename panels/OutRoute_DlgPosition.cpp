// The route panel's speaker-position pop-up: the 24 positions in the car and "NULL", marked from a
// copy of the availability table taken as if this output had no position, and the choice handed
// to the view as WM_SPEAKER_POSITION.
#include "panels/OutRoute_Dlg.h"

#include "controls/skin/BitButton.h"
#include "model/Globals.h"
#include "panels/RoutePanelMessages.h"
#include "panels/RoutePanelView.h"
#include "platform/ModalLoops.h"

#include <QAction>
#include <QMenu>

using platform::MenuItem;

platform::Menu COutRoute_Dlg::BuildPositionMenu() {
    const int ch = m_nChannel;
    const int own = GetChannelSpeakerType(ch);

    // The availability of every position as if this output had none. The table itself is put
    // back byte for byte afterwards, so opening the pop-up never changes it.
    const SpeakerTypeRecord saved = SpeakerTypeTable;
    ReleaseSpeakerType(own, ch);
    SetChannelSpeakerType(ch, 0);
    TakeSpeakerType(0, 0);
    m_TypeCopy = SpeakerTypeTable;
    SpeakerTypeTable = saved;
    if (ch >= 0 && ch < kSpeakerChannelCount)
        m_TypeCopy[static_cast<std::size_t>(kSpeakerTypeChannelOffset + ch)] =
            static_cast<std::uint8_t>(own);

    const int menuId = ChineseUi ? kSpeakerMenuChinese : kSpeakerMenuEnglish;
    if (!SpeakerMenu.menu.isValid() || SpeakerMenu.menuId != menuId) LoadSpeakerMenu(menuId);
    platform::Menu popup = SpeakerMenu.menu.subMenu(0);

    for (int type = 0; type <= kMaxSpeakerType; ++type) {
        MenuItem* item = popup.findCommand(IdFirstPosition + type);
        if (!item) continue;
        if (type == 0) {
            item->grayed = false;  // "NULL" can always be chosen; its check stays as it is
            continue;
        }
        if (type == own) {
            item->checked = true;
            item->grayed = false;
            continue;
        }
        switch (m_TypeCopy[static_cast<std::size_t>(type)]) {
            case kSpeakerFree:
                item->checked = false;
                item->grayed = false;
                break;
            case kSpeakerTaken:
                item->checked = true;
                item->grayed = true;
                break;
            case kSpeakerBlocked:
                item->checked = false;
                item->grayed = true;
                break;
            default:
                break;
        }
    }
    return popup;
}

void COutRoute_Dlg::OpenPositionMenu() {
    if (!m_btnPosition || !m_btnPosition->isEnabled()) return;
    const QPoint topLeft = m_btnPosition->mapToGlobal(QPoint(0, 0));
    const platform::Menu popup = BuildPositionMenu();
    QMenu menu(this);
    popup.populate(&menu, platform::languageFor(ChineseUi != 0));
    // Left-aligned with the button, two pixels below its bottom edge.
    const int command =
        TrackPositionMenu(menu, QPoint(topLeft.x(), topLeft.y() + m_btnPosition->height() + 2));
    if (command != 0) OnUpdateSpeakerPosition(command);
}

int COutRoute_Dlg::TrackPositionMenu(QMenu& menu, const QPoint& at) {
    const QAction* chosen = platform::execPopup(menu, at);
    return chosen ? chosen->data().toInt() : 0;
}

void COutRoute_Dlg::OnUpdateSpeakerPosition(int command) {
    const int type = command - IdFirstPosition;
    if (type < 0 || type > kMaxSpeakerType) return;
    if (type == GetChannelSpeakerType(m_nChannel)) return;
    PostToView(WM_SPEAKER_POSITION, static_cast<platform::WPARAM>(m_nChannel), type);
}
