/*
 * Translates between the preset records and a cJSON tree in both directions, and checks the header
 * that tells which kind of tree a file holds. For writing, the builders turn a records object into
 * a tree through small helpers that free what cannot be attached and pass one success flag upward.
 * For reading, shapes and lengths are checked while the bytes are copied into a records object;
 * the model changes only when such an object is committed. A single tree keeps the system records
 * inside its data object, a complete tree at the root beside seven presets.
 */
#include "shell/JsonPresetFile.h"

#include "model/DataLock.h"
#include "model/OutputLock.h"
#include "model/ParameterImage.h"
#include "platform/Text.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// ---- the header keys ------------------------------------------------------------------------

constexpr const char* kRecordNames[] = {"rnw", "client", "data_info"};
constexpr int kRnw = 0, kClient = 1, kDataInfo = 2;

using ValueType = CJsonPresetFile::ValueType;

// type decides which default counts: defaultText for Text, defaultNumber for the other two, whose
// text is null. A row's position in the table is also the position of its value in m_header.
struct HeaderKey {
    int record;
    const char* key;
    ValueType type;
    const char* defaultText;  // UTF-8; written as GB2312 bytes
    int defaultNumber;
};

// The 37 values in file order; keys inside each record appear in the file in this order.
constexpr HeaderKey kHeaderKeys[CJsonPresetFile::HeaderValueCount] = {
    {kRnw, "company_brand", ValueType::Text, "RNW", 0},
    {kRnw, "company_briefing_en", ValueType::Text, "Digital signal processors for car audio", 0},
    {kRnw, "company_briefing_zh", ValueType::Text, "汽车音响数字信号处理器", 0},
    {kRnw, "company_contacts", ValueType::Text, "Service", 0},
    {kRnw, "company_name", ValueType::Text, "音频科技有限公司", 0},
    {kRnw, "company_qq", ValueType::Text, "10000", 0},
    {kRnw, "company_tel", ValueType::Text, "400-000-0000", 0},
    {kRnw, "company_web", ValueType::Text, "www.example.com", 0},
    {kRnw, "company_weixin", ValueType::Text, "RNWAUDIO", 0},
    {kClient, "company_brand", ValueType::Text, "32", 0},
    {kClient, "company_briefing_en", ValueType::Text, "KQ", 0},
    {kClient, "company_briefing_zh", ValueType::Text, "客户品牌", 0},
    {kClient, "company_contacts", ValueType::Text, "000-00000000", 0},
    {kClient, "company_name", ValueType::Text, "客户品牌", 0},
    {kClient, "company_qq", ValueType::Text, "QQ", 0},
    {kClient, "company_tel", ValueType::Text, "000-00000000", 0},
    {kClient, "company_web", ValueType::Text, "www.example.org", 0},
    {kClient, "company_weixin", ValueType::Text, "WEIXIN", 0},
    {kDataInfo, "data_android_version", ValueType::Text, "ANFQ-AV1.01", 0},
    {kDataInfo, "data_car_brand", ValueType::Text, "2016-02-30", 0},
    {kDataInfo, "data_car_type", ValueType::Text, "通用车型", 0},
    {kDataInfo, "data_eff_briefing", ValueType::Text, "木吉他", 0},
    {kDataInfo, "data_encryption_bool", ValueType::Boolean, nullptr, 0},
    {kDataInfo, "data_encryption_byte", ValueType::Number, nullptr, 0},
    {kDataInfo, "data_group_name", ValueType::Text, "Share", 0},
    {kDataInfo, "data_group_num", ValueType::Number, nullptr, 0},
    {kDataInfo, "data_head_data", ValueType::Number, nullptr, 32},
    {kDataInfo, "data_ios_version", ValueType::Text, "IOS-FQ-V1.00", 0},
    {kDataInfo, "data_json_version", ValueType::Text, "RNW-JSON_V1.00", 0},
    {kDataInfo, "data_machine_type", ValueType::Text, "KQ715", 0},
    {kDataInfo, "data_mcu_version", ValueType::Text, "MJNR-AV1.00", 0},
    {kDataInfo, "data_pc_version", ValueType::Text, "PJNR-AV1.00", 0},
    {kDataInfo, "data_upload_time", ValueType::Text, "", 0},
    {kDataInfo, "data_user_info", ValueType::Text, "PC", 0},
    {kDataInfo, "data_user_mailbox", ValueType::Text, "", 0},
    {kDataInfo, "data_user_name", ValueType::Text, "User", 0},
    {kDataInfo, "data_user_tel", ValueType::Text, "00000000000", 0},
};

