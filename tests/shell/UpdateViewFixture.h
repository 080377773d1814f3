#pragma once
// The main view against the simulated processor with the firmware update dialog in reach: an
// image file chosen as the update's, and the dialog opened from the view and driven while it is
// up, by real clicks on its buttons. Over the view alone (UpdateViewFixture) or over the whole
// program, its main window included (UpdateFixture<SimAppFixture>).
#include "tests/link/FirmwareTestSupport.h"
#include "tests/shell/ShellTestSupport.h"

#include "controls/skin/TransparentStatic.h"
#include "platform/ModalLoops.h"
#include "shell/UpgradeDlg.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <string>
#include <utility>

namespace shelltest {

template <class Base>
class UpdateFixture : public Base {
protected:
    // A controller-only image of 60 data chunks, chosen as the update's file; with
    // withProcessorPart the processor's part (erase and data) comes first.
    void ChooseImage(bool withProcessorPart = false) {
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("kq715.bin"));
        const std::vector<std::uint8_t> controller = firmwaretest::Bytes(4 + 48 * 60, 7);
        const std::vector<std::uint8_t> image =
            withProcessorPart ? firmwaretest::FullImage(firmwaretest::ProcessorPart(), controller)
                              : firmwaretest::ControllerImage(controller);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(image.data()), static_cast<qint64>(image.size()));
        f.close();
        FirmwareFileName = path;
    }

    static CUpgradeDlg* UpdateDialog() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<CUpgradeDlg*>(w); d && d->isVisible()) return d;
        return nullptr;
    }

    // A real click on the dialog's button.
    static void Click(CUpgradeDlg* dialog, int id) {
        QTest::mouseClick(dialog->item(id)->widget(), Qt::LeftButton, {}, QPoint(5, 5));
    }

    // Opens the update dialog from the view and runs `step` on it every few ms while it is up;
    // returns once the dialog has closed. A step that waits for something that never comes
    // (a box, the end of the transfer) fails the test after `limitMs` of real time, far beyond
    // any update here even on a loaded machine, and ends the dialog instead of hanging in it.
    void RunUpdateDialog(const std::function<void(CUpgradeDlg*)>& step,
                         int limitMs = kUpdateDialogLimitMs) {
        QElapsedTimer up;
        up.start();
        const qint64 limit = testsupport::ScaledWaitMs(limitMs);
        QTimer driver;
        driver.setInterval(5);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            CUpgradeDlg* d = UpdateDialog();
            if (!d || m_givenUp) return;
            if (up.elapsed() > limit) {
                GiveUp(("still up after " + std::to_string(limit) + " ms").c_str());
                return;
            }
            step(d);
        });
        driver.start();
        m_givenUp = false;
        this->view->OnFirmwareUpdateCommand();
        // The dialog's loop is over; a later dialog of the test may run again.
        if (m_givenUp) platform::ModalLoops::allow();
    }
    // Fails the test and ends the update dialog (a step that finds the update where it can no
    // longer go on), once; the dialog's state goes with the failure.
    void GiveUp(const char* why) {
        if (std::exchange(m_givenUp, true)) return;
        CUpgradeDlg* d = UpdateDialog();
        ADD_FAILURE() << "update dialog: " << why << " (FirmwareMode " << FirmwareMode.load()
                      << ", UpgradeWaiting " << UpgradeWaiting.load() << ", tip \""
                      << (d ? d->TipLine()->windowTitle().toStdString() : std::string()) << "\")";
        platform::ModalLoops::endAll(platform::IDCANCEL);
    }
    bool m_givenUp = false;
    static constexpr int kUpdateDialogLimitMs = 180000;

    QTemporaryDir dir;
};

using UpdateViewFixture = UpdateFixture<SimViewFixture>;

}  // namespace shelltest
