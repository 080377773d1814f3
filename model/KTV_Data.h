#pragma once
// The whole editable preset: the effect block, the microphone route, the music route with its
// four inputs, the output route with its eight outputs, and the name of the current preset as the
// change scan last read it. The document owns exactly one for the whole run; the view and the
// panels reach the channels through its accessors.
//
// It loads every channel from a parameter image, writes them all back into CurrentImage, clears
// their change flags, registers its outputs in the link group table, and runs the change scan:
// each time the I/O worker finds its queue empty it calls SendNextChange, which returns exactly
// one frame (a pending system write, a name write, the first marked unit in a fixed order, or the
// status poll). Edits on the user-interface thread so reach the processor one 8-byte unit at a
// time without any panel building a frame.
//
// Threads: the user-interface thread edits, loads and writes; the I/O worker scans. Both go
// through ModelMutex(): the scan holds it from the test of a flag to the frame built from the
// unit it packs, so an edit can neither slip in between and be lost nor be sent half-packed. No
// lock is held while the view is told anything: WM_PRESET_CUSTOM is posted after the scan has
// released the mutex. The worker must be stopped before the data set is destroyed.
//
// Split by concern: KTV_Data.cpp (set-up, access, loading, writing, archive), KTV_DataScan.cpp
// (the change scan).
#include "model/DataDefine.h"
#include "model/Effect_Data.h"
#include "model/Globals.h"
#include "model/KTV_Route.h"
#include "model/SendData.h"

#include "platform/Gdi.h"
#include "platform/Window.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QDataStream;

// The name the scan gives a preset once it has been edited.
extern const QString CustomPresetName;  // "Custom"
// The name the view shows for a preset whose stored name is "Custom" (the view writes the shown
// title of a saved or loaded file into it; the scan sets it to "Custom"). Empty at start.
extern SharedText LastCustomName;

class CKTV_Data {
public:
    using CRect = platform::CRect;

    // Builds the effect block and the three routes with their channels, then InitLinkGroups.
    CKTV_Data();
    CKTV_Data(const CKTV_Data&) = delete;
    CKTV_Data& operator=(const CKTV_Data&) = delete;
    // Takes its outputs out of the link group table.
    ~CKTV_Data();

    // --- channels (null for an index the route does not have)
    CMIC_InData* GetMicIn(int i);
    CMusic_InData* GetMusicIn(int i);  // 0-3
    CKTV_OutData* GetOutput(int i);    // 0-7
    CEffect_Data* GetEffectData() { return &m_effect; }
    CKTV_MicRoute& GetMicRoute() { return m_micRoute; }
    CKTV_MusicRoute& GetMusicRoute() { return m_musicRoute; }
    CKTV_OutRoute& GetOutRoute() { return m_outRoute; }

    // The name of the current preset as the scan last read it from CurrentImage.
    QString GetPresetName() const;

    // --- image
    // Every channel from the image: the effect block only for mode 0 or 6 (the view passes the
    // slot of an outputs read-back, -1 otherwise), then the microphone, the four music inputs and
    // the eight outputs. Marks nothing. The image is read whole under the model mutex.
    void LoadFromImage(const PresetImage& image, int mode);
    // Every channel into CurrentImage through its own whole-channel writer; builds no frame.
    void WriteAllToImage();
    // The preset as the editor holds it: CurrentImage with every channel written over it, edits
    // made offline included, and a band's or crossover's frequency at the target the user set
    // (not the step a frequency run has reached). CurrentImage itself is left as it was.
    PresetImage EditorImage();
    // ClearChanges(0) on every channel, PendingSystemUnit5 := value, PendingSystemUnit2 := 0.
    // The view calls it when a link opens or closes, so a frequency run still under way is ended
    // too (its device frequency takes the target, unmarked): its remaining frames would otherwise
    // go out after the next link's read-back and leave the processor at the target while the
    // image holds the step that was read back.
    void ClearAllChanges(int value);

    // --- response graph
    void SetOutputPlotRect(const CRect& plot);
    void SetMusicPlotRect(const CRect& plot);

    // --- link groups: every output a group of its own and the table's pointers set to this data
    // set's outputs; LinkGroupsChanged := 0.
    void InitLinkGroups();

    // --- change scan
    // The window WM_PRESET_CUSTOM is posted to (the main view). Without one nothing is posted.
    void SetViewWindow(platform::WindowRef view);
    // One new frame, never none; see KTV_DataScan.cpp for the order.
    std::unique_ptr<CSendData> SendNextChange();

    // --- archive: effect block, microphone route, music route, output route, no count and no
    // version; the preset name is not archived. A load reads every channel before it changes any:
    // when the archive runs short or is damaged, nothing changes and false is returned.
    bool Serialize(QDataStream& ar, bool storing);

private:
    // The scan under the mutex; postCustom tells the caller to post WM_PRESET_CUSTOM.
    std::unique_ptr<CSendData> NextChangeLocked(bool& postCustom);
    std::unique_ptr<CSendData> PresetNameStep(bool& postCustom);
    std::unique_ptr<CSendData> OutputStep(CKTV_OutData& output);
    std::unique_ptr<CSendData> OutputCrossoverAndMix(CKTV_OutData& output);
    // ClearChanges(0) on every channel, then every frequency run ended (see ClearAllChanges).
    void ClearChannelMarks();
    // Calls `f` with the equaliser of every channel.
    void ForEachEq(const std::function<void(const CKTVEQ&)>& f);

    CEffect_Data m_effect;
    CKTV_MicRoute m_micRoute;
    CKTV_MusicRoute m_musicRoute;
    CKTV_OutRoute m_outRoute;
    QString m_presetName;
    // The name bytes m_presetName was formed from; all zero gives the empty name it starts with.
    std::array<std::uint8_t, PresetNameSize> m_presetNameBytes{};
    platform::WindowRef m_view;
};
