#pragma once
// The parameter table over a data set, with a fake of the view that opens it, and a reader of the
// workbooks the export writes (unzipped with the system's unzip, cells by their A1 names).
#include "SystemPageFixture.h"
#include "dialogs/DataViewDlg.h"
#include "dialogs/DataViewHost.h"

#include <QMap>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace systempagetest {

class FakeDataViewHost : public CDataViewHost {
public:
    QString folder;
    int variant = 1;
    QString StartFolder() const override { return folder; }
    int ProductVariant() const override { return variant; }
};

class DataViewFixture : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        host.folder = QCoreApplication::applicationDirPath() + "/dataview_start";
    }
    void TearDown() override {
        dialog.reset();
        ModelTest::TearDown();
    }
    // With the data set, the table is filled when the dialog opens; without, the list is empty.
    CDataViewDlg& Open(bool withData = true) {
        dialog = std::make_unique<CDataViewDlg>();
        dialog->m_pView = &host;
        if (withData) dialog->m_pKTVData = data.get();
        EXPECT_TRUE(dialog->create());
        return *dialog;
    }
    CDataViewDlg& OpenShown() {
        Open();
        dialog->show();
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return *dialog;
    }
    static QString Cell(const CDataViewDlg& d, int row, int column) {
        QTreeWidgetItem* it = d.List()->topLevelItem(row);
        return it ? it->text(column) : QStringLiteral("<no row>");
    }

    FakeDataViewHost host;
    std::unique_ptr<CDataViewDlg> dialog;
};

// The cells of the first sheet of a workbook, by A1 name ("A1", "O93"), with the sheet's name.
struct Workbook {
    bool read = false;
    QString sheetName;
    QMap<QString, QString> cells;
    QMap<int, double> columnWidths;  // first sheet, by column number from 1, where one is set
};
Workbook ReadWorkbook(const QString& path);
// The member names of a zip file, from its central directory; empty when it is not a zip.
QStringList ZipMemberNames(const QString& path);

}  // namespace systempagetest
