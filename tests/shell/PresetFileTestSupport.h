#pragma once
// Shared by the preset-file tests: a snapshot of every record a preset file could touch, records
// filled with varied bytes, an independent scrambler, and the reading, editing and rewriting of
// a file's JSON tree.
#include "model/DataLock.h"
#include "model/ParameterImage.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cjson/cJSON.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <random>

// Every record of the model that a preset file carries or must leave alone.
struct ModelState {
    PresetImage current;
    std::array<PresetImage, 6> memories;
    std::array<std::uint8_t, SystemSettingsSize> settings;
    SystemUnit2Record unit2;
    SystemUnit5Record unit5;
    SystemSpeakerUnits speakerTypes;
    CurrentSlotRecord currentSlot;
    SystemUnit97Record unit97;
    std::array<std::uint8_t, DeviceVersionTextSize> version;

    static ModelState Take() {
        std::lock_guard lock(ModelMutex());
        return {CurrentImage,       PresetMemories,  SystemSettings, SystemUnit2,      SystemUnit5,
                SystemSpeakerTypes, CurrentSlotUnit, SystemUnit97,   DeviceVersionText};
    }
    void Restore() const {
        std::lock_guard lock(ModelMutex());
        CurrentImage = current;
        PresetMemories = memories;
        SystemSettings = settings;
        SystemUnit2 = unit2;
        SystemUnit5 = unit5;
        SystemSpeakerTypes = speakerTypes;
        CurrentSlotUnit = currentSlot;
        SystemUnit97 = unit97;
        DeviceVersionText = version;
    }
    bool operator==(const ModelState& o) const {
        return std::memcmp(this, &o, sizeof(ModelState)) == 0;
    }
};
static_assert(std::is_trivially_copyable_v<ModelState>);

template <class T>
void FillBytes(T& record, std::mt19937& rng) {
    for (std::uint8_t& b : RecordBytes(record)) b = static_cast<std::uint8_t>(rng());
}

// Every record with bytes from the seed; no output carries the lock byte 33.
inline void FillModel(unsigned seed) {
    std::mt19937 rng(seed);
    std::lock_guard lock(ModelMutex());
    FillBytes(CurrentImage, rng);
    for (PresetImage& m : PresetMemories) FillBytes(m, rng);
    for (std::uint8_t& b : SystemSettings) b = static_cast<std::uint8_t>(rng());
    FillBytes(SystemUnit2, rng);
    FillBytes(SystemUnit5, rng);
    FillBytes(SystemSpeakerTypes, rng);
    FillBytes(CurrentSlotUnit, rng);
    FillBytes(SystemUnit97, rng);
    for (std::uint8_t& b : DeviceVersionText) b = static_cast<std::uint8_t>(rng());
    for (OutputBlock& o : CurrentImage.outputs)
        if (o.lockByte == LockedMark) o.lockByte = UnlockedMark;
}

// XOR of file offset p with p mod 256: written out here, not taken from the codec.
inline QByteArray Unscramble(QByteArray bytes) {
    auto* b = reinterpret_cast<std::uint8_t*>(bytes.data());
    for (qsizetype p = 0, n = bytes.size(); p < n; ++p) b[p] ^= static_cast<std::uint8_t>(p & 0xFF);
    return bytes;
}

inline QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}
// A file holding `text`, scrambled as preset files are.
inline void WritePresetText(const QString& path, const QByteArray& text) {
    WriteFile(path, Unscramble(text));
}

struct JsonDelete {
    void operator()(cJSON* j) const { cJSON_Delete(j); }
};
using Json = std::unique_ptr<cJSON, JsonDelete>;

inline Json ParsePresetFile(const QString& path) {
    const QByteArray text = Unscramble(ReadFile(path));
    return Json(cJSON_ParseWithLength(text.constData(), static_cast<size_t>(text.size())));
}
inline QByteArray PrintTree(const cJSON* root, bool formatted = true) {
    char* text = formatted ? cJSON_Print(root) : cJSON_PrintUnformatted(root);
    QByteArray out(text);
    cJSON_free(text);
    return out;
}
// Reads the file's tree, lets `edit` change it and writes it back scrambled.
inline void EditPresetFile(const QString& path, const std::function<void(cJSON* root)>& edit) {
    Json root = ParsePresetFile(path);
    ASSERT_TRUE(root);
    edit(root.get());
    WritePresetText(path, PrintTree(root.get()));
}

// The item at a path of keys (case-sensitive) below the root.
inline cJSON* At(cJSON* node, std::initializer_list<const char*> keys) {
    for (const char* k : keys) node = node ? cJSON_GetObjectItemCaseSensitive(node, k) : nullptr;
    return node;
}

// Keys of an object in file order.
inline std::vector<std::string> Keys(const cJSON* object) {
    std::vector<std::string> keys;
    for (const cJSON* c = object ? object->child : nullptr; c; c = c->next)
        keys.emplace_back(c->string);
    return keys;
}

class PresetFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        InitParameterModel();
        DataLocked = 0;
        DataUnlocked = 0;
    }
    void TearDown() override {
        InitParameterModel();
        DataLocked = 0;
    }
    QString Path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};
