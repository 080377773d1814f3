/*
 * Merges three preset images field by field: the snapshot taken at Begin, the image read and the
 * editor's present state. NoteOwnWrite moves the snapshot along with the view's own changes, and
 * TakeEdits uses it up, so each read needs its own Begin.
 */
#include "model/TransferEdits.h"

#include "model/EditLedger.h"

#include <algorithm>
#include <utility>

void CTransferEdits::Begin(const PresetImage& editor) {
    m_begin = editor;
}

void CTransferEdits::NoteOwnWrite(const PresetImage& before, const PresetImage& after) {
    if (!m_begin) return;
    ForEachPresetField([&](int type, int channel, std::size_t offset, std::size_t size) {
        const auto b = ImageBlockBytes(before, type, channel).subspan(offset, size);
        const auto a = ImageBlockBytes(after, type, channel).subspan(offset, size);
        // Just the fields the view changed move in the snapshot; a user's edit elsewhere still
        // differs from it and is kept.
        if (!std::ranges::equal(a, b))
            std::ranges::copy(a, ImageBlockBytes(*m_begin, type, channel).subspan(offset).begin());
    });
}

CTransferEdits::Edits CTransferEdits::TakeEdits(const PresetImage& read,
                                                const PresetImage& editor, bool weighed) {
    Edits edits;
    edits.shown = read;
    const std::optional<PresetImage> begin = std::exchange(m_begin, std::nullopt);
    if (!begin || weighed) return edits;
    ForEachPresetField([&](int type, int channel, std::size_t offset, std::size_t size) {
        const auto now = ImageBlockBytes(editor, type, channel).subspan(offset, size);
        if (std::ranges::equal(now, ImageBlockBytes(*begin, type, channel).subspan(offset, size)))
            return;
        const auto into = ImageBlockBytes(edits.shown, type, channel).subspan(offset, size);
        // The read already brought the user's value, so there is nothing to keep or send.
        if (std::ranges::equal(now, into)) return;
        std::ranges::copy(now, into.begin());
        ++edits.fields;
        const std::pair block{type, channel};
        if (std::ranges::find(edits.blocks, block) == edits.blocks.end())
            edits.blocks.push_back(block);
    });
    return edits;
}