// A comparison the compiler can evaluate, needed for the constexpr indexes below. For "ab" and
// "abc" it stops at the end of a, compares the zero with 'c' and gives false.
constexpr bool SameKey(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}
// Record and key must both match, because the company keys occur in two records: "company_brand"
// is at 0 for kRnw and at 9 for kClient. Gives -1 when there is no such row.
constexpr int HeaderIndex(int record, const char* key) {
    for (int i = 0; i < CJsonPresetFile::HeaderValueCount; ++i)
        if (kHeaderKeys[i].record == record && SameKey(kHeaderKeys[i].key, key)) return i;
    return -1;
}
constexpr int kClientBrand = HeaderIndex(kClient, "company_brand");
constexpr int kMachineType = HeaderIndex(kDataInfo, "data_machine_type");
constexpr int kUploadTime = HeaderIndex(kDataInfo, "data_upload_time");
// A key renamed in the table would turn its index into -1; this stops the build before m_header
// could be indexed with it.
static_assert(kClientBrand >= 0 && kMachineType >= 0 && kUploadTime >= 0);

constexpr char kClientBrandValue[] = "32";
constexpr char kMachineTypeValue[] = "KQ715";
constexpr char kFileTypeSingle[] = "single";
constexpr char kFileTypeComplete[] = "complete";

// Bytes of a record that the file carries: "music" holds the first 112 bytes of each input slot,
// "sound_delay_field" the first 50 of the settings record.
constexpr std::size_t kInputSlotFileBytes = 112;
// The limit holds in both directions: a save leaves the rest of the settings record out, and a
// load leaves it as the destination had it.
constexpr std::size_t kSettingsFileBytes = 50;

constexpr int kFileInputCount = InputSlotCount;
constexpr int kFileOutputCount = OutputBlockCount;
constexpr int kDataEntries = 7;  // the current preset and memories 1-6

// ---- building -------------------------------------------------------------------------------

// Adds `item` under `key`; false (and the item freed) when either is missing.
bool AddItem(cJSON* object, const char* key, cJSON* item) {
    // A failed cJSON_Create call gives null, so callers can pass its result straight in and test
    // only the answer. Once added, the item belongs to the object and is freed with it.
    if (!item) return false;
    if (!object || !cJSON_AddItemToObject(object, key, item)) {
        cJSON_Delete(item);
        return false;
    }
    return true;
}

// Appends `item` to the array; false (and the item freed) when either is missing.
bool AddElement(cJSON* array, cJSON* item) {
    if (!item) return false;
    if (!array || !cJSON_AddItemToArray(array, item)) {
        cJSON_Delete(item);
        return false;
    }
    return true;
}

// The bytes are widened because cJSON takes whole numbers as an int array; they appear in the file
// as 0 to 255. Null when memory runs out, which AddItem and AddElement turn into false.
cJSON* ByteArray(std::span<const std::uint8_t> bytes) {
    std::vector<int> numbers(bytes.begin(), bytes.end());
    return cJSON_CreateIntArray(numbers.data(), static_cast<int>(numbers.size()));
}
cJSON* IntArray(const std::array<int, CJsonPresetFile::TableSize>& table) {
    return cJSON_CreateIntArray(table.data(), static_cast<int>(table.size()));
}

// ---- reading --------------------------------------------------------------------------------

// Member `key` of an object (the key compared without regard to case, as cJSON does); null when
// `object` is not an object or has no such member.
const cJSON* Member(const cJSON* object, const char* key) {
    // The test is false for null too, so lookups can be nested: a missing outer member simply
    // gives null for the inner one.
    if (!cJSON_IsObject(object)) return nullptr;
    return cJSON_GetObjectItem(object, key);
}
const cJSON* ArrayMember(const cJSON* object, const char* key) {
    const cJSON* item = Member(object, key);
    return cJSON_IsArray(item) ? item : nullptr;
}

