// A few thousand mutated preset files fed to both loaders: damaged text, hostile numbers and
// nesting, spliced and truncated bytes, and trees with nodes removed, retyped or grown. A load
// either succeeds or changes nothing; the sanitizers see every access.
#include "shell/JsonPresetFile.h"

#include "PresetFileTestSupport.h"

#include "model/OutputLock.h"

#include <random>
#include <vector>

namespace {

constexpr int kIterations = 3000;

// Texts that a hostile file might put where a number or a value stands.
const std::vector<QByteArray> kTokens = {"-1",          "256",         "99999999999999999999999",
                                         "1e400",       "-1e400",      "0.5",
                                         "-0",          "\"x\"",       "null",
                                         "true",        "[]",          "{}",
                                         "[[[[",        "\"\\u0000\"", "\"\xFF\xFE\"",
                                         "]",           "}",           ",",
                                         ":",           "\"output\"",  "2147483648",
                                         "-2147483649", "1e-400"};

// Every node below the root with its parent.
void CollectNodes(cJSON* parent, std::vector<std::pair<cJSON*, cJSON*>>& out) {
    for (cJSON* c = parent->child; c; c = c->next) {
        out.emplace_back(parent, c);
        CollectNodes(c, out);
    }
}

cJSON* RandomItem(std::mt19937& rng) {
    switch (rng() % 7) {
        case 0:
            return cJSON_CreateNull();
        case 1:
            return cJSON_CreateString("7");
        case 2:
            return cJSON_CreateNumber(static_cast<double>(rng()) * 1e6 - 1e15);
        case 3:
            return cJSON_CreateObject();
        case 4:
            return cJSON_CreateTrue();
        case 5: {
            std::vector<int> n(rng() % 600);
            for (int& v : n) v = static_cast<int>(rng());
            return cJSON_CreateIntArray(n.data(), static_cast<int>(n.size()));
        }
        default: {
            cJSON* a = cJSON_CreateArray();
            for (int i = 0, n = static_cast<int>(rng() % 12); i < n; ++i) {
                std::vector<int> v(rng() % 400, static_cast<int>(rng() % 512) - 128);
                cJSON_AddItemToArray(a, cJSON_CreateIntArray(v.data(), static_cast<int>(v.size())));
            }
            return a;
        }
    }
}

// One structural change of the tree: a node removed, replaced by another type, or grown.
QByteArray MutateTree(const QByteArray& text, std::mt19937& rng) {
    Json root(cJSON_ParseWithLength(text.constData(), static_cast<size_t>(text.size())));
    std::vector<std::pair<cJSON*, cJSON*>> nodes;
    nodes.reserve(25000);
    CollectNodes(root.get(), nodes);
    for (int changes = 1 + static_cast<int>(rng() % 3); changes > 0 && !nodes.empty(); --changes) {
        // Half of the changes hit the few objects, arrays and texts rather than the many numbers.
        std::vector<std::pair<cJSON*, cJSON*>> structural;
        if (rng() % 2)
            for (const auto& n : nodes)
                if (!cJSON_IsNumber(n.second)) structural.push_back(n);
        const auto& pick = structural.empty() ? nodes : structural;
        auto [parent, node] = pick[rng() % pick.size()];
        switch (rng() % 3) {
            case 0:
                cJSON_Delete(cJSON_DetachItemViaPointer(parent, node));
                break;
            case 1:
                cJSON_ReplaceItemViaPointer(parent, node, RandomItem(rng));
                break;
            default:
                if (cJSON_IsArray(node) || cJSON_IsObject(node))
                    cJSON_AddItemToArray(node, RandomItem(rng));
                else
                    cJSON_ReplaceItemViaPointer(parent, node, RandomItem(rng));
                break;
        }
        nodes.clear();
        CollectNodes(root.get(), nodes);
    }
    return PrintTree(root.get(), rng() % 2);
}

// Byte-level damage to the text.
QByteArray MutateText(QByteArray text, std::mt19937& rng) {
    const auto pos = [&] { return static_cast<qsizetype>(rng() % (text.size() + 1)); };
    switch (rng() % 7) {
        case 0:  // flipped bytes
            for (int i = 1 + static_cast<int>(rng() % 8); i > 0 && !text.isEmpty(); --i)
                text[pos() % text.size()] = static_cast<char>(rng());
            break;
        case 1:  // truncated
            text.truncate(pos());
            break;
        case 2:  // a span removed
            text.remove(pos(), static_cast<qsizetype>(rng() % 4000));
            break;
        case 3: {  // a span copied elsewhere
            const qsizetype from = pos();
            const QByteArray span = text.mid(from, static_cast<qsizetype>(rng() % 3000));
            text.insert(pos(), span);
            break;
        }
        case 4: {  // a number replaced by a hostile token
            for (int tries = 0; tries < 50; ++tries) {
                const qsizetype at = pos() % std::max<qsizetype>(text.size(), 1);
                if (at < text.size() && text[at] >= '0' && text[at] <= '9') {
                    qsizetype end = at;
                    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
                    text.replace(at, end - at, kTokens[rng() % kTokens.size()]);
                    break;
                }
            }
            break;
        }
        case 5: {  // random bytes inserted, zeros and high bytes among them
            QByteArray junk;
            for (int i = static_cast<int>(rng() % 64); i > 0; --i)
                junk.append(static_cast<char>(rng()));
            text.insert(pos(), junk);
            break;
        }
        default:  // deep nesting
            text.insert(pos(), QByteArray(static_cast<qsizetype>(500 + rng() % 2000), '['));
            break;
    }
    return text;
}

}  // namespace

