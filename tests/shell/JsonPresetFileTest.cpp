// The preset-file codec: scrambling, the exact text of both kinds of file, round trips that carry
// exactly the records a file holds, the header carried from file to file, the brand, machine and
// file-type checks, array lengths and values, and broken files that change nothing.
#include "shell/JsonPresetFile.h"

#include "PresetFileTestSupport.h"

#include "model/DataLock.h"
#include "model/ParameterImage.h"

#include <QDir>
#include <QRegularExpression>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <vector>

namespace {

// The records as a single-preset file carries them from `saved` into `before`.
ModelState AfterSingleLoad(const ModelState& saved, const ModelState& before) {
    // Starting from `before` makes everything not copied below an expectation too: the tests
    // compare whole model states, so a load that writes too much fails just like one that writes
    // too little.
    ModelState s = before;
    std::memcpy(s.current.name, saved.current.name, PresetNameSize);
    // Only the first 112 bytes of an input slot are in the file. Bytes 112 to 287 keep what the
    // model held before the load, so copying the whole slot here would be wrong.
    for (int k = 0; k < InputSlotCount; ++k)
        std::memcpy(&s.current.inputs[k], &saved.current.inputs[k], 112);
    std::memcpy(s.current.outputs, saved.current.outputs, sizeof s.current.outputs);
    s.currentSlot = saved.currentSlot;
    s.unit2 = saved.unit2;
    // The settings record has 66 bytes, of which the file carries the first 50. Bytes 50 to 65
    // stay as they were in `before`.
    std::memcpy(s.settings.data(), saved.settings.data(), 50);
    s.unit5 = saved.unit5;
    s.speakerTypes = saved.speakerTypes;
    return s;
}

ModelState AfterCompleteLoad(const ModelState& saved, const ModelState& before) {
    // The current preset and the system records are carried alike by both kinds of file, so only
    // the six memories remain to be added here.
    ModelState s = AfterSingleLoad(saved, before);
    for (int m = 0; m < 6; ++m) {
        // A memory follows the same rule as the current preset: name, the first 112 bytes of each
        // input and the whole outputs come from the file, and the rest of the image stays.
        PresetImage& to = s.memories[m];
        const PresetImage& from = saved.memories[m];
        std::memcpy(to.name, from.name, PresetNameSize);
        for (int k = 0; k < InputSlotCount; ++k) std::memcpy(&to.inputs[k], &from.inputs[k], 112);
        std::memcpy(to.outputs, from.outputs, sizeof to.outputs);
    }
    return s;
}

// The numbers of a JSON array.
std::vector<int> Numbers(const cJSON* array) {
    std::vector<int> out;
    // A null array gives an empty vector, so a key missing from the tree shows up as a failed
    // comparison rather than a crash. The integers are read as cJSON holds them, not cut to a
    // byte, so a number outside 0 to 255 would show as well.
    for (const cJSON* c = array ? array->child : nullptr; c; c = c->next)
        out.push_back(c->valueint);
    return out;
}
template <class T>
std::vector<int> BytesOf(const T& record, std::size_t n = sizeof(T)) {
    // The bytes are widened to int so that they compare directly with Numbers and print as numbers
    // when a check fails. Nothing bounds n here: it must not exceed the size of the record, as
    // with the 112 taken from an input slot.
    const auto bytes = RecordBytes(record);
    return std::vector<int>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}
// For data reached through a pointer, such as the settings bytes. The type no longer tells the
// length, so n is the only bound and the caller answers for it.
std::vector<int> BytesOf(const std::uint8_t* p, std::size_t n) {
    return std::vector<int>(p, p + n);
}

// One list serves both the "rnw" and the "client" record. The lists are compared as whole vectors,
// so a missing, an extra or a reordered key fails the test.
const std::vector<std::string> kCompanyKeys = {
    "company_brand",    "company_briefing_en", "company_briefing_zh",
    "company_contacts", "company_name",        "company_qq",
    "company_tel",      "company_web",         "company_weixin"};
const std::vector<std::string> kDataInfoKeys = {
    "data_android_version", "data_car_brand",       "data_car_type",     "data_eff_briefing",
    "data_encryption_bool", "data_encryption_byte", "data_group_name",   "data_group_num",
    "data_head_data",       "data_ios_version",     "data_json_version", "data_machine_type",
    "data_mcu_version",     "data_pc_version",      "data_upload_time",  "data_user_info",
    "data_user_mailbox",    "data_user_name",       "data_user_tel"};
const std::vector<std::string> kSystemKeys = {
    "cur_password_data", "eff_group_name", "out_led",           "pc_source_set",
    "sound_delay_field", "system_data",    "system_group_name", "system_spk_type"};

// The time differs with every save, so only its shape is checked: the digits and separators, with
// anchors that allow nothing around them. It does not check that the month or the hour is in
// range.
const QRegularExpression kUploadTimeFormat(
    QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));

}  // namespace

// ---- scrambling ---------------------------------------------------------------------------------

TEST(JsonPresetFileScramble, XorsEachByteWithItsOffsetInTheBlock) {
    // The size is 32768 + 2, so that two bytes fall into a second block. The constant fill leaves
    // the offset as the only thing that varies between the checked positions.
    std::vector<std::uint8_t> bytes(32770, 0x5A);
    bytes[0] = 'a';
    bytes[1] = 'b';
    bytes[2] = 'c';
    const std::vector<std::uint8_t> plain = bytes;
    CJsonPresetFile::Scramble(bytes);

    EXPECT_EQ(bytes[0], 0x61);  // 'a' ^ 0
    EXPECT_EQ(bytes[1], 0x63);  // 'b' ^ 1
    EXPECT_EQ(bytes[2], 0x61);  // 'c' ^ 2
    EXPECT_EQ(bytes[255], 0x5A ^ 0xFF);
    // The offset is cut to its low byte before the XOR: offset 255 still uses 0xFF, while 256 and
    // 512 use 0 and leave 0x5A unchanged.
    EXPECT_EQ(bytes[256], 0x5A);  // 256 mod 256
    EXPECT_EQ(bytes[512], 0x5A);
    EXPECT_EQ(bytes[32767], 0x5A ^ 0xFF);
    // 32768 is a multiple of 256, so restarting at each block and counting on from the start of
    // the file give the same bytes here.
    EXPECT_EQ(bytes[32768], 0x5A);  // a new block starts at 0
    EXPECT_EQ(bytes[32769], 0x5A ^ 0x01);

    CJsonPresetFile::Scramble(bytes);  // its own inverse
    EXPECT_EQ(bytes, plain);
}

