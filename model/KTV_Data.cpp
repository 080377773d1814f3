// CKTV_Data: set-up, access, loading from an image, writing back, change flags, plot rectangles,
// link groups and the archive.
#include "model/KTV_Data.h"

#include "model/ChangeScanFlags.h"
#include "model/LinkGroupTable.h"
#include "model/ParameterImage.h"

#include <QDataStream>

#include <array>
#include <mutex>
#include <utility>
#include <vector>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

}  // namespace

const QString CustomPresetName = QStringLiteral("Custom");
SharedText LastCustomName;

CKTV_Data::CKTV_Data() {
    InitLinkGroups();
    // What the routes set up is the start, not an edit: built while DeviceOnline is set (a view
    // made again in a process that was online), their setters would have marked it for sending.
    Guard lock(ModelMutex());
    ClearChannelMarks();
    for (int j = 0; j < m_outRoute.GetSize(); ++j) m_outRoute.GetAt(j)->SetNameChanged(0);
}

CKTV_Data::~CKTV_Data() {
    // The table outlives the data set; it must not keep pointers to outputs that are gone.
    Guard lock(ModelMutex());
    for (CKTV_OutData*& output : LinkGroupTable.output) {
        for (int i = 0; i < m_outRoute.GetSize(); ++i) {
            if (output == m_outRoute.GetAt(i)) output = nullptr;
        }
    }
}

CMIC_InData* CKTV_Data::GetMicIn(int i) {
    return m_micRoute.GetAt(i);
}

CMusic_InData* CKTV_Data::GetMusicIn(int i) {
    return m_musicRoute.GetAt(i);
}

CKTV_OutData* CKTV_Data::GetOutput(int i) {
    return m_outRoute.GetAt(i);
}

QString CKTV_Data::GetPresetName() const {
    Guard lock(ModelMutex());
    return m_presetName;
}

// ---------------------------------------------------------------------------------------------
// Image

void CKTV_Data::LoadFromImage(const PresetImage& image, int mode) {
    // The whole load under one lock: the scan never packs a unit from a half-loaded preset.
    Guard lock(ModelMutex());
    if (mode == 0 || mode == 6) m_effect.LoadFromImage(&image.effect);
    m_micRoute.LoadChannel(ImageBlockBytes(image, BlockMic, 0), 0);
    for (int i = 0; i < m_musicRoute.GetSize(); ++i) {
        m_musicRoute.LoadChannel(ImageBlockBytes(image, BlockMusicInput, i), i);
    }
    for (int j = 0; j < m_outRoute.GetSize(); ++j) {
        m_outRoute.LoadChannel(ImageBlockBytes(image, BlockOutput, j), j);
    }
}

// Not under one lock: the input writers may tell the user that a name does not fit its field,
// and that message must never wait with the model held. Each writer locks what it packs.
void CKTV_Data::WriteAllToImage() {
    m_effect.WriteAllToImage();
    for (int i = 0; i < m_micRoute.GetSize(); ++i) m_micRoute.GetAt(i)->WriteAllToImage();
    for (int i = 0; i < m_musicRoute.GetSize(); ++i) m_musicRoute.GetAt(i)->WriteAllToImage();
    for (int j = 0; j < m_outRoute.GetSize(); ++j) m_outRoute.GetAt(j)->WriteAllToImage();
}

PresetImage CKTV_Data::EditorImage() {
    // Under one hold of the mutex, so the scan never packs from the editor's image meanwhile. The
    // names written here were accepted when they were typed, so no writer has anything to say.
    Guard lock(ModelMutex());
    // A frequency run under way packs its step; the editor's value is the target the user set.
    std::vector<std::pair<CFilter*, int>> runs;
    ForEachEq([&runs](const CKTVEQ& eq) {
        for (int i = 0; i < eq.GetSize(); ++i) {
            CFilter* f = eq.GetAt(i);
            if (f->GetDeviceFreq() == f->GetFreq()) continue;
            runs.emplace_back(f, f->GetDeviceFreq());
            f->SetDeviceFreq(f->GetFreq());
        }
    });
    const PresetImage kept = CurrentImage;
    WriteAllToImage();
    const PresetImage editor = CurrentImage;
    CurrentImage = kept;
    for (const auto& [f, step] : runs) f->SetDeviceFreq(step);
    return editor;
}

