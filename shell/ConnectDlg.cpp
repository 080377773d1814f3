/*
 * Holds a three-way radio choice and a port name in members, moves them to and from the controls,
 * and stores the choice in the shared LinkType only on OK. For link types 1 to 3, m_nLink is one
 * less. Initialisation binds the controls before it fills the port list and checks a radio. Later
 * clicks read the radios back and enable the list only for COM.
 */
#include "shell/ConnectDlg.h"

#include "controls/skin/ButtonRadio.h"
#include "link/LinkState.h"
#include "model/Globals.h"

#include <QComboBox>
#include <QPalette>

using namespace platform;

int LinkTypeUnchanged = 0;

namespace {

// The order defines m_nLink: index 2 is COM, the value EnablePortList tests for.
constexpr int kRadioIds[3] = {CConnectDlg::IDC_USB, CConnectDlg::IDC_WIFI, CConnectDlg::IDC_COM};
constexpr COLORREF kRadioTextColor = RGB(0, 0, 0);

}  // namespace

// Only a null portName falls back to SerialPortName; an empty, non-null string is kept.
CConnectDlg::CConnectDlg(QWidget* parent, QString portName, SerialPortLister lister)
    : Dialog(IDD, parent, languageFor(ChineseUi != 0)),
      m_lister(lister ? std::move(lister) : SerialPortLister(SystemSerialPorts)),
      m_strPortName(portName.isNull() ? SerialPortName.get() : std::move(portName)) {}

CButtonRadio* CConnectDlg::Radio(int id) const {
    for (int i = 0; i < 3; ++i)
        if (kRadioIds[i] == id) return m_radios[i];
    return nullptr;
}

bool CConnectDlg::onInitDialog() {
    Dialog::onInitDialog();
    QPalette pal = palette();
    const QColor ground =
        SharedBrush.style() == Qt::NoBrush ? toQColor(SharedBrushColor) : SharedBrush.color();
    pal.setColor(QPalette::Window, ground);
    setPalette(pal);
    setAutoFillBackground(true);

    for (int i = 0; i < 3; ++i) {
        m_radios[i] = bind<CButtonRadio>(kRadioIds[i]);
        if (m_radios[i]) {
            m_radios[i]->EnsureSubclassed();
            m_radios[i]->SetTextColor(kRadioTextColor);
        }
    }
    if (DialogItem* list = item(IDC_PORT_LIST)) m_portList = list->widgetAs<QComboBox>();
    // The template carries the texts of both languages; the caption says "联机" in Chinese.
    setWindowTitle(ChineseUi ? QString::fromUtf8("联机") : QStringLiteral("Link"));

    switch (LinkType.load()) {
        case 1:
            m_nLink = 0;
            break;
        case 2:
            m_nLink = 1;
            break;
        case 3:
            m_nLink = 2;
            break;
        default:
            m_nLink = -1;
            break;
    }
    FillPortList();
    UpdateData(false);
    EnablePortList();
    return true;
}

void CConnectDlg::EnablePortList() {
    if (DialogItem* list = item(IDC_PORT_LIST)) list->setEnabled(m_nLink == 2);
}

// With save, reads the radios into m_nLink: the highest checked index wins, and -1 remains if none
// is checked. Otherwise writes m_nLink to the radios, where -1 clears them all.
void CConnectDlg::UpdateData(bool save) {
    if (save) {
        m_nLink = -1;
        for (int i = 0; i < 3; ++i)
            if (m_radios[i] && m_radios[i]->GetCheck()) m_nLink = i;
        return;
    }
    for (int i = 0; i < 3; ++i)
        if (m_radios[i]) m_radios[i]->SetCheck(i == m_nLink ? 1 : 0);
}

void CConnectDlg::FillPortList() {
    std::vector<SerialPortInfo> ports;
    EnumerateSerialPorts(ports, false, m_lister);
    if (!m_portList) return;
    // Clearing and refilling change the current index; unblocked signals could overwrite the
    // remembered name before it is looked up.
    const QSignalBlocker quiet(m_portList);
    m_portList->clear();
    for (const SerialPortInfo& port : ports)
        if (!port.displayName.isEmpty()) m_portList->addItem(port.displayName);
    if (m_portList->count() == 0) {
        m_portList->addItem(QStringLiteral("NULL"));
        m_portList->setCurrentIndex(0);
        m_strPortName = QStringLiteral("NULL");
        return;
    }
    // The remembered port comes first, then the first named USB port, then the first entry. With
    // COM1 and a USB port COM5 listed, a remembered COM9 gives COM5.
    const int remembered = m_portList->findText(m_strPortName);
    if (remembered >= 0) {
        m_portList->setCurrentIndex(remembered);
        return;
    }
    for (const SerialPortInfo& port : ports) {
        if (port.usb && !port.displayName.isEmpty()) {
            m_strPortName = port.displayName;
            m_portList->setCurrentIndex(m_portList->findText(m_strPortName));
            return;
        }
    }
    m_portList->setCurrentIndex(0);
    m_strPortName = m_portList->itemText(0);
}

bool CConnectDlg::onCommand(unsigned id, unsigned code, LPARAM lParam) {
    if (id == IDC_PORT_LIST) {
        if (code == CBN_SELCHANGE && m_portList) m_strPortName = m_portList->currentText();
        return true;
    }
    if (code == BN_CLICKED && (id == IDC_USB || id == IDC_WIFI || id == IDC_COM)) {
        UpdateData(true);
        EnablePortList();
        return true;
    }
    return Dialog::onCommand(id, code, lParam);
}

void CConnectDlg::onOK() {
    UpdateData(true);
    // Index 2 becomes link type 3, and -1 becomes 0.
    const int chosen = m_nLink >= 0 ? m_nLink + 1 : 0;
    // The comparison must come before the store, or it would compare the choice with itself.
    LinkTypeUnchanged = chosen == LinkType.load() ? 1 : 0;
    LinkType = chosen;
    endDialog(IDOK);
}
