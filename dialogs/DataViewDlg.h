#pragma once
// The parameter table: a modal window (template 102) that lists the parameters of the whole preset
// as text in one report list, one column per channel (the microphone, the four music inputs, the
// effect block and the eight outputs, in this order), and prints the list or exports it to an
// Excel workbook. Nothing in the main view's menus opens it; the view's opener constructs it, sets
// the view and the data set and runs it modally.
//
// FillTable gives the list its columns, rows and texts, every text the data model's own formatted
// one; the dialog fills it when it opens with a data set (without one the list stays empty). Each
// equaliser band takes six rows (type, gain, frequency, bandwidth or shelf slope, Q, a gap), then
// come the crossover rows from row 58 and the channel rows; the row labels follow the same layout,
// so each label names the texts beside it.
//
// Column widths are fixed: dragging a header divider changes nothing.
//
// User-interface thread only.
#include "platform/Dialog.h"

#include <QString>
#include <QStringList>

class CDataViewHost;
class CKTV_Data;
class QTreeWidget;

class CDataViewDlg : public platform::Dialog {
    Q_OBJECT

public:
    static constexpr int IDD = 102;
    static constexpr int IdPrint = 1366;
    static constexpr int IdList = 1367;
    static constexpr int IdCloseCommand = 1368;  // ends the dialog with OK; no control has it
    static constexpr int IdExport = 1369;

    // The table: the label column and one column per channel; rows up to the last one FillTable
    // writes.
    static constexpr int kChannels = 14;
    static constexpr int kColumns = kChannels + 1;
    static constexpr int kRows = 92;
    static constexpr int kColumnTitles = kColumns;
    static constexpr int kLabelColumnWidth = 110;
    static constexpr int kWideColumnWidth = 90;  // columns 1 and 2
    static constexpr int kColumnWidth = 80;

    // The list's look.
    static constexpr platform::COLORREF kListBackground = platform::RGB(247, 247, 255);
    static constexpr platform::COLORREF kListText = platform::RGB(0, 0, 255);

    // The print job's texts, the same in both languages.
    static const QString kPrintHeader;
    static const QString kPrintFooter;
    static const QString kPrintPageFormat;

    // The export.
    static const QString kExportTable;      // "PW930"
    static const QString kExportSubfolder;  // "MusicFile/PW930" below the start folder

    explicit CDataViewDlg(QWidget* parent = nullptr);
    ~CDataViewDlg() override;

    CDataViewHost* m_pView = nullptr;  // the view that opened the dialog
    CKTV_Data* m_pKTVData = nullptr;   // the preset data set; never owned

    // Columns, rows and texts from the data set (again, replacing what the list held).
    void FillTable();
    // Prints the list through the print dialog as a ruled table; nothing for an empty list.
    void OnPrint();
    // Exports the list for product variants 1 and 2; other variants do nothing.
    void OnExportExcel();
    // Writes the list into a new workbook: one sheet named table, the column titles in its first
    // row and every cell as text below. Returns whether a workbook was written: false for an
    // empty list, a cancelled save dialog, an old file that cannot be removed or a write error.
    bool ExportToExcel(QTreeWidget* list, const QString& table);
    // The name of the spreadsheet writer (never empty: the writer is part of the program).
    static QString GetExcelDriver();
    // The save dialog of the export; true with the chosen path (whose folders now exist and where
    // no old file is left), false when cancelled or an old file cannot be removed.
    bool ChooseExportFile(QString& out);
    // Creates the folders along a path (every one before a separator; with whole clear also the
    // path itself). Returns whether the path exists afterwards.
    static bool MakeFolders(const QString& path, bool whole);

    // What the save dialog is shown with.
    struct ExportFileRequest {
        QString title;
        QString initialPath;
        QString filter;
    };
    ExportFileRequest ExportRequest() const;
    // The request of the last save dialog shown (empty before the first).
    const ExportFileRequest& LastExportRequest() const { return m_lastRequest; }

    // Texts by the language the dialog opened in.
    const QString& PrintCaption() const { return m_strPrint; }
    const QString& CloseCaption() const { return m_strClose; }
    const QString& ExportCaption() const { return m_strExport; }
    const QStringList& ColumnTitles() const { return m_columnTitles; }
    // The title of a column: the row labels, then the channel the column lists.
    static QString ColumnTitle(int column, bool chinese);
    const QStringList& RowLabels() const { return m_shownRowLabels; }
    // The label of row r in a language's layout.
    static QString RowLabel(int row, bool chinese);

    QTreeWidget* List() const;

protected:
    bool onInitDialog() override;
    bool onCommand(unsigned id, unsigned code, platform::LPARAM lParam) override;

private:
    void SetLanguageTexts();
    void SetListLook();
    // Has no action: the list stays empty until FillTable.
    void Refresh(QWidget* parent);
    QString StartFolder() const;

    QString m_strPrint;
    QString m_strClose;
    QString m_strExport;
    QStringList m_languageRowLabels;
    QStringList m_shownRowLabels;
    QStringList m_columnTitles;
    ExportFileRequest m_lastRequest;
};