// ---- the text of the files ------------------------------------------------------------------

TEST_F(PresetFileTest, SingleFileIsTheFormattedTreeScrambledKeyByKey) {
    FillModel(11);
    // The state is taken before the save, so the arrays in the file are compared with what the
    // model held when the codec read it.
    const ModelState state = ModelState::Take();
    CJsonPresetFile codec;
    ASSERT_EQ(codec.SaveSingle(Path("a.jssh")), 1);

    const QByteArray raw = ReadFile(Path("a.jssh"));
    ASSERT_FALSE(raw.isEmpty());
    EXPECT_EQ(raw[0], '{');  // offset 0 is XORed with 0: no byte-order mark, the brace itself
    const QByteArray text = Unscramble(raw);
    // Pins the exact layout at the start: a line feed without a carriage return, a tab for each
    // level, a tab after the colon, and "rnw" as the first member.
    EXPECT_TRUE(text.startsWith("{\n\t\"rnw\":\t{\n\t\t\"company_brand\":\t\"RNW\",\n"));
    EXPECT_TRUE(text.endsWith("\"fileType\":\t\"single\"\n}"));  // no terminating zero
    // Texts are the program's GB2312 bytes, unescaped: 木吉他.
    EXPECT_TRUE(text.contains("\"data_eff_briefing\":\t\"\xC4\xBE\xBC\xAA\xCB\xFB\""));
    EXPECT_TRUE(text.contains("\"data_encryption_bool\":\tfalse,"));
    EXPECT_TRUE(text.contains("\"data_head_data\":\t32,"));
    // cJSON prints an array of numbers on a single line even in formatted output, so the sixteen
    // zeros can be matched as one piece of text.
    EXPECT_TRUE(
        text.contains("\"eff_group_name\":\t[0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
                      "0, 0],"));

    Json root(cJSON_ParseWithLength(text.constData(), static_cast<size_t>(text.size())));
    ASSERT_TRUE(root);
    EXPECT_EQ(PrintTree(root.get()), text);  // exactly cJSON's formatted print
    EXPECT_EQ(Keys(root.get()),
              (std::vector<std::string>{"rnw", "client", "data_info", "data", "fileType"}));
    EXPECT_EQ(Keys(At(root.get(), {"rnw"})), kCompanyKeys);
    EXPECT_EQ(Keys(At(root.get(), {"client"})), kCompanyKeys);
    EXPECT_EQ(Keys(At(root.get(), {"data_info"})), kDataInfoKeys);
    EXPECT_EQ(Keys(At(root.get(), {"data"})),
              (std::vector<std::string>{"group_name", "music", "output", "system"}));
    EXPECT_EQ(Keys(At(root.get(), {"data", "music"})), std::vector<std::string>{"music"});
    EXPECT_EQ(Keys(At(root.get(), {"data", "output"})), std::vector<std::string>{"output"});
    EXPECT_EQ(Keys(At(root.get(), {"data", "system"})), kSystemKeys);
    // The client's brand is the text "32", not the number 32. The loader insists on the type as
    // well: a later test has a file with the plain number refused.
    EXPECT_STREQ(cJSON_GetStringValue(At(root.get(), {"client", "company_brand"})), "32");
    EXPECT_TRUE(
        QString::fromLatin1(cJSON_GetStringValue(At(root.get(), {"data_info", "data_upload_time"})))
            .contains(kUploadTimeFormat));

    // Every element is one byte of its record, in record order.
    EXPECT_EQ(Numbers(At(root.get(), {"data", "group_name"})),
              BytesOf(state.current.name, PresetNameSize));
    const cJSON* music = At(root.get(), {"data", "music", "music"});
    // The size is asserted before the entries are read, so a missing or short array stops the test
    // here instead of giving a row of confusing mismatches below.
    ASSERT_EQ(cJSON_GetArraySize(music), 4);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(Numbers(cJSON_GetArrayItem(music, k)), BytesOf(state.current.inputs[k], 112));
    const cJSON* output = At(root.get(), {"data", "output", "output"});
    ASSERT_EQ(cJSON_GetArraySize(output), 8);
    // Unlike the inputs, an output is written whole: all 296 bytes of its record, among them the
    // lock byte and the lock code.
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(Numbers(cJSON_GetArrayItem(output, k)), BytesOf(state.current.outputs[k]));
    cJSON* system = At(root.get(), {"data", "system"});
    EXPECT_EQ(Numbers(At(system, {"cur_password_data"})), BytesOf(state.currentSlot));
    // This array and "system_group_name" are sixteen zeros even though the model was filled
    // beforehand. No record of the model is compared with them, and the round trips expect nothing
    // back from them.
    EXPECT_EQ(Numbers(At(system, {"out_led"})), std::vector<int>(16, 0));
    EXPECT_EQ(Numbers(At(system, {"pc_source_set"})), BytesOf(state.unit2));
    EXPECT_EQ(Numbers(At(system, {"sound_delay_field"})), BytesOf(state.settings.data(), 50));
    EXPECT_EQ(Numbers(At(system, {"system_data"})), BytesOf(state.unit5));
    EXPECT_EQ(Numbers(At(system, {"system_group_name"})), std::vector<int>(16, 0));
    EXPECT_EQ(Numbers(At(system, {"system_spk_type"})), BytesOf(state.speakerTypes));
}

