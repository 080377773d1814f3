// The connection dialog: the radio of the current link type, the port list enabled only for the
// COM choice, the port list's entries and its remembered port, and the choice OK makes.
#include "tests/shell/UpgradeTestSupport.h"

#include "controls/skin/ButtonRadio.h"
#include "link/LinkState.h"
#include "shell/ConnectDlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

using namespace upgradetest;

namespace {

// Drives the connection dialog with a made-up list of serial ports and reads its controls back.
// The link state comes from globals: a test sets LinkType, ChineseUi or SerialPortName first and
// then opens the dialog, which takes its starting radio, texts or port from them. Open passes in
// the remembered port and the port lister, so the expected entries do not depend on the machine's
// own ports. OK writes the choice back to LinkType and reports through LinkTypeUnchanged whether
// it was the same as before.
std::vector<SystemSerialPort> SomePorts() {
    return {
        {"/dev/ttyS0", "ttyS0", "", "", false},
        {"\\\\?\\acpi", "", "Communications Port (COM1)", "Communications Port", false},
        {"\\\\?\\usb", "", "USB Serial Port (COM7)", "USB Serial Port", false},
        {"/dev/ttyUSB0", "ttyUSB0", "", "FT232R USB UART", true},
    };
}

QStringList Entries(QComboBox* list) {
    QStringList entries;
    for (int i = 0; i < list->count(); ++i) entries << list->itemText(i);
    return entries;
}

class ConnectDlgTest : public ::testing::Test {
protected:
    // Each call replaces the dialog of the previous one, so a test can open it several times.
    // Returns void because ASSERT_TRUE leaves the function with a plain return.
    void Open(const QString& remembered, SerialPortLister lister = SomePorts) {
        dialog = std::make_unique<CConnectDlg>(nullptr, remembered, lister);
        ASSERT_TRUE(dialog->create());
        dialog->show();
    }
    // A missing radio counts as unchecked.
    bool Checked(int id) { return dialog->Radio(id) && dialog->Radio(id)->GetCheck() != 0; }
    bool ListEnabled() { return dialog->item(CConnectDlg::IDC_PORT_LIST)->isEnabled(); }

    ShellState state;
    std::unique_ptr<CConnectDlg> dialog;
};

}  // namespace

TEST_F(ConnectDlgTest, TheCurrentLinkTypeIsChosen) {
    const struct {
        int linkType;
        int checked;  // control id, 0 for none
        bool listEnabled;
    } cases[] = {
        {0, 0, false},
        {1, CConnectDlg::IDC_USB, false},
        {2, CConnectDlg::IDC_WIFI, false},
        {3, CConnectDlg::IDC_COM, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.linkType);
        LinkType = c.linkType;
        Open("ttyS0");
        for (int id : {CConnectDlg::IDC_USB, CConnectDlg::IDC_WIFI, CConnectDlg::IDC_COM})
            EXPECT_EQ(Checked(id), id == c.checked) << id;
        EXPECT_EQ(ListEnabled(), c.listEnabled);
        // The choice counts from 0 where the link type counts from 1: COM is link type 3 and
        // choice 2. With no radio checked it is -1.
        EXPECT_EQ(dialog->GetLinkChoice(), c.checked == 0 ? -1 : (c.linkType - 1));
        EXPECT_EQ(dialog->Radio(CConnectDlg::IDC_COM)->GetTextColor(), platform::RGB(0, 0, 0));
    }
}

