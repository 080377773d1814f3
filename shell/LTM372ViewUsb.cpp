// CLTM372View: the processor's HID devices. Finding them, choosing a free one, opening it, the
// registry list of the device paths running copies of the program have open (so that two copies
// never open the same processor), and the arrival and removal of devices.
#include "shell/LTM372View.h"

#include "link/LinkState.h"
#include "link/UsbPathList.h"
#include "model/Globals.h"

#include <QPointer>

using namespace platform;

// ---- the registry list ------------------------------------------------------------------------

void CLTM372View::CreateUsbPathKey() {
    UsbPathList::Create();
}

void CLTM372View::ResetUsbPathKey() {
    UsbPathList::Reset();
}

int CLTM372View::IsDevicePathFree(const QString& path) const {
    return UsbPathList::IsFree(path) ? 1 : 0;
}

int CLTM372View::RememberDevicePath() {
    UsbPathList::Remember(DevicePath.get());
    return 1;
}

int CLTM372View::ForgetDevicePath() {
    UsbPathList::Forget(DevicePath.get());
    return 1;
}

// ---- finding and opening ----------------------------------------------------------------------

int CLTM372View::EnumerateHidDevices() {
    // The open device stays open: looking at the list does not touch it.
    HidPathList =
        m_hid ? m_hid->enumerate(UsbVendorId, UsbProductId, UsbReleaseNumber) : QStringList();
    if (!HidPathList.isEmpty()) return 1;
    // No processor is attached: no path can be in use, whatever copies that ended without
    // closing left behind.
    ResetUsbPathKey();
    TransferEnabled = 0;
    return 0;
}

int CLTM372View::SelectDevicePath() {
    const QString current = DevicePath.get();
    if (!current.isEmpty() && IsDevicePathFree(current)) return 1;
    if (!EnumerateHidDevices()) return 0;
    for (const QString& path : HidPathList) {
        if (IsDevicePathFree(path)) {
            DevicePath = path;
            return 1;
        }
    }
    DevicePath = QString();
    return 0;
}

int CLTM372View::OpenUsbDevice() {
    if (!m_hid || !m_hid->open(DevicePath.get())) return 0;
    m_hid->discardInput();
    TransferEnabled = 1;
    RememberDevicePath();
    return 1;
}

int CLTM372View::ConnectUsb() {
    if (SelectDevicePath() && OpenUsbDevice()) {
        LinkType = 1;
        return 1;
    }
    for (const QString& path : HidPathList) {
        if (!IsDevicePathFree(path)) continue;
        DevicePath = path;
        if (OpenUsbDevice()) {
            LinkType = 1;
            return 1;
        }
    }
    DevicePath = QString();
    return 0;
}

int CLTM372View::OpenUsbPath(const QString& path) {
    if (!IsDevicePathFree(path)) return 0;
    DevicePath = path;
    return OpenUsbDevice();
}

int CLTM372View::ConnectUsbPath(const QString& path) {
    if (!OpenUsbPath(path)) return 0;
    StartLink(LinkKind::Usb, true);
    return 1;
}

int CLTM372View::ReopenUsb() {
    if (m_hid && m_hid->isOpen()) {
        m_hid->close();
        m_IoWorker.InputReport().fill(0);
    }
    m_IoWorker.OutputReport().fill(0);
    return ConnectUsb();
}

// ---- arrival and removal ----------------------------------------------------------------------

void CLTM372View::RegisterHidNotification() {
    // The system announces no HID devices to this program, so the view looks for itself: what
    // is there now is known, and every devicePollMs the list is compared with it.
    m_presentHidPaths =
        m_hid ? m_hid->enumerate(UsbVendorId, UsbProductId, UsbReleaseNumber) : QStringList();
    if (m_devicePollMs > 0) setTimer(DevicePollTimerId, static_cast<unsigned>(m_devicePollMs));
}

void CLTM372View::PollHidDevices() {
    if (!m_hid) return;
    const QStringList now = m_hid->enumerate(UsbVendorId, UsbProductId, UsbReleaseNumber);
    const QStringList before = m_presentHidPaths;
    m_presentHidPaths = now;
    for (const QString& path : before)
        if (!now.contains(path)) OnDeviceChange(DBT_DEVICEREMOVECOMPLETE, path);
    for (const QString& path : now)
        if (!before.contains(path)) OnDeviceChange(DBT_DEVICEARRIVAL, path);
}

bool CLTM372View::OnDeviceChange(unsigned event, const QString& interfaceName) {
    if (event == DBT_DEVICEARRIVAL) {
        // The arriving interface itself is tried when the connection manager says so (not
        // while a link is in use, the update dialog waits for it, or a processor that has just
        // taken new firmware is given its time: the way back opens it then); a failure is
        // silent.
        if (!m_bCleanedUp) m_link.UsbArrived(interfaceName);
        return true;
    }
    if (event != DBT_DEVICEREMOVECOMPLETE) return true;

    const bool ours = LinkType == 1 &&
                      interfaceName.compare(DevicePath.get(), Qt::CaseInsensitive) == 0 &&
                      !interfaceName.isEmpty();
    if (!ours) {
        EnumerateHidDevices();
        return true;
    }
    if (TransferEnabled == 1 && m_bConnected) {
        // After the firmware apply command the processor restarts on purpose and the update's
        // own code opens it again; after the last firmware frame nothing is to be done.
        if (FirmwareCommand == CFirmwareFrames::HEXApply) {
            TransferEnabled = 0;
            return true;
        }
        if (FirmwareCommand == 0xFF) return true;
        const bool firmware = FirmwareMode != 0;
        const bool partWay = m_cut.ReadBackPending();
        TransferEnabled = 0;
        CloseLinkOnRemoval();
        // Nothing queued for the device that went may reach the next one.
        m_KTVCommand.ClearQueue();
        ForgetDevicePath();
        EnumerateHidDevices();
        FirmwareMode = 0;
        DevicePath = QString();
        // A pulled cable is a lost link: its arrival opens the processor again, and the way
        // back's pace as well, for a device that is listed again before it may be opened (its
        // arrival's open fails silently) and for one that comes back while the box is up.
        if (!firmware) m_link.LinkLost(LinkKind::Usb, partWay);
        // The message comes last: a device that arrives while it is up is opened, and nothing
        // of the link that went may touch that one afterwards.
        QPointer<CLTM372View> alive(this);
        CBulkTransfer::ShowUsbLinkLostMessage();
        if (!alive) return true;
        ReportUnfinishedStore();
    }
    return true;
}
