/*
 * Looks up program data by numeric id under one root folder and hands it out as value copies, so a
 * caller can change a menu or image without touching the shared tables. The string table and skin
 * index are read once, on first need, and decoded images are kept by file; dialog templates, menus
 * and cursor names are read again at each request. One mutex guards these tables: the public
 * look-ups take it, while the private loaders and the warning helper expect it to be held already.
 * Failures end in an empty object, an arrow or a drawn placeholder.
 */
#include "platform/Resources.h"

#include "platform/ModalLoops.h"

#include <QFile>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QtDebug>

#include <algorithm>
#include <atomic>

namespace platform {

namespace {

QString langSuffix(Language lang) {
    return lang == Language::Chinese ? "cn" : "en";
}

const char* typeFolder(ImageType type) {
    return type == ImageType::Bitmap ? "bitmap" : "png";
}

// When the file cannot be opened, bytes is left as it was.
bool readFile(const QString& path, QByteArray* bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    *bytes = file.readAll();
    return true;
}

// An unreadable file gives a null image, which the caller must test for. The rest come out in one
// premultiplied format, the same one the placeholder uses, whatever the file held.
QImage loadImageFile(const QString& path) {
    QImage image(path);
    if (!image.isNull() && image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return image;
}

}  // namespace

// ---- Menus// ---- Menus
// ----------------------------------------------------------------------------------

Menu::Menu(int resourceId, std::vector<MenuItem> items)
    : m_id(resourceId), m_items(std::move(items)) {}

// The copy keeps the parent's resource id, so it counts as valid, and later changes to it do not
// reach this menu.
Menu Menu::subMenu(int position) const {
    if (position < 0 || position >= count() || !m_items[position].isPopup()) return {};
    return Menu(m_id, m_items[position].items);
}

namespace {
// Depth-first search in display order. The return type follows the constness of the list, so one
// template serves both findCommand versions; it must be spelled out because the function calls
// itself before its first return statement. The id of a pop-up itself is not compared.
template <typename Items>
auto findIn(Items& items, int command) -> decltype(&items[0]) {
    for (auto& item : items) {
        if (item.isPopup()) {
            if (auto found = findIn(item.items, command)) return found;
        } else if (!item.separator && item.id == command) {
            return &item;
        }
    }
    return nullptr;
}
}  // namespace

// The pointer leads into this menu's own vectors, so adding or removing entries can make it
// dangle.
MenuItem* Menu::findCommand(int command) {
    return findIn(m_items, command);
}
const MenuItem* Menu::findCommand(int command) const {
    return findIn(m_items, command);
}

bool Menu::setText(int command, const LangText& text) {
    bool any = false;
    // Several entries may carry the same command; relabel them all.
    std::vector<std::vector<MenuItem>*> pending{&m_items};
    // Walks the tree with a work list instead of recursion. The stored pointers stay good because
    // only texts change here, and no vector grows or shrinks.
    while (!pending.empty()) {
        std::vector<MenuItem>* items = pending.back();
        pending.pop_back();
        for (MenuItem& item : *items) {
            if (item.isPopup()) {
                pending.push_back(&item.items);
            } else if (!item.separator && item.id == command) {
                item.text = text;
                any = true;
            }
        }
    }
    return any;
}

bool Menu::removeAt(int position) {
    if (position < 0 || position >= count()) return false;
    m_items.erase(m_items.begin() + position);
    return true;
}

namespace {
// Recurses once per pop-up level, with the separator test first, so an entry marked as both is
// drawn as a separator.
void addItems(QMenu* menu, const std::vector<MenuItem>& items, Language lang) {
    for (const MenuItem& item : items) {
        if (item.separator) {
            menu->addSeparator();
        } else if (item.isPopup()) {
            QMenu* sub = menu->addMenu(item.text.get(lang));
            sub->setEnabled(!item.grayed);
            addItems(sub, item.items, lang);
        } else {
            QAction* action = menu->addAction(item.text.get(lang));
            action->setData(item.id);
            action->setEnabled(!item.grayed);
            // Only an entry that is checked now becomes checkable; the others stay plain commands
            // without a check box.
            action->setCheckable(item.checked);
            action->setChecked(item.checked);
        }
    }
}
}  // namespace

void Menu::populate(QMenu* menu, Language lang) const {
    if (menu) addItems(menu, m_items, lang);
}

int Menu::track(QWidget* owner, const QPoint& at, Language lang) const {
    QMenu menu(owner);
    populate(&menu, lang);
    const QAction* chosen = execPopup(menu, at);
    // The action belongs to the local QMenu, so its id has to be read before this function
    // returns. A command whose id is 0 would look the same as no choice.
    return chosen ? chosen->data().toInt() : 0;
}

// ---- Skin index -------------------------------------------------------------------------------

QSize SkinInfo::imageSize() const {
    // An image without named states still counts as one face. With a 20x10 face and three states
    // the result is 60x10 side by side, or 20x30 when vertical.
    const int n = std::max(1, static_cast<int>(states.size()));
    return vertical ? QSize(faceSize.width(), faceSize.height() * n)
                    : QSize(faceSize.width() * n, faceSize.height());
}

// The position in the states list is the strip number: with a 20x10 face, index 2 gives x 40, y 0
// in a horizontal image and x 0, y 20 in a vertical one.
QRect SkinInfo::stateRect(const QString& state) const {
    const int index = states.indexOf(state);
    if (index < 0) return {};
    return vertical ? QRect(0, index * faceSize.height(), faceSize.width(), faceSize.height())
                    : QRect(index * faceSize.width(), 0, faceSize.width(), faceSize.height());
}

// ---- Resources --------------------------------------------------------------------------------

Resources::Resources(QString root) : m_root(std::move(root)) {
    // Atomic because objects may be constructed on several threads at once, and two objects with
    // the same serial would share cached pixmaps.
    static std::atomic<int> serials{0};
    m_serial = ++serials;
    // The paths built later add their own slash, so "data/" is stored as "data".
    if (m_root.endsWith('/')) m_root.chop(1);
}

Resources& Resources::global() {
    static Resources instance;
    return instance;
}

// Only kind and id form the key, not the detail: a second problem of the same kind with the same
// id stays silent.
void Resources::warnOnce(const char* kind, int id, const QString& detail) const {
    // Called with m_mutex held.
    if (!m_warned.insert({QString::fromLatin1(kind), id}).second) return;
    if (detail.isEmpty())
        qWarning().noquote() << QStringLiteral("Resources: no %1 %2").arg(kind).arg(id);
    else
        qWarning().noquote()
            << QStringLiteral("Resources: %1 %2: %3").arg(kind).arg(id).arg(detail);
}

// The caller must hold m_mutex. The flag is set before reading, so a missing table is not looked
// for again at each string request.
void Resources::loadStrings() const {
    if (m_stringsLoaded) return;
    m_stringsLoaded = true;
    QByteArray json;
    if (!readFile(m_root + "/strings.json", &json)) return;  // a program may have no table
    QStringList problems;
    m_strings = parseStrings(json, &problems);
    for (const QString& problem : problems) qWarning().noquote() << "Resources:" << problem;
}

// Takes no lock itself, since stringPair does and QMutex is not recursive by default.
QString Resources::string(int id, Language lang) const {
    return stringPair(id).get(lang);
}

LangText Resources::stringPair(int id) const {
    QMutexLocker lock(&m_mutex);
    loadStrings();
    auto it = m_strings.constFind(id);
    if (it == m_strings.constEnd()) {
        warnOnce("string", id);
        return {};
    }
    return *it;
}

bool Resources::hasString(int id) const {
    QMutexLocker lock(&m_mutex);
    loadStrings();
    return m_strings.contains(id);
}

DialogTemplate Resources::dialogTemplate(int id) const {
    QMutexLocker lock(&m_mutex);
    QByteArray json;
    // Ids of zero or below are refused before any file is touched, because id 0 marks an invalid
    // template.
    if (id <= 0 || !readFile(QStringLiteral("%1/dialogs/%2.json").arg(m_root).arg(id), &json)) {
        warnOnce("dialog template", id);
        return {};
    }
    DialogTemplate t;
    QString error;
    if (!parseTemplate(id, json, &t, &error)) {
        warnOnce("dialog template", id, error);
        // A fresh empty template is returned rather than t, which the parser may have partly
        // filled.
        return {};
    }
    return t;
}

Menu Resources::menu(int id) const {
    QMutexLocker lock(&m_mutex);
    QByteArray json;
    if (id <= 0 || !readFile(QStringLiteral("%1/menus/%2.json").arg(m_root).arg(id), &json)) {
        warnOnce("menu", id);
        return {};
    }
    Menu menu;
    QString error;
    if (!parseMenu(id, json, &menu, &error)) {
        warnOnce("menu", id, error);
        return {};
    }
    return menu;
}

// The caller must hold m_mutex. As with the strings, one attempt is made per object, whether or
// not it succeeds.
void Resources::loadSkinIndex() const {
    if (m_indexLoaded) return;
    m_indexLoaded = true;
    QByteArray json;
    if (!readFile(m_root + "/skin/index.json", &json)) return;  // a program may have no skin
    // The index is written by skingen, not by hand: a broken one only needs to be noticed.
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject()) {
        qWarning().noquote() << "Resources: skin/index.json is unreadable";
        return;
    }
    for (ImageType type : {ImageType::Bitmap, ImageType::Png}) {
        QHash<int, SkinInfo>& table = type == ImageType::Bitmap ? m_bitmapInfo : m_pngInfo;
        // A missing or wrongly typed section turns into an empty object, so the loop below simply
        // does nothing.
        const QJsonObject entries = doc.object().value(typeFolder(type)).toObject();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            const QJsonObject e = it.value().toObject();
            SkinInfo info;
            info.id = it.key().toInt();
            info.kind = e.value("kind").toString();
            const QJsonArray size = e.value("size").toArray();
            info.faceSize = QSize(size.at(0).toInt(), size.at(1).toInt());
            for (const QJsonValue& s : e.value("states").toArray()) info.states << s.toString();
            info.vertical = e.value("layout").toString() == QLatin1String("vertical");
            const QJsonObject files = e.value("files").toObject();
            info.fileCn = files.value("cn").toString();
            info.fileEn = files.value("en").toString();
            info.fileAny = files.value("any").toString();
            // A key that is not a number has become 0 by now and is dropped here, as is an entry
            // with a negative size.
            if (info.id > 0 && info.faceSize.isValid()) table.insert(info.id, info);
        }
    }
}

