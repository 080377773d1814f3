#pragma once
// The document: owns the one preset data set of the run. The program opens exactly one empty
// document at start and keeps it until it exits, so the data objects live for the whole run. The
// document is never saved or loaded as a whole.
//
// The main view and every panel keep pointers into the data set, and the I/O worker scans it for
// changes: the document is destroyed only after the view (and with it the worker) is gone.
#include "model/DataDefine.h"
#include "model/KTV_Data.h"

#include <QByteArray>
#include <QString>

#include <array>

class CLTM372Doc {
public:
    CLTM372Doc() = default;
    CLTM372Doc(const CLTM372Doc&) = delete;
    CLTM372Doc& operator=(const CLTM372Doc&) = delete;

    // A new, empty document: its title is empty. Returns true.
    bool OnNewDocument();

    QString GetTitle() const { return m_title; }
    void SetTitle(const QString& title) { m_title = title; }
    // The document never counts as changed, so closing never asks to save.
    bool IsModified() const { return false; }

    CKTV_Data m_KTVData;

    // ---- archive preset files
    // Four binary files, each beginning with its magic text (one length byte, then the
    // characters): all presets ("LTM3720_ALLFile_2.0": the six memories, the live preset with its
    // lock marks and 31 bytes of system units), one preset ("LTM3720_File_2.0": the live preset),
    // one sound-field entry ("Mode_File") and the output map ("LTM3720_Map": speaker types and
    // each output's crossover). Multi-byte values are little-endian. A reader returns 0 and
    // changes nothing when the magic differs or the data is too short (or, for a sound-field
    // entry, names no entry); otherwise it fills what the writer took the bytes from and
    // returns 1. No command of the program reads or writes these files.
    QByteArray WriteAllPresetsArchive();
    int ReadAllPresetsArchive(const QByteArray& data);
    QByteArray WritePresetArchive();
    int ReadPresetArchive(const QByteArray& data);
    static QByteArray WriteSoundFieldArchive();
    static int ReadSoundFieldArchive(const QByteArray& data);
    QByteArray WriteOutputMapArchive();
    int ReadOutputMapArchive(const QByteArray& data);

    // The outputs' crossovers as the output-map file carries them (filled when one is written
    // or read).
    std::array<HpfLpfPair, 8> m_OutputCrossovers{};

private:
    QString m_title = QStringLiteral("Untitled");
};
