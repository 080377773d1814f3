#pragma once
// What the link cut part way: a store to one of the processor's memories, and a read-back of
// the processor's preset. Neither can be rolled back, so what each left is kept here until it is
// made whole:
//
// - A store writes the memory's name before its blocks. Cut part way, the processor holds the new
//   name over a mix of the memory's old and new settings; the memory stays marked (in the
//   settings too: CUnfinishedStores) until it is stored again in full, deleted or reset, and the
//   user is still to be told of it.
// - A read-back fills the current image block by block. Cut part way, the window's preset is
//   partly the processor's: it stays incomplete until a full read-back or a loaded preset file.
// - The editor's changes the processor had not confirmed when the link was lost (and those made
//   while it is away) are not dropped with the link: what the processor was known to hold then is
//   kept until the next read-back of the preset, which weighs it against what the processor holds
//   on its return (model/DropoutEdits.h). A loss while one is kept keeps the first: the processor
//   had confirmed nothing since.
//
// The view owns one and shows what it says. User-interface thread only.
#include "model/DataDefine.h"
#include "model/DropoutEdits.h"
#include "shell/UnfinishedStores.h"

#include <QString>

#include <optional>

class CCutTransfers {
public:
    // Takes in the marks the settings hold.
    void Load() { m_stores.Load(); }

    // ---- stores ----
    // A store of memory 1-6 under name is on its way.
    void NoteStoreQueued(int memory, const QString& name);
    // The last block of the store was answered: its memory is whole. False when the settings
    // could not be written.
    bool OnStoreDone();
    // The name memory 1-6's store was cut under; empty when it is not marked.
    QString UnfinishedName(int memory) const { return m_stores.Name(memory); }
    // The user deleted or reset memories: their marks go. False when the settings could not be
    // written.
    bool ClearMemory(int memory) { return m_stores.Clear(memory); }
    bool ClearAllMemories() { return m_stores.ClearAll(); }
    // The memory the user is still to be told of (0 none); telling is once.
    int TakeMemoryToTell();
    // False while a mark could not be written to the settings.
    bool MarksSaved() const { return m_stores.Saved(); }

    // ---- read-backs ----
    void NoteReadBackQueued() { m_readBackPending = true; }
    bool ReadBackPending() const { return m_readBackPending; }
    // The whole preset arrived.
    void NoteReadBackDone();
    // A preset file replaced the whole of what the window held.
    void NotePresetReplaced() { m_imageIncomplete = false; }
    bool ImageIncomplete() const { return m_imageIncomplete; }

    // ---- edits across a lost link ----
    // A read-back has put its preset in the editor, which writes it as `loaded`.
    void NoteEditorLoaded(const PresetImage& loaded) { m_loaded = loaded; }
    // The link was lost (the user did not close it); `confirmed` is what the processor was known
    // to hold.
    void NoteDropout(const PresetImage& confirmed);
    bool DropoutPending() const { return m_dropout.has_value(); }
    struct Dropout {
        PresetImage confirmed;  // what the processor held when the link was lost
        PresetImage loaded;     // the editor's preset as the read-back before had left it
        ViewSettled settled;    // what the view wrote itself into the editor since
    };
    // While a loss is kept: the view settled the editor from `before` to `after` by itself (a
    // settings read of the reconnect's read-back).
    void NoteViewSettled(const PresetImage& before, const PresetImage& after);
    // What was kept; nothing is kept afterwards.
    std::optional<Dropout> TakeDropout();

    // The link has closed: a store or read-back under way is cut. Returns the memory whose store
    // was cut (0 none).
    int OnLinkClosed();

private:
    CUnfinishedStores m_stores;
    int m_storingMemory = 0;  // the memory a store is writing (0 none)
    QString m_storingName;    // the name it gives it
    int m_toTell = 0;
    bool m_readBackPending = false;
    bool m_imageIncomplete = false;
    PresetImage m_loaded{};
    std::optional<Dropout> m_dropout;
};
