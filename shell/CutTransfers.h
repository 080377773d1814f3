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
// - A read-back that holds no window (a way back's: no progress window shows it) has a line of
//   its own in the same place while it runs, from its queueing until it ends, however it ends
//   (its last answer in the editor, or the link closed); the incomplete line waits hidden
//   meanwhile. Both lines follow the read-back's state as the view reports it here, at once: no
//   timer looks at it.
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
    // Takes in the marks the settings hold; the lines go into `window`, the incomplete one in
    // `font` (the window's, which outlives this).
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
    // Tells the user that the processor now connected holds other settings than the one being
    // tuned had (restarted, or another processor: nothing tells them apart), its settings shown,
    // and that it lacks `count` of the user's changes; with any, asks whether to write them to
    // it, No the default. True when the user chose to.
    static bool AskPutBack(int count);
    // Tells the user that the processor now connected is on another USB connection or network
    // address, its settings shown: the window's `count` changes were not written to it.
    static void TellOtherProcessor(int count);
    // False while a mark could not be written to the settings.
    bool MarksSaved() const { return m_stores.Saved(); }

    // ---- read-backs ----
    // How many blocks of a preset the link has written into the window's image so far
    // (CKTVCommand::EditorBlocksRead); without it every cut read-back counts as one that brought
    // part of the preset.
    void SetEditorBlocksRead(std::function<unsigned()> count) { m_blocksRead = std::move(count); }
    // A read-back of a preset is queued; one without the progress window (a way back's) shows the
    // read-back line until it ends.
    void NoteReadBackQueued(bool progressWindow);
    bool ReadBackPending() const { return m_readBackPending; }
    // The whole preset arrived.
    void NoteReadBackDone();
    // A preset file replaced the whole of what the window held.
    void NotePresetReplaced();
    bool ImageIncomplete() const { return m_imageIncomplete; }
    // Shows or hides the lines as the read-backs say (in the language now chosen).
    void ShowLines();
    QLabel* IncompleteLine() const { return m_line; }
    static QString ReadBackLineText();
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
    bool m_readBackUnheld = false;  // the pending read-back holds no window: its line shows
    std::function<unsigned()> m_blocksRead;
    unsigned m_blocksAtQueue = 0;  // m_blocksRead when the pending read-back was queued
    bool m_imageIncomplete = false;
    QPointer<QWidget> m_window;
    const QFont* m_font = nullptr;
    QPointer<QLabel> m_line;          // the incomplete line
    QPointer<QLabel> m_readBackLine;  // the line of a read-back that holds no window
};