TEST_F(ConnectDlgTest, TextsOfBothLanguages) {
    const struct {
        int chinese;
        const char* caption;
        const char* usb;
        const char* wifi;
        const char* com;
        const char* screen;
    } cases[] = {
        {0, "Link", "Use the USB connect to the device", "Use the WIFI connect to the device",
         "Use the COM connect to the device", "connect_dialog_en"},
        {1, "联机", "使用USB连接到设备", "使用WIFI无线连接到设备", "使用COM连接到设备",
         "connect_dialog_cn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chinese);
        ChineseUi = c.chinese;
        // Link type 3 enables the port list, so the saved screens show it usable.
        LinkType = 3;
        Open("ttyUSB0");
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(dialog->Radio(CConnectDlg::IDC_USB)->GetWindowText(), QString::fromUtf8(c.usb));
        EXPECT_EQ(dialog->Radio(CConnectDlg::IDC_WIFI)->GetWindowText(), QString::fromUtf8(c.wifi));
        EXPECT_EQ(dialog->Radio(CConnectDlg::IDC_COM)->GetWindowText(), QString::fromUtf8(c.com));
        EXPECT_EQ(dialog->item(platform::IDOK)->text(), QString::fromUtf8(c.caption));
        SaveScreen(dialog.get(), c.screen);
    }
}

TEST_F(ConnectDlgTest, ThePortList) {
    // Display names: the port name, or what stands in the brackets of the friendly name.
    Open("COM1");
    EXPECT_EQ(Entries(dialog->PortList()), (QStringList{"ttyS0", "COM1", "COM7", "ttyUSB0"}));
    EXPECT_EQ(dialog->PortList()->currentText(), "COM1");
    EXPECT_EQ(dialog->GetPortName(), "COM1");

    // A port that is gone: the first USB port takes its place.
    Open("COM9");
    // COM7 wins over ttyUSB0 by its place in the list, although only ttyUSB0 has true in its last
    // field, so the choice does not rest on that field alone.
    EXPECT_EQ(dialog->PortList()->currentText(), "COM7");
    EXPECT_EQ(dialog->GetPortName(), "COM7");

    // No USB port either: the first one.
    Open("COM9", [] {
        return std::vector<SystemSerialPort>{{"/dev/ttyS2", "ttyS2", "", "", false},
                                             {"/dev/ttyS3", "ttyS3", "", "", false}};
    });
    EXPECT_EQ(dialog->GetPortName(), "ttyS2");

    // No ports at all.
    Open("COM9", [] { return std::vector<SystemSerialPort>{}; });
    // The placeholder is an ordinary entry of the list, so GetPortName returns its text like that
    // of a real port.
    EXPECT_EQ(Entries(dialog->PortList()), QStringList{"NULL"});
    EXPECT_EQ(dialog->GetPortName(), "NULL");

    // Without a port given, the one of the serial link.
    SerialPortName = QStringLiteral("ttyUSB0");
    dialog = std::make_unique<CConnectDlg>(nullptr, QString(), SomePorts);
    ASSERT_TRUE(dialog->create());
    EXPECT_EQ(dialog->GetPortName(), "ttyUSB0");
    // Puts the global back, since a later dialog opened without a port would start from ttyUSB0.
    SerialPortName = QStringLiteral("NULL");
}

TEST_F(ConnectDlgTest, ChoosingTheComLink) {
    LinkType = 1;
    Open("ttyS0");
    EXPECT_FALSE(ListEnabled());
    dialog->Radio(CConnectDlg::IDC_COM)->Click();
    EXPECT_TRUE(Checked(CConnectDlg::IDC_COM));
    EXPECT_FALSE(Checked(CConnectDlg::IDC_USB));
    EXPECT_TRUE(ListEnabled());
    // The user picks the last port with the keyboard.
    dialog->PortList()->setCurrentIndex(2);
    // Down moves from index 2 to 3, the last of the four ports. A disabled widget ignores key
    // presses, so this step needs the COM radio clicked first.
    QTest::keyClick(dialog->PortList(), Qt::Key_Down);
    EXPECT_EQ(dialog->PortList()->currentText(), "ttyUSB0");
    EXPECT_EQ(dialog->GetPortName(), "ttyUSB0");
    dialog->Radio(CConnectDlg::IDC_WIFI)->Click();
    EXPECT_FALSE(ListEnabled());
    // Leaving COM and coming back must keep the picked port; the GetPortName check after OK relies
    // on that.
    dialog->Radio(CConnectDlg::IDC_COM)->Click();

    dialog->item(platform::IDOK)->click();
    EXPECT_TRUE(dialog->isEnded());
    EXPECT_EQ(dialog->endCode(), platform::IDOK);
    EXPECT_EQ(LinkType, 3);
    EXPECT_EQ(LinkTypeUnchanged, 0);
    EXPECT_EQ(dialog->GetPortName(), "ttyUSB0");

    // The same link type again.
    Open("ttyS0");
    // LinkType was already 3 when the dialog opened, so COM is checked from the start and OK alone
    // confirms it.
    dialog->item(platform::IDOK)->click();
    EXPECT_EQ(LinkType, 3);
    EXPECT_EQ(LinkTypeUnchanged, 1);
}