TEST_F(PresetFileTest, CompleteFileHoldsTheSystemObjectAndSevenPresets) {
    FillModel(12);
    const ModelState state = ModelState::Take();
    CJsonPresetFile codec;
    ASSERT_EQ(codec.SaveComplete(Path("a.jsah")), 1);

    Json root = ParsePresetFile(Path("a.jsah"));
    ASSERT_TRUE(root);
    // The order differs from the single-preset file: "system" moves out of "data" to the root, and
    // "data" comes last, after the file type.
    EXPECT_EQ(Keys(root.get()), (std::vector<std::string>{"rnw", "client", "data_info", "fileType",
                                                          "system", "data"}));
    EXPECT_STREQ(cJSON_GetStringValue(At(root.get(), {"fileType"})), "complete");
    EXPECT_EQ(Keys(At(root.get(), {"system"})), kSystemKeys);
    EXPECT_EQ(Numbers(At(root.get(), {"system", "system_spk_type"})), BytesOf(state.speakerTypes));
    const cJSON* data = At(root.get(), {"data"});
    ASSERT_TRUE(cJSON_IsArray(data));
    ASSERT_EQ(cJSON_GetArraySize(data), 7);
    for (int e = 0; e < 7; ++e) {
        SCOPED_TRACE(e);
        // Entry 0 is the current preset and entries 1 to 6 are the memories, so entry 4 holds
        // memories[3]. The broken-file cases further down index the array in the same way.
        const PresetImage& image = e == 0 ? state.current : state.memories[e - 1];
        cJSON* entry = cJSON_GetArrayItem(data, e);
        EXPECT_EQ(Keys(entry), (std::vector<std::string>{"group_name", "music", "output"}));
        EXPECT_EQ(Numbers(At(entry, {"group_name"})), BytesOf(image.name, PresetNameSize));
        // Only the last input and the last output of each entry are compared, which is enough to
        // show that the arrays reach their full length. The round trip below compares the rest of
        // the bytes.
        EXPECT_EQ(Numbers(cJSON_GetArrayItem(At(entry, {"music", "music"}), 3)),
                  BytesOf(image.inputs[3], 112));
        EXPECT_EQ(Numbers(cJSON_GetArrayItem(At(entry, {"output", "output"}), 7)),
                  BytesOf(image.outputs[7]));
    }
}

// ---- round trips ----------------------------------------------------------------------------

TEST_F(PresetFileTest, SingleRoundTripCarriesItsRecordsByteForByteAndLeavesTheRest) {
    FillModel(21);
    const ModelState saved = ModelState::Take();
    CJsonPresetFile codec;
    ASSERT_EQ(codec.SaveSingle(Path("r.jssh")), 1);

    // The model gets other contents between save and load. Otherwise a load that did nothing, or
    // one that wrote records the file does not carry, would go unnoticed.
    FillModel(22);
    const ModelState before = ModelState::Take();
    ASSERT_EQ(codec.LoadSingle(Path("r.jssh")), 1);
    // Bytes 112-287 of every input slot, the reserved bytes, the effect and microphone blocks,
    // settings bytes 50-65, unit 97, the version and the memories are not in the file.
    EXPECT_TRUE(ModelState::Take() == AfterSingleLoad(saved, before));
}

TEST_F(PresetFileTest, CompleteRoundTripCarriesTheMemoriesToo) {
    FillModel(31);
    const ModelState saved = ModelState::Take();
    CJsonPresetFile codec;
    ASSERT_EQ(codec.SaveComplete(Path("r.jsah")), 1);

    // The memories are refilled along with the rest, so each of the six must come back from the
    // file, while the parts the file lacks must keep this second filling.
    FillModel(32);
    const ModelState before = ModelState::Take();
    ASSERT_EQ(codec.LoadComplete(Path("r.jsah")), 1);
    EXPECT_TRUE(ModelState::Take() == AfterCompleteLoad(saved, before));
}

TEST_F(PresetFileTest, LockBytesTravelWithTheOutputsAndSetTheDataLock) {
    {
        // The braces end the lock before the codec is called, so the test does not hold the
        // model's mutex while the codec works on the same model.
        std::lock_guard lock(ModelMutex());
        CurrentImage.outputs[3].lockByte = LockedMark;
        std::memcpy(CurrentImage.outputs[0].lockCode, "ABCDEF", 6);
    }
    CJsonPresetFile codec;
    ASSERT_EQ(codec.SaveSingle(Path("locked.jssh")), 1);
    ASSERT_EQ(codec.SaveComplete(Path("locked.jsah")), 1);
    // Clears the lock mark set above, so that the third file has no locked output and can show the
    // opposite result at the end.
    InitParameterModel();
    ASSERT_EQ(codec.SaveSingle(Path("open.jssh")), 1);

    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete);
        // Reset in each round, so that the 1 checked below must come from this load and not from
        // the one before.
        DataLocked = 0;
        ASSERT_EQ(complete ? codec.LoadComplete(Path("locked.jsah"))
                           : codec.LoadSingle(Path("locked.jssh")),
                  1);
        EXPECT_EQ(DataLocked.load(), 1);
        std::lock_guard lock(ModelMutex());
        EXPECT_EQ(CurrentImage.outputs[3].lockByte, LockedMark);
        EXPECT_EQ(std::memcmp(CurrentImage.outputs[0].lockCode, "ABCDEF", 6), 0);
    }
    // The flag is still 1 from the last round, so this shows that a load of unlocked outputs
    // clears it, and not only that a load of locked ones sets it.
    ASSERT_EQ(codec.LoadSingle(Path("open.jssh")), 1);
    EXPECT_EQ(DataLocked.load(), 0);
}

