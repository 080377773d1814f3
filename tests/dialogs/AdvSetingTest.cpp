// The older Advanced dialog: channel list and limiter, the system settings values, the second
// source menu, the network fields and module reset, the auxiliary-display switch, the keyboard.
#include "tests/dialogs/SettingsDialogTestSupport.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/FontStatic.h"
#include "controls/value/COM_EXT_LIMStatic.h"
#include "controls/value/ListCtrlCl.h"
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "dialogs/Adv_ComBox.h"
#include "dialogs/Adv_Seting.h"
#include "dialogs/IPAddressCtrl.h"
#include "dialogs/SystemUnitBytes.h"
#include "link/LinkState.h"
#include "model/ChangeScanFlags.h"
#include "model/DeviceOnline.h"
#include "model/Globals.h"
#include "model/KTV_OutData.h"
#include "model/LinkGroupTable.h"
#include "model/ModeRowTable.h"
#include "model/ParameterImage.h"
#include "platform/AfxMessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <mutex>

using namespace dialogtest;
using namespace settingsbytes;

namespace {

// Runs the dialog against the fixture's view and parameter data. Link groups, the device address
// and the port are globals, so SetUp and TearDown put known values into them to keep one test from
// leaking into the next.
class AdvSetingTest : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        // Limiter values every pair can show, so that opening asks nothing.
        for (int o = 0; o < 8; ++o) {
            // The values differ by output, which lets a test recognise the loaded channel: output
            // 3 has threshold 130, attack 13 and release 103.
            CKTV_OutData* out = data->GetOutput(o);
            out->SetLimitThreshold(100 + 10 * o);
            out->SetLimitAttack(10 + o);
            out->SetLimitRelease(100 + o);
        }
        DeviceAddress.set(QStringLiteral("10.10.100.254"));
        DevicePort = 8899;
    }
    void TearDown() override {
        // The dialog holds plain pointers to the view and the data, so it is destroyed before the
        // base class takes them down.
        dlg.reset();
        std::lock_guard lock(ModelMutex());
        LinkGroupsChanged = 0;
        // A group number equal to the output's own index means that it is linked to no other
        // output; the tests link one by giving it another's index.
        for (int o = 0; o < 8; ++o) LinkGroupTable.group[static_cast<std::size_t>(o)] = o;
        DeviceAddress.set(QString::fromLatin1(kDefaultDeviceAddress));
        DevicePort = kDefaultDevicePort;
        DialogFixture::TearDown();
    }
    // Sets both pointers before create, because creation already loads the first channel from the
    // data. A second call destroys the former dialog before the new one is created, so the two
    // never exist side by side as windows.
    CAdv_Seting& Open() {
        dlg = std::make_unique<CAdv_Seting>();
        dlg->m_pView = view.get();
        dlg->m_pData = data.get();
        EXPECT_TRUE(dlg->create());
        EXPECT_TRUE(showActive(dlg.get()));
        pump();
        return *dlg;
    }
    CListCtrlCl& List() { return *dlg->ChannelList(); }
    // Clicks the middle of column 1; the position comes from the list itself, so changed column
    // widths or row heights do not break the tests.
    void ClickRow(int row) {
        QTest::mouseClick(&List(), Qt::LeftButton, {}, List().GetCellRect(row, 1).center());
        pump();
    }
    QLineEdit* EditControl(int id) { return dlg->Edit(id)->editControl(); }
    // Sets the value and sends the commit directly, without the text parse. Tests about typing go
    // through the edit control and the Return key instead.
    void Commit(int id, int value) {
        dlg->Edit(id)->SetValue(value);
        dlg->Edit(id)->SendCommit();
        pump();
    }
    QWidget* Focus() const { return QApplication::focusWidget(); }
    // Opens the source menu from the source box and chooses the command (0: none); returns the
    // items as "text" or "text(off)".
    QStringList SourceMenu(int choose) {
        // The timer callback may run inside an event loop started by the click. The results are
        // shared pointers captured by value, so the callback stays valid whatever the order in
        // which it and this function end.
        auto items = std::make_shared<QStringList>();
        auto done = std::make_shared<bool>(false);
        // Started before the click, since the click may not return until the menu has closed and
        // there would be no other chance to act on it.
        QTimer::singleShot(50, [items, choose, done] {
            *done = true;
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            // The menu is always finished off, by a click on the wanted entry or by closing it; an
            // open popup would swallow the mouse clicks that follow. A click on the entry, and not
            // a trigger of its action, takes the same way as the user.
            QAction* chosen = nullptr;
            for (QAction* a : menu->actions()) {
                *items << a->text() + (a->isEnabled() ? "" : "(off)");
                if (a->data().toInt() == choose) chosen = a;
            }
            if (chosen)
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
            else
                menu->close();
        });
        // If the click returns before the timer has fired, the loop below keeps events running
        // until the callback has set its flag. The flag is set first in the callback, so the wait
        // also ends when no menu appeared.
        QTest::mouseClick(dlg->SourceBox()->comboBox(), Qt::LeftButton);
        while (!*done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        pump();
        return *items;
    }

    std::unique_ptr<CAdv_Seting> dlg;
};

}  // namespace

