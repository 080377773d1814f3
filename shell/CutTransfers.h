#pragma once
// What the link cut part way: a store to one of the processor's memories, and a read-back of
// the processor's preset. Neither can be rolled back, so what each left is kept here, and shown,
// until it is made whole:
//
// - A store writes the memory's name before its blocks. Cut part way, the processor holds the new
//   name over a mix of the memory's old and new settings; the memory stays marked (in the
//   settings too: CUnfinishedStores, and below its caption in the memory dialog) until it is
//   stored again in full, deleted or reset, and the user is told once which memory it was. A
//   store the view sends again after a bridged drop is still this store until a pass of it ends.
// - A read-back fills the current image block by block. Cut part way, the window's preset is
//   partly the processor's: a line at the top of the window says so, and saving the preset to a
//   file asks first, until a full read-back or a loaded preset file. A read-back cut before any
//   block of the preset came in left the window's preset as it was: nothing is said.
//
// The editor's changes a lost link cut off are CEditLedger's (model/EditLedger.h).
//
// The view owns one. User-interface thread only.
#include "shell/UnfinishedStores.h"

#include <QFont>
#include <QLabel>
#include <QPointer>
#include <QString>

#include <functional>

class CCutTransfers {
public:
    // Takes in the marks the settings hold; the incomplete line goes into `window` in `font`
    // (the window's, which outlives this).
    void Load(QWidget* window, const QFont* font);

    // ---- stores ----
    // A store of memory 1-6 is on its way.
    void NoteStoreQueued(int memory);
    // The last block of the store was answered: its memory is whole. False when the settings
    // could not be written.
    bool OnStoreDone();
    // Memory 1-6 holds what a store cut part way left (and its name on the processor is still
    // the one it was cut under).
    bool IsMemoryUnfinished(int memory) const;
    // The text the memory dialog adds below an unfinished memory's caption.
    static QString UnfinishedMemoryMark();
    // The user deleted or reset memories: their marks go. False when the settings could not be
    // written.
    bool ClearMemory(int memory) { return m_stores.Clear(memory); }
    bool ClearAllMemories() { return m_stores.ClearAll(); }
    // Tells the user which memory a cut store left unfinished, once; false when there was none.
    // Nothing of this object is used once the box is up (its owner may be gone when it returns).
    bool ReportUnfinishedStore();
    // Tells the user that the processor came back with other settings, its settings shown, and
    // that `count` of the user's changes are no longer on it; with any, asks whether to put them
    // back. True when the user chose to. `sameProcessor` unset: the program cannot tell whether
    // the processor is the one the link lost, and the words do not claim it came back.
    static bool AskPutBack(int count, bool sameProcessor = true);
    // Tells the user that the link reached another processor, whose settings are shown: the
    // window's `count` changes were not applied to it.
    static void TellOtherProcessor(int count);
    // False while a mark could not be written to the settings.
    bool MarksSaved() const { return m_stores.Saved(); }

    // ---- read-backs ----
    // How many blocks of a preset the link has written into the window's image so far
    // (CKTVCommand::EditorBlocksRead); without it every cut read-back counts as one that brought
    // part of the preset.
    void SetEditorBlocksRead(std::function<unsigned()> count) { m_blocksRead = std::move(count); }
    // The incomplete line shares its place with the way back's read-back line: while `taken`
    // says that one shows, the incomplete line waits hidden (ShowIncompleteLine again when it
    // goes).
    void SetPlaceTaken(std::function<bool()> taken) { m_placeTaken = std::move(taken); }
    void NoteReadBackQueued();
    bool ReadBackPending() const { return m_readBackPending; }
    // The whole preset arrived.
    void NoteReadBackDone();
    // A preset file replaced the whole of what the window held.
    void NotePresetReplaced();
    bool ImageIncomplete() const { return m_imageIncomplete; }
    // Shows or hides the incomplete line as the read-backs say (in the language now chosen).
    void ShowIncompleteLine();
    QLabel* IncompleteLine() const { return m_line; }
    // Before a preset file is saved: while the window's preset is incomplete, asks whether to
    // save it all the same. True to go on.
    bool ConfirmSaveOfIncompleteImage() const;

    // The link has closed: a store or read-back under way is cut. (A drop the I/O worker bridges
    // cuts nothing: the transfer goes on once the worker has reconnected.)
    // Returns the memory whose store was cut (0 none).
    int OnLinkClosed();

private:
    CUnfinishedStores m_stores;
    int m_storingMemory = 0;  // the memory a store is writing (0 none)
    QString m_storingName;    // the name it gives it
    int m_toTell = 0;
    bool m_readBackPending = false;
    std::function<unsigned()> m_blocksRead;
    std::function<bool()> m_placeTaken;
    unsigned m_blocksAtQueue = 0;  // m_blocksRead when the pending read-back was queued
    bool m_imageIncomplete = false;
    QPointer<QWidget> m_window;
    const QFont* m_font = nullptr;
    QPointer<QLabel> m_line;
};
