// Every file of the fuzz corpus through the entry points the fuzz targets use: the seeds and
// every input that once found a fault. Runs in the ordinary build, without a fuzzer, so what was
// found once stays found.
#include "fuzz/FuzzEntries.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>
#include <string>

namespace {

// The test build knows where the sources are (Qt Test's QT_TESTCASE_SOURCEDIR: tests/).
QString CorpusFolder() {
    return QDir(QStringLiteral(QT_TESTCASE_SOURCEDIR)).absoluteFilePath("../fuzz/corpus");
}

struct Target {
    const char* folder;
    std::function<std::string(kqfuzz::Bytes)> entry;
};

}  // namespace

TEST(FuzzCorpus, EveryFileKeepsEveryCheck) {
    const Target targets[] = {
        {"preset_file", kqfuzz::PresetFile},
        {"reply_stream", kqfuzz::ReplyStream},
        {"image_loader", kqfuzz::ImageLoader},
    };
    for (const Target& t : targets) {
        const QDir folder(CorpusFolder() + "/" + t.folder);
        const QStringList files = folder.entryList(QDir::Files, QDir::Name);
        EXPECT_FALSE(files.isEmpty()) << "no corpus in " << folder.path().toStdString();
        for (const QString& name : files) {
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
            const QByteArray bytes = file.readAll();
            const std::string fault =
                t.entry(kqfuzz::Bytes(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                      static_cast<std::size_t>(bytes.size())));
            EXPECT_EQ(fault, "") << t.folder << "/" << name.toStdString();
        }
    }
    InitParameterModel();
    DataLocked = 0;
}
