#pragma once
// Which font files the process has drawn in: FreeType maps a face's file when Qt first needs one
// of its glyphs or its metrics, so a face the program never used is absent from the process's
// map. Read in a process of the test's own (a death test in the "threadsafe" style starts the
// test binary again), where no earlier test has drawn faces in.
#include <QFile>
#include <QString>

namespace mappedfaces {

// True when a file of the Noto CJK faces (NotoSansCJK-*.ttc, NotoSerifCJK-*.ttc) is mapped.
inline bool CjkFaceMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return false;
    return maps.readAll().contains("CJK-");
}

}  // namespace mappedfaces
