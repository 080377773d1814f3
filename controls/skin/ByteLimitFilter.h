#pragma once
// Keeps the text of a line edit within a number of code-page (GB2312) bytes, the way the field it
// is stored in counts: a Latin letter takes one byte, a Chinese character two. Whatever would run
// past the limit is not taken, whether it is typed, committed by an input method, pasted or
// dropped: the characters that still fit go in, in order, and the rest is dropped. The
// selection, which the new text replaces, counts as free room. Text the program sets is not
// cut (its owner checks it where it is used).
//
// Installed on the edit (and owned by it); the edit's context menu is switched off because its
// Paste cannot be filtered. User-interface thread only.
#include <QObject>
#include <QString>

class QLineEdit;

class CByteLimitFilter : public QObject {
    Q_OBJECT

public:
    CByteLimitFilter(QLineEdit* edit, int bytes);

    int Limit() const { return m_nBytes; }
    // The leading characters of `text` that fit into `room` bytes (line breaks and other control
    // characters dropped).
    static QString FittingPart(const QString& text, int room);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The bytes left once the selection is replaced.
    int Room() const;
    void Insert(const QString& text);

    QLineEdit* m_edit;
    int m_nBytes;
};