void CKTV_Data::ClearAllChanges(int value) {
    Guard lock(ModelMutex());
    ClearChannelMarks();
    PendingSystemUnit5 = value;
    PendingSystemUnit2 = 0;
}

namespace {

// A channel's ClearChanges takes one step of a run; the rest are taken here at once. Each step
// moves the device frequency an octave toward the target or onto it: a run across the audio
// band ends within a dozen, and 64 cover any frequency an int holds.
void EndFrequencyRuns(const CKTVEQ& eq) {
    for (int i = 0; i < eq.GetSize(); ++i) {
        CFilter* f = eq.GetAt(i);
        for (int step = 0; step < 64 && f->IsChanged() != 0; ++step) f->StepDeviceFreq(0);
    }
}

}  // namespace

void CKTV_Data::ClearChannelMarks() {
    m_effect.ClearChanges(0);
    m_micRoute.ClearChanges(0);
    m_musicRoute.ClearChanges(0);
    m_outRoute.ClearChanges(0);
    ForEachEq(EndFrequencyRuns);
}

void CKTV_Data::ForEachEq(const std::function<void(const CKTVEQ&)>& f) {
    f(m_effect.GetEQ());
    for (int i = 0; i < m_micRoute.GetSize(); ++i) f(m_micRoute.GetAt(i)->GetEq());
    for (int i = 0; i < m_musicRoute.GetSize(); ++i) f(m_musicRoute.GetAt(i)->GetEq());
    for (int j = 0; j < m_outRoute.GetSize(); ++j) f(m_outRoute.GetAt(j)->GetEq());
}

// ---------------------------------------------------------------------------------------------
// Response graph

void CKTV_Data::SetOutputPlotRect(const CRect& plot) {
    Guard lock(ModelMutex());
    for (int j = 0; j < m_outRoute.GetSize(); ++j) m_outRoute.GetAt(j)->SetPlotRect(plot);
}

void CKTV_Data::SetMusicPlotRect(const CRect& plot) {
    Guard lock(ModelMutex());
    for (int i = 0; i < m_musicRoute.GetSize(); ++i) m_musicRoute.GetAt(i)->SetPlotRect(plot);
}

// ---------------------------------------------------------------------------------------------
// Link groups

void CKTV_Data::InitLinkGroups() {
    std::array<CKTV_OutData*, OutputBlockCount> outputs{};
    for (int j = 0; j < OutputBlockCount; ++j) outputs[static_cast<std::size_t>(j)] = GetOutput(j);
    ResetLinkGroupTable(outputs);
    Guard lock(ModelMutex());
    LinkGroupsChanged = 0;
}

void CKTV_Data::SetViewWindow(platform::WindowRef view) {
    Guard lock(ModelMutex());
    m_view = std::move(view);
}

// ---------------------------------------------------------------------------------------------
// Archive

namespace {

// The channels of an archive, read before any of the data set's own channels change.
struct ArchiveScratch {
    CEffect_Data effect;
    CKTV_MicRoute mic;
    CKTV_MusicRoute music;
    CKTV_OutRoute outputs;
};

}  // namespace

bool CKTV_Data::Serialize(QDataStream& ar, bool storing) {
    if (storing) {
        Guard lock(ModelMutex());
        bool ok = m_effect.Serialize(ar, true);
        ok = m_micRoute.Serialize(ar, true) && ok;
        ok = m_musicRoute.Serialize(ar, true) && ok;
        ok = m_outRoute.Serialize(ar, true) && ok;
        return ok;
    }

    // A dry run into channels of the same make, then the same bytes again into the real ones,
    // which therefore cannot fail half-way.
    {
        auto scratch = std::make_unique<ArchiveScratch>();
        ar.startTransaction();
        const bool ok = scratch->effect.Serialize(ar, false) && scratch->mic.Serialize(ar, false) &&
                        scratch->music.Serialize(ar, false) &&
                        scratch->outputs.Serialize(ar, false);
        // Back to the first byte of the archive. A short archive leaves the stream there with
        // ReadPastEnd, a damaged one with ReadCorruptData.
        ar.rollbackTransaction();
        if (!ok) return false;
        ar.resetStatus();
    }
    Guard lock(ModelMutex());
    return m_effect.Serialize(ar, false) && m_micRoute.Serialize(ar, false) &&
           m_musicRoute.Serialize(ar, false) && m_outRoute.Serialize(ar, false);
}
