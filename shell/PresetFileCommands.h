#pragma once
// The main view's four preset-file commands and what a load or a save implies for the rest of the
// program: choosing the file, remembering its folder, writing the data objects into the image
// before a save, refreshing the data objects after a load, sending the loaded data to the
// processor and announcing the load (WM_PRESETS_LOADED) so that the view checks the data lock.
//
// The view owns one of these (with the codec inside) and delegates its commands to it; what
// belongs to the view's own windows and sequences comes in through the hooks, each of which may
// be left empty. Every failure reaches the user as the program's message. User-interface thread.
#include "shell/FileChooser.h"
#include "shell/JsonPresetFile.h"

#include "platform/Window.h"

#include <QString>

#include <functional>

class CKTV_Data;
class CFileFolders;

class CPresetFileCommands {
public:
    struct Hooks {
        // The view's link-state refresh (every output back in its own group).
        std::function<void()> refreshLinkState;
        // The speaker-type check of the outputs after a load (sends units 6 and 7 when they
        // change); called with 0.
        std::function<void(int keepLrLink)> checkSpeakerTypes;
        // Shows the file's title as the preset name and writes it into the image.
        std::function<void(const QString& title)> setPresetNameFromTitle;
        // The bulk write sequences; called while QueueLock() is held.
        std::function<void(int slot, int full)> writePresetToDevice;
        std::function<void()> writeAllMemoriesToDevice;
        // The view's input-source selection for an input mode, without sending.
        std::function<void(int inputMode)> selectInputSource;
        std::function<void()> refreshPanels;
        // The output panel's choice of an output with a speaker position.
        std::function<void()> selectAssignedChannel;
        std::function<void()> showLoadedPresetName;
        // The chooser and the message; empty: ChooseFile and ShowMessageBox.
        std::function<QString(const FileChoice&)> chooseFile;
        std::function<void(const QString& text, int code)> showMessage;
        // The editor holds the file's preset and system units, before any of it is sent: the
        // user's changes.
        std::function<void()> noteLoaded;
        // A file is about to replace the editor's preset: what the user set before it is the
        // user's, and what the file then sets over it is the user's change even where it gives
        // a field back the value the processor was last seen with.
        std::function<void()> noteLoading;
    };

    // `data` is the document's data set; `folders` the view's remembered folders; `view` gets
    // WM_PRESETS_LOADED and owns the dialogs and messages.
    CPresetFileCommands(CKTV_Data* data, CFileFolders& folders, platform::WindowRef view,
                        Hooks hooks);

    // A load is refused (the user told why, nothing loaded) while a transfer runs or when one
    // began while the file was chosen: its data would be half overwritten by the read-back, or
    // would replace what the transfer just brought without the user having seen it. `begun`
    // counts the transfers begun; `refused(count)` checks and tells. Unset: nothing is refused.
    void SetTransferChecks(std::function<unsigned()> begun, std::function<bool(unsigned)> refused) {
        m_transfersBegun = std::move(begun);
        m_refusedForTransfer = std::move(refused);
    }

    // The codec (the view's m_JsonFile): it keeps the file header from one file to the next.
    CJsonPresetFile& JsonFile() { return m_JsonFile; }

    // Command 725: the current preset into a single-preset file. 1 saved, 0 cancelled or failed.
    int SavePresetFile();
    // Command 723: a single-preset file into the editor and the processor's current preset.
    int LoadPresetFile();
    // Before the six memories are read for command 726: asks for the all-presets file and keeps
    // its path in AllPresetsFilePath. 1 chosen, 0 cancelled.
    int ChooseAllPresetsFile();
    // When the six memories have been read: the all-presets file at AllPresetsFilePath.
    int SaveAllPresetsFile();
    // Command 724: an all-presets file into the editor and all of the processor's presets.
    int LoadAllPresetsFile();

    // The path with "." + ext appended unless its extension already is ext (case-sensitive).
    static QString WithExtension(const QString& path, const QString& ext);

private:
    QString Choose(bool open, int folderKind, const QString& ext, const QString& filter);
    void RememberFolder(int folderKind, const QString& path);
    void Message(const QString& cn, const QString& en);
    void ApplyLoadedInputMode();
    void PostLoaded();
    // Chooses the file to load; empty when cancelled or refused for a transfer.
    QString ChooseToLoad(int folderKind, const QString& ext, const QString& filter);

    CKTV_Data* m_data;
    CFileFolders& m_folders;
    platform::WindowRef m_view;
    Hooks m_hooks;
    CJsonPresetFile m_JsonFile;
    std::function<unsigned()> m_transfersBegun;
    std::function<bool(unsigned)> m_refusedForTransfer;
};