// ---- the header -----------------------------------------------------------------------------

TEST_F(PresetFileTest, AnotherToolsHeaderIsCarriedIntoLaterSaves) {
    CJsonPresetFile writer;
    ASSERT_EQ(writer.SaveSingle(Path("other.jssh")), 1);
    // Another tool's file: its own records, encrypted, printed without formatting.
    EditPresetFile(Path("other.jssh"), [](cJSON* root) {
        cJSON_ReplaceItemInObject(At(root, {"rnw"}), "company_name",
                                  cJSON_CreateString("\xC6\xE4\xCB\xFB"));  // 其他 in GB2312
        cJSON_ReplaceItemInObject(At(root, {"client"}), "company_web",
                                  cJSON_CreateString("www.other.example"));
        cJSON* info = At(root, {"data_info"});
        cJSON_ReplaceItemInObject(info, "data_pc_version", cJSON_CreateString("PX-9"));
        cJSON_ReplaceItemInObject(info, "data_upload_time",
                                  cJSON_CreateString("2001-01-01 00:00:00"));
        cJSON_ReplaceItemInObject(info, "data_encryption_bool", cJSON_CreateTrue());
        cJSON_ReplaceItemInObject(info, "data_group_num", cJSON_CreateNumber(7));
    });
    // Parses the scrambled file, prints the tree without whitespace and scrambles it again. The
    // load that follows can therefore not depend on the tabs and line feeds the program writes
    // itself.
    WritePresetText(Path("other.jssh"),
                    PrintTree(ParsePresetFile(Path("other.jssh")).get(), false));

    CJsonPresetFile codec;
    ASSERT_EQ(codec.LoadSingle(Path("other.jssh")), 1);
    // The header text is kept as the bytes of the file, without conversion to another encoding,
    // which is what lets a later save write the same name back.
    EXPECT_EQ(codec.Header("rnw", "company_name")->text, QByteArray("\xC6\xE4\xCB\xFB"));
    EXPECT_EQ(codec.Header("data_info", "data_encryption_bool")->number, 1);

    // The header came from a single-preset file and is written into an all-presets file: one
    // header record serves both kinds.
    ASSERT_EQ(codec.SaveComplete(Path("again.jsah")), 1);
    Json root = ParsePresetFile(Path("again.jsah"));
    ASSERT_TRUE(root);
    EXPECT_STREQ(cJSON_GetStringValue(At(root.get(), {"rnw", "company_name"})), "\xC6\xE4\xCB\xFB");
    EXPECT_STREQ(cJSON_GetStringValue(At(root.get(), {"client", "company_web"})),
                 "www.other.example");
    EXPECT_STREQ(cJSON_GetStringValue(At(root.get(), {"data_info", "data_pc_version"})), "PX-9");
    EXPECT_EQ(cJSON_GetNumberValue(At(root.get(), {"data_info", "data_group_num"})), 7);
    // Not every header field is carried over. The encryption flag was loaded as true and is saved
    // as false, and the upload time is replaced by the time of the save; the other fields checked
    // here pass through unchanged.
    EXPECT_TRUE(cJSON_IsFalse(At(root.get(), {"data_info", "data_encryption_bool"})));
    const QString uploaded = QString::fromLatin1(
        cJSON_GetStringValue(At(root.get(), {"data_info", "data_upload_time"})));
    EXPECT_NE(uploaded, "2001-01-01 00:00:00");
    EXPECT_TRUE(uploaded.contains(kUploadTimeFormat));
}

