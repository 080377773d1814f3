// The system settings, the second source and the network module of the older Advanced dialog.
#include "dialogs/Adv_Seting.h"

#include "controls/skin/BitButton.h"
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "dialogs/IPAddressCtrl.h"
#include "dialogs/SettingsDialogView.h"
#include "dialogs/SystemUnitBytes.h"
#include "model/Globals.h"
#include "model/ModeRowTable.h"
#include "platform/AfxMessageBox.h"

#include <QEvent>
#include <QLineEdit>

using namespace settingsbytes;

namespace {

// The largest value that fits the 16-bit DevicePort.
constexpr int kMaxPort = 65535;
constexpr int kNetworkModuleReset = 65;
// The second-source byte of OFF.
constexpr int kSourceNone = 0xFF;

}  // namespace

// ---- settings values -------------------------------------------------------------------------
// These store on every notification, changed or not.

void CAdv_Seting::OnFineTimeCommit() {
    // The four handlers from here share one order: read the spin, keep the value in the member,
    // write the system unit, then ask the view for the request. The request comes after the write
    // so that the unit already holds the new value. Without a view the value is still stored.
    if (!m_spFineTime) return;
    m_nFineTime = m_spFineTime->GetPos();
    SetUnit5(kFineTime, m_nFineTime);
    if (m_pView) m_pView->RequestSystemUnit5(1);
}

void CAdv_Seting::OnLevelCommit() {
    if (!m_spLevel) return;
    m_nLevel = m_spLevel->GetPos();
    // Level, dB value and time belong to unit 2, the fine time to unit 5, so the request must name
    // the same unit as the write.
    SetUnit2(kLevelValue, m_nLevel);
    if (m_pView) m_pView->RequestSystemUnit2(1);
}

void CAdv_Seting::OnDbValueCommit() {
    if (!m_spDbValue) return;
    m_nDbValue = m_spDbValue->GetPos();
    SetUnit2(kDbValue, m_nDbValue);
    if (m_pView) m_pView->RequestSystemUnit2(1);
}

void CAdv_Seting::OnTimeCommit() {
    if (!m_spTime) return;
    m_nTime = m_spTime->GetPos();
    SetUnit2(kTimeValue, m_nTime);
    if (m_pView) m_pView->RequestSystemUnit2(1);
}

void CAdv_Seting::OnNoiseThresholdCommit() {
    if (!m_spNoise) return;
    const int value = m_spNoise->GetPos();
    m_nNoise = value;
    // Unlike the handlers above, an unchanged value ends here and causes no request.
    if (value == Unit5(kNoiseThreshold)) return;
    SetUnit5(kNoiseThreshold, value);
    // The threshold is kept in two places of unit 5, and both must be written together to stay
    // equal.
    SetUnit5(kNoiseThresholdCopy, value);
    if (m_pView) m_pView->RequestSystemUnit5(1);
}

// ---- second source ---------------------------------------------------------------------------

int CAdv_Seting::TrackSourceMenu(const platform::Menu& popup, const QPoint& screenPoint) {
    // The language is taken when the menu opens, not when the dialog was built.
    return popup.track(this, screenPoint, platform::languageFor(ChineseUi != 0));
}

void CAdv_Seting::OnSourceMenu() {
    platform::Menu menu = m_menuSource;
    if (!menu.isValid()) return;
    // Captions are set at each opening, so they follow a language switch. Items 174, 175, 176 and
    // 180 get them here; 177 to 179 keep their own.
    menu.setText(kFirstSourceItem,
                 platform::LangText(QStringLiteral("数字"), QStringLiteral("S/PDIF")));
    menu.setText(kFirstSourceItem + 1,
                 platform::LangText(QStringLiteral("高电平"), QStringLiteral("Hi.Level")));
    menu.setText(kFirstSourceItem + 2,
                 platform::LangText(QStringLiteral("蓝牙"), QStringLiteral("Phone")));
    menu.setText(kFirstSourceItem + 6,
                 platform::LangText(QStringLiteral("关闭"), QStringLiteral("OFF")));
    platform::Menu popup = menu.subMenu(0);
    if (!popup.isValid()) return;
    // Item k (by position) is offered when the current mode row allows second source k.
    for (int k = 0; k < kSourceCount && k < popup.count(); ++k)
        popup.items()[static_cast<std::size_t>(k)].grayed = ModeTableSet.currentRow[k] == 0;
    // The menu opens 2 pixels below the button; without a button it opens at screen point 0,0.
    QPoint at;
    if (m_btnSource) at = m_btnSource->mapToGlobal(QPoint(0, m_btnSource->height() + 2));
    const int command = TrackSourceMenu(popup, at);
    // Posting lets this handler return before the chosen item is processed as an ordinary menu
    // command. A result of 0 means no choice was made.
    if (command != 0)
        postMessage(platform::WM_COMMAND, platform::MAKEWPARAM(static_cast<unsigned>(command), 0),
                    0);
}

