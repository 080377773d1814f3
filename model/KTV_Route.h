#pragma once
// The channel routes of the preset data set: the one microphone, the four music inputs and the
// eight outputs. A route owns its channels for the whole life of the data set, gives each its
// fixed set-up (name, index, curve colours, equaliser) when it is built, and runs the operations
// the data set applies to all of them: loading channel i from its block bytes, clearing the
// change flags, and the archive (every channel in index order, no count).
//
// Threads: the channels lock ModelMutex() themselves; a route adds no state of its own beyond the
// channels, which never change after construction, so a route needs no lock.
#include "model/KTV_OutData.h"
#include "model/MIC_InData.h"
#include "model/Music_InData.h"

#include <QDataStream>

#include <array>
#include <cstdint>
#include <span>

template <class Channel, int Count>
class CKTV_Route {
public:
    static constexpr int kCount = Count;

    CKTV_Route() = default;
    CKTV_Route(const CKTV_Route&) = delete;
    CKTV_Route& operator=(const CKTV_Route&) = delete;

    int GetSize() const { return Count; }
    // Channel i, or null for an index the route does not have.
    Channel* GetAt(int i) {
        return (i >= 0 && i < Count) ? &m_channels[static_cast<std::size_t>(i)] : nullptr;
    }
    const Channel* GetAt(int i) const {
        return (i >= 0 && i < Count) ? &m_channels[static_cast<std::size_t>(i)] : nullptr;
    }

    // Channel i from the bytes of its block; false (nothing loaded) for a bad index or a span
    // shorter than the block.
    bool LoadChannel(std::span<const std::uint8_t> block, int i) {
        Channel* channel = GetAt(i);
        return channel != nullptr && channel->LoadFromImage(block);
    }

    void ClearChanges(int value) {
        for (Channel& channel : m_channels) channel.ClearChanges(value);
    }

    // Every channel's own archive in index order. A load stops at the first channel that runs
    // short (that channel changes nothing) and returns false.
    bool Serialize(QDataStream& ar, bool storing) {
        bool ok = true;
        for (Channel& channel : m_channels) {
            ok = channel.Serialize(ar, storing) && ok;
            if (!ok && !storing) return false;
        }
        return ok;
    }

protected:
    std::array<Channel, Count> m_channels;
};

// "Mic 1": block 0, nine bands on units 0-8 and the crossover on unit 10.
class CKTV_MicRoute : public CKTV_Route<CMIC_InData, 1> {
public:
    CKTV_MicRoute();
};

// "Music 1" to "Music 4": input slots 0-3, 31 bands and the crossover on unit 32.
class CKTV_MusicRoute : public CKTV_Route<CMusic_InData, InputSlotCount> {
public:
    CKTV_MusicRoute();
};

// Outputs 0-7: 31 bands and the crossover on unit 32, crossover defaults of the speaker position
// each output drives (SpeakerTypeTable).
class CKTV_OutRoute : public CKTV_Route<CKTV_OutData, OutputBlockCount> {
public:
    CKTV_OutRoute();
};
