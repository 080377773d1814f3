#pragma once
// The registry list of the processor's HID device paths that running copies of the program have
// open, so that two copies never open the same processor: one string value per path (the name
// the path, the data "0") under the program's key "USB". Only a value's existence counts.
// Registry failures are not reported: a key that cannot be opened is created, a path that cannot
// be asked about counts as free, a value that cannot be written or deleted is let be.
#include <QString>

namespace UsbPathList {

inline const QString KeyName = QStringLiteral("USB");

// Makes sure the key exists.
void Create();
// Empties the list (no processor is attached: no path can be in use).
void Reset();
bool IsFree(const QString& path);
void Remember(const QString& path);
void Forget(const QString& path);

}  // namespace UsbPathList