TEST_F(AdvSetingTest, OpensOnItsPictureWithTheChannelMapAndTheFirstChannelSelected) {
    for (int chinese : {0, 1}) {
        ChineseUi = chinese;
        Open();
        SCOPED_TRACE(chinese);
        // The global pointer names the open dialog; it must be set while the dialog lives and be
        // cleared when it is destroyed, which the end of the loop checks.
        EXPECT_EQ(OpenAdvSetingDialog, dlg.get());
        EXPECT_EQ(dlg->size(), QSize(660, 256));
        EXPECT_EQ(dlg->windowTitle(),
                  chinese ? QStringLiteral("高级") : QStringLiteral("Advanced Setting"));
        ASSERT_EQ(List().GetColumnCount(), 4);
        EXPECT_EQ(List().GetHeadingText(0),
                  chinese ? QStringLiteral("通道") : QStringLiteral("Channel"));
        EXPECT_EQ(List().GetHeadingText(1),
                  chinese ? QStringLiteral("通道设置") : QStringLiteral("Channel Map"));
        EXPECT_EQ(List().GetHeadingText(2), dlg->EditText());
        EXPECT_EQ(List().GetAlignments(), "1111");
        // Every heading and every text of the rows fits its column, and the columns fit the list.
        const QFontMetrics metrics(chinese ? UiFont6 : UiFont1);
        int total = 0;
        for (int c = 0; c < 4; ++c) {
            int widest = metrics.horizontalAdvance(List().GetHeadingText(c));
            for (int i = 0; i < 8; ++i)
                widest = std::max(widest, metrics.horizontalAdvance(List().GetItemText(i, c)));
            // The link mark is measured for all columns, a stricter demand than the cells need
            // that carry other texts.
            widest = std::max(widest, metrics.horizontalAdvance(dlg->LinkText()));
            EXPECT_LE(widest + 2, List().GetColumnWidth(c)) << "column " << c;
            total += List().GetColumnWidth(c);
        }
        // Columns wider than the list together would push the last one out of view.
        EXPECT_LE(total, List().width());
        EXPECT_EQ(List().GetRowHeight(), 18);
        ASSERT_EQ(List().GetItemCount(), 8);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(List().GetItemText(i, 0), QStringLiteral("CH%1").arg(i + 1));
        // The start-up positions: front full left and right, rear full, two subwoofers, none.
        const QStringList en = {"FL-Full",     "FR-Full",     "RL-Full", "RR-Full",
                                "L-Subwoofer", "R-Subwoofer", "NULL",    "NULL"};
        const QStringList cn = {"前置左全频", "前置右全频", "后置左全频", "后置右全频",
                                "左超低频",   "右超低频",   "空",         "空"};
        for (int i = 0; i < 8; ++i) EXPECT_EQ(List().GetItemText(i, 1), (chinese ? cn : en)[i]);
        EXPECT_EQ(dlg->GetCurrentChannel(), 0);
        EXPECT_EQ(List().GetSelectedItem(), 0);
        EXPECT_EQ(List().GetItemText(0, 2),
                  chinese ? QStringLiteral("编辑") : QStringLiteral("Edit"));
        // Output 0 was set up with threshold 100, attack 10 and release 100. The threshold and
        // level spins show the same stored code.
        EXPECT_EQ(dlg->Spin(CAdv_Seting::IdLimThresholdSpin)->Position(), 100);
        EXPECT_EQ(dlg->Spin(CAdv_Seting::IdLimLevelSpin)->Position(), 100);
        EXPECT_EQ(dlg->Spin(CAdv_Seting::IdLimAttackSpin)->Position(), 10);
        EXPECT_EQ(dlg->Spin(CAdv_Seting::IdLimReleaseSpin)->Position(), 100);
        EXPECT_EQ(dlg->Curve()->GetChannel(), 0);
        // A code is a tenth of a decibel counted from -30 dBu, so 100 reads 10 - 30 = -20.0.
        EXPECT_EQ(dlg->Edit(CAdv_Seting::IdLimThresholdEdit)->GetWindowText().toStdString(),
                  "-20.0dBu");
        EXPECT_EQ(dlg->Edit(CAdv_Seting::IdLimReleaseEdit)->GetWindowText(), "100ms");
        EXPECT_EQ(dlg->AddressControl()->GetWindowText(), "10.10.100.254");
        EXPECT_EQ(dlg->Edit(CAdv_Seting::IdPortEdit)->GetWindowText(), "8899");
        // Nothing has been edited yet, so there is no address or port to apply.
        EXPECT_FALSE(dlg->Button(CAdv_Seting::IdApply)->isEnabled());
        EXPECT_TRUE(dlg->Button(CAdv_Seting::IdModuleReset)->isEnabled()) << "device data is in";
        EXPECT_EQ(dlg->Button(CAdv_Seting::IdAuxDisplay)->GetCheck(), 1) << "line setting 1";
        EXPECT_FALSE(dlg->DescriptionLabel()->isVisible());
        EXPECT_EQ(dlg->DescriptionLabel()->GetText(), dlg->DescriptionText());
        EXPECT_TRUE(boxes->boxes.empty());
        saveScreen(dlg.get(), QStringLiteral("AdvSeting_%1").arg(chinese ? "cn" : "en"));
        dlg.reset();
        EXPECT_EQ(OpenAdvSetingDialog, nullptr) << "a closed dialog is forgotten";
    }
}

