// CLTM372View: stores and read-backs that the link cuts part way. Neither sequence can be rolled
// back, so the view keeps what each one left and says so:
//
// - A store writes the memory's name before its blocks. Cut part way, the processor holds the
//   new name over a mix of the memory's old and new settings. The user is told which memory did
//   not finish, and the memory dialog marks it until it is stored again in full or deleted, in
//   this run and the next ones.
// - A read-back fills the current image block by block. Cut part way, the window's preset is
//   partly the processor's and partly what the window held before. A line at the top of the
//   window says so, and saving the preset to a file asks first, until a full read-back (or a
//   loaded preset file) replaces the whole preset.
//
// - Edits the link cut off: the changes the processor had not confirmed when the link was lost,
//   and those made while it was away, are weighed against what the processor holds when the
//   link is back. Came back as it was, it is sent them and the editor keeps them; came back with
//   other settings, its settings stand and the user is told how many changes were not applied.
//
// CCutTransfers keeps what was cut; this file shows it.
#include "shell/LTM372View.h"

#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/ParameterImage.h"
#include "model/TextFields.h"
#include "shell/LoadSaveDlg.h"
#include "shell/MessageBox.h"

#include "platform/Resources.h"

#include <QLabel>
#include <QPointer>

#include <mutex>

using namespace platform;

namespace {

// Where the incomplete-preset line sits: the free band at the top of the window, right of the
// Presets and System buttons.
const QRect kIncompleteLabelRect(350, 5, 640, 22);

QString TrimmedMemoryName(int memory) {
    std::lock_guard lock(ModelMutex());
    const PresetImage* image = PresetMemory(memory);
    return image ? BytesToTrimmedString(image->name, static_cast<int>(PresetNameSize)) : QString();
}

// "The device came back with other settings: %1 of your changes were not applied."
constexpr int kUnappliedEditsText = 6400;

bool IsMemory(int memory) {
    return memory >= 1 && memory <= PresetMemoryCount;
}

}  // namespace

// ---- stores -----------------------------------------------------------------------------------

QString CLTM372View::UnfinishedMemoryMark() {
    return UiText(QStringLiteral("(未完成)"), QStringLiteral("(incomplete)"));
}

bool CLTM372View::IsMemoryUnfinished(int memory) const {
    if (!IsMemory(memory)) return false;
    const QString name = m_cut.UnfinishedName(memory);
    // Another name there is another preset (stored since, from here or elsewhere).
    return !name.isEmpty() && TrimmedMemoryName(memory) == name;
}

void CLTM372View::NoteStoreQueued(int memory) {
    if (m_bConnected) m_cut.NoteStoreQueued(memory, TrimmedMemoryName(memory));
}

void CLTM372View::OnWriteSequenceEnd() {
    // The last block of the store is answered: the memory holds what was stored.
    NoteSettingsWrite(m_cut.OnStoreDone());
}

void CLTM372View::NoteCutTransfers() {
    const bool readBackCut = m_cut.ReadBackPending();
    const int memory = m_cut.OnLinkClosed();
    if (readBackCut) ShowImageIncomplete();
    if (!IsMemory(memory)) return;
    // The memory dialog that started the store shows the memory for what it is now.
    if (OpenMemoryDialog) OpenMemoryDialog->ShowMemoryCaption(memory);
}

void CLTM372View::ReportUnfinishedStore() {
    const int memory = m_cut.TakeMemoryToTell();
    if (!IsMemory(memory)) return;
    const QString name = m_cut.UnfinishedName(memory);
    const QString text =
        ChineseUi ? QStringLiteral("第%1组场景“%2”未完整保存! 请重新保存。").arg(memory).arg(name)
                  : QStringLiteral(
                        "No.%1 preset \"%2\" was not stored completely! Please store it "
                        "again.")
                        .arg(memory)
                        .arg(name);
    QPointer<CLTM372View> alive(this);
    ShowMessageBox(nullptr, text, QString(), MB_OK, 0, PromptingCode());
    // A settings file that could not take the mark is told of now, not while the link closed.
    if (alive) NoteSettingsWrite(m_cut.MarksSaved());
}

// ---- read-backs -------------------------------------------------------------------------------

void CLTM372View::ShowImageIncomplete() {
    const bool incomplete = m_cut.ImageIncomplete();
    if (!m_incompleteLabel) {
        if (!incomplete) return;
        m_incompleteLabel = new QLabel(this);
        m_incompleteLabel->setGeometry(kIncompleteLabelRect);
        m_incompleteLabel->setFont(m_fontBold);
        m_incompleteLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_incompleteLabel->setStyleSheet(
            QStringLiteral("color: #ff5a3c; background: transparent;"));
        // The window is dragged by its background, this line included.
        m_incompleteLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_incompleteLabel->setText(
        UiText(QStringLiteral("读取未完成：当前场景部分数据不是设备中的数据"),
               QStringLiteral("Read-back incomplete: part of this preset is not the device's")));
    m_incompleteLabel->setVisible(incomplete);
}

bool CLTM372View::ConfirmSaveOfIncompleteImage() {
    if (!m_cut.ImageIncomplete()) return true;
    const QString question = UiText(
        QStringLiteral("设备数据读取未完成，当前场景部分数据\n不是设备中的数据。是否仍然保存?"),
        QStringLiteral("The read-back from the device did not finish: part of this preset is "
                       "not the device's.\nSave it anyway?"));
    return ShowMessageBox(nullptr, question, QString(), MB_YESNO, 0, PromptingCode()) == IDYES;
}

// ---- edits across a lost link -----------------------------------------------------------------

void CLTM372View::NoteDropout() {
    if (const std::optional<PresetImage> known = m_KTVCommand.Confirmed().Known())
        m_cut.NoteDropout(*known);
}

bool CLTM372View::TakeDropoutEdits(PresetImage& image, DropoutVerdict& verdict) {
    const std::optional<CCutTransfers::Dropout> kept = m_cut.TakeDropout();
    if (!kept) return false;
    // What the view wrote by itself while the read-back settled the editor is nobody's change.
    const PresetImage editor = WithoutViewSettled(m_pKTVData->EditorImage(), kept->settled);
    verdict = WeighDropout(kept->confirmed, kept->loaded, editor, image);
    if (verdict.unchanged) image = editor;
    return true;
}

void CLTM372View::FinishDropoutEdits(const DropoutVerdict& verdict) {
    if (verdict.unchanged) {
        // Each block whole, as the panels send one: the channel off while its block changes.
        for (const auto& [type, channel] : verdict.differing) {
            if (type == BlockMusicInput) m_Bulk.SendMusicInputBlock(channel);
            if (type == BlockOutput) m_Bulk.SendOutputBlock(channel);
        }
        return;
    }
    if (verdict.unapplied == 0) return;
    const QString text = Resources::global()
                             .string(kUnappliedEditsText, languageFor(ChineseUi != 0))
                             .arg(verdict.unapplied);
    ShowMessageBox(nullptr, text, QString(), MB_OK, 0, PromptingCode());
}
