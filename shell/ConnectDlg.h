#pragma once
// The connection dialog (template 144): USB, Wi-Fi or a COM port, with the list of the PC's
// serial ports for the COM choice. It is the only place that could choose the serial link; no
// command of the program opens it.
//
// OK sets LinkType to the choice (1 USB, 2 Wi-Fi, 3 COM) and records in LinkTypeUnchanged
// whether that is the link type there was. The caller reads the chosen port from GetPortName
// after the dialog has closed.
//
// User-interface thread.
#include "link/EnumSerial.h"
#include "platform/Dialog.h"

#include <QString>

class CButtonRadio;
class QComboBox;

// 1 when the last choice of the connection dialog was the link type already set.
extern int LinkTypeUnchanged;

class CConnectDlg : public platform::Dialog {
    Q_OBJECT

public:
    static constexpr int IDD = 144;
    static constexpr int IDC_USB = 1798;
    static constexpr int IDC_WIFI = 1799;
    static constexpr int IDC_COM = 1888;
    static constexpr int IDC_PORT_LIST = 1896;

    // portName: the port remembered from before (SerialPortName by default); lister: where the
    // ports come from (the system's when empty).
    explicit CConnectDlg(QWidget* parent = nullptr, QString portName = QString(),
                         SerialPortLister lister = {});

    // The radio group's value: 0 USB, 1 Wi-Fi, 2 COM, -1 none.
    int GetLinkChoice() const { return m_nLink; }
    QString GetPortName() const { return m_strPortName; }

    // Fills the port list (without the busy test) and selects the remembered port.
    void FillPortList();

    QComboBox* PortList() const { return m_portList; }
    CButtonRadio* Radio(int id) const;

protected:
    bool onInitDialog() override;
    bool onCommand(unsigned id, unsigned code, platform::LPARAM lParam) override;
    void onOK() override;

private:
    // DDX: the radios and the group value.
    void UpdateData(bool save);
    void EnablePortList();

    SerialPortLister m_lister;
    QComboBox* m_portList = nullptr;
    CButtonRadio* m_radios[3] = {nullptr, nullptr, nullptr};
    int m_nLink = -1;
    QString m_strPortName;
};