// A file whose header fails a check, or lacks a key or has one of another type, is refused; the
// header record and every image stay as they were.
TEST_F(PresetFileTest, WrongBrandMachineOrFileTypeIsRefusedAndChangesNothing) {
    struct Case {
        const char* name;
        bool loadComplete;  // the load used (the file is a single-preset file unless edited)
        std::function<void(cJSON*)> edit;
    };
    // The value (JSON text) replaces `key` of the record `record` (the root's member).
    auto replace = [](const char* record, const char* key, const char* json) {
        // The edit runs long after `replace` has returned, so everything is captured by value. The
        // pointers stay valid because the cases pass string literals. The JSON text is parsed anew
        // on each call, since the tree takes ownership of the node it is given.
        return [=](cJSON* root) {
            cJSON_ReplaceItemInObject(cJSON_GetObjectItemCaseSensitive(root, record), key,
                                      cJSON_Parse(json));
        };
    };
    const std::vector<Case> cases = {
        {"brand 33", false, replace("client", "company_brand", "\"33\"")},
        {"brand as number", false, replace("client", "company_brand", "32")},
        {"maker's brand 32 is not the client's", false,
         [](cJSON* root) {
             // Swaps the two brands, so both keys are present and hold texts. Only a comparison
             // made on the client's record can refuse this file; one that looked at "rnw" would
             // let it pass.
             cJSON_ReplaceItemInObject(At(root, {"rnw"}), "company_brand",
                                       cJSON_CreateString("32"));
             cJSON_ReplaceItemInObject(At(root, {"client"}), "company_brand",
                                       cJSON_CreateString("RNW"));
         }},
        {"machine KQ716", false, replace("data_info", "data_machine_type", "\"KQ716\"")},
        {"machine in lower case", false, replace("data_info", "data_machine_type", "\"kq715\"")},
        {"single file loaded as all presets", true, [](cJSON*) {}},
        {"file type complete loaded as single", false,
         [](cJSON* root) {
             cJSON_ReplaceItemInObject(root, "fileType", cJSON_CreateString("complete"));
         }},
        {"no client record", false,
         [](cJSON* root) { cJSON_DeleteItemFromObject(root, "client"); }},
        {"no file type", false, [](cJSON* root) { cJSON_DeleteItemFromObject(root, "fileType"); }},
        {"a header key missing", false,
         [](cJSON* root) { cJSON_DeleteItemFromObject(At(root, {"data_info"}), "data_user_tel"); }},
        {"boolean as a number", false, replace("data_info", "data_encryption_bool", "0")},
        {"number as a text", false, replace("data_info", "data_head_data", "\"32\"")},
    };

    // A header that differs from the defaults, so that a later save shows which one it kept.
    CJsonPresetFile codec;
    // Gives the codec a header of its own through a real load. From here on "111" marks the last
    // accepted header, and no refused file may replace it.
    ASSERT_EQ(codec.SaveSingle(Path("first.jssh")), 1);
    EditPresetFile(Path("first.jssh"), replace("rnw", "company_tel", "\"111\""));
    ASSERT_EQ(codec.LoadSingle(Path("first.jssh")), 1);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FillModel(41);
        // A temporary codec writes the file, so the file starts from the default header and the
        // codec under test is used for loading only.
        ASSERT_EQ(CJsonPresetFile().SaveSingle(Path("bad.jssh")), 1);
        EditPresetFile(Path("bad.jssh"), [&](cJSON* root) {
            c.edit(root);
            // Set after the case's own edit, so every bad file carries "222". If the loader took
            // over the header piece by piece before a check failed, this number would appear in
            // the codec.
            cJSON_ReplaceItemInObject(At(root, {"rnw"}), "company_tel", cJSON_CreateString("222"));
        });
        FillModel(42);
        const ModelState before = ModelState::Take();
        // Set by hand so that a refused load that still updated the flag from the model's outputs
        // would be noticed.
        DataLocked = 1;
        EXPECT_EQ(c.loadComplete ? codec.LoadComplete(Path("bad.jssh"))
                                 : codec.LoadSingle(Path("bad.jssh")),
                  0);
        EXPECT_TRUE(ModelState::Take() == before);
        EXPECT_EQ(DataLocked.load(), 1);
        EXPECT_EQ(codec.Header("rnw", "company_tel")->text, QByteArray("111"));
    }

    // Reading the header back is not enough: a save made after all the refusals must still write
    // the "111" of the last accepted file.
    ASSERT_EQ(codec.SaveSingle(Path("later.jssh")), 1);
    Json later = ParsePresetFile(Path("later.jssh"));
    EXPECT_STREQ(cJSON_GetStringValue(At(later.get(), {"rnw", "company_tel"})), "111");

    // An all-presets file loaded as a single preset is refused too.
    ASSERT_EQ(codec.SaveComplete(Path("all.jsah")), 1);
    // The case in the table only relabels a single-preset file. Here the whole structure is that
    // of an all-presets file, with "data" as an array.
    EXPECT_EQ(codec.LoadSingle(Path("all.jsah")), 0);
}

// ---- array lengths and values ---------------------------------------------------------------

TEST_F(PresetFileTest, LongerArraysFillOnlyWhatTheFormatCarries) {
    FillModel(51);
    CJsonPresetFile codec;
    ASSERT_EQ(codec.SaveSingle(Path("len.jssh")), 1);
    EditPresetFile(Path("len.jssh"), [](cJSON* root) {
        // A fifth music input, music and output arrays longer than their blocks, settings
        // longer than the settings record, a name of twenty elements.
        cJSON* music = At(root, {"data", "music", "music"});
        std::vector<int> fives(300, 5);
        // This becomes entry 4, one past the last input slot. cJSON copies the numbers into nodes
        // of its own, so the same vector can be used again on the next line.
        cJSON_AddItemToArray(music, cJSON_CreateIntArray(fives.data(), 112));
        cJSON_ReplaceItemInArray(music, 1, cJSON_CreateIntArray(fives.data(), 300));
        std::vector<int> big(300, 9);
        cJSON_ReplaceItemInArray(At(root, {"data", "output", "output"}), 2,
                                 cJSON_CreateIntArray(big.data(), 300));
        std::vector<int> name(20, 'A');
        cJSON_ReplaceItemInObject(At(root, {"data"}), "group_name",
                                  cJSON_CreateIntArray(name.data(), 20));
        std::vector<int> settings(70, 4);
        cJSON_ReplaceItemInObject(At(root, {"data", "system"}), "sound_delay_field",
                                  cJSON_CreateIntArray(settings.data(), 70));
    });
    FillModel(52);
    const ModelState before = ModelState::Take();
    ASSERT_EQ(codec.LoadSingle(Path("len.jssh")), 1);
    const ModelState after = ModelState::Take();

    // Of the twenty elements the first sixteen are taken and the last four are dropped.
    EXPECT_EQ(BytesOf(after.current.name, PresetNameSize), std::vector<int>(PresetNameSize, 'A'));
    // An output record has 296 bytes, so elements 296 to 299 of the 300 have no place in it. The
    // next check looks at the neighbour, which must not have been filled with the nines.
    EXPECT_EQ(BytesOf(after.current.outputs[2]), std::vector<int>(296, 9));
    EXPECT_NE(BytesOf(after.current.outputs[3]), std::vector<int>(296, 9));
    // Music fills the 112 bytes the format carries of its slot and no more; the settings their
    // first 50 bytes: the rest stays what it was.
    EXPECT_EQ(BytesOf(after.current.inputs[1], 112), std::vector<int>(112, 5));
    // Guards the boundary inside the slot: the array had 300 elements and the slot has room for
    // 288, yet nothing behind byte 111 may change.
    EXPECT_EQ(
        std::memcmp(RecordBytes(after.current.inputs[1]).data() + 112,
                    RecordBytes(before.current.inputs[1]).data() + 112, sizeof(InputSlot) - 112),
        0);
    // Seventy elements were given, the record has 66 bytes and the format carries 50, so elements
    // 50 to 69 are ignored although sixteen of them would have fitted.
    EXPECT_TRUE(std::all_of(after.settings.begin(), after.settings.begin() + 50,
                            [](std::uint8_t b) { return b == 4; }));
    EXPECT_TRUE(std::equal(after.settings.begin() + 50, after.settings.end(),
                           before.settings.begin() + 50));
    // The fifth music array goes nowhere.
    EXPECT_NE(BytesOf(after.current.inputs[3], 112), std::vector<int>(112, 5));
    EXPECT_EQ(std::memcmp(&after.current.effect, &before.current.effect, sizeof(EffectBlock)), 0);
}