void CAdv_Seting::OnSourceItem(int s) {
    // Choosing the source already selected sends nothing.
    if (s < 0 || s >= kSourceCount || s == ModeTableSet.selected) return;
    ModeTableSet.selected = s;
    // OFF is index 6 in the menu and the mode table but 255 in the unit: s = 2 stores 2, s = 6
    // stores 255.
    SetUnit2(kSecondSource, s == kSourceOff ? kSourceNone : s);
    // The faces show the current source, so this has to come after the selection is stored.
    ApplyLanguageSkin();
    if (m_pView) m_pView->SendSystemCommand(2, 0);
}

// ---- network ---------------------------------------------------------------------------------

int CAdv_Seting::PortText() const {
    // Digits too long for an int also give 0.
    return m_edPort ? m_edPort->GetWindowText().trimmed().toInt() : 0;
}

void CAdv_Seting::ShowPort(int port) {
    if (!m_edPort) return;
    m_edPort->SetValue(port);
    m_edPort->SetWindowText(QString::number(port));
}

// Only the upper limit is enforced while typing: 70000 turns into 65535 at once. An empty field or
// a 0 is left alone here, so that the user can clear it and type anew; OnPortKillFocus deals with
// those.
void CAdv_Seting::OnPortChange() {
    if (!m_edPort) return;
    int port = PortText();
    if (port > kMaxPort) {
        port = kMaxPort;
        m_edPort->SetWindowText(QString::number(kMaxPort));
    }
    // The comparison is with the last applied port, not with the previous keystroke.
    if (port != m_nPort && m_btnApply) m_btnApply->setEnabled(true);
}

void CAdv_Seting::OnPortKillFocus() {
    // Empty text, 0 and negative numbers all become 1, with the cursor placed behind the digit.
    if (!m_edPort || PortText() >= 1) return;
    m_edPort->SetWindowText(QStringLiteral("1"));
    m_edPort->editControl()->setCursorPosition(1);
}

bool CAdv_Seting::eventFilter(QObject* watched, QEvent* event) {
    if (m_edPort && watched == m_edPort->editControl() && event->type() == QEvent::FocusOut)
        OnPortKillFocus();
    // The event is passed on, so the edit still handles its own loss of focus.
    return Dialog::eventFilter(watched, event);
}

void CAdv_Seting::OnAddressChange() {
    if (m_Address && m_btnApply && m_Address->GetWindowText() != DeviceAddress.get())
        m_btnApply->setEnabled(true);
    HighlightOff(true, true);
}

void CAdv_Seting::OnApplyAddress() {
    // The port as the data exchange reads it: a whole number of 1 to 65535, else the user is told
    // and nothing is taken.
    bool ok = false;
    // The ok flag tells text that is no number from a typed 0. Without a port edit it stays false,
    // so that case ends in the message too.
    const int port = m_edPort ? m_edPort->GetWindowText().trimmed().toInt(&ok) : 0;
    if (!ok || port < 1 || port > kMaxPort) {
        platform::AfxMessageBox(QStringLiteral("Please enter an integer between 1 and 65535."),
                                platform::MB_OK, ChineseUi ? -2 : -3);
        if (m_edPort) m_edPort->editControl()->setFocus(Qt::OtherFocusReason);
        return;
    }
    // From here the port is known to be in range, so the cast to 16 bits below loses nothing.
    m_nPort = port;
    if (m_Address) DeviceAddress.set(m_Address->GetWindowText());
    DevicePort = static_cast<std::uint16_t>(m_nPort);
}

void CAdv_Seting::OnModuleReset() {
    if (m_pView) m_pView->SendSystemCommand(kNetworkModuleReset, 0);
}

void CAdv_Seting::OnAuxDisplay() {
    if (!m_btnAuxDisplay) return;
    // The check state is inverted first, and the same 0 or 1 is then shown on the button and saved
    // by the view.
    const int line = m_btnAuxDisplay->GetCheck() ? 0 : 1;
    m_btnAuxDisplay->SetCheck(line);
    if (m_pView) m_pView->SaveLineSetting(line);
}