TEST_F(AdvSetingTest, AClickedRowBecomesTheEditedChannelAndItsLinkGroupIsMarked) {
    {
        // The lock guards the shared model and is released at the end of this block, before the
        // dialog opens and reads the same data.
        std::lock_guard lock(ModelMutex());
        LinkGroupsChanged = 1;
        // Puts output 4 into the group of output 3, which still has its own index as group.
        LinkGroupTable.group[4] = 3;
    }
    Open();
    ClickRow(3);
    EXPECT_EQ(dlg->GetCurrentChannel(), 3);
    EXPECT_EQ(dlg->GetCurrentOutput(), data->GetOutput(3));
    EXPECT_EQ(List().GetItemText(0, 2), "");
    EXPECT_EQ(List().GetItemText(3, 2), "Edit");
    // Row 4 is marked though it was not clicked: it shares the group of the selected row, so edits
    // reach it too. The Link text in red tells it from the clicked row.
    EXPECT_EQ(List().GetItemText(4, 2), "Edit");
    EXPECT_EQ(List().GetItemText(4, 3), "Link");
    EXPECT_EQ(List().CellTextColour(4, 3), CAdv_Seting::kRed);
    // 100 + 10 * 3 from SetUp, which proves that the limiter values of output 3 were loaded.
    EXPECT_EQ(dlg->Spin(CAdv_Seting::IdLimThresholdSpin)->Position(), 130);
    EXPECT_EQ(dlg->Spin(CAdv_Seting::IdLimAttackSpin)->Position(), 13);
    EXPECT_EQ(dlg->Curve()->GetChannel(), 3);

    // Output 1 is linked to none, so both rows of the former group must lose their marks and the
    // grey colour must return.
    ClickRow(1);
    EXPECT_EQ(List().GetItemText(3, 2), "");
    EXPECT_EQ(List().GetItemText(4, 2), "");
    EXPECT_EQ(List().GetItemText(4, 3), "");
    EXPECT_EQ(List().CellTextColour(4, 3), CAdv_Seting::kGrey);
    EXPECT_EQ(List().GetItemText(1, 2), "Edit");

    // Below the last row, or on the current one: nothing changes.
    QTest::mouseClick(&List(), Qt::LeftButton, {}, QPoint(20, List().height() - 2));
    pump();
    EXPECT_EQ(dlg->GetCurrentChannel(), 1);
}