TEST_F(PresetFileTest, LoadSaveLoadIsStable) {
    // A file written by another tool with arrays longer than the format: what a load takes from
    // it, a save writes back and a second load takes again, byte for byte.
    for (const bool complete : {false, true}) {
        SCOPED_TRACE(complete ? "all presets" : "single preset");
        FillModel(71);
        CJsonPresetFile codec;
        const QString first = Path(complete ? "first.jsah" : "first.jssh");
        const QString second = Path(complete ? "second.jsah" : "second.jssh");
        ASSERT_EQ(complete ? codec.SaveComplete(first) : codec.SaveSingle(first), 1);
        EditPresetFile(first, [&](cJSON* root) {
            // In an all-presets file entry 0 is the current preset, so both rounds make the same
            // change to the same part of the model.
            cJSON* data = complete ? cJSON_GetArrayItem(At(root, {"data"}), 0) : At(root, {"data"});
            // 288 is the full size of an input slot and 66 that of the settings record. Both
            // arrays would fit their records exactly, so only the limits of the format, 112 and
            // 50, keep the surplus out.
            std::vector<int> long288(288, 77);
            cJSON_ReplaceItemInArray(At(data, {"music", "music"}), 0,
                                     cJSON_CreateIntArray(long288.data(), 288));
            std::vector<int> long66(66, 66);
            cJSON* system = complete ? At(root, {"system"}) : At(root, {"data", "system"});
            cJSON_ReplaceItemInObject(system, "sound_delay_field",
                                      cJSON_CreateIntArray(long66.data(), 66));
        });
        // The same filling is used before both loads. A load leaves the bytes the file does not
        // carry as they are, so two different starting models would give different states even
        // with a faultless codec.
        FillModel(72);
        ASSERT_EQ(complete ? codec.LoadComplete(first) : codec.LoadSingle(first), 1);
        const ModelState loaded = ModelState::Take();
        ASSERT_EQ(complete ? codec.SaveComplete(second) : codec.SaveSingle(second), 1);
        // The second load starts from the same model as the first.
        FillModel(72);
        ASSERT_EQ(complete ? codec.LoadComplete(second) : codec.LoadSingle(second), 1);
        EXPECT_TRUE(ModelState::Take() == loaded);
        // The two files carry the same records.
        Json a = ParsePresetFile(first);
        Json b = ParsePresetFile(second);
        ASSERT_TRUE(a && b);
        cJSON* sa = complete ? At(a.get(), {"system"}) : At(a.get(), {"data", "system"});
        cJSON* sb = complete ? At(b.get(), {"system"}) : At(b.get(), {"data", "system"});
        // The save writes only what the format carries: the 66 elements of the first file have
        // become 50 in the second.
        EXPECT_EQ(Numbers(At(sb, {"sound_delay_field"})), std::vector<int>(50, 66));
        EXPECT_EQ(Numbers(At(sa, {"system_data"})), Numbers(At(sb, {"system_data"})));
    }
}

TEST_F(PresetFileTest, ElementsKeepTheLowEightBitsOfTheirIntegerValue) {
    CJsonPresetFile codec;
    ASSERT_EQ(codec.SaveSingle(Path("v.jssh")), 1);
    // A whole name of 16 elements.
    const double values[] = {0, 255, 256, -1, 300, 2.7, -2.7, 1e20, -1e20, 1e308, 0, 0, 0, 0, 0, 0};
    // The value is first cut to an int, then to its low byte: 300 is 256 + 44 and gives 44, 2.7
    // becomes 2, and -2.7 becomes -2, which is 254. cJSON limits numbers outside the int range to
    // its ends, so 1e20 and 1e308 give 0x7FFFFFFF and thus 255, while -1e20 gives 0x80000000 and
    // thus 0.
    const std::uint8_t expected[] = {0, 255, 0, 255, 44, 2, 254, 255, 0, 255, 0, 0, 0, 0, 0, 0};
    EditPresetFile(Path("v.jssh"), [&](cJSON* root) {
        cJSON_ReplaceItemInObject(
            At(root, {"data"}), "group_name",
            cJSON_CreateDoubleArray(values, static_cast<int>(std::size(values))));
    });
    ASSERT_EQ(codec.LoadSingle(Path("v.jssh")), 1);
    std::lock_guard lock(ModelMutex());
    EXPECT_EQ(std::memcmp(CurrentImage.name, expected, std::size(expected)), 0);
}

// ---- broken files ---------------------------------------------------------------------------