// The first dest.size() elements of the array into dest, byte for byte; each element must be a
// number, of which the low 8 bits of its integer value are kept. dest is exactly the part of the
// record the file carries. An array shorter than that is a damaged file (a load would otherwise
// leave the missing bytes of the preset loaded before, a silent mix of two presets); elements
// beyond it go nowhere.
bool CopyBytes(const cJSON* array, std::span<std::uint8_t> dest) {
    if (!cJSON_IsArray(array)) return false;
    std::size_t i = 0;
    for (const cJSON* element = array->child; element && i < dest.size();
         element = element->next, ++i) {
        if (!cJSON_IsNumber(element)) return false;
        // 300 is stored as 44 and -1 as 255.
        dest[i] = static_cast<std::uint8_t>(static_cast<unsigned>(element->valueint) & 0xFFu);
    }
    // With 112 bytes wanted, 111 elements leave i at 111 and fail, while 113 stop at 112 and pass.
    // Bytes copied before a failure stay in dest.
    return i == dest.size();
}

// The first `count` entries of an array of arrays, entry k into block(k); fewer entries than
// that is a damaged file.
template <class BlockOf>
bool CopyBlocks(const cJSON* array, int count, BlockOf block) {
    if (!cJSON_IsArray(array)) return false;
    int k = 0;
    for (const cJSON* entry = array->child; entry && k < count; entry = entry->next, ++k) {
        if (!CopyBytes(entry, block(k))) return false;
    }
    return k == count;
}

// "music" with its array "music" and "output" with its array "output" of one preset.
struct PresetArrays {
    const cJSON* name = nullptr;
    const cJSON* music = nullptr;
    const cJSON* output = nullptr;
};
// Only looks up and copies nothing, so an entry lacking one of the three lists is refused before
// its image is touched. The music and output lists each sit one object deeper than the name.
bool FindPresetArrays(const cJSON* entry, PresetArrays* out) {
    out->name = ArrayMember(entry, "group_name");
    out->music = ArrayMember(Member(entry, "music"), "music");
    out->output = ArrayMember(Member(entry, "output"), "output");
    return out->name && out->music && out->output;
}
// Inputs fill only the first 112 bytes of each slot; the bytes behind them keep what the image
// already held, so what the records contained beforehand matters. Outputs are replaced whole. The
// chain stops at the first damaged part, with the earlier parts already overwritten.
bool CopyPreset(const PresetArrays& arrays, PresetImage& image) {
    return CopyBytes(arrays.name, image.name) &&
           CopyBlocks(
               arrays.music, kFileInputCount,
               [&](int k) { return RecordBytes(image.inputs[k]).first(kInputSlotFileBytes); }) &&
           CopyBlocks(arrays.output, kFileOutputCount, [&](int k) {
               return std::span<std::uint8_t>(RecordBytes(image.outputs[k]));
           });
}

// The five arrays of a "system" object that a load reads; all must be there.
bool CopySystem(const cJSON* system, PresetFileRecords& records) {
    const cJSON* slot = ArrayMember(system, "cur_password_data");
    const cJSON* unit2 = ArrayMember(system, "pc_source_set");
    const cJSON* settings = ArrayMember(system, "sound_delay_field");
    const cJSON* unit5 = ArrayMember(system, "system_data");
    const cJSON* speakers = ArrayMember(system, "system_spk_type");
    // Tested before the first copy, so a missing array leaves the records as they were; a wrong
    // length is found only while copying. The three int tables that AddSystem writes are not read
    // here.
    if (!slot || !unit2 || !settings || !unit5 || !speakers) return false;
    return CopyBytes(slot, RecordBytes(records.currentSlot)) &&
           CopyBytes(unit2, RecordBytes(records.unit2)) &&
           CopyBytes(settings, std::span(records.settings).first(kSettingsFileBytes)) &&
           CopyBytes(unit5, RecordBytes(records.unit5)) &&
           CopyBytes(speakers, RecordBytes(records.speakerTypes));
}

}  // namespace

// ---- records --------------------------------------------------------------------------------