TEST_F(AdvSetingTest, LimiterValuesGoToTheEditedOutputAndTheTwoThresholdPairsFollowEachOther) {
    {
        std::lock_guard lock(ModelMutex());
        LinkGroupsChanged = 1;
        // Output 3 joins the group of output 2, the channel edited below.
        LinkGroupTable.group[3] = 2;
    }
    Open();
    ClickRow(2);
    // Typed: -10.0 dBu is code 200; the level pair shows the same code; the linked output copies.
    QLineEdit* threshold = EditControl(CAdv_Seting::IdLimThresholdEdit);
    // Typing over the whole selected text and pressing Return runs the path of a real edit. -10.0
    // dBu lies 20 dB above the lowest -30, which in tenths is code 200.
    threshold->setFocus(Qt::MouseFocusReason);
    threshold->selectAll();
    typeText(threshold, "-10.0");
    QTest::keyClick(threshold, Qt::Key_Return);
    pump();
    EXPECT_EQ(data->GetOutput(2)->GetLimitThreshold(), 200);
    EXPECT_EQ(data->GetOutput(3)->GetLimitThreshold(), 200) << "copied to the link group";
    EXPECT_EQ(dlg->Spin(CAdv_Seting::IdLimLevelSpin)->Position(), 200);

    // The other direction: a commit on the level pair must store the same threshold and move the
    // threshold spin with it.
    Commit(CAdv_Seting::IdLimLevelEdit, 250);
    EXPECT_EQ(data->GetOutput(2)->GetLimitThreshold(), 250);
    EXPECT_EQ(dlg->Spin(CAdv_Seting::IdLimThresholdSpin)->Position(), 250);
    Commit(CAdv_Seting::IdLimAttackEdit, 40);
    EXPECT_EQ(data->GetOutput(2)->GetLimitAttack(), 40);
    Commit(CAdv_Seting::IdLimReleaseEdit, 800);
    EXPECT_EQ(data->GetOutput(2)->GetLimitRelease(), 800);
    EXPECT_EQ(data->GetOutput(0)->GetLimitThreshold(), 100) << "other outputs keep theirs";
}

TEST_F(AdvSetingTest, SettingsValuesAreStoredAndTheirUnitRequestedAtEveryCommit) {
    Open();
    // unit5 tells in which of the two system units the byte lies, and with it which request the
    // view should receive.
    struct Case {
        int edit;
        int value;
        bool unit5;
        int byte;
    };
    const Case cases[] = {{CAdv_Seting::IdFineTimeEdit, 40, true, kFineTime},
                          {CAdv_Seting::IdLevelEdit, 90, false, kLevelValue},
                          {CAdv_Seting::IdDbValueEdit, 20, false, kDbValue},
                          {CAdv_Seting::IdTimeEdit, 9, false, kTimeValue}};
    for (const Case& c : cases) {
        view->calls.clear();
        // The second commit brings the value already stored and must still request the unit,
        // unlike the noise threshold further down.
        for (int twice = 0; twice < 2; ++twice) Commit(c.edit, c.value);
        EXPECT_EQ(c.unit5 ? Unit5(c.byte) : Unit2(c.byte), c.value);
        const QString request = c.unit5 ? "RequestSystemUnit5 1" : "RequestSystemUnit2 1";
        EXPECT_EQ(view->calls, (QStringList{request, request})) << "also when unchanged";
    }
    // Both units are left marked as pending next to the calls recorded by the view.
    EXPECT_EQ(PendingSystemUnit5.load(), 1);
    EXPECT_EQ(PendingSystemUnit2.load(), 1);
    EXPECT_EQ(dlg->Edit(CAdv_Seting::IdFineTimeEdit)->GetWindowText(), "0.40s");

    // The noise threshold only when it changed, into bytes 3 and 7.
    view->calls.clear();
    QLineEdit* noise = EditControl(CAdv_Seting::IdNoiseEdit);
    // The second round types the same text again; the single request expected below shows that an
    // unchanged threshold is not sent.
    for (int twice = 0; twice < 2; ++twice) {
        noise->setFocus(Qt::MouseFocusReason);
        noise->selectAll();
        typeText(noise, "-100");
        QTest::keyClick(noise, Qt::Key_Return);
        pump();
    }
    // The typed -100 is stored as 20, and both bytes must hold it.
    EXPECT_EQ(Unit5(kNoiseThreshold), 20);
    EXPECT_EQ(Unit5(kNoiseThresholdCopy), 20);
    EXPECT_EQ(view->calls, QStringList{"RequestSystemUnit5 1"});
}

