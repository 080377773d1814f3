#include "platform/RegKey.h"

#include <QSet>
#include <QSettings>
#include <QVariant>

#include <iterator>
#include <memory>
#include <mutex>
#include <utility>

namespace platform {

namespace {

constexpr const char* kRootName = "QT-RK550_PKWT-AV1.00_GB2312.exe";

// A key must exist while it holds no value (a freshly created or emptied key), which a settings
// group in an INI file cannot. Such keys are kept in this process only; the file holds nothing but
// values. Group paths as in the store (escaped names joined by '/').
std::mutex g_emptyKeysMutex;
QSet<QString> g_emptyKeys;

void keepEmptyKey(const QString& group) {
    std::lock_guard lock(g_emptyKeysMutex);
    g_emptyKeys.insert(group);
}

bool isBelowOrAt(const QString& group, const QString& key) {
    return key == group || group.isEmpty() || key.startsWith(group + QLatin1Char('/'));
}

// Kept keys at or below `group` are forgotten (the key was deleted).
void forgetEmptyKeys(const QString& group) {
    std::lock_guard lock(g_emptyKeysMutex);
    for (auto it = g_emptyKeys.begin(); it != g_emptyKeys.end();)
        it = isBelowOrAt(group, *it) ? g_emptyKeys.erase(it) : std::next(it);
}

bool emptyKeyKept(const QString& group) {
    std::lock_guard lock(g_emptyKeysMutex);
    for (const QString& key : g_emptyKeys)
        if (isBelowOrAt(group, key)) return true;
    return false;
}

// The names of the kept keys directly below `group`.
QStringList keptSubKeys(const QString& group) {
    std::lock_guard lock(g_emptyKeysMutex);
    QStringList names;
    for (const QString& key : g_emptyKeys) {
        if (key == group || !isBelowOrAt(group, key)) continue;
        const QString rest = group.isEmpty() ? key : key.mid(group.size() + 1);
        const QString name = rest.section(QLatin1Char('/'), 0, 0);
        if (!names.contains(name)) names << name;
    }
    return names;
}

// Earlier versions wrote this entry into every key to make it exist. No escaped value name can
// be it (an escaped '%' is always followed by "25", "2F" or "5C"), so it is dropped on sight.
const QString kOldKeyMarker = QStringLiteral("%key");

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

bool groupHoldsEntries(QSettings& store, const QString& group) {
    if (group.isEmpty()) return !store.allKeys().isEmpty();
    store.beginGroup(group);
    const bool any = !store.allKeys().isEmpty();
    store.endGroup();
    return any;
}

bool groupExists(QSettings& store, const QString& group) {
    return groupHoldsEntries(store, group) || emptyKeyKept(group);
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
    for (const QString& key : store.allKeys())
        if (key == kOldKeyMarker || key.endsWith(QLatin1Char('/') + kOldKeyMarker))
            store.remove(key);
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
    forgetEmptyKeys(group);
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
    // Every key on the way down exists afterwards, as with RegCreateKeyEx: the kept key makes
    // its parents exist too. Writing the store tells whether the settings can be kept at all.
    if (!writeStore(*store)) return false;
    keepEmptyKey(group);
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
    keepEmptyKey(group_);  // an emptied key stays
    return writeStore(*store);
}

bool RegKey::deleteAllValues() {
    if (!open_) return false;
    auto store = openStore();
    for (const QString& raw : rawValueNames(*store)) removeValueOnly(*store, entry(group_, raw));
    keepEmptyKey(group_);
    return writeStore(*store);
}

QStringList RegKey::rawValueNames(QSettings& store) const {
    if (!group_.isEmpty()) store.beginGroup(group_);
    QStringList raw = store.childKeys();
    if (!group_.isEmpty()) store.endGroup();
    raw.removeAll(kOldKeyMarker);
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
    for (const QString& kept : keptSubKeys(group_))
        if (!names.contains(kept)) names << kept;
    for (QString& name : names) name = unescapeName(name);
    return names;
}

}  // namespace platform