SkinInfo Resources::skinInfo(ImageType type, int id) const {
    QMutexLocker lock(&m_mutex);
    loadSkinIndex();
    const QHash<int, SkinInfo>& table = type == ImageType::Bitmap ? m_bitmapInfo : m_pngInfo;
    // An unknown id gives a default SkinInfo, whose id 0 makes it invalid.
    return table.value(id);
}

// Tells whether the index lists the id; the image file itself is not opened.
bool Resources::hasImage(ImageType type, int id) const {
    return skinInfo(type, id).isValid();
}

QImage Resources::loadImage(ImageType type, int id, Language lang) const {
    // Called with m_mutex held.
    loadSkinIndex();
    const char* kind = type == ImageType::Bitmap ? "bitmap" : "png";
    const QHash<int, SkinInfo>& table = type == ImageType::Bitmap ? m_bitmapInfo : m_pngInfo;
    auto it = table.constFind(id);
    if (it == table.constEnd()) {
        warnOnce(kind, id);
        return placeholder(id);
    }
    // The language's own variant, else the common image, else the other language's: an id that
    // exists in one language only still shows in the other.
    const QString own = lang == Language::Chinese ? it->fileCn : it->fileEn;
    const QString other = lang == Language::Chinese ? it->fileEn : it->fileCn;
    // For example, an entry with only an English file shows that file in Chinese too, while one
    // with a common and an English file shows the common one in Chinese.
    const QString file = !own.isEmpty() ? own : !it->fileAny.isEmpty() ? it->fileAny : other;
    // Keyed by file rather than by id and language, so both languages share one decoded copy of a
    // common image.
    const QString key = QStringLiteral("%1/%2").arg(kind, file);
    auto cached = m_images.constFind(key);
    if (cached != m_images.constEnd()) return *cached;
    const QImage image = loadImageFile(m_root + "/skin/" + file);
    if (image.isNull()) {
        warnOnce(kind, id, QStringLiteral("cannot read skin/%1").arg(file));
        // The placeholder takes the size of the real image so that state rectangles still fit
        // inside it. It is not stored in m_images, so the next request tries the file again.
        return placeholder(id, it->imageSize());
    }
    m_images.insert(key, image);
    return image;
}

