/*
 * Reads or writes the registry on every call and caches nothing, so what one copy changes is seen
 * by the next call in another.
 */
#include "link/UsbPathList.h"

#include "platform/RegKey.h"

using platform::RegKey;

namespace UsbPathList {

void Create() {
    RegKey key;
    key.create(KeyName);
}

void Reset() {
    RegKey::deleteKey(KeyName);
    // Remember writes only to a key that opens, so the key is put back at once.
    Create();
}

bool IsFree(const QString& path) {
    RegKey key;
    if (!key.open(KeyName)) {
        key.create(KeyName);
        return true;
    }
    return !key.hasValue(path);
}

void Remember(const QString& path) {
    RegKey key;
    if (key.open(KeyName)) key.setStringValue(path, QStringLiteral("0"));
}

void Forget(const QString& path) {
    RegKey key;
    if (key.open(KeyName)) key.deleteValue(path);
}

}  // namespace UsbPathList
