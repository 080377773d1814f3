#pragma once
// Registry keys and values of the current user, below the program's own key
// HKEY_CURRENT_USER\Software\QT-RK550_PKWT-AV1.00_GB2312.exe. On Windows that is the registry;
// elsewhere an INI file in the user's settings folder (for example
// ~/.config/QT-RK550_PKWT-AV1.00_GB2312.exe.conf), through QSettings.
//
// Keys are paths below the root, with '\' between key names ("USB", "PC_File", "A\B"); "" is the
// root key itself. Value names are kept exactly as given, including '/', '\', '%', '#', '&', '{'
// and '}' (HID device paths are value names), so they are escaped on the way in and out. Names
// are compared case-sensitively outside Windows.
//
// The file holds the values and nothing else. A key that holds no value (just created, or
// emptied) cannot be written to an INI file, so it exists for this process only, until it is
// deleted or a value is set in it.
//
// Every change is written through at once, and every read first takes in what other processes
// have written since, so two running copies of the program see each other's changes.
// A RegKey is the path of an open key; each operation reaches the store afresh, so RegKeys may be
// used on any thread, and any number of them may be open on the same key.
#include <QString>
#include <QStringList>

#include <cstdint>

class QSettings;
class QVariant;

namespace platform {

class RegKey {
public:
    // The program's key below HKEY_CURRENT_USER.
    static QString rootPath();
    // Where the values are kept: the INI file, or the registry path on Windows.
    static QString storageLocation();

    // True when the key exists (it was created, or holds values or subkeys).
    static bool keyExists(const QString& subKey);
    // Deletes the key with all its values and subkeys (as RegDeleteTree). True when it existed.
    // The root key cannot be deleted.
    static bool deleteKey(const QString& subKey);

    // Opens an existing key (RegOpenKeyEx); false, and closed, when it does not exist.
    bool open(const QString& subKey);
    // Opens the key, creating it and any missing parent first (RegCreateKeyEx).
    bool create(const QString& subKey);
    void close();
    bool isOpen() const { return open_; }
    // The key's path below the root, with '\' separators.
    QString subKey() const { return subKey_; }

    // Value operations return false when the key is not open, the name is empty, the value is
    // missing (queries, deletes) or the store could not be written. A change that could not be
    // written stays in this process's view and is written with the next change that can be.
    bool setStringValue(const QString& name, const QString& value);
    bool queryStringValue(const QString& name, QString* value) const;
    bool setDwordValue(const QString& name, std::uint32_t value);
    // Reads a DWORD, or a text holding a decimal number from 0 to 4294967295.
    bool queryDwordValue(const QString& name, std::uint32_t* value) const;
    bool hasValue(const QString& name) const;
    bool deleteValue(const QString& name);
    // Deletes every value of the key; the key and its subkeys stay.
    bool deleteAllValues();

    QStringList valueNames() const;
    QStringList subKeyNames() const;

private:
    bool setValue(const QString& name, const QVariant& value);
    QVariant value(const QString& name) const;
    QStringList rawValueNames(QSettings& store) const;

    bool open_ = false;
    QString group_;  // the key as a QSettings group: escaped names joined by '/'
    QString subKey_;
};

}  // namespace platform
