// The numeric edit's double-byte filter holds for pasted and dropped text as for typed text.
#include "controls/value/NumEdit.h"
#include "tests/controls/value/MessageRecorder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

TEST(NumEditPaste, DoubleByteAndControlCharactersNeverGetIn) {
    MessageRecorder owner;
    auto* edit = new CNumEdit(&owner);
    edit->setGeometry(10, 10, 80, 20);
    ASSERT_TRUE(owner.showActive());
    QLineEdit* control = edit->editControl();
    control->setFocus();
    control->clear();

    QApplication::clipboard()->setText(QString::fromUtf8("-1中2.5\t文dB"));
    QTest::keyClick(control, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(control->text(), "-12.5dB");

    QMimeData mime;
    mime.setText(QString::fromUtf8("中3"));
    QDropEvent drop(QPointF(2, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // A drop goes to the widget that took the drag's entry.
    QDragEnterEvent enter(QPoint(2, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(control, &enter);
    QApplication::sendEvent(control, &drop);
    EXPECT_EQ(control->text().count(QLatin1Char('3')), 1) << control->text().toStdString();
    EXPECT_FALSE(control->text().contains(QString::fromUtf8("中")));
}