TEST_F(AdvSetingTest, TheSourceMenuOffersWhatTheModeAllowsAndAChoiceIsSentAsUnit2) {
    // One flag per menu entry in menu order: S/PDIF, Hi.Level, AUX1 and OFF are allowed, Phone,
    // AUX2 and AUX3 are greyed. The selection starts at 6, the OFF entry.
    const int row[7] = {1, 1, 0, 1, 0, 0, 1};
    for (int k = 0; k < 7; ++k) ModeTableSet.currentRow[k] = row[k];
    ModeTableSet.selected = 6;
    Open();
    EXPECT_EQ(dlg->Button(CAdv_Seting::IdSourceButton)->GetShownBitmap(), 0)
        << "hidden: never drawn";
    // Choosing 0 closes the menu without a selection, so this call just reads the entries.
    EXPECT_EQ(SourceMenu(0), (QStringList{"S/PDIF", "Hi.Level", "Phone(off)", "AUX1", "AUX2(off)",
                                          "AUX3(off)", "OFF"}));
    // The entries' commands follow their index: 177 is entry 3 and 180 is entry 6, that is 174
    // plus the index.
    SourceMenu(177);  // AUX1
    EXPECT_EQ(ModeTableSet.selected, 3);
    EXPECT_EQ(Unit2(kSecondSource), 3);
    EXPECT_EQ(view->calls.last(), "SendSystemCommand 2 0");
    const auto frames = view->Drain();
    ASSERT_EQ(frames.size(), 1u);
    // Only the head of the frame is compared, so the other bytes of the unit may change without
    // touching this test.
    EXPECT_EQ(frames[0].substr(0, 9), "W 9/0/2 [");

    view->calls.clear();
    SourceMenu(177);  // the same again
    EXPECT_TRUE(view->calls.isEmpty());
    SourceMenu(180);  // OFF
    EXPECT_EQ(ModeTableSet.selected, 6);
    // OFF has index 6 in the mode table but is stored in the unit as 0xFF, so index and byte are
    // not interchangeable here.
    EXPECT_EQ(Unit2(kSecondSource), 0xFF);

    ChineseUi = 1;
    // The language changes while the dialog is open, so the menu texts have to be chosen when the
    // menu opens.
    EXPECT_EQ(SourceMenu(0).first(), "数字");
}

