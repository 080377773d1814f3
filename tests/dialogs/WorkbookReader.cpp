// Reads back what the export wrote: the member names from the zip's central directory, and the
// cells of the first sheet through the system's unzip.
#include "DataViewFixture.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <cstdint>

namespace systempagetest {

namespace {

std::uint32_t Le32(const QByteArray& b, qsizetype at) {
    // A read outside the buffer gives 0, which never equals a directory signature, so a truncated
    // file ends the walk in ZipMemberNames.
    if (at < 0 || at + 4 > b.size()) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    // The top byte is widened to unsigned before the shift, since a value of 128 or more would not
    // fit a signed int. The bytes 50 4B 01 02 give 0x02014b50.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint16_t Le16(const QByteArray& b, qsizetype at) {
    if (at < 0 || at + 2 > b.size()) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

QByteArray Unzip(const QString& zip, const QString& member) {
    // With -p unzip writes the member's bytes to standard output. A timeout after ten seconds or a
    // non-zero exit code gives an empty array.
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, member});
    if (!p.waitForFinished(10000) || p.exitCode() != 0) return {};
    return p.readAllStandardOutput();
}

}  // namespace

QStringList ZipMemberNames(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray b = f.readAll();
    // The end-of-central-directory record: signature PK\5\6, its entry count and offset.
    const qsizetype end = b.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0) return {};
    const int count = Le16(b, end + 10);
    qsizetype at = Le32(b, end + 16);
    QStringList names;
    for (int i = 0; i < count; ++i) {
        // Each directory entry must start with this signature; a wrong offset or count ends the
        // list early and keeps the names found so far.
        if (Le32(b, at) != 0x02014b50) break;
        const int nameLen = Le16(b, at + 28);
        const int extraLen = Le16(b, at + 30);
        const int commentLen = Le16(b, at + 32);
        names << QString::fromUtf8(b.mid(at + 46, nameLen));
        // An entry is 46 fixed bytes followed by name, extra field and comment. For
        // "xl/worksheets/sheet1.xml", 24 bytes long, with neither of the others, the next entry
        // starts 70 bytes on.
        at += 46 + nameLen + extraLen + commentLen;
    }
    return names;
}

Workbook ReadWorkbook(const QString& path) {
    Workbook book;
    const QStringList members = ZipMemberNames(path);
    if (!members.contains(QStringLiteral("xl/worksheets/sheet1.xml"))) return book;
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) {
        // Without unzip only the structure is checked.
        book.read = true;
        // Here read is true although no sheet name, width or cell was filled in, so a caller has
        // to allow for empty cells.
        return book;
    }
    QStringList shared;
    {
        QXmlStreamReader x(Unzip(path, QStringLiteral("xl/sharedStrings.xml")));
        QString current;
        bool inSi = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"si") {
                inSi = true;
                current.clear();
            } else if (x.isStartElement() && x.name() == u"t" && inSi) {
                // One si may hold its text in several t runs; they are joined into a single
                // string.
                current += x.readElementText();
            } else if (x.isEndElement() && x.name() == u"si") {
                // Empty strings are added as well, because cells refer to shared strings by
                // position.
                shared << current;
                inSi = false;
            }
        }
    }
    {
        QXmlStreamReader x(Unzip(path, QStringLiteral("xl/workbook.xml")));
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"sheet") {
                book.sheetName = x.attributes().value(QStringLiteral("name")).toString();
                break;
            }
        }
    }
    QXmlStreamReader x(Unzip(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    QString ref, type;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"col") {
            const auto a = x.attributes();
            const int first = a.value(QStringLiteral("min")).toInt();
            const int last = a.value(QStringLiteral("max")).toInt();
            // One col element can cover a range: min 2 and max 4 set the width of columns 2, 3 and
            // 4. A missing min reads as 0 and sets nothing.
            for (int c = first; c >= 1 && c <= last; ++c)
                book.columnWidths[c] = a.value(QStringLiteral("width")).toDouble();
        } else if (x.isStartElement() && x.name() == u"c") {
            // The reference and type are kept for the v or t element that follows inside the same
            // cell.
            ref = x.attributes().value(QStringLiteral("r")).toString();
            type = x.attributes().value(QStringLiteral("t")).toString();
        } else if (x.isStartElement() && x.name() == u"v") {
            const QString v = x.readElementText();
            if (type == u"s") {
                const int i = v.toInt();
                // For type s the value is an index into the shared strings; one outside the list
                // gives an empty text.
                book.cells[ref] = i >= 0 && i < shared.size() ? shared[i] : QString();
            } else {
                book.cells[ref] = v;
            }
        } else if (x.isStartElement() && x.name() == u"t" && type == u"inlineStr") {
            book.cells[ref] += x.readElementText();
        }
    }
    // If the sheet could not be unzipped, the reader sees an empty document, reports an error and
    // read becomes false.
    book.read = !x.hasError();
    return book;
}

}  // namespace systempagetest