std::unique_ptr<PresetFileRecords> PresetFileRecords::FromModel() {
    auto records = std::make_unique<PresetFileRecords>();
    // One lock over all the copies makes the snapshot consistent: a writer that takes the same
    // lock cannot change the system records after the presets have been copied.
    std::lock_guard lock(ModelMutex());
    records->current = CurrentImage;
    records->memories = PresetMemories;
    records->currentSlot = CurrentSlotUnit;
    records->unit2 = SystemUnit2;
    records->settings = SystemSettings;
    records->unit5 = SystemUnit5;
    records->speakerTypes = SystemSpeakerTypes;
    return records;
}

// Stores everything under one lock, so readers that take it see either the old state or the new
// one. Without withMemories the model's memories stay as they are, which suits a single file,
// since it carries only the current preset.
void PresetFileRecords::CommitToModel(bool withMemories) const {
    std::lock_guard lock(ModelMutex());
    CurrentImage = current;
    if (withMemories) PresetMemories = memories;
    CurrentSlotUnit = currentSlot;
    SystemUnit2 = unit2;
    SystemSettings = settings;
    SystemUnit5 = unit5;
    SystemSpeakerTypes = speakerTypes;
}

// ---- the codec ------------------------------------------------------------------------------

CJsonPresetFile::CJsonPresetFile() : m_fileType(QString::fromLatin1(kFileTypeSingle)) {
    // Texts are converted once, here, so m_header holds them as bytes in the form the file
    // carries, which is also how ReadHeader delivers them.
    for (int i = 0; i < HeaderValueCount; ++i) {
        const HeaderKey& key = kHeaderKeys[i];
        if (key.type == ValueType::Text) {
            const std::string gb = platform::toGb(QString::fromUtf8(key.defaultText));
            m_header[i].text = QByteArray(gb.data(), static_cast<qsizetype>(gb.size()));
        } else {
            m_header[i].number = key.defaultNumber;
        }
    }
}

// Null for an unknown record or key. The pointer leads into this object, so it must not outlive
// it, and a later AddHeader changes the upload time behind it.
const CJsonPresetFile::HeaderValue* CJsonPresetFile::Header(const char* record,
                                                            const char* key) const {
    for (int r = 0; r < 3; ++r) {
        if (std::strcmp(kRecordNames[r], record) != 0) continue;
        const int i = HeaderIndex(r, key);
        return i < 0 ? nullptr : &m_header[i];
    }
    return nullptr;
}

// The builders below report whether every item made it into the tree: a file with a part
// missing (memory ran out) is not written.

bool CJsonPresetFile::AddHeader(cJSON* root) {
    // Stored in m_header and not just in the tree, so Header() afterwards reports the time of this
    // build. The other texts and numbers go out as m_header holds them.
    m_header[kUploadTime].text = CurrentUploadTime();
    bool ok = true;
    for (int r = 0; r < 3; ++r) {
        cJSON* record = cJSON_CreateObject();
        // A record that could not be created skips the loop; the AddItem after it then gets null
        // and reports the failure.
        for (int i = 0; i < HeaderValueCount && record; ++i) {
            const HeaderKey& key = kHeaderKeys[i];
            if (key.record != r) continue;
            cJSON* item = nullptr;
            switch (key.type) {
                case ValueType::Text:
                    item = cJSON_CreateString(m_header[i].text.constData());
                    break;
                case ValueType::Number:
                    item = cJSON_CreateNumber(m_header[i].number);
                    break;
                case ValueType::Boolean:
                    // Files are never written encrypted, whatever the loaded file said.
                    item = cJSON_CreateFalse();
                    break;
            }
            // The call stands before the && so that it runs even after an earlier failure; the
            // other way round, the fresh item would be neither attached nor freed.
            ok = AddItem(record, key.key, item) && ok;
        }
        ok = AddItem(root, kRecordNames[r], record) && ok;
    }
    return ok;
}

