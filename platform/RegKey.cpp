#include "platform/RegKey.h"

#include <QSettings>
#include <QVariant>

#include <memory>
#include <utility>

namespace platform {

namespace {

constexpr const char* kRootName = "QT-RK550_PKWT-AV1.00_GB2312.exe";

// A key must exist while it holds no value (a freshly created or emptied key), which a settings
// group cannot. Each created key therefore holds this entry. Its name is one that escaping never
// produces (an escaped '%' is always followed by "25", "2F" or "5C"), so no value can clash.
const QString kKeyMarker = QStringLiteral("%key");

// QSettings takes '/' and '\' as group separators; '%' is escaped so that escaping reverses.
QString escapeName(const QString& name) {
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        if (c == u'%')
            out += QLatin1String("%25");
        else if (c == u'/')
            out += QLatin1String("%2F");
        else if (c == u'\\')
            out += QLatin1String("%5C");
        else
            out += c;
    }
    return out;
}

QString unescapeName(const QString& name) {
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] == u'%' && i + 2 < name.size()) {
            const QString code = name.mid(i + 1, 2).toUpper();
            const QChar c = code == QLatin1String("25")   ? QChar(u'%')
                            : code == QLatin1String("2F") ? QChar(u'/')
                            : code == QLatin1String("5C") ? QChar(u'\\')
                                                          : QChar();
            if (!c.isNull()) {
                out += c;
                i += 2;
                continue;
            }
        }
        out += name[i];
    }
    return out;
}

// "PC_File\Sub" -> "PC_File/Sub" with each key name escaped.
QString groupFor(const QString& subKey) {
    QStringList parts = subKey.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (QString& part : parts) part = escapeName(part);
    return parts.join(QLatin1Char('/'));
}

QString entry(const QString& group, const QString& rawName) {
    return group.isEmpty() ? rawName : group + QLatin1Char('/') + rawName;
}

std::unique_ptr<QSettings> openStore() {
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QLatin1String("HKEY_CURRENT_USER\\") + RegKey::rootPath(),
                                       QSettings::NativeFormat);
#else
    // Organisation only: the file is <settings folder>/QT-RK550_PKWT-AV1.00_GB2312.exe.conf.
    auto store = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             QString::fromLatin1(kRootName), QString());
    store->setFallbacksEnabled(false);
    return store;
#endif
}

bool groupExists(QSettings& store, const QString& group) {
    if (group.isEmpty()) return !store.allKeys().isEmpty();
    store.beginGroup(group);
    const bool any = !store.allKeys().isEmpty();
    store.endGroup();
    return any;
}

// QSettings::remove(k) takes the value k together with every entry below k. A registry value
// and a subkey may share a name; these put back the half that was not meant.
void removeValueOnly(QSettings& store, const QString& key) {
    store.beginGroup(key);
    const QStringList below = store.allKeys();
    QList<QVariant> values;
    for (const QString& k : below) values << store.value(k);
    store.endGroup();
    store.remove(key);
    for (qsizetype i = 0; i < below.size(); ++i)
        store.setValue(key + QLatin1Char('/') + below[i], values[i]);
}

void removeTreeOnly(QSettings& store, const QString& key) {
    const QVariant value = store.value(key);
    store.remove(key);
    if (value.isValid()) store.setValue(key, value);
}

// Each operation works on a store of its own: opening one takes in what other processes wrote
// since, and its status then tells of this operation alone (QSettings keeps the first error).
bool writeStore(QSettings& store) {
    store.sync();
    switch (store.status()) {
        case QSettings::NoError:
            return true;
        case QSettings::FormatError:
            // A damaged file is read as far as it goes and written anew, clean, when it can be.
            return store.isWritable();
        default:
            return false;
    }
}

void ensureMarker(QSettings& store, const QString& group) {
    const QString marker = entry(group, kKeyMarker);
    if (!store.contains(marker)) store.setValue(marker, QString());
}

QString canonicalSubKey(const QString& subKey) {
    return subKey.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QLatin1Char('\\'));
}

}  // namespace

QString RegKey::rootPath() {
    return QLatin1String("Software\\") + QLatin1String(kRootName);
}

QString RegKey::storageLocation() {
    return openStore()->fileName();
}

bool RegKey::keyExists(const QString& subKey) {
    auto store = openStore();
    return groupExists(*store, groupFor(subKey));
}

