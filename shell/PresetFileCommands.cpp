/*
 * Moves presets between files, the editor's data and the processor in response to the user's
 * commands. Both loads take the same path: choose a file, remember its folder, let the codec fill
 * the model's image, rebuild the data objects from CurrentImage, run the view's hooks, write to
 * the device under the queue lock, then post the announcement. A single-preset save goes the other
 * way, data objects to image to file. Saving the whole set is split in two, with
 * AllPresetsFilePath carrying the choice from the first call to the second.
 */
#include "shell/PresetFileCommands.h"

#include "shell/FileFolders.h"
#include "shell/MessageBox.h"

#include "link/LinkMessages.h"
#include "link/QueueLock.h"
#include "model/ChangeScanFlags.h"
#include "model/ChannelSelection.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/ModeRowTable.h"
#include "model/ParameterImage.h"

#include <QFileInfo>

#include <mutex>

namespace {

// Runs a hook when it is set.
template <class Hook, class... Args>
void Run(const Hook& hook, Args&&... args) {
    // Calling an empty std::function throws, so a hook left unset is skipped here.
    if (hook) hook(std::forward<Args>(args)...);
}

// The input-source code of the settings record that means "none".
constexpr std::uint8_t kNoInputSource = 255;

}  // namespace

CPresetFileCommands::CPresetFileCommands(CKTV_Data* data, CFileFolders& folders,
                                         platform::WindowRef view, Hooks hooks)
    : m_data(data), m_folders(folders), m_view(std::move(view)), m_hooks(std::move(hooks)) {}

QString CPresetFileCommands::WithExtension(const QString& path, const QString& ext) {
    // Only the part after the last dot is compared: with ext "abc", "Mix.v2" becomes "Mix.v2.abc",
    // "Mix.abc" stays, and "Mix.ABC" becomes "Mix.ABC.abc".
    if (QFileInfo(path).suffix() == ext) return path;
    return path + QLatin1Char('.') + ext;
}

QString CPresetFileCommands::Choose(bool open, int folderKind, const QString& ext,
                                    const QString& filter) {
    m_folders.LoadFileFolder(folderKind);
    FileChoice choice;
    choice.open = open;
    choice.defaultExt = ext;
    choice.filter = filter;
    choice.folder = m_folders.Folder(folderKind);
    choice.owner = m_view.get();
    return m_hooks.chooseFile ? m_hooks.chooseFile(choice) : ChooseFile(choice);
}

void CPresetFileCommands::RememberFolder(int folderKind, const QString& path) {
    m_folders.SetFolder(folderKind, QFileInfo(path).absolutePath());
    m_folders.SaveFileFolder(folderKind);
}

void CPresetFileCommands::Message(const QString& cn, const QString& en) {
    // A non-zero code also starts the box's timer. Read as unsigned, -2 is 4294967294, which is
    // capped at 2147483647 ms, almost 25 days at clock scale 1.
    const int code = ChineseUi ? -2 : -3;
    const QString& text = UiText(cn, en);
    if (m_hooks.showMessage)
        m_hooks.showMessage(text, code);
    else
        ShowMessageBox(m_view.get(), text, QString(), platform::MB_OK, 0, code);
}

void CPresetFileCommands::PostLoaded() {
    m_view.postMessage(WM_PRESETS_LOADED, 0, 0);
}

int CPresetFileCommands::SavePresetFile() {
    const QString chosen =
        Choose(false, CFileFolders::SinglePresets, PresetFileExt, PresetFileFilter);
    if (chosen.isEmpty()) return 0;
    const QString path = WithExtension(chosen, PresetFileExt);
    // SaveSingle is given only the path, so edits held in the data objects must reach the image
    // first. A cancelled choice has already returned and leaves the image untouched.
    if (m_data) m_data->WriteAllToImage();
    if (!m_JsonFile.SaveSingle(path)) {
        Message(QStringLiteral("保存场景文件错误!"), QStringLiteral("Save presets file error!"));
        return 0;
    }
    // The folder of a saved file is not remembered.
    Run(m_hooks.setPresetNameFromTitle, QFileInfo(chosen).completeBaseName());
    // Reached only after a successful write, so a cancelled or failed save keeps the edited mark.
    PresetEdited = 0;
    return 1;
}

QString CPresetFileCommands::ChooseToLoad(int folderKind, const QString& ext,
                                          const QString& filter) {
    // The count is taken before the dialog opens and used for both checks. If it is 4 here and a
    // transfer starts and ends while the user browses, the second check still compares against 4
    // and can refuse.
    const unsigned begun = m_transfersBegun ? m_transfersBegun() : 0;
    if (m_refusedForTransfer && m_refusedForTransfer(begun)) return {};
    const QString path = Choose(true, folderKind, ext, filter);
    if (path.isEmpty()) return {};
    if (m_refusedForTransfer && m_refusedForTransfer(begun)) return {};
    return path;
}

