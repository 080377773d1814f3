#include "shell/CutTransfers.h"

#include <utility>

namespace {

bool IsMemory(int memory) {
    return memory >= 1 && memory <= CUnfinishedStores::Count;
}

}  // namespace

void CCutTransfers::NoteStoreQueued(int memory, const QString& name) {
    if (!IsMemory(memory)) return;
    m_storingMemory = memory;
    m_storingName = name;
}

bool CCutTransfers::OnStoreDone() {
    const int memory = std::exchange(m_storingMemory, 0);
    return !IsMemory(memory) || m_stores.Clear(memory);
}

int CCutTransfers::TakeMemoryToTell() {
    return std::exchange(m_toTell, 0);
}

void CCutTransfers::NoteReadBackDone() {
    m_readBackPending = false;
    m_imageIncomplete = false;
}

int CCutTransfers::OnLinkClosed() {
    if (std::exchange(m_readBackPending, false)) m_imageIncomplete = true;
    const int memory = std::exchange(m_storingMemory, 0);
    if (!IsMemory(memory)) return 0;
    // A settings file that cannot take the mark is told of with the report (MarksSaved).
    m_stores.Set(memory, m_storingName);
    m_toTell = memory;
    return memory;
}

void CCutTransfers::NoteDropout(const PresetImage& confirmed) {
    if (!m_dropout) m_dropout = Dropout{confirmed, m_loaded, {}};
}

void CCutTransfers::NoteViewSettled(const PresetImage& before, const PresetImage& after) {
    if (m_dropout) AddViewSettled(m_dropout->settled, before, after);
}

std::optional<CCutTransfers::Dropout> CCutTransfers::TakeDropout() {
    return std::exchange(m_dropout, std::nullopt);
}
