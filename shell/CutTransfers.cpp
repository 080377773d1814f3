#include "shell/CutTransfers.h"

#include "model/Globals.h"
#include "model/ParameterImage.h"
#include "model/TextFields.h"
#include "platform/Resources.h"
#include "shell/MessageBox.h"

#include <mutex>
#include <utility>

using namespace platform;

namespace {

// Where the incomplete line sits: the free band at the top of the window, right of the Presets
// and System buttons.
const QRect kIncompleteLineRect(350, 5, 640, 22);

bool IsMemory(int memory) {
    return memory >= 1 && memory <= CUnfinishedStores::Count;
}

QString TrimmedMemoryName(int memory) {
    std::lock_guard lock(ModelMutex());
    const PresetImage* image = PresetMemory(memory);
    return image ? BytesToTrimmedString(image->name, static_cast<int>(PresetNameSize)) : QString();
}

}  // namespace

void CCutTransfers::Load(QWidget* window, const QFont* font) {
    m_window = window;
    m_font = font;
    m_stores.Load();
}

// ---- stores -----------------------------------------------------------------------------------

void CCutTransfers::NoteStoreQueued(int memory) {
    if (!IsMemory(memory)) return;
    m_storingMemory = memory;
    m_storingName = TrimmedMemoryName(memory);
}

bool CCutTransfers::OnStoreDone() {
    const int memory = std::exchange(m_storingMemory, 0);
    return !IsMemory(memory) || m_stores.Clear(memory);
}

bool CCutTransfers::IsMemoryUnfinished(int memory) const {
    if (!IsMemory(memory)) return false;
    const QString name = m_stores.Name(memory);
    // Another name there is another preset (stored since, from here or elsewhere).
    return !name.isEmpty() && TrimmedMemoryName(memory) == name;
}

QString CCutTransfers::UnfinishedMemoryMark() {
    return UiText(QStringLiteral("(未完成)"), QStringLiteral("(incomplete)"));
}

bool CCutTransfers::ReportUnfinishedStore() {
    const int memory = std::exchange(m_toTell, 0);
    if (!IsMemory(memory)) return false;
    const QString name = m_stores.Name(memory);
    const QString text =
        ChineseUi ? QStringLiteral("第%1组场景“%2”未完整保存! 请重新保存。").arg(memory).arg(name)
                  : QStringLiteral(
                        "No.%1 preset \"%2\" was not stored completely! Please store it "
                        "again.")
                        .arg(memory)
                        .arg(name);
    ShowMessageBox(nullptr, text, QString(), MB_OK, 0, PromptingCode());
    return true;
}

bool CCutTransfers::AskPutBack(int count, bool sameProcessor) {
    // "The device came back with other settings" (6400-6402), or, where the program cannot tell
    // the processor, "The connected device has other settings" (6412-6414).
    const int none = sameProcessor ? 6402 : 6414;
    const int one = sameProcessor ? 6401 : 6413;
    const int many = sameProcessor ? 6400 : 6412;
    const QString text = count <= 0
                             // "... The device's settings are shown."
                             ? Resources::global().string(none, languageFor(ChineseUi != 0))
                             // "... %1 of your changes are (is) not on the device. Put them back?"
                             : Resources::global()
                                   .string(count == 1 ? one : many, languageFor(ChineseUi != 0))
                                   .arg(count);
    const unsigned type = count <= 0 ? MB_OK : MB_YESNO;
    return ShowMessageBox(nullptr, text, QString(), type, 0, PromptingCode()) == IDYES && count > 0;
}

void CCutTransfers::TellOtherProcessor(int count) {
    // "Another device is connected: the %1 changes made in the window were not applied to it."
    const QString text = Resources::global()
                             .string(count == 1 ? 6411 : 6410, languageFor(ChineseUi != 0))
                             .arg(count);
    ShowMessageBox(nullptr, text, QString(), MB_OK, 0, PromptingCode());
}

// ---- read-backs -------------------------------------------------------------------------------

void CCutTransfers::NoteReadBackQueued() {
    // A read-back queued while one is pending (a way back inside it) is the same one for the
    // window: what the first brought counts.
    if (!m_readBackPending && m_blocksRead) m_blocksAtQueue = m_blocksRead();
    m_readBackPending = true;
}

void CCutTransfers::NoteReadBackDone() {
    m_readBackPending = false;
    m_imageIncomplete = false;
    ShowIncompleteLine();
}

void CCutTransfers::NotePresetReplaced() {
    m_imageIncomplete = false;
    ShowIncompleteLine();
}

void CCutTransfers::ShowIncompleteLine() {
    if (!m_line) {
        if (!m_imageIncomplete || !m_window) return;
        m_line = new QLabel(m_window);
        m_line->setGeometry(kIncompleteLineRect);
        if (m_font) m_line->setFont(*m_font);
        m_line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_line->setStyleSheet(QStringLiteral("color: #ff5a3c; background: transparent;"));
        // The window is dragged by its background, this line included.
        m_line->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_line->setText(
        UiText(QStringLiteral("读取未完成：当前场景部分数据不是设备中的数据"),
               QStringLiteral("Read-back incomplete: part of this preset is not the device's")));
    m_line->setVisible(m_imageIncomplete && !(m_placeTaken && m_placeTaken()));
}

bool CCutTransfers::ConfirmSaveOfIncompleteImage() const {
    if (!m_imageIncomplete) return true;
    const QString question = UiText(
        QStringLiteral("设备数据读取未完成，当前场景部分数据\n不是设备中的数据。是否仍然保存?"),
        QStringLiteral("The read-back from the device did not finish: part of this preset is "
                       "not the device's.\nSave it anyway?"));
    return ShowMessageBox(nullptr, question, QString(), MB_YESNO, 0, PromptingCode()) == IDYES;
}

int CCutTransfers::OnLinkClosed() {
    // Only a block that came in makes the window's preset partly the processor's.
    const bool brought = !m_blocksRead || m_blocksRead() != m_blocksAtQueue;
    if (std::exchange(m_readBackPending, false) && brought) {
        m_imageIncomplete = true;
        ShowIncompleteLine();
    }
    const int memory = std::exchange(m_storingMemory, 0);
    if (!IsMemory(memory)) return 0;
    // A settings file that cannot take the mark is told of with the report (MarksSaved).
    m_stores.Set(memory, m_storingName);
    m_toTell = memory;
    return memory;
}