TEST_F(AdvSetingTest, AddressAndPortAreTakenOnlyByTheApplyButton) {
    Open();
    CBitButton* apply = dlg->Button(CAdv_Seting::IdApply);
    // Fields count from 0; this is the last number of the address.
    QLineEdit* field = dlg->AddressControl()->Field(3);
    field->setFocus(Qt::MouseFocusReason);
    field->selectAll();
    QTest::keyClicks(field, "7");
    pump();
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_EQ(DeviceAddress.get(), "10.10.100.254") << "nothing taken yet";

    QLineEdit* port = EditControl(CAdv_Seting::IdPortEdit);
    port->setFocus(Qt::MouseFocusReason);
    port->selectAll();
    // The limit acts while typing: the text already reads 65535 before Apply is pressed.
    QTest::keyClicks(port, "70000");
    EXPECT_EQ(port->text(), "65535") << "capped";
    apply->Click();
    pump();
    EXPECT_EQ(DeviceAddress.get(), "10.10.100.7");
    EXPECT_EQ(DevicePort.load(), 65535);
    EXPECT_EQ(dlg->GetPortNumber(), 65535);

    // An emptied port becomes 1 when the edit loses the focus.
    port->setFocus(Qt::MouseFocusReason);
    port->selectAll();
    QTest::keyClick(port, Qt::Key_Backspace);
    // Moving to the address field is what takes the focus from the port and triggers the
    // correction.
    field->setFocus(Qt::MouseFocusReason);
    pump();
    EXPECT_EQ(port->text(), "1");

    // The view sets the default back after a module reset.
    DeviceAddress.set(QString::fromLatin1(kDefaultDeviceAddress));
    DevicePort = kDefaultDevicePort;
    // Reads the two globals set just above into the fields. Afterwards Apply is off again, as the
    // fields and the stored values agree.
    dlg->ShowNetworkAddress();
    EXPECT_EQ(dlg->AddressControl()->GetWindowText(), "10.10.100.254");
    EXPECT_EQ(port->text(), "8899");
    EXPECT_FALSE(apply->isEnabled());
}

TEST_F(AdvSetingTest, ModuleResetIsALongOperationOfTheViewAndFollowsTheWorker) {
    Open();
    CBitButton* reset = dlg->Button(CAdv_Seting::IdModuleReset);
    reset->Click();
    pump();
    // A module reset is one write of eight zero bytes queued as a long operation; the busy flag
    // and the progress window are set off with it.
    EXPECT_EQ(view->Drain(), (std::vector<std::string>{"W 9/0/65 [0 0 0 0 0 0 0 0] long"}));
    EXPECT_EQ(TransferBusy.load(), 1);
    EXPECT_EQ(progress.longOperations, 1);
    // The button can be switched from outside the dialog while it is open, in both directions.
    dlg->EnableModuleReset(0);
    EXPECT_FALSE(reset->isEnabled());
    dlg->EnableModuleReset(1);
    EXPECT_TRUE(reset->isEnabled());

    // The new dialog takes the state of its reset button from this flag when it opens, so the flag
    // has to be set first.
    DeviceOnline = 0;
    Open();
    EXPECT_FALSE(dlg->Button(CAdv_Seting::IdModuleReset)->isEnabled());
}

TEST_F(AdvSetingTest, TheAuxiliaryDisplaySwitchTogglesTheLineSetting) {
    // The opening test covers the button lit from a setting of 1; this one starts dark and goes
    // through both changes.
    view->lineSetting = 0;
    Open();
    CBitButton* aux = dlg->Button(CAdv_Seting::IdAuxDisplay);
    EXPECT_EQ(aux->GetCheck(), 0);
    aux->Click();
    pump();
    EXPECT_EQ(aux->GetCheck(), 1);
    // The change is saved through the view at the click itself, without an apply step.
    EXPECT_EQ(view->calls.last(), "SaveLineSetting 1");
    aux->Click();
    pump();
    EXPECT_EQ(aux->GetCheck(), 0);
    EXPECT_EQ(view->lineSetting, 0);
}

