#pragma once
// The preset-file codec: the current preset (".jssh", file type "single") or the current preset
// with the six processor memories (".jsah", file type "complete") as a cJSON tree, printed with
// cJSON's formatted printer and scrambled before it is written.
//
// Every array element is one byte of a record as a number 0-255; texts are written as the bytes
// they hold (Chinese texts as GB2312), unescaped above 0x7F. The header (the maker's company
// record, the client's record and the data record: 37 values) is only carried along: a load that
// passes the brand, machine and file-type checks takes over the loaded file's values and every
// later save writes them back with a fresh upload time.
//
// A file can hold anything. A load parses the whole file into a scratch copy of the records it
// carries and commits them only when the whole file is good: a broken, truncated or hostile file
// changes nothing (neither the images nor the header) and returns 0. A save writes a temporary
// file beside the target and renames it over the target, so a failed save never costs the old
// file.
//
// Threads: user-interface thread. The records are shared with the I/O worker; they are read and
// committed under ModelMutex(), which is never held while a file is read, parsed or written.
//
// Split by concern: JsonPresetFile.cpp (header, tree <-> records), JsonPresetFileIo.cpp
// (scrambling, reading and writing files).
#include "model/DataDefine.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <span>

struct cJSON;

// The records a preset file carries, as one value: the live ones are copied into it before a save
// and out of it after a good load.
struct PresetFileRecords {
    PresetImage current{};
    std::array<PresetImage, 6> memories{};
    CurrentSlotRecord currentSlot{};                          // "cur_password_data"
    SystemUnit2Record unit2{};                                // "pc_source_set"
    std::array<std::uint8_t, SystemSettingsSize> settings{};  // "sound_delay_field"
    SystemUnit5Record unit5{};                                // "system_data"
    SystemSpeakerUnits speakerTypes{};                        // "system_spk_type"

    // Copies of the live records (takes ModelMutex()).
    static std::unique_ptr<PresetFileRecords> FromModel();
    // Writes the records back: the current preset and the system records, and with memories also
    // the six memories (takes ModelMutex()).
    void CommitToModel(bool memories) const;
};

class CJsonPresetFile {
public:
    static constexpr int HeaderValueCount = 37;
    static constexpr int TableSize = 16;
    static constexpr int DefaultBlockSize = 32768;
    // A preset file is some 100 KB; anything far beyond that is not one of ours.
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

    // What a header key holds.
    enum class ValueType { Text, Number, Boolean };
    // One value of the header record: a text keeps its bytes as read (no conversion), a number or
    // the boolean (0 false, 1 true) its int.
    struct HeaderValue {
        QByteArray text;
        int number = 0;
    };

    // Header defaults, file type "single", zero tables, block size 32768.
    CJsonPresetFile();

    // --- files (1 done, 0 not)
    // The current preset and the system records into a single-preset file.
    int SaveSingle(const QString& path);
    // Loads a single-preset file into CurrentImage and the system records; DataLocked := whether
    // any loaded output carries the lock byte.
    int LoadSingle(const QString& path);
    // The current preset, the six memories and the system records into an all-presets file.
    int SaveComplete(const QString& path);
    // Loads an all-presets file into CurrentImage, PresetMemories and the system records;
    // DataLocked as for LoadSingle.
    int LoadComplete(const QString& path);

    // --- texts: the unscrambled text of a file
    // The text a save writes (the header's upload time is refreshed); empty when the tree could
    // not be built whole.
    QByteArray SaveText(bool complete);
    // Loads a file's text as LoadSingle / LoadComplete do after reading and unscrambling it.
    int LoadText(const QByteArray& text, bool complete);

    // --- trees (the root is an empty object; the records come from `records`): 1 when the whole
    // tree was built, 0 when a part of it is missing (out of memory)
    int BuildSingleTree(cJSON* root, const PresetFileRecords& records);
    int BuildCompleteTree(cJSON* root, const PresetFileRecords& records);
    // Appends entry 0 (the current preset) or 1-6 (that memory) to the "data" array; false when
    // it could not be built whole.
    bool BuildPresetEntry(cJSON* dataArray, int entry, const PresetFileRecords& records) const;
    // The data of a parsed file into `records` (header not checked here). 1 when every object
    // and array the file must hold is there with the right type, else 0; `records` may then be
    // partly changed, so callers pass a scratch copy.
    static int ReadSingleTree(const cJSON* root, PresetFileRecords& records);
    static int ReadCompleteTree(const cJSON* root, PresetFileRecords& records);
    // Entry `entry` (0-6) of the "data" array: 1 copied, 0 incomplete entry.
    static int ReadPresetEntry(const cJSON* dataArray, int entry, PresetFileRecords& records);
    // The header of a parsed file: every key present with its type, client brand "32", machine
    // type "KQ715" and file type `fileType`. On success the values go into *out.
    static bool ReadHeader(const cJSON* root, const char* fileType,
                           std::array<HeaderValue, HeaderValueCount>* out);

    // --- scrambling: byte k of every block of blockSize bytes XOR (k mod 256); its own inverse.
    static void Scramble(std::span<std::uint8_t> bytes, int blockSize = DefaultBlockSize);

    // --- the header record
    // The value of `key` in record "rnw", "client" or "data_info"; null when there is no such key.
    const HeaderValue* Header(const char* record, const char* key) const;
    const QString& FileType() const { return m_fileType; }
    // The upload time a save writes: the local time as "YYYY-MM-DD hh:mm:ss".
    static QByteArray CurrentUploadTime();

private:
    int Save(const QString& path, bool complete);
    int Load(const QString& path, bool complete);
    bool AddHeader(cJSON* root);
    bool AddSystem(cJSON* parent, const PresetFileRecords& records) const;
    bool WriteScrambled(const QString& path, QByteArray text) const;
    static bool ReadUnscrambled(const QString& path, QByteArray* text, int blockSize);

    std::array<HeaderValue, HeaderValueCount> m_header;
    QString m_fileType;
    std::array<int, TableSize> m_effGroupNames{};
    std::array<int, TableSize> m_outLeds{};
    std::array<int, TableSize> m_systemGroupNames{};
    int m_blockSize = DefaultBlockSize;
};
