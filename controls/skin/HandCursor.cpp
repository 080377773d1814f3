#include "controls/skin/HandCursor.h"

#include <QLoggingCategory>

// Quiet unless asked for (QT_LOGGING_RULES="kq.controls.cursor.debug=true").
Q_LOGGING_CATEGORY(lcHandCursor, "kq.controls.cursor", QtInfoMsg)

bool LoadHandCursor(std::optional<QCursor>& cursor, const platform::Resources& res) {
    if (cursor) return true;
    qCDebug(lcHandCursor) << "loading from IDC_HAND";
    qCDebug(lcHandCursor) << "loading from winhlp32";
    // The resources map cursor ids to shapes and answer the arrow for an id they do not know:
    // the arrow then means there is no hand cursor to take.
    const QCursor loaded = res.cursor(IDC_HAND_CURSOR);
    if (loaded.shape() == Qt::ArrowCursor) return false;
    cursor = loaded;
    return true;
}