TEST_F(PresetFileTest, MutatedFilesEitherLoadOrChangeNothing) {
    FillModel(71);
    {
        std::lock_guard lock(ModelMutex());
        CurrentImage.outputs[1].lockByte = LockedMark;
    }
    CJsonPresetFile writer;
    ASSERT_EQ(writer.SaveSingle(Path("seed.jssh")), 1);
    ASSERT_EQ(writer.SaveComplete(Path("seed.jsah")), 1);
    const QByteArray seeds[2] = {Unscramble(ReadFile(Path("seed.jssh"))),
                                 Unscramble(ReadFile(Path("seed.jsah")))};

    // Two states to load over, so that a load that changed something cannot hide.
    FillModel(1000);
    const ModelState states[2] = {ModelState::Take(), (FillModel(1001), ModelState::Take())};

    std::mt19937 rng(20240601);
    CJsonPresetFile codec;
    int loaded = 0;
    for (int i = 0; i < kIterations; ++i) {
        const bool complete = rng() % 2;
        const QByteArray& seed = seeds[rng() % 2];  // now and then the other kind of file
        QByteArray file;
        switch (rng() % 5) {
            case 0:
            case 1:
                file = Unscramble(MutateTree(seed, rng));
                break;
            case 2:
            case 3:
                file = Unscramble(MutateText(seed, rng));
                break;
            default: {  // scrambled bytes damaged after scrambling
                file = MutateText(Unscramble(seed), rng);
                break;
            }
        }
        WriteFile(Path("fuzz"), file);

        const ModelState& before = states[i % 2];
        before.Restore();
        const QByteArray tel = codec.Header("rnw", "company_tel")->text;
        DataLocked = 7;  // neither value a load sets
        const int result =
            complete ? codec.LoadComplete(Path("fuzz")) : codec.LoadSingle(Path("fuzz"));
        if (result) {
            ++loaded;
            // Set from the loaded outputs, or untouched by a file without a current preset.
            const int locked = DataLocked.load();
            EXPECT_TRUE(locked == 7 || locked == AnyOutputLocked()) << "iteration " << i;
            std::lock_guard lock(ModelMutex());
            EXPECT_EQ(std::memcmp(&CurrentImage.effect, &before.current.effect,
                                  sizeof(EffectBlock) + sizeof(MicBlock)),
                      0);
        } else {
            ASSERT_TRUE(ModelState::Take() == before) << "iteration " << i;
            ASSERT_EQ(DataLocked.load(), 7) << "iteration " << i;
            ASSERT_EQ(codec.Header("rnw", "company_tel")->text, tel);
        }
    }
    // The mutations are meant to hit the loader's checks, not only the parser: some files must
    // survive them (an extra element, a grown array, a number changed in range).
    EXPECT_GT(loaded, 50);
    EXPECT_LT(loaded, kIterations / 2);
}
