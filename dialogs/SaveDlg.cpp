/*
 * Prompts for the name of one preset memory. RunSaveDlg sets the memory number before the modal
 * run, since onInitDialog uses it for both the label and the stored name it puts into the edit.
 * onOK copies the edit's text to m_strName before ending the dialog, and RunSaveDlg passes it on
 * only for IDOK.
 */
#include "dialogs/SaveDlg.h"

#include "controls/skin/ByteLimitFilter.h"
#include "model/Globals.h"
#include "model/ParameterImage.h"
#include "model/TextFields.h"
#include "platform/DialogItem.h"

#include <QLineEdit>

#include <mutex>

namespace {

// Memory n's stored name without its padding; empty for a number outside 1-6.
QString MemoryName(int n) {
    // The lock spans both the lookup and the conversion, because memory points at the shared
    // record.
    std::lock_guard lock(ModelMutex());
    const PresetImage* memory = PresetMemory(n);
    if (!memory) return {};
    return BytesToTrimmedString(memory->name, static_cast<int>(PresetNameSize));
}

}  // namespace

CSaveDlg::CSaveDlg(QWidget* parent) : Dialog(IDD, parent, platform::languageFor(ChineseUi != 0)) {}

CSaveDlg::~CSaveDlg() = default;

// Null when the dialog has no such item, so callers test the result.
QLineEdit* CSaveDlg::NameEdit() const {
    platform::DialogItem* edit = item(IdName);
    return edit ? edit->widgetAs<QLineEdit>() : nullptr;
}

bool CSaveDlg::onInitDialog() {
    ApplyLanguage();
    if (QLineEdit* edit = NameEdit()) {
        // This limit counts characters, so 13 Chinese ones would pass it with 26 bytes; the filter
        // below holds the byte count.
        edit->setMaxLength(NameLimit);
        // The name field counts bytes: a Chinese character takes two of the 13.
        new CByteLimitFilter(edit, NameLimit);
        edit->setText(MemoryName(m_nNumber));
        edit->selectAll();
        edit->setFocus(Qt::OtherFocusReason);
    }
    // The focus is set here.
    return false;
}

void CSaveDlg::ApplyLanguage() {
    m_strNumber = QString::number(m_nNumber);
    if (ChineseUi) {
        setItemText(IdNumber, QStringLiteral("序号:") + m_strNumber);
        setItemText(platform::IDOK, QStringLiteral("确定"));
        setItemText(platform::IDCANCEL, QStringLiteral("取消"));
        setWindowTitle(QStringLiteral("请输入场景名"));
    } else {
        setItemText(IdNumber, QStringLiteral("No.") + m_strNumber);
        setItemText(platform::IDOK, QStringLiteral("OK"));
        setItemText(platform::IDCANCEL, QStringLiteral("Cancel"));
        setWindowTitle(QStringLiteral("Please enter the preset name"));
    }
}

void CSaveDlg::onOK() {
    const QLineEdit* edit = NameEdit();
    // Without an edit the name comes out empty, like one the user cleared.
    m_strName = edit ? edit->text() : QString();
    endDialog(platform::IDOK);
}

void CSaveDlg::onCancel() {
    endDialog(platform::IDCANCEL);
}

int RunSaveDlg(int number, QString* name) {
    CSaveDlg dlg;
    dlg.m_nNumber = number;
    const int result = dlg.doModal();
    if (result == platform::IDOK && name) *name = dlg.m_strName;
    return result;
}
