/*
 * Keeps one name per memory at index memory - 1 and writes each changed name to the settings at
 * once, with the outcome in m_saved.
 */
#include "shell/UnfinishedStores.h"

#include "platform/RegKey.h"

void CUnfinishedStores::Load() {
    platform::RegKey key;
    if (!key.open(KeyName)) return;
    for (int memory = 1; memory <= Count; ++memory) {
        QString name;
        if (key.queryStringValue(QString::number(memory), &name))
            m_names[static_cast<std::size_t>(memory - 1)] = name;
    }
}

QString CUnfinishedStores::Name(int memory) const {
    return Valid(memory) ? m_names[static_cast<std::size_t>(memory - 1)] : QString();
}

bool CUnfinishedStores::Set(int memory, const QString& name) {
    if (!Valid(memory)) return true;
    QString& kept = m_names[static_cast<std::size_t>(memory - 1)];
    if (kept == name) return m_saved;
    kept = name;
    platform::RegKey key;
    const QString value = QString::number(memory);
    bool written;
    // Clearing opens the key rather than creating it, so no key is made just to remove a value
    // from it.
    if (name.isEmpty())
        written = !key.open(KeyName) || !key.hasValue(value) || key.deleteValue(value);
    else
        written = key.create(KeyName) && key.setStringValue(value, name);
    m_saved = written;
    return written;
}

bool CUnfinishedStores::ClearAll() {
    bool written = true;
    // Clear stands before the && so that a failed write does not keep the later memories from
    // being cleared.
    for (int memory = 1; memory <= Count; ++memory) written = Clear(memory) && written;
    return written;
}
