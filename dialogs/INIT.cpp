/*
 * Asks the user to confirm a factory reset and, on OK, hands the reset command to the view. The
 * dialog itself only asks; its modal result decides whether RunFactoryResetCommand goes on. Fonts,
 * texts and the warning colour are set once while the dialog opens, in the language ChineseUi
 * gives at that moment.
 */
#include "dialogs/INIT.h"

#include "dialogs/SettingsDialogView.h"
#include "model/Globals.h"
#include "platform/AfxMessageBox.h"
#include "platform/DialogItem.h"

#include <QLabel>

namespace {

// The self-closing prompt: captioned "Prompting" (or its Chinese twin), gone after 2000 ms.
constexpr int kSelfClosingPrompt = 2000;
constexpr int kFactoryResetCommand = 96;

}  // namespace

CINIT::CINIT(QWidget* parent) : Dialog(IDD, parent, platform::languageFor(ChineseUi != 0)) {}

CINIT::~CINIT() = default;

bool CINIT::onInitDialog() {
    // The controls keep the template's font when the window takes its own: each is given the
    // template font explicitly, so that the window's font does not reach them.
    QFont templateFont = font();
    // Writing an attribute back keeps its value but marks it as set in the QFont. Qt lets a child
    // widget inherit from its parent only the attributes that are not marked.
    templateFont.setFamily(templateFont.family());
    templateFont.setPixelSize(templateFont.pixelSize());
    templateFont.setWeight(templateFont.weight());
    templateFont.setItalic(templateFont.italic());
    for (const platform::DialogControl& c : dialogTemplate().controls) {
        if (platform::Window* w = child(c.id)) {
            w->setFont(templateFont);
            if (auto* item = qobject_cast<platform::DialogItem*>(w); item && item->widget())
                item->widget()->setFont(templateFont);
        }
    }
    setFont(UiFont6);
    // Has to come after the loop above, which gave this control the template font as well.
    if (platform::DialogItem* warning = item(IdWarning)) {
        warning->setFont(UiFont7);
        if (warning->widget()) warning->widget()->setFont(UiFont7);
    }

    const bool cn = ChineseUi != 0;
    setItemText(IdWarning, cn ? QStringLiteral("警告!") : QStringLiteral("Warning! "));
    setItemText(IdExplanation,
                cn ? QStringLiteral("   该操作将引起设备重启并恢复到出厂时的状态")
                   : QStringLiteral("   This operation will restore factory Settings"));
    setItemText(platform::IDOK, cn ? QStringLiteral("确定") : QStringLiteral("OK"));
    setItemText(platform::IDCANCEL, cn ? QStringLiteral("取消") : QStringLiteral("Quit"));
    setWindowTitle(cn ? QStringLiteral("恢复出厂设置")
                      : QStringLiteral("Restore factory settings"));
    OnCtlColor();
    return true;
}

void CINIT::OnCtlColor() {
    platform::DialogItem* warning = item(IdWarning);
    if (!warning || !warning->widget()) return;
    const QColor red = platform::toQColor(kWarningColour);
    warning->widget()->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(red.name()));
}

bool RunFactoryResetCommand(CSettingsDialogView& view) {
    CINIT dialog;
    if (dialog.doModal() != platform::IDOK) return false;
    // The command is handed over before the link is checked, so the box follows the attempt. The
    // result is true even without a link: it reports the user's answer, not a delivery.
    view.SendSystemCommand(kFactoryResetCommand, 0);
    if (!view.IsConnected()) {
        platform::AfxMessageBox(ChineseUi ? QStringLiteral("没有连接可以打开")
                                          : QStringLiteral("No connection can be opened"),
                                platform::MB_OK, kSelfClosingPrompt);
    }
    return true;
}
