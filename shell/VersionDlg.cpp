/*
 * Fills the version dialog once, as it opens, and afterwards only answers its buttons. ChineseUi
 * is read in the constructor for the template and again in onInitDialog for the texts and the
 * picture. The processor's version is a copy, so one that arrives later shows only when the dialog
 * is opened again.
 */
#include "shell/VersionDlg.h"

#include "controls/skin/TransparentStatic.h"
#include "link/LinkState.h"
#include "model/Globals.h"
#include "model/ParameterImage.h"
#include "model/TextFields.h"
#include "platform/DialogItem.h"
#include "platform/Gdi.h"
#include "platform/Resources.h"
#include "platform/Theme.h"

#include <QLabel>

#include <mutex>

using namespace platform;

CVersionDlg::CVersionDlg(QWidget* parent) : Dialog(IDD, parent, languageFor(ChineseUi != 0)) {}

CVersionDlg::~CVersionDlg() = default;

bool CVersionDlg::onInitDialog() {
    // CWayBack::OnNetReconnected does no read-back while this is non-zero, so clearing it reaches
    // beyond the dialog.
    FirmwareMode = 0;
    const bool cn = ChineseUi != 0;
    setWindowTitle(cn ? QStringLiteral("关于") : QStringLiteral("About"));
    setItemText(IdHelp, cn ? QStringLiteral("帮助") : QStringLiteral("Help"));
    setItemText(IdClose, cn ? QStringLiteral("退出") : QStringLiteral("Quit"));

    // The processor's version text: its first 11 characters, trimmed (empty while none answered).
    QString device;
    {
        // The lock covers just the copy and is released before any control is touched.
        std::lock_guard lock(ModelMutex());
        device = BytesToTrimmedString(DeviceVersionText.data(),
                                      static_cast<int>(DeviceVersionText.size()));
    }
    // The text lines are drawn over the dialog's ground, which is the skin's.
    const COLORREF textColor = fromQColor(Theme::current().text);
    // An id that does not bind to a CTransparentStatic is skipped, leaving the other lines
    // unaffected.
    auto line = [this, textColor](int id, const QString& text) {
        if (auto* label = bind<CTransparentStatic>(id)) {
            label->EnsureSubclassed();
            label->SetTextColor(textColor);
            label->SetLabelText(text);
        }
    };
    line(IdFixedLine, QStringLiteral("KQ715 Tuner"));
    line(IdEmptyLine, QString());
    line(IdDeviceVersion,
         (cn ? QStringLiteral("设备版本 ") : QStringLiteral("Device version ")) + device);
    line(IdSoftwareVersion, cn ? SoftwareVersionTextCn : SoftwareVersionText);

    if (DialogItem* picture = item(IdPicture))
        if (auto* label = qobject_cast<QLabel*>(picture->widget()))
            label->setPixmap(Resources::global().bitmap(kPicture, languageFor(cn)));
    return true;
}

// Close needs a real click, while help is swallowed for every notification code; the rest goes to
// the base class.
bool CVersionDlg::onCommand(unsigned id, unsigned code, LPARAM lParam) {
    if (id == IdClose && code == BN_CLICKED) {
        endDialog(IDOK);
        return true;
    }
    // The hidden help button does nothing.
    if (id == IdHelp) return true;
    return Dialog::onCommand(id, code, lParam);
}
