#include "shell/CutTransfers.h"

#include "model/Globals.h"
#include "model/ParameterImage.h"
#include "model/TextFields.h"
#include "platform/Gdi.h"
#include "platform/Resources.h"
#include "shell/MessageBox.h"

#include <mutex>
#include <utility>

using namespace platform;

namespace {

// Where the lines sit: the free band at the top of the window, right of the Presets and System
// buttons. One shows at a time.
const QRect kLineRect(350, 5, 640, 22);

QLabel* MakeLine(QWidget* window, const QFont& font, const QString& colour) {
    auto* line = new QLabel(window);
    line->setGeometry(kLineRect);
    line->setFont(font);
    line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    line->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour));
    // The window is dragged by its background, the lines included.
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    return line;
}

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

bool CCutTransfers::AskPutBack(int count) {
    // The protocol names no processor: a restarted one and another one plugged in on the same
    // path look alike, so the words claim neither. With changes to write, No (the default,
    // Enter's and Escape's) keeps the processor's settings.
    const Language language = languageFor(ChineseUi != 0);
    if (count <= 0) {
        // "... other settings than the one being tuned had ... Its settings are shown."
        ShowMessageBox(nullptr, Resources::global().string(6402, language), QString(), MB_OK, 0,
                       PromptingCode());
        return false;
    }
    // "... It lacks %1 of your changes. Write them to it? No keeps the processor's settings."
    const QString text = Resources::global().string(count == 1 ? 6401 : 6400, language).arg(count);
    return ShowMessageBox(nullptr, text, QString(), MB_YESNO | MB_DEFBUTTON2, 0, PromptingCode()) ==
           IDYES;
}

void CCutTransfers::TellOtherProcessor(int count) {
    // "The processor now connected is on another USB connection or network address: the %1
    // changes made in the window were not written to it."
    const QString text = Resources::global()
                             .string(count == 1 ? 6411 : 6410, languageFor(ChineseUi != 0))
                             .arg(count);
    ShowMessageBox(nullptr, text, QString(), MB_OK, 0, PromptingCode());
}

// ---- read-backs -------------------------------------------------------------------------------

QString CCutTransfers::ReadBackLineText() {
    return UiText(QStringLiteral("正在读回设备数据..."),
                  QStringLiteral("Reading back the processor..."));
}

void CCutTransfers::NoteReadBackQueued(bool progressWindow) {
    // A read-back queued while one is pending (a way back inside it) is the same one for the
    // window: what the first brought counts.
    if (!m_readBackPending && m_blocksRead) m_blocksAtQueue = m_blocksRead();
    m_readBackPending = true;
    if (!progressWindow) m_readBackUnheld = true;
    ShowLines();
}

void CCutTransfers::NoteReadBackDone() {
    m_readBackPending = false;
    m_readBackUnheld = false;
    m_imageIncomplete = false;
    ShowLines();
}

void CCutTransfers::NotePresetReplaced() {
    m_imageIncomplete = false;
    ShowLines();
}

void CCutTransfers::ShowLines() {
    if (!m_window) return;
    const bool readingBack = m_readBackPending && m_readBackUnheld;
    const bool incomplete = m_imageIncomplete && !readingBack;
    if (readingBack && !m_readBackLine)
        m_readBackLine = MakeLine(m_window, platform::makeFont(QStringLiteral("Arial"), 20, 500),
                                  QStringLiteral("#ffd24a"));
    if (incomplete && !m_line)
        m_line = MakeLine(m_window, m_font ? *m_font : m_window->font(), QStringLiteral("#ff5a3c"));
    if (m_readBackLine) {
        m_readBackLine->setText(ReadBackLineText());
        m_readBackLine->setVisible(readingBack);
        if (readingBack) m_readBackLine->raise();
    }
    if (m_line) {
        m_line->setText(UiText(
            QStringLiteral("读取未完成：当前场景部分数据不是设备中的数据"),
            QStringLiteral("Read-back incomplete: part of this preset is not the device's")));
        m_line->setVisible(incomplete);
    }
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
    if (std::exchange(m_readBackPending, false) && brought) m_imageIncomplete = true;
    m_readBackUnheld = false;
    ShowLines();
    const int memory = std::exchange(m_storingMemory, 0);
    if (!IsMemory(memory)) return 0;
    // A settings file that cannot take the mark is told of with the report (MarksSaved).
    m_stores.Set(memory, m_storingName);
    m_toTell = memory;
    return memory;
}