TEST_F(AdvSetingTest, EnterMovesAlongTheFocusOrderPastHiddenFieldsAndEscapeLeavesItOpen) {
    Open();
    EditControl(CAdv_Seting::IdNoiseEdit)->setFocus(Qt::MouseFocusReason);
    pump();
    // The key goes to whatever widget has the focus at that moment, so each step depends on the
    // dialog having moved it correctly before.
    QTest::keyClick(Focus(), Qt::Key_Return);
    pump();
    EXPECT_TRUE(dlg->AddressControl()->HasFieldFocus()) << "noise threshold -> address";
    QTest::keyClick(Focus(), Qt::Key_Return);
    pump();
    EXPECT_EQ(Focus(), EditControl(CAdv_Seting::IdPortEdit)) << "address -> port";
    QTest::keyClick(Focus(), Qt::Key_Tab);
    pump();
    EXPECT_EQ(Focus(), EditControl(CAdv_Seting::IdLimAttackEdit));
    // The order continues through the limiter edits. After the level edit it wraps round and
    // passes over the hidden fields at its start, to land on the noise threshold.
    for (int id : {CAdv_Seting::IdLimReleaseEdit, CAdv_Seting::IdLimThresholdEdit,
                   CAdv_Seting::IdLimLevelEdit, CAdv_Seting::IdNoiseEdit}) {
        QTest::keyClick(Focus(), Qt::Key_Return);
        pump();
        EXPECT_EQ(Focus(), EditControl(id)) << id;
    }
    // Back from the first entry: to the last.
    dlg->sendMessage(CAdv_Seting::WM_FOCUS_NEXT, CAdv_Seting::IdLevelEdit, CAdv_Seting::VK_LEFT);
    EXPECT_EQ(Focus(), EditControl(CAdv_Seting::IdLimLevelEdit));

    // Escape takes the focus out of the edit and gives it to the dialog, which stays open and
    // visible.
    QTest::keyClick(Focus(), Qt::Key_Escape);
    pump();
    EXPECT_EQ(Focus(), dlg.get());
    EXPECT_FALSE(dlg->isEnded());
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(AdvSetingTest, ARefreshReloadsTheSettingsAndStartsAgainAtTheFirstChannel) {
    Open();
    ClickRow(5);
    // A zero here disables the level edit and a 1 enables it, as the two refreshes below show.
    SetUnit5(kEditLock, 0);
    // The bytes are written straight into the model, as if they had arrived from the device; the
    // spins follow only through the refresh.
    SetUnit5(kUnit5Level, 70);
    SetUnit5(kFineTime, 25);
    SetUnit5(kNoiseThreshold, 33);
    data->GetOutput(0)->SetLimitThreshold(321);
    dlg->RefreshFromDevice();
    EXPECT_FALSE(dlg->Edit(CAdv_Seting::IdLevelEdit)->isEnabled());
    EXPECT_EQ(dlg->Spin(CAdv_Seting::IdLevelSpin)->Position(), 70);
    EXPECT_EQ(dlg->Spin(CAdv_Seting::IdFineTimeSpin)->Position(), 25);
    EXPECT_EQ(dlg->Spin(CAdv_Seting::IdNoiseSpin)->Position(), 33);
    // The refresh leaves channel 5 for channel 0, so the threshold of 321 written to output 0 is
    // the one that must appear.
    EXPECT_EQ(dlg->GetCurrentChannel(), 0);
    EXPECT_EQ(List().GetItemText(5, 2), "");
    EXPECT_EQ(List().GetItemText(0, 2), "Edit");
    EXPECT_EQ(dlg->Spin(CAdv_Seting::IdLimThresholdSpin)->Position(), 321);
    SetUnit5(kEditLock, 1);
    dlg->RefreshFromDevice();
    EXPECT_TRUE(dlg->Edit(CAdv_Seting::IdLevelEdit)->isEnabled());
    // Loading values into the controls must not be taken for a user's edit: nothing may go out to
    // the device.
    EXPECT_EQ(view->queue.GetCount(), 0);
}

TEST_F(AdvSetingTest, AStoredReleaseOutsideItsRangeIsQuestionedWhenTheChannelLoads) {
    // Replaces the valid 100 from SetUp before the dialog opens, since the check happens while the
    // channel loads.
    data->GetOutput(0)->SetLimitRelease(20);
    Open();
    ASSERT_EQ(boxes->boxes.size(), 1u);
    EXPECT_EQ(boxes->boxes[0].text, "Data exception, do you want to restore the default data?");
    // The edit shows 50 ms in place of the 20 it cannot show, while the model keeps the stored
    // value.
    EXPECT_EQ(dlg->Edit(CAdv_Seting::IdLimReleaseEdit)->GetWindowText(), "50ms");
    EXPECT_EQ(data->GetOutput(0)->GetLimitRelease(), 20) << "kept until the user commits";
}