// Fills the object first and attaches it last. If it could not be created, each AddItem into it
// frees its own item and the last call gives false; if the parent does not take it, it is deleted
// with everything inside.
bool CJsonPresetFile::AddSystem(cJSON* parent, const PresetFileRecords& records) const {
    cJSON* system = cJSON_CreateObject();
    bool ok = AddItem(system, "cur_password_data", ByteArray(RecordBytes(records.currentSlot)));
    ok = AddItem(system, "eff_group_name", IntArray(m_effGroupNames)) && ok;
    ok = AddItem(system, "out_led", IntArray(m_outLeds)) && ok;
    ok = AddItem(system, "pc_source_set", ByteArray(RecordBytes(records.unit2))) && ok;
    ok = AddItem(system, "sound_delay_field",
                 ByteArray(std::span(records.settings).first(kSettingsFileBytes))) &&
         ok;
    ok = AddItem(system, "system_data", ByteArray(RecordBytes(records.unit5))) && ok;
    ok = AddItem(system, "system_group_name", IntArray(m_systemGroupNames)) && ok;
    ok = AddItem(system, "system_spk_type", ByteArray(RecordBytes(records.speakerTypes))) && ok;
    return AddItem(parent, "system", system) && ok;
}

namespace {

// "group_name", "music" and "output" of one image into `entry`.
bool AddPresetArrays(cJSON* entry, const PresetImage& image) {
    // No step stops at a failure: the rest is still built and attached, so every piece has an
    // owner that frees it, and ok carries the failure to the caller.
    bool ok = AddItem(entry, "group_name", ByteArray(image.name));
    cJSON* musicList = cJSON_CreateArray();
    for (const InputSlot& slot : image.inputs)
        ok = AddElement(musicList, ByteArray(RecordBytes(slot).first(kInputSlotFileBytes))) && ok;
    cJSON* music = cJSON_CreateObject();
    ok = AddItem(music, "music", musicList) && ok;
    ok = AddItem(entry, "music", music) && ok;
    cJSON* outputList = cJSON_CreateArray();
    for (const OutputBlock& block : image.outputs)
        ok = AddElement(outputList, ByteArray(RecordBytes(block))) && ok;
    cJSON* output = cJSON_CreateObject();
    ok = AddItem(output, "output", outputList) && ok;
    return AddItem(entry, "output", output) && ok;
}

}  // namespace

int CJsonPresetFile::BuildSingleTree(cJSON* root, const PresetFileRecords& records) {
    if (!root) return 0;
    bool ok = AddHeader(root);
    cJSON* data = cJSON_CreateObject();
    // The system records go inside data, where ReadSingleTree looks for them. When data is null,
    // the AddItem below turns that into a failure.
    if (data) ok = AddPresetArrays(data, records.current) && AddSystem(data, records) && ok;
    ok = AddItem(root, "data", data) && ok;
    ok = AddItem(root, "fileType", cJSON_CreateString(kFileTypeSingle)) && ok;
    m_fileType = QString::fromLatin1(kFileTypeSingle);
    return ok ? 1 : 0;
}

// Here the system records go to the root and data is an array, the layout ReadCompleteTree
// expects. The root stays the caller's to free, also when 0 is returned with the tree partly
// filled.
int CJsonPresetFile::BuildCompleteTree(cJSON* root, const PresetFileRecords& records) {
    if (!root) return 0;
    bool ok = AddHeader(root);
    ok = AddItem(root, "fileType", cJSON_CreateString(kFileTypeComplete)) && ok;
    ok = AddSystem(root, records) && ok;
    cJSON* data = cJSON_CreateArray();
    for (int entry = 0; entry < kDataEntries && data; ++entry)
        ok = BuildPresetEntry(data, entry, records) && ok;
    ok = AddItem(root, "data", data) && ok;
    m_fileType = QString::fromLatin1(kFileTypeComplete);
    return ok ? 1 : 0;
}

bool CJsonPresetFile::BuildPresetEntry(cJSON* dataArray, int entry,
                                       const PresetFileRecords& records) const {
    if (!dataArray || entry < 0 || entry >= kDataEntries) return false;
    // Entry 0 is the current preset and entry 3 is memories[2]. ReadPresetEntry uses the same
    // mapping, and the two must stay alike, or memories would change places on a load.
    const PresetImage& image = entry == 0 ? records.current : records.memories[entry - 1];
    cJSON* object = cJSON_CreateObject();
    const bool ok = object && AddPresetArrays(object, image);
    // Attached even when incomplete, so that the tree owns it and frees it; ok keeps the answer
    // false.
    return AddElement(dataArray, object) && ok;
}

