// The generated skin against its manifest: every image has the manifest's size, its state strips
// differ from each other, and captioned images differ between Chinese and English.
#include "platform/Resources.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

using namespace platform;

namespace {

QJsonArray manifestImages() {
    QFile file(":/skin/manifest.json");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "the skin is not linked in";
    return QJsonDocument::fromJson(file.readAll()).object().value("images").toArray();
}

ImageType typeOf(const QJsonObject& e) {
    return e.value("type").toString() == "png" ? ImageType::Png : ImageType::Bitmap;
}

QSize sizeOf(const QJsonObject& e) {
    const QJsonArray s = e.value("size").toArray();
    return QSize(s.at(0).toInt(), s.at(1).toInt());
}

QStringList statesOf(const QJsonObject& e) {
    QStringList states;
    for (const QJsonValue& v : e.value("states").toArray()) states << v.toString();
    return states;
}

// The share of pixels that differ clearly (by more than a faint anti-aliasing step).
double differingShare(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return 1.0;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int d =
                std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            if (d > 12) ++differing;
        }
    return double(differing) / (a.width() * a.height());
}

}  // namespace

TEST(Skin, ImagesHaveTheManifestSizeAndTheirStatesDiffer) {
    const Resources& res = Resources::global();
    const QJsonArray images = manifestImages();
    int multiState = 0;
    for (const QJsonValue& v : images) {
        const QJsonObject e = v.toObject();
        const int id = e.value("id").toInt();
        const QSize face = sizeOf(e);
        const QStringList states = statesOf(e);
        const bool vertical = e.value("layout").toString() == "vertical";
        if (id == 0) continue;
        SCOPED_TRACE(id);

        const SkinInfo info = res.skinInfo(typeOf(e), id);
        ASSERT_TRUE(info.isValid());
        EXPECT_EQ(info.faceSize, face);
        if (!states.isEmpty()) {
            EXPECT_EQ(info.states, states);
        }
        const int n = std::max(1, int(states.size()));
        const QSize whole = vertical ? QSize(face.width(), face.height() * n)
                                     : QSize(face.width() * n, face.height());
        for (Language lang : {Language::Chinese, Language::English}) {
            EXPECT_EQ(res.image(typeOf(e), id, lang).size(), whole);
            for (int i = 0; i < n && n > 1; ++i) {
                const QImage a = res.stateImage(typeOf(e), id, states[i], lang);
                EXPECT_EQ(a.size(), face);
                for (int j = i + 1; j < n; ++j) {
                    const QImage b = res.stateImage(typeOf(e), id, states[j], lang);
                    EXPECT_GT(differingShare(a, b), 0.05)
                        << states[i].toStdString() << " and " << states[j].toStdString()
                        << " look alike";
                }
            }
        }
        if (n > 1) ++multiState;
    }
    EXPECT_GT(multiState, 0) << "the manifest has no image with states to check";
}

TEST(Skin, PerStateIdsHoldOneFaceOfTheirLanguage) {
    const Resources& res = Resources::global();
    int checked = 0;
    for (const QJsonValue& v : manifestImages()) {
        const QJsonObject e = v.toObject();
        for (const char* key : {"stateIds", "stateIdsCn", "stateIdsEn"}) {
            const QJsonObject ids = e.value(key).toObject();
            for (auto it = ids.begin(); it != ids.end(); ++it) {
                const int id = it.value().toInt();
                SCOPED_TRACE(id);
                const SkinInfo info = res.skinInfo(typeOf(e), id);
                ASSERT_TRUE(info.isValid());
                EXPECT_EQ(info.states, QStringList{it.key()});
                EXPECT_EQ(res.image(typeOf(e), id, Language::English).size(), sizeOf(e));
                // The same face as the state's strip of the whole image, when there is one.
                const int sheet = e.value("id").toInt();
                const Language lang =
                    QString(key) == "stateIdsCn" ? Language::Chinese : Language::English;
                if (sheet != 0) {
                    EXPECT_EQ(res.image(typeOf(e), id, lang),
                              res.stateImage(typeOf(e), sheet, it.key(), lang));
                }
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 0) << "the manifest has no per-state ids to check";
}

TEST(Skin, CaptionedImagesDifferByLanguage) {
    const Resources& res = Resources::global();
    int bilingual = 0;
    for (const QJsonValue& v : manifestImages()) {
        const QJsonObject e = v.toObject();
        const QJsonObject caption = e.value("caption").toObject();
        const int id = e.value("id").toInt();
        if (id == 0 || caption.isEmpty() || caption.value("cn") == caption.value("en")) continue;
        SCOPED_TRACE(id);
        EXPECT_TRUE(res.skinInfo(typeOf(e), id).isBilingual());
        const QImage cn = res.image(typeOf(e), id, Language::Chinese);
        const QImage en = res.image(typeOf(e), id, Language::English);
        EXPECT_EQ(cn.size(), en.size());
        EXPECT_GT(differingShare(cn, en), 0.005);
        ++bilingual;
    }
    EXPECT_GT(bilingual, 0) << "the manifest has no captioned image in two languages";

    // The per-language ids of one face differ as well.
    const QJsonArray images = manifestImages();
    for (const QJsonValue& v : images) {
        const QJsonObject e = v.toObject();
        const QJsonObject cnIds = e.value("stateIdsCn").toObject();
        const QJsonObject enIds = e.value("stateIdsEn").toObject();
        for (auto it = cnIds.begin(); it != cnIds.end(); ++it) {
            if (!enIds.contains(it.key())) continue;
            EXPECT_GT(differingShare(
                          res.image(typeOf(e), it.value().toInt(), Language::Chinese),
                          res.image(typeOf(e), enIds.value(it.key()).toInt(), Language::Chinese)),
                      0.005);
        }
    }
}

TEST(Skin, UnknownIdDrawsThePlaceholder) {
    const Resources& res = Resources::global();
    const QPixmap missing = res.bitmap(65000, Language::Chinese);
    EXPECT_EQ(missing.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              Resources::placeholder(65000));
    EXPECT_EQ(res.stateImage(ImageType::Bitmap, 9901, "nonsense", Language::English).size(),
              res.skinInfo(ImageType::Bitmap, 9901).faceSize);
}

// Not a check: a picture of every generated image, for a person to look at.
TEST(Skin, SavePreview) {
    const Resources& res = Resources::global();
    std::vector<QImage> row;
    int width = 0, height = 0;
    for (const QJsonValue& v : manifestImages()) {
        const QJsonObject e = v.toObject();
        const int id = e.value("id").toInt();
        if (id == 0) continue;
        for (Language lang : {Language::Chinese, Language::English}) {
            row.push_back(res.image(typeOf(e), id, lang));
            width = std::max(width, row.back().width());
            height += row.back().height() + 6;
        }
    }
    QImage preview(QSize(width + 12, height + 6) * 2, QImage::Format_ARGB32_Premultiplied);
    preview.fill(QColor(128, 128, 128));
    QPainter p(&preview);
    p.scale(2, 2);
    int y = 6;
    for (const QImage& image : row) {
        p.drawImage(6, y, image);
        y += image.height() + 6;
    }
    p.end();
    EXPECT_TRUE(preview.save(QCoreApplication::applicationDirPath() + "/skin_preview.png"));
}
