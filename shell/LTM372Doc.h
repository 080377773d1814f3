#pragma once
// The document: owns the one preset data set of the run. The program opens exactly one empty
// document at start and keeps it until it exits, so the data objects live for the whole run. The
// document is never saved or loaded as a whole.
//
// The main view and every panel keep pointers into the data set, and the I/O worker scans it for
// changes: the document is destroyed only after the view (and with it the worker) is gone.
#include "model/KTV_Data.h"

#include <QString>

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

private:
    QString m_title = QStringLiteral("Untitled");
};
