// CDataViewDlg: the Excel export. The list goes into a real .xlsx workbook written by
// libxlsxwriter: one sheet, the column titles in its first row, every cell stored as text.
#include "dialogs/DataViewDlg.h"

#include "dialogs/DataViewHost.h"
#include "model/Globals.h"
#include "platform/ModalLoops.h"
#include "platform/ScriptedAnswers.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QTreeWidget>

#include <xlsxwriter.h>

#include <algorithm>

const QString CDataViewDlg::kExportTable = QStringLiteral("PW930");
const QString CDataViewDlg::kExportSubfolder = QStringLiteral("MusicFile/PW930");

namespace {

constexpr int kVariantFirst = 1;
constexpr int kVariantSecond = 2;
// A spreadsheet column width counts characters of the sheet's default font, about 7 pixels each.
constexpr double kPixelsPerCharacter = 7.0;

// libxlsxwriter takes UTF-8 texts.
QByteArray Utf8(const QString& s) {
    return s.toUtf8();
}

}  // namespace

void CDataViewDlg::OnExportExcel() {
    const int variant = m_pView ? m_pView->ProductVariant() : kVariantFirst;
    if (variant != kVariantFirst && variant != kVariantSecond) return;
    ExportToExcel(List(), kExportTable);
}

QString CDataViewDlg::GetExcelDriver() {
    return QStringLiteral("libxlsxwriter %1").arg(QString::fromLatin1(LXW_VERSION));
}

QString CDataViewDlg::StartFolder() const {
    return m_pView ? m_pView->StartFolder() : QDir::currentPath();
}

CDataViewDlg::ExportFileRequest CDataViewDlg::ExportRequest() const {
    ExportFileRequest r;
    r.title = ChineseUi ? QStringLiteral("导出") : QStringLiteral("Load");
    // The same start on every export, whatever was chosen before.
    r.initialPath = QDir(StartFolder()).filePath(kExportSubfolder);
    r.filter = QStringLiteral("Excel(*.xlsx)");
    return r;
}

bool CDataViewDlg::ChooseExportFile(QString& out) {
    m_lastRequest = ExportRequest();
    QString chosen;
    QVariant answer;
    if (platform::takeAnswer(platform::ScriptedAnswers::KindSaveFile, &answer)) {
        chosen = answer.toString();
    } else {
        // The dialog asks before it replaces a file; the chosen file need not exist yet.
        QFileDialog dialog(this, m_lastRequest.title, m_lastRequest.initialPath,
                           m_lastRequest.filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        if (platform::execModal(dialog) == QDialog::Accepted)
            chosen = dialog.selectedFiles().value(0);
    }
    if (chosen.isEmpty()) return false;
    MakeFolders(chosen, true);
    // The old workbook goes first, so that what is left afterwards is the new one or nothing.
    if (QFileInfo::exists(chosen) && !QFile::remove(chosen)) return false;
    out = chosen;
    return true;
}

bool CDataViewDlg::MakeFolders(const QString& path, bool whole) {
    for (int i = 1; i < path.size(); ++i) {
        if (path[i] != u'/' && path[i] != u'\\') continue;
        QDir().mkdir(path.left(i));  // an existing folder stays as it is
    }
    if (!whole) QDir().mkdir(path);
    return QFileInfo::exists(path);
}

bool CDataViewDlg::ExportToExcel(QTreeWidget* list, const QString& table) {
    if (!list || list->topLevelItemCount() == 0) return false;
    if (GetExcelDriver().isEmpty()) return false;
    QString file;
    if (!ChooseExportFile(file)) return false;

    lxw_workbook* book = workbook_new(Utf8(file).constData());
    if (!book) return false;
    lxw_worksheet* sheet = workbook_add_worksheet(book, Utf8(table).constData());
    if (!sheet) {
        workbook_close(book);
        QFile::remove(file);
        return false;
    }
    bool ok = true;
    const int columns = list->columnCount();
    QTreeWidgetItem* header = list->headerItem();
    for (int c = 0; c < columns; ++c) {
        const QByteArray title = Utf8(header ? header->text(c) : QString());
        if (worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), title.constData(),
                                   nullptr) != LXW_NO_ERROR)
            ok = false;
    }
    const int rows = list->topLevelItemCount();
    for (int r = 0; r < rows; ++r) {
        const QTreeWidgetItem* it = list->topLevelItem(r);
        for (int c = 0; c < columns; ++c) {
            // Texts go in as they are: an apostrophe or a comma in a cell is just text.
            const QByteArray text = Utf8(it->text(c));
            if (worksheet_write_string(sheet, static_cast<lxw_row_t>(r + 1),
                                       static_cast<lxw_col_t>(c), text.constData(),
                                       nullptr) != LXW_NO_ERROR)
                ok = false;
        }
    }
    // Each column wide enough for its longest text, and never narrower than the list shows it:
    // a sheet of default-width columns cuts the labels and the longer values.
    for (int c = 0; c < columns; ++c) {
        int longest = header ? static_cast<int>(header->text(c).size()) : 0;
        for (int r = 0; r < rows; ++r)
            longest = std::max(longest, static_cast<int>(list->topLevelItem(r)->text(c).size()));
        const double listChars = list->header()->sectionSize(c) / kPixelsPerCharacter;
        const double width = std::max(listChars, longest + 2.0);
        if (worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), width,
                                 nullptr) != LXW_NO_ERROR)
            ok = false;
    }
    if (workbook_close(book) != LXW_NO_ERROR) ok = false;
    // A workbook that could not be written whole is not left behind as if it were the export.
    if (!ok) QFile::remove(file);
    return ok;
}