// Every header value must be present with its type before the brand, machine and file type are
// compared. *out is written only on success, so a refused file leaves the caller's header intact;
// a null out makes this a pure check.
bool CJsonPresetFile::ReadHeader(const cJSON* root, const char* fileType,
                                 std::array<HeaderValue, HeaderValueCount>* out) {
    std::array<HeaderValue, HeaderValueCount> values;
    for (int i = 0; i < HeaderValueCount; ++i) {
        const HeaderKey& key = kHeaderKeys[i];
        const cJSON* item = Member(Member(root, kRecordNames[key.record]), key.key);
        switch (key.type) {
            case ValueType::Text:
                if (!cJSON_IsString(item) || !item->valuestring) return false;
                // A copy, because valuestring is freed with the tree.
                values[i].text = QByteArray(item->valuestring);
                break;
            case ValueType::Number:
                if (!cJSON_IsNumber(item)) return false;
                values[i].number = item->valueint;
                break;
            case ValueType::Boolean:
                if (!cJSON_IsBool(item)) return false;
                values[i].number = cJSON_IsTrue(item) ? 1 : 0;
                break;
        }
    }
    const cJSON* type = Member(root, "fileType");
    if (!cJSON_IsString(type) || !type->valuestring) return false;
    // Values are compared with regard to letter case, unlike the keys: "Single" is refused where
    // "single" is wanted. The version texts only have to be there.
    if (values[kClientBrand].text != kClientBrandValue ||
        values[kMachineType].text != kMachineTypeValue ||
        std::strcmp(type->valuestring, fileType) != 0)
        return false;
    if (out) *out = std::move(values);
    return true;
}

// Missing lists are found before anything is copied, but a short array or a wrong element found
// later gives 0 with records partly overwritten. Only after a 1 are they fit to be committed.
int CJsonPresetFile::ReadSingleTree(const cJSON* root, PresetFileRecords& records) {
    const cJSON* data = Member(root, "data");
    PresetArrays arrays;
    if (!FindPresetArrays(data, &arrays)) return 0;
    const cJSON* system = Member(data, "system");
    if (!cJSON_IsObject(system)) return 0;
    return CopyPreset(arrays, records.current) && CopySystem(system, records) ? 1 : 0;
}

// The system records are copied before the presets are looked at, so a 0 caused by a bad preset
// comes with them already replaced; records must then be discarded.
int CJsonPresetFile::ReadCompleteTree(const cJSON* root, PresetFileRecords& records) {
    const cJSON* system = Member(root, "system");
    if (!cJSON_IsObject(system) || !CopySystem(system, records)) return 0;
    const cJSON* data = ArrayMember(root, "data");
    if (!data) return 0;
    // The current preset and all six memories: a file with fewer entries is damaged.
    if (cJSON_GetArraySize(data) < kDataEntries) return 0;
    // Entries after the seventh are ignored, and the first bad one ends the load.
    for (int entry = 0; entry < kDataEntries; ++entry)
        if (!ReadPresetEntry(data, entry, records)) return 0;
    return 1;
}

int CJsonPresetFile::ReadPresetEntry(const cJSON* dataArray, int entry,
                                     PresetFileRecords& records) {
    // The range test keeps entry - 1 between 0 and 5 for the memories.
    if (!cJSON_IsArray(dataArray) || entry < 0 || entry >= kDataEntries) return 0;
    PresetArrays arrays;
    if (!FindPresetArrays(cJSON_GetArrayItem(dataArray, entry), &arrays)) return 0;
    PresetImage& image = entry == 0 ? records.current : records.memories[entry - 1];
    return CopyPreset(arrays, image) ? 1 : 0;
}

// Loading and saving whole files (scrambled bytes, parsing, committing) are in
// JsonPresetFileIo.cpp.
int CJsonPresetFile::SaveSingle(const QString& path) {
    // The flag selects the kind of file, false for a single preset and true for all seven, here
    // and in the loads below.
    return Save(path, false);
}
int CJsonPresetFile::SaveComplete(const QString& path) {
    return Save(path, true);
}
int CJsonPresetFile::LoadSingle(const QString& path) {
    return Load(path, false);
}
int CJsonPresetFile::LoadComplete(const QString& path) {
    return Load(path, true);
}