TEST_F(PresetFileTest, BrokenFilesAreRefusedWithoutAnyHalfLoad) {
    // The damage is a function of the path rather than of the tree, because some cases spoil the
    // bytes of the file and leave nothing that could be parsed.
    struct Case {
        const char* name;
        bool complete;
        std::function<void(const QString& path)> spoil;
    };
    // Turns a change of the tree into a change of the file. The result is still well-formed,
    // scrambled JSON, so the refusal has to come from the checks on the contents and not from the
    // parser.
    auto edit = [](std::function<void(cJSON*)> change) {
        return [change](const QString& path) { EditPresetFile(path, change); };
    };
    // With `scramble` the loader sees exactly these bytes after undoing the XOR, so they reach the
    // parser as written. Without it they are put into the file unchanged.
    auto raw = [](QByteArray bytes, bool scramble) {
        return [=](const QString& path) {
            if (scramble)
                WritePresetText(path, bytes);
            else
                WriteFile(path, bytes);
        };
    };
    auto lastOutputElement = [](cJSON* root, std::initializer_list<const char*> where,
                                cJSON* item) {
        // Replaces element 295 of output 7, the last byte of the last output. A loader that stored
        // values while checking them would have overwritten nearly all outputs by then. The tree
        // takes ownership of `item`.
        cJSON* outputs = At(At(root, where), {"output", "output"});
        cJSON_ReplaceItemInArray(cJSON_GetArrayItem(outputs, 7), 295, item);
    };
    const std::vector<Case> cases = {
        {"empty file", false, raw("", false)},
        {"not JSON", false, raw("not a preset", true)},
        {"an open brace", false, raw("{", true)},
        {"JSON but not scrambled", false,
         [](const QString& path) { WriteFile(path, Unscramble(ReadFile(path))); }},
        {"truncated in the middle", false,
         [](const QString& path) {
             const QByteArray bytes = ReadFile(path);
             WriteFile(path, bytes.left(bytes.size() / 2));
         }},
        {"truncated before the file type", false,
         [](const QString& path) {
             const QByteArray bytes = ReadFile(path);
             // The 25 bytes are the comma, line feed and tab after "data", the 20 characters of
             // the file-type member, the line feed and the closing brace. What is left has its
             // data complete, but the root object is never closed.
             WriteFile(path, bytes.left(bytes.size() - 25));
         }},
        {"no data", false, edit([](cJSON* root) { cJSON_DeleteItemFromObject(root, "data"); })},
        {"no system", false,
         edit([](cJSON* root) { cJSON_DeleteItemFromObject(At(root, {"data"}), "system"); })},
        {"system without pc_source_set", false, edit([](cJSON* root) {
             cJSON_DeleteItemFromObject(At(root, {"data", "system"}), "pc_source_set");
         })},
        {"music without its array", false, edit([](cJSON* root) {
             cJSON_DeleteItemFromObject(At(root, {"data", "music"}), "music");
         })},
        {"group name as an object", false, edit([](cJSON* root) {
             cJSON_ReplaceItemInObject(At(root, {"data"}), "group_name", cJSON_CreateObject());
         })},
        {"a music entry that is a number", false, edit([](cJSON* root) {
             cJSON_ReplaceItemInArray(At(root, {"data", "music", "music"}), 2,
                                      cJSON_CreateNumber(1));
         })},
        {"last output byte as a text", false,
         edit([&](cJSON* root) { lastOutputElement(root, {"data"}, cJSON_CreateString("7")); })},
        {"last system byte null", false, edit([](cJSON* root) {
             // Element 15 is the last of sixteen. A null node has the integer value 0 in cJSON, so
             // only a check of the type can tell it from a valid zero.
             cJSON_ReplaceItemInArray(At(root, {"data", "system", "system_spk_type"}), 15,
                                      cJSON_CreateNull());
         })},
        {"data as an array", false,
         edit([](cJSON* root) { cJSON_ReplaceItemInObject(root, "data", cJSON_CreateArray()); })},
        {"all presets: no system", true,
         edit([](cJSON* root) { cJSON_DeleteItemFromObject(root, "system"); })},
        {"all presets: data as an object", true,
         edit([](cJSON* root) { cJSON_ReplaceItemInObject(root, "data", cJSON_CreateObject()); })},
        {"all presets: memory 4 without outputs", true, edit([](cJSON* root) {
             // Entry 4 is the fourth memory, memories[3], as entry 0 is the current preset. The
             // entries before it are intact, so a loader that stored them one at a time would
             // leave a mixture.
             cJSON_DeleteItemFromObject(cJSON_GetArrayItem(At(root, {"data"}), 4), "output");
         })},
        {"all presets: memory 6 null", true, edit([](cJSON* root) {
             cJSON_ReplaceItemInArray(At(root, {"data"}), 6, cJSON_CreateNull());
         })},
        // Arrays shorter than the format: loading them would keep the previous preset's bytes
        // behind them.
        {"an output of 10 elements", false, edit([](cJSON* root) {
             const std::vector<int> ten(10, 1);
             cJSON_ReplaceItemInArray(At(root, {"data", "output", "output"}), 4,
                                      cJSON_CreateIntArray(ten.data(), 10));
         })},
        {"seven outputs", false, edit([](cJSON* root) {
             cJSON_DeleteItemFromArray(At(root, {"data", "output", "output"}), 7);
         })},
        {"a music entry of 111", false, edit([](cJSON* root) {
             // Removing the element with index 111 leaves 111 elements, one short of what the
             // format carries.
             cJSON_DeleteItemFromArray(cJSON_GetArrayItem(At(root, {"data", "music", "music"}), 3),
                                       111);
         })},
        {"three music entries", false, edit([](cJSON* root) {
             // Removing the first entry moves the other three forward. Each of them is valid in
             // itself, so only the count gives the fault away.
             cJSON_DeleteItemFromArray(At(root, {"data", "music", "music"}), 0);
         })},
        {"a name of 15", false, edit([](cJSON* root) {
             cJSON_DeleteItemFromArray(At(root, {"data", "group_name"}), 15);
         })},
        {"settings of 49", false, edit([](cJSON* root) {
             cJSON_DeleteItemFromArray(At(root, {"data", "system", "sound_delay_field"}), 49);
         })},
        {"speaker types of 15", false, edit([](cJSON* root) {
             cJSON_DeleteItemFromArray(At(root, {"data", "system", "system_spk_type"}), 15);
         })},
        {"an empty current slot record", false, edit([](cJSON* root) {
             cJSON_ReplaceItemInObject(At(root, {"data", "system"}), "cur_password_data",
                                       cJSON_CreateArray());
         })},
        {"all presets: six entries", true,
         edit([](cJSON* root) { cJSON_DeleteItemFromArray(At(root, {"data"}), 6); })},
        {"all presets: no entries", true,
         edit([](cJSON* root) { cJSON_ReplaceItemInObject(root, "data", cJSON_CreateArray()); })},
        {"all presets: memory 3 with an output of 295", true, edit([](cJSON* root) {
             cJSON* entry = cJSON_GetArrayItem(At(root, {"data"}), 3);
             // One element too few in the first output of the third memory: the length checks must
             // cover the memories as well as the current preset.
             cJSON_DeleteItemFromArray(cJSON_GetArrayItem(At(entry, {"output", "output"}), 0), 295);
         })},
        {"all presets: system data of 7", true, edit([](cJSON* root) {
             cJSON_DeleteItemFromArray(At(root, {"system", "system_data"}), 0);
         })},
        {"all presets: last byte of memory 6 false", true, edit([&](cJSON* root) {
             cJSON* entry = cJSON_GetArrayItem(At(root, {"data"}), 6);
             // The very last value of the last memory, with everything before it valid. The model
             // can only stay unchanged if the whole file is checked before the first byte is
             // stored.
             cJSON_ReplaceItemInArray(cJSON_GetArrayItem(At(entry, {"output", "output"}), 7), 295,
                                      cJSON_CreateFalse());
         })},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FillModel(61);
        {
            std::lock_guard lock(ModelMutex());
            // The mark goes into the file, so a load that got as far as setting the data lock
            // would turn the 0 set below into 1.
            CurrentImage.outputs[5].lockByte = LockedMark;
        }
        CJsonPresetFile codec;
        const QString path = Path(c.complete ? "broken.jsah" : "broken.jssh");
        ASSERT_EQ(c.complete ? codec.SaveComplete(path) : codec.SaveSingle(path), 1);
        c.spoil(path);
        // The refill comes after the file was written and spoiled, so the model differs from the
        // file and even a partial load shows in the comparison.
        FillModel(62);
        const ModelState before = ModelState::Take();
        DataLocked = 0;
        EXPECT_EQ(c.complete ? codec.LoadComplete(path) : codec.LoadSingle(path), 0);
        EXPECT_TRUE(ModelState::Take() == before);
        EXPECT_EQ(DataLocked.load(), 0);
    }

    CJsonPresetFile codec;
    // Paths that give no file at all, a missing one, a folder and an empty name, are answered with
    // 0 like a broken file.
    EXPECT_EQ(codec.LoadSingle(Path("missing.jssh")), 0);
    EXPECT_EQ(codec.LoadSingle(dir.path()), 0);  // a folder
    EXPECT_EQ(codec.LoadComplete(QString()), 0);
}

