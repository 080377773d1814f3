/*
 * Lets a test drive the change scan over process-wide model state without leaving traces for the
 * next one. SetUp saves the shared image, clears it and the scan flags, and only then builds the
 * data set; TearDown destroys the data set before putting the image back. Tests take frames singly
 * through Next or in a batch through Drain, and both pass the raw bytes through Decode, whose
 * fields the predicates compare. The fixture's own writes to the image are made under ModelMutex.
 */
#pragma once
// Shared by the preset data set tests: a data set built offline over a clean current image, the
// scan flags reset around each test, and a decoder for the frames the scan returns.
#include "model/ChangeScanFlags.h"
#include "model/DataDefine.h"
#include "model/DeviceFrame.h"
#include "model/DeviceOnline.h"
#include "model/KTV_Data.h"
#include "model/ParameterImage.h"
#include "model/SendData.h"
#include "model/TextFields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// The address and payload of one frame.
struct DecodedFrame {
    // A decoded byte is 0 to 255, so -1 marks a field that no frame filled in.
    int command = -1;
    int slot = -1;
    int type = -1;
    int channel = -1;
    int unit = -1;
    int link = -1;
    std::vector<std::uint8_t> payload;

    bool IsStatusPoll() const {
        return command == FrameCommandRead && type == BlockSystem && channel == StatusPollCommand;
    }
    bool IsSystemWrite(int systemCommand) const {
        return command == FrameCommandWrite && type == BlockSystem && channel == systemCommand;
    }
    bool IsUnitWrite(int blockType, int ch, int u) const {
        return command == FrameCommandWrite && type == blockType && channel == ch && unit == u;
    }
    // Low byte first: payload bytes 0x2C, 0x01 give 300. The payload must reach at + 1.
    int U16(std::size_t at) const { return payload[at] | (payload[at + 1] << 8); }
};

inline DecodedFrame Decode(const std::unique_ptr<CSendData>& item) {
    DecodedFrame d;
    if (!item) return d;
    const auto f = item->Frame();
    if (f.size() < FrameOverhead) return d;
    d.command = f[4];
    d.slot = f[6];
    d.type = f[7];
    d.channel = f[8];
    d.unit = f[9];
    d.link = f[10];
    const std::size_t n = static_cast<std::size_t>(f[12] | (f[13] << 8));
    // The payload stays empty when the length field disagrees with the frame's size, though the
    // address fields are already filled in.
    if (FrameOverhead + n == f.size()) d.payload.assign(f.begin() + 14, f.begin() + 14 + n);
    return d;
}

class PresetDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedImage = std::make_unique<PresetImage>(CurrentImage);
        {
            // The lock ends with this scope because SetImageName below takes the same mutex.
            std::lock_guard lock(ModelMutex());
            CurrentImage = PresetImage{};
            CurrentSlotByte = 0;
        }
        ResetScanState();
        SetTextFieldReporter([](const QString&, int) {});
        data = std::make_unique<CKTV_Data>();
        SetImageName("Custom");
        LastCustomName = CustomPresetName;
    }
    void TearDown() override {
        // Destroyed first, while the test's image and text reporter are still in place.
        data.reset();
        ResetScanState();
        LastCustomName = QString();
        SetTextFieldReporter(nullptr);
        std::lock_guard lock(ModelMutex());
        CurrentImage = *m_savedImage;
        CurrentSlotByte = 0;
    }

    static void ResetScanState() {
        DeviceOnline = 0;
        PresetEdited = 0;
        NameWritePending = 0;
        PendingSystemUnit5 = 0;
        PendingSystemUnit2 = 0;
        MixUnitsFirst = 0;
    }
    static void SetImageName(const char* name) {
        std::lock_guard lock(ModelMutex());
        StringToFixedField(CurrentImage.name, static_cast<int>(PresetNameSize),
                           QString::fromLatin1(name));
    }
    static QString ImageName() {
        std::lock_guard lock(ModelMutex());
        return BytesToTrimmedString(CurrentImage.name, static_cast<int>(PresetNameSize));
    }

    DecodedFrame Next() { return Decode(data->SendNextChange()); }
    // Scans until the status poll and returns the frames before it (at most `limit`).
    std::vector<DecodedFrame> Drain(int limit = 1000) {
        std::vector<DecodedFrame> frames;
        // A null item decodes to -1 fields, which are no status poll, so it is kept as a frame and
        // the limit is what ends the loop. The poll itself is consumed and not returned.
        for (int i = 0; i < limit; ++i) {
            DecodedFrame f = Next();
            if (f.IsStatusPoll()) break;
            frames.push_back(std::move(f));
        }
        return frames;
    }

    std::unique_ptr<CKTV_Data> data;

private:
    std::unique_ptr<PresetImage> m_savedImage;
};