int CPresetFileCommands::LoadPresetFile() {
    const QString path = ChooseToLoad(CFileFolders::SinglePresets, PresetFileExt, PresetFileFilter);
    if (path.isEmpty()) return 0;
    // Done before the file is read, so the folder is kept even when reading fails.
    RememberFolder(CFileFolders::SinglePresets, path);
    Run(m_hooks.noteLoading);
    if (!m_JsonFile.LoadSingle(path)) {
        Message(QStringLiteral("读场景文件错误!"), QStringLiteral("Read presets file  error!"));
        return 0;
    }
    if (m_data) m_data->LoadFromImage(CurrentImage, -1);
    // Must stay between the refresh of the data objects and checkSpeakerTypes, the first hook
    // below that may send to the processor.
    Run(m_hooks.noteLoaded);
    Run(m_hooks.refreshLinkState);
    Run(m_hooks.checkSpeakerTypes, 0);
    Run(m_hooks.setPresetNameFromTitle, QFileInfo(path).completeBaseName());
    {
        // Held for the write sequence alone and released at the end of this block, before the
        // panel hooks run.
        platform::CriticalSection::Lock lock(QueueLock());
        Run(m_hooks.writePresetToDevice, 0, 0);
    }
    Run(m_hooks.selectAssignedChannel);
    ChannelSelection.Reset();
    PostLoaded();
    return 1;
}

int CPresetFileCommands::ChooseAllPresetsFile() {
    const QString chosen =
        Choose(false, CFileFolders::AllPresets, AllPresetsFileExt, AllPresetsFileFilter);
    if (chosen.isEmpty()) return 0;
    RememberFolder(CFileFolders::AllPresets, chosen);
    // Set only after a choice, so cancelling keeps the previous path.
    AllPresetsFilePath = WithExtension(chosen, AllPresetsFileExt);
    return 1;
}

int CPresetFileCommands::SaveAllPresetsFile() {
    // Relies on ChooseAllPresetsFile having set the path. Unlike the single save, the data objects
    // are not written to the image here.
    if (!m_JsonFile.SaveComplete(AllPresetsFilePath.get())) {
        Message(QStringLiteral("保存整机场景文件错误!"),
                QStringLiteral("Save all presets file error!"));
        return 0;
    }
    return 1;
}

void CPresetFileCommands::ApplyLoadedInputMode() {
    SystemUnit2Record unit2;
    {
        // Copies the record in one go, so mode, page and source belong together, and frees the
        // mutex before the selection globals change.
        std::lock_guard lock(ModelMutex());
        unit2 = SystemUnit2;
    }
    SelectedInputMode = unit2.inputMode;
    SelectedInputPage = unit2.inputPage;
    ModeTableSet.SelectRow(unit2.inputMode, unit2.inputPage);
    // A source code the rows do not have (a file can hold any byte) means no source, like 255.
    ModeTableSet.selected =
        (unit2.inputSource == kNoInputSource || unit2.inputSource >= kModeSourceCount)
            ? kModeNoSource
            : unit2.inputSource;
}

int CPresetFileCommands::LoadAllPresetsFile() {
    const QString path =
        ChooseToLoad(CFileFolders::AllPresets, AllPresetsFileExt, AllPresetsFileFilter);
    if (path.isEmpty()) return 0;
    RememberFolder(CFileFolders::AllPresets, path);
    Run(m_hooks.noteLoading);
    if (!m_JsonFile.LoadComplete(path)) {
        Message(QStringLiteral("读整机场景文件错误!"),
                QStringLiteral("Read all presets file error!"));
        return 0;
    }
    // Has to precede selectInputSource below, which is passed the SelectedInputMode set here.
    ApplyLoadedInputMode();
    if (m_data) m_data->LoadFromImage(CurrentImage, -1);
    Run(m_hooks.noteLoaded);
    Run(m_hooks.selectInputSource, SelectedInputMode);
    Run(m_hooks.refreshLinkState);
    Run(m_hooks.checkSpeakerTypes, 0);
    {
        platform::CriticalSection::Lock lock(QueueLock());
        Run(m_hooks.writeAllMemoriesToDevice);
    }
    Run(m_hooks.refreshPanels);
    Run(m_hooks.selectAssignedChannel);
    ChannelSelection.Reset();
    Run(m_hooks.showLoadedPresetName);
    PostLoaded();
    return 1;
}
