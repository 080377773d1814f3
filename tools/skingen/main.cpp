// skingen: draws every image of the skin manifest into a folder, with the index that the resource
// layer reads and a .qrc listing them, at build time.
//
//   skingen <manifest.json> [<more images.json> ...] <output folder>
//
// The first file holds the theme and images; each further file holds only an "images" array, so
// that every part of the program can keep its skin entries in a file of its own.
// Writes <out>/skin/{bitmap,png}/<id>[.cn|.en].png, <out>/skin/index.json, the merged manifest
// as <out>/skin/manifest.json, and <out>/kq_skin.qrc. Exits non-zero, naming the fault, when the
// manifest is wrong, so a bad edit stops the build.
#include "tools/skingen/SkinManifest.h"
#include "tools/skingen/SkinPainter.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>

using namespace skingen;

namespace {

struct Writer {
    QString outDir;
    QStringList files;  // relative to outDir, for the .qrc
    QJsonObject bitmaps;
    QJsonObject pngs;
    bool ok = true;

    void save(const QImage& image, const QString& relative) {
        const QString path = outDir + "/" + relative;
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "skingen: cannot write %s\n", qPrintable(path));
            ok = false;
        }
        files << relative;
    }

    // Adds an index entry: the file names are relative to the skin folder.
    void index(const SkinEntry& e, int id, const QStringList& states, const QJsonObject& names) {
        QJsonObject entry{{"kind", e.kind},
                          {"size", QJsonArray{e.size.width(), e.size.height()}},
                          {"states", QJsonArray::fromStringList(states)},
                          {"layout", e.vertical ? "vertical" : "horizontal"},
                          {"files", names}};
        (e.png ? pngs : bitmaps).insert(QString::number(id), entry);
    }
};

QString fileName(const SkinEntry& e, int id, const char* suffix) {
    return QStringLiteral("%1/%2%3.png").arg(e.png ? "png" : "bitmap").arg(id).arg(suffix);
}

void drawEntry(const SkinPainter& painter, const SkinEntry& e, Writer& w) {
    // The whole sheet, in a Chinese and an English variant when the captions differ.
    if (e.id != 0) {
        QJsonObject names;
        if (e.bilingual()) {
            w.save(painter.sheet(e, true), "skin/" + fileName(e, e.id, ".cn"));
            w.save(painter.sheet(e, false), "skin/" + fileName(e, e.id, ".en"));
            names = {{"cn", fileName(e, e.id, ".cn")}, {"en", fileName(e, e.id, ".en")}};
        } else {
            w.save(painter.sheet(e, false), "skin/" + fileName(e, e.id, ""));
            names = {{"any", fileName(e, e.id, "")}};
        }
        w.index(e, e.id, e.states, names);
    }
    // Single faces under ids of their own.
    for (auto it = e.stateIds.begin(); it != e.stateIds.end(); ++it) {
        QJsonObject names;
        if (e.bilingual()) {
            w.save(painter.face(e, it.key(), true), "skin/" + fileName(e, *it, ".cn"));
            w.save(painter.face(e, it.key(), false), "skin/" + fileName(e, *it, ".en"));
            names = {{"cn", fileName(e, *it, ".cn")}, {"en", fileName(e, *it, ".en")}};
        } else {
            w.save(painter.face(e, it.key(), false), "skin/" + fileName(e, *it, ""));
            names = {{"any", fileName(e, *it, "")}};
        }
        w.index(e, *it, {it.key()}, names);
    }
    for (bool chinese : {true, false}) {
        const QMap<QString, int>& ids = chinese ? e.stateIdsCn : e.stateIdsEn;
        for (auto it = ids.begin(); it != ids.end(); ++it) {
            w.save(painter.face(e, it.key(), chinese), "skin/" + fileName(e, *it, ""));
            w.index(e, *it, {it.key()}, {{chinese ? "cn" : "en", fileName(e, *it, "")}});
        }
    }
}

bool writeText(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(bytes);
    return file.commit();
}

// Joins the images of every file to those of the first, which also gives the theme.
bool mergeManifests(const QStringList& paths, QByteArray* merged, QString* error) {
    QJsonObject root;
    QJsonArray images;
    for (int i = 0; i < paths.size(); ++i) {
        QFile file(paths.at(i));
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot open %1").arg(paths.at(i));
            return false;
        }
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
        if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
            *error = QStringLiteral("%1: %2 at offset %3")
                         .arg(paths.at(i), parseError.errorString())
                         .arg(parseError.offset);
            return false;
        }
        QJsonObject part = doc.object();
        if (i == 0) {
            root = part;
        } else {
            part.remove("comment");
            if (part.keys() != QStringList{"images"}) {
                *error = paths.at(i) + QStringLiteral(": a further file holds only \"images\"");
                return false;
            }
        }
        for (const QJsonValue& v : part.value("images").toArray()) images.append(v);
    }
    root.insert("images", images);
    *merged = QJsonDocument(root).toJson();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Drawing needs no screen; the build runs this on machines without one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr,
                     "usage: skingen <manifest.json> [<more images.json> ...] <output folder>\n");
        return 2;
    }
    QString error;
    QByteArray merged;
    if (!mergeManifests(args.mid(1, args.size() - 2), &merged, &error)) {
        std::fprintf(stderr, "skingen: %s\n", qPrintable(error));
        return 1;
    }

    Writer w;
    w.outDir = QDir(args.last()).absolutePath();
    // Start from an empty skin folder so that images of removed entries do not linger.
    QDir skin(w.outDir + "/skin");
    if (skin.exists() && !skin.removeRecursively()) {
        std::fprintf(stderr, "skingen: cannot clear %s\n", qPrintable(skin.path()));
        return 1;
    }
    for (const char* sub : {"skin/bitmap", "skin/png"}) QDir(w.outDir).mkpath(sub);

    // The merged manifest is validated as one file, so an id used in two files is caught too.
    const QString mergedPath = w.outDir + "/skin/manifest.json";
    SkinManifest manifest;
    if (!writeText(mergedPath, merged) || !manifest.load(mergedPath, &error)) {
        std::fprintf(stderr, "skingen: %s\n", qPrintable(error));
        return 1;
    }

    const SkinPainter painter(manifest.theme());
    for (const SkinEntry& e : manifest.entries()) drawEntry(painter, e, w);

    const QJsonObject index{{"bitmap", w.bitmaps}, {"png", w.pngs}};
    bool ok = w.ok && writeText(w.outDir + "/skin/index.json", QJsonDocument(index).toJson());
    w.files << "skin/index.json"
            << "skin/manifest.json";

    QByteArray qrc;
    QTextStream out(&qrc);
    out << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n";
    w.files.sort();
    for (const QString& f : w.files) out << "  <file>" << f << "</file>\n";
    out << "</qresource>\n</RCC>\n";
    out.flush();
    ok = ok && writeText(w.outDir + "/kq_skin.qrc", qrc);
    if (!ok) {
        std::fprintf(stderr, "skingen: writing into %s failed\n", qPrintable(w.outDir));
        return 1;
    }
    std::printf("skingen: %lld images drawn into %s\n", static_cast<long long>(w.files.size() - 2),
                qPrintable(w.outDir));
    return 0;
}