bool RegKey::deleteKey(const QString& subKey) {
    const QString group = groupFor(subKey);
    if (group.isEmpty()) return false;
    auto store = openStore();
    if (!groupExists(*store, group)) return false;
    removeTreeOnly(*store, group);
    return writeStore(*store);
}

bool RegKey::open(const QString& subKey) {
    close();
    const QString group = groupFor(subKey);
    if (!groupExists(*openStore(), group)) return false;
    open_ = true;
    group_ = group;
    subKey_ = canonicalSubKey(subKey);
    return true;
}

bool RegKey::create(const QString& subKey) {
    close();
    auto store = openStore();
    const QString group = groupFor(subKey);
    // Every key on the way down exists afterwards, as with RegCreateKeyEx.
    const QStringList parts = group.isEmpty() ? QStringList() : group.split(QLatin1Char('/'));
    QString level;
    ensureMarker(*store, level);
    for (const QString& part : parts) {
        level = entry(level, part);
        ensureMarker(*store, level);
    }
    if (!writeStore(*store)) return false;
    open_ = true;
    group_ = group;
    subKey_ = canonicalSubKey(subKey);
    return true;
}

void RegKey::close() {
    open_ = false;
    group_.clear();
    subKey_.clear();
}

bool RegKey::setValue(const QString& name, const QVariant& value) {
    if (!open_ || name.isEmpty()) return false;
    auto store = openStore();
    // A key deleted meanwhile by someone else comes back with this value.
    ensureMarker(*store, group_);
    store->setValue(entry(group_, escapeName(name)), value);
    return writeStore(*store);
}

QVariant RegKey::value(const QString& name) const {
    if (!open_ || name.isEmpty()) return {};
    return openStore()->value(entry(group_, escapeName(name)));
}

bool RegKey::setStringValue(const QString& name, const QString& value) {
    return setValue(name, value);
}

bool RegKey::queryStringValue(const QString& name, QString* value) const {
    const QVariant v = this->value(name);
    if (!v.isValid()) return false;
    if (value != nullptr) {
        // An INI line written by hand as a,b reads as a list.
        *value = v.typeId() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(','))
                                                      : v.toString();
    }
    return true;
}

bool RegKey::setDwordValue(const QString& name, std::uint32_t value) {
    return setValue(name, QVariant::fromValue<quint32>(value));
}

bool RegKey::queryDwordValue(const QString& name, std::uint32_t* value) const {
    const QVariant v = this->value(name);
    if (!v.isValid()) return false;
    std::uint32_t result = 0;
    if (v.typeId() == QMetaType::Int) {
        // The registry hands back a DWORD as a signed int.
        result = static_cast<std::uint32_t>(v.toInt());
    } else {
        bool ok = false;
        const qulonglong n = v.toString().trimmed().toULongLong(&ok, 10);
        if (!ok || n > 0xFFFFFFFFull) return false;
        result = static_cast<std::uint32_t>(n);
    }
    if (value != nullptr) *value = result;
    return true;
}

bool RegKey::hasValue(const QString& name) const {
    if (!open_ || name.isEmpty()) return false;
    return openStore()->contains(entry(group_, escapeName(name)));
}

bool RegKey::deleteValue(const QString& name) {
    if (!open_ || name.isEmpty()) return false;
    auto store = openStore();
    const QString key = entry(group_, escapeName(name));
    if (!store->contains(key)) return false;
    removeValueOnly(*store, key);
    return writeStore(*store);
}

bool RegKey::deleteAllValues() {
    if (!open_) return false;
    auto store = openStore();
    for (const QString& raw : rawValueNames(*store)) removeValueOnly(*store, entry(group_, raw));
    return writeStore(*store);
}

QStringList RegKey::rawValueNames(QSettings& store) const {
    if (!group_.isEmpty()) store.beginGroup(group_);
    QStringList raw = store.childKeys();
    if (!group_.isEmpty()) store.endGroup();
    raw.removeAll(kKeyMarker);
    raw.removeAll(QString());  // only a damaged file has these; no handle can reach them
    return raw;
}

QStringList RegKey::valueNames() const {
    if (!open_) return {};
    QStringList names = rawValueNames(*openStore());
    for (QString& name : names) name = unescapeName(name);
    return names;
}

QStringList RegKey::subKeyNames() const {
    if (!open_) return {};
    auto store = openStore();
    if (!group_.isEmpty()) store->beginGroup(group_);
    QStringList names = store->childGroups();
    if (!group_.isEmpty()) store->endGroup();
    for (QString& name : names) name = unescapeName(name);
    return names;
}

}  // namespace platform