QImage Resources::image(ImageType type, int id, Language lang) const {
    QMutexLocker lock(&m_mutex);
    return loadImage(type, id, lang);
}

QPixmap Resources::bitmap(int id, Language lang) const {
    // QPixmapCache is shared by the whole program, hence the serial, the b or p for the image
    // type, the id and the language in the key. The cache may evict entries at any time; the
    // pixmap is then rebuilt from the image.
    const QString key =
        QStringLiteral("kq-res:%1:b:%2:%3").arg(m_serial).arg(id).arg(langSuffix(lang));
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = QPixmap::fromImage(bitmapImage(id, lang));
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

QPixmap Resources::pngPixmap(int id, Language lang) const {
    const QString key =
        QStringLiteral("kq-res:%1:p:%2:%3").arg(m_serial).arg(id).arg(langSuffix(lang));
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = QPixmap::fromImage(png(id, lang));
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

QImage Resources::stateImage(ImageType type, int id, const QString& state, Language lang) const {
    QMutexLocker lock(&m_mutex);
    // Has to come before the table look-up below, because this call is what loads the index.
    const QImage whole = loadImage(type, id, lang);
    const auto& table = type == ImageType::Bitmap ? m_bitmapInfo : m_pngInfo;
    auto it = table.constFind(id);
    if (it == table.constEnd()) return whole;  // already the placeholder
    const QRect rect = it->stateRect(state);
    // Covers both an unknown state, whose rectangle is empty, and an image smaller than its index
    // entry promises. Without the second test, copy would fill the part outside with transparent
    // pixels.
    if (rect.isEmpty() || !whole.rect().contains(rect)) {
        warnOnce(type == ImageType::Bitmap ? "bitmap state" : "png state", id,
                 QStringLiteral("no state \"%1\"").arg(state));
        return placeholder(id, it->faceSize);
    }
    return whole.copy(rect);
}

QCursor Resources::cursor(int id) const {
    static const QHash<QString, Qt::CursorShape> shapes = {
        {"arrow", Qt::ArrowCursor},        {"hand", Qt::PointingHandCursor},
        {"cross", Qt::CrossCursor},        {"wait", Qt::WaitCursor},
        {"ibeam", Qt::IBeamCursor},        {"sizeAll", Qt::SizeAllCursor},
        {"sizeWE", Qt::SizeHorCursor},     {"sizeNS", Qt::SizeVerCursor},
        {"sizeNESW", Qt::SizeBDiagCursor}, {"sizeNWSE", Qt::SizeFDiagCursor},
        {"no", Qt::ForbiddenCursor},
    };
    QMutexLocker lock(&m_mutex);
    QByteArray json;
    // A missing file, an id without an entry and a name absent from the table all fall through to
    // the warning and the arrow.
    if (readFile(m_root + "/cursors.json", &json)) {
        const QString name =
            QJsonDocument::fromJson(json).object().value(QString::number(id)).toString();
        auto it = shapes.constFind(name);
        if (it != shapes.constEnd()) return QCursor(*it);
    }
    warnOnce("cursor", id);
    return QCursor(Qt::ArrowCursor);
}

QImage Resources::placeholder(int id, QSize size) {
    if (!size.isValid() || size.isEmpty()) size = QSize(48, 48);
    // Limits the memory that a huge size from the index could claim.
    size = size.boundedTo(QSize(4096, 4096));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter p(&image);
    const int cell = 8;
    // Paints only the magenta cells; the black ones are the fill from above. Cell (0,0) is
    // magenta, (1,0) black, (1,1) magenta.
    for (int y = 0; y < size.height(); y += cell)
        for (int x = 0; x < size.width(); x += cell)
            if (((x / cell) + (y / cell)) % 2 == 0)
                p.fillRect(x, y, cell, cell, QColor(255, 0, 255));
    p.setPen(QPen(Qt::white, 1));
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so a 48x48
    // image needs a 47x47 rectangle to keep its right and bottom edges visible.
    p.drawRect(QRect(QPoint(0, 0), size).adjusted(0, 0, -1, -1));
    // The id in white with a dark outline, so it reads on both colours of the checker.
    QFont font("Liberation Sans");
    // A third of the height within limits: 48 gives 16 pixels, 12 gives 8 instead of 4, and 300
    // gives 24 instead of 100.
    font.setPixelSize(std::clamp(size.height() / 3, 8, 24));
    font.setBold(true);
    QPainterPath path;
    const QString text = QString::number(id);
    const QFontMetrics fm(font);
    path.addText(QPointF((size.width() - fm.horizontalAdvance(text)) / 2.0,
                         (size.height() + fm.ascent() - fm.descent()) / 2.0),
                 font, text);
    // Switched on only now, so the checker and the frame keep hard edges.
    p.setRenderHint(QPainter::Antialiasing);
    // The outline goes first: the fill then covers its inner half and leaves the digits at full
    // width.
    p.strokePath(path, QPen(Qt::black, 3));
    p.fillPath(path, Qt::white);
    return image;
}

}  // namespace platform