TEST_F(PresetFileTest, OnlyRegularFilesAreOpened) {
    // A FIFO nobody writes to: opening it for reading the usual way waits for a writer for ever,
    // on the user-interface thread. It must be refused at once, and so must a device.
    const QString fifo = Path("pipe.jssh");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The device is readable without waiting but never ends, so a loader that read up to the end
    // of the file would not come back from it.
    for (const QString& path : {fifo, QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(path.toStdString());
        FillModel(81);
        const ModelState before = ModelState::Take();
        // The loads run on a thread of their own because they might block for ever. The path is
        // copied into the lambda, and the sum is 0 only if both loads refused it.
        auto load = std::async(std::launch::async, [path] {
            CJsonPresetFile codec;
            return codec.LoadSingle(path) + codec.LoadComplete(path);
        });
        const bool finished = load.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        if (!finished) {
            // Lets the blocked open go on, so the test fails instead of hanging.
            QFile writer(fifo);
            // Opening the pipe for writing releases a reader that is waiting to open it, and
            // closing it gives that reader the end of the file. Merely leaving the test would not
            // help, since the destructor of a future from std::async waits for its task.
            ASSERT_TRUE(writer.open(QIODevice::WriteOnly));
            writer.close();
            QFile again(fifo);
            // The task makes two loads, so the second one may be waiting on the pipe in its turn.
            if (again.open(QIODevice::WriteOnly)) again.close();
        }
        EXPECT_TRUE(finished);
        EXPECT_EQ(load.get(), 0);
        EXPECT_TRUE(ModelState::Take() == before);
    }
}

// ---- saving ---------------------------------------------------------------------------------

TEST_F(PresetFileTest, SaveReplacesTheWholeFileOrFailsWithoutCreatingOne) {
    // The old content is far longer than a preset file. A save that wrote over it without
    // shortening the file would leave a tail behind the closing brace.
    WriteFile(Path("old.jssh"), QByteArray(400000, 'x'));
    CJsonPresetFile codec;
    ASSERT_EQ(codec.SaveSingle(Path("old.jssh")), 1);
    const QByteArray text = Unscramble(ReadFile(Path("old.jssh")));
    EXPECT_TRUE(text.endsWith("}"));
    EXPECT_FALSE(text.contains("xxxx"));
    // The folder must hold just the one file, so a temporary file used for the replacement would
    // have to be gone by now.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.jssh"});

    // Missing folders are not created for a save. The listing at the end confirms that none of the
    // three failed saves left a file in the test folder.
    EXPECT_EQ(codec.SaveSingle(Path("no/such/folder/a.jssh")), 0);
    EXPECT_EQ(codec.SaveComplete(QString()), 0);
    EXPECT_EQ(codec.SaveComplete(dir.path()), 0);  // a folder cannot be replaced by a file
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.jssh"});
}
