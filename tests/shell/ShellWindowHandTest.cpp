// The program in the user's hand: the main window online against the simulated processor, worked
// with the mouse and the keyboard through the window system's input path, in both languages. A
// crossover corner typed into its field and then dragged on the graph moves at the first grab and
// reaches the processor; a decimal comma reads as a point; the pages sit still while nothing
// changes; the widest memory names show whole on their buttons; the name prompt stops taking
// characters at the 13 bytes a name holds; the memory dialog leaves the response graph in sight,
// also with the window partly off the screen.
#include "tests/shell/SimAppFixture.h"
#include "tests/support/PaintCounter.h"

#include "controls/skin/BitButton.h"
#include "controls/value/CFStatic.h"
#include "controls/value/NumEdit.h"
#include "dialogs/MixInPutCom.h"
#include "dialogs/SaveDlg.h"
#include "model/Filter.h"
#include "model/KTV_Data.h"
#include "model/KTV_OutData.h"
#include "panels/OutputDlg.h"
#include "platform/Text.h"
#include "shell/LoadSaveDlg.h"

#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <functional>

using namespace shelltest;

namespace {

class WindowHand : public SimAppFixture {
protected:
    COutputDlg* Panel() const { return view->OutputPanel(); }
    CCFStatic* Graph() const { return Panel()->m_pGraph; }
    CFilter* Corner(bool high) const {
        CKTV_OutData* out = view->GetData()->GetOutput(0);
        return high ? out->GetHpf() : out->GetLpf();
    }
    int Frequency(bool high) const {
        std::lock_guard lock(ModelMutex());
        return Corner(high)->GetFreqB();
    }
    QPoint HandleOf(bool high) const {
        std::lock_guard lock(ModelMutex());
        const platform::CPoint c = Corner(high)->GetHandleRect().CenterPoint();
        return {c.x, c.y};
    }
    // The whole main window as it stands against the screen, with the dialog over it: the part
    // off the screen dimmed, the screen's edge drawn.
    QImage WholeWindowOnTheScreen(const QRect& screen, QWidget* dialog) const {
        QWidget* main = app->MainFrame();
        const QRect all = screen.united(main->frameGeometry());
        QImage image(all.size(), QImage::Format_RGB32);
        image.fill(QColor(0x60, 0x60, 0x60));
        QPainter p(&image);
        p.translate(-all.topLeft());
        p.drawPixmap(main->frameGeometry().topLeft(), main->grab());
        p.drawPixmap(dialog->frameGeometry().topLeft(), dialog->grab());
        QPainterPath off;
        off.setFillRule(Qt::OddEvenFill);
        off.addRect(all);
        off.addRect(screen);
        p.fillPath(off, QColor(0, 0, 0, 150));
        p.setPen(QPen(Qt::red, 2));
        p.drawRect(screen.adjusted(1, 1, -1, -1));
        p.end();
        return image;
    }
    int Sent(bool high) const {
        const HpfLpfPair& x = simulator.state().current.outputs[0].crossover;
        return high ? x.hpfFrequency.get() : x.lpfFrequency.get();
    }
};

}  // namespace

// The memory dialog, opened by Store or Recall, leaves the response graph in sight: the main
// window as the user sees it with the dialog over it shows the graph, curve and handles, as
// before the dialog opened.
TEST_F(WindowHand, TheGraphKeepsItsCurveInSightUnderTheMemoryDialog) {
    ASSERT_TRUE(WaitOnline());
    QWidget* main = app->MainFrame();
    const QRect graph(Graph()->mapTo(main, QPoint(0, 0)), Graph()->size());
    auto curvePixels = [&](const QImage& image) {
        const QColor accent = QColor::fromRgba(GraphPenArgb[0]);
        int n = 0;
        for (int y = graph.top(); y <= graph.bottom(); ++y)
            for (int x = graph.left(); x <= graph.right(); ++x)
                n += image.pixelColor(x, y) == accent;
        return n;
    };
    for (const int chinese : {0, 1}) {
        if (ChineseUi != chinese) view->ToggleLanguage(1);
        for (const int id : {CLTM372View::IDC_STORE, CLTM372View::IDC_RECALL}) {
            SCOPED_TRACE(testing::Message() << chinese << " " << id);
            pump();
            const QImage before = main->grab().toImage().convertToFormat(QImage::Format_RGB32);
            ASSERT_GT(curvePixels(before), 100) << "no curve to keep";
            QImage seen;
            OnModal<CLoadSaveDlg>([&](CLoadSaveDlg* dlg) {
                pump();
                // The screen: the main window, and the dialog over it where it stands.
                seen = main->grab().toImage().convertToFormat(QImage::Format_RGB32);
                QPainter p(&seen);
                p.drawPixmap(dlg->frameGeometry().topLeft() - main->geometry().topLeft(),
                             dlg->grab());
                p.end();
                QTest::mouseClick(dlg->CloseButton(), Qt::LeftButton, {}, QPoint(5, 5));
            });
            Click(view->child(id));
            ASSERT_TRUE(waitUntil([&] { return !seen.isNull(); }));
            if (id == CLTM372View::IDC_STORE)
                seen.save(
                    screensFolder() +
                    QStringLiteral("/mainview_memory_dialog_%1.png").arg(chinese ? "cn" : "en"));
            EXPECT_TRUE(seen.copy(graph) == before.copy(graph))
                << "the graph is covered or changed";
            EXPECT_EQ(curvePixels(seen), curvePixels(before));
        }
    }
}

// With the main window partly off the screen, the memory dialog still opens wholly on it: below
// the graph, level with Recall, while that place is on the screen; otherwise where it hides least
// of the graph of all the places on the screen (measured here over every one of them).
TEST_F(WindowHand, TheMemoryDialogHidesLeastOfTheGraphWhenTheWindowIsPartlyOffTheScreen) {
    ASSERT_TRUE(WaitOnline());
    QWidget* main = app->MainFrame();
    const QRect screen = main->screen()->availableGeometry();
    auto covered = [](const QRect& a, const QRect& b) {
        const QRect shared = a.intersected(b);
        return shared.isEmpty() ? 0 : shared.width() * shared.height();
    };
    auto where = [](const QRect& r) {
        return testing::Message() << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    };
    auto leastCover = [&](QSize size, const QRect& graph) {
        int least = covered(QRect(screen.topLeft(), size), graph);
        for (int y = screen.top(); y + size.height() - 1 <= screen.bottom(); ++y)
            for (int x = screen.left(); x + size.width() - 1 <= screen.right(); ++x)
                least = std::min(least, covered(QRect(QPoint(x, y), size), graph));
        return least;
    };
    struct Row {
        const char* what;
        QPoint shift;  // of the main window from where it opened
    };
    const Row rows[] = {
        {"where it opened", {0, 0}},
        {"down: the place below the graph falls off the bottom", {0, 220}},
        {"further down: the foot of the graph is off the screen", {0, 370}},
        {"right: Recall near the right edge", {740, 0}},
        {"up: the head of the graph is off the top", {0, -180}},
    };
    const QPoint opened = main->pos();
    for (const int chinese : {0, 1}) {
        if (ChineseUi != chinese) view->ToggleLanguage(1);
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << chinese << " " << row.what);
            main->move(opened + row.shift);
            pump();
            ASSERT_FALSE(screen.contains(main->frameGeometry())) << "the window fits the screen";
            const QRect graph(Graph()->mapToGlobal(QPoint(0, 0)), Graph()->size());
            const QPoint wanted(view->child(CLTM372View::IDC_RECALL)->mapToGlobal(QPoint(0, 0)).x(),
                                graph.bottom() + 1);
            QRect dialog;
            QImage seen;
            OnModal<CLoadSaveDlg>([&](CLoadSaveDlg* dlg) {
                pump();
                dialog = dlg->frameGeometry();
                seen = WholeWindowOnTheScreen(screen, dlg);
                QTest::mouseClick(dlg->CloseButton(), Qt::LeftButton, {}, QPoint(5, 5));
            });
            Click(view->child(CLTM372View::IDC_STORE));
            ASSERT_TRUE(waitUntil([&] { return !dialog.isNull(); }));
            EXPECT_TRUE(screen.contains(dialog)) << where(dialog);
            if (screen.contains(QRect(wanted, dialog.size()))) {
                EXPECT_EQ(dialog.topLeft(), wanted);
            } else {
                EXPECT_EQ(covered(dialog, graph), leastCover(dialog.size(), graph))
                    << where(dialog);
            }
            if (row.shift == QPoint(0, 220))
                seen.save(screensFolder() +
                          QStringLiteral("/mainview_memory_dialog_off_screen_%1.png")
                              .arg(chinese ? "cn" : "en"));
        }
    }
}

TEST_F(WindowHand, ATypedCrossoverCornerMovesAtTheFirstGrabAndReachesTheProcessor) {
    ASSERT_TRUE(WaitOnline());
    ASSERT_EQ(CurrentOutputIndex, 0);
    ASSERT_TRUE(Panel()->isVisible());
    struct Case {
        bool high;
        const char* typed;
        int freq;
        int dx;  // the drag, in pixels along the frequency axis
    };
    for (const Case& c : {Case{true, "80", 80, -40}, Case{false, "4000", 4000, 40}}) {
        SCOPED_TRACE(c.typed);
        auto* field = qobject_cast<CNumEdit*>(
            Panel()->child(c.high ? COutputDlg::IDC_HPF_FREQ : COutputDlg::IDC_LPF_FREQ));
        ASSERT_NE(field, nullptr);
        Click(field);
        ASSERT_TRUE(field->editControl()->hasFocus());
        field->editControl()->selectAll();
        Type(QString::fromLatin1(c.typed));
        Key(Qt::Key_Return);
        ASSERT_EQ(Frequency(c.high), c.freq);
        ASSERT_TRUE(waitUntil([&] { return Sent(c.high) == c.freq; }));

        // Straight onto the corner's handle (a quick hand: the first move the graph sees is on
        // the handle), and one drag.
        const QPoint handle = HandleOf(c.high);
        MoveTo(Graph(), handle, 1);
        Press(Graph(), handle);
        MoveTo(Graph(), handle + QPoint(c.dx / 2, 0), 2);
        MoveTo(Graph(), handle + QPoint(c.dx, 0), 2);
        Release(Graph(), handle + QPoint(c.dx, 0));
        pump();
        const int dragged = Frequency(c.high);
        EXPECT_EQ(dragged < c.freq, c.dx < 0) << dragged;
        EXPECT_NE(dragged, c.freq);
        // The field shows it and the processor has it.
        EXPECT_TRUE(waitUntil([&] { return Sent(c.high) == dragged; })) << Sent(c.high);
        EXPECT_TRUE(waitUntil([&] {
            return field->GetWindowText() == QStringLiteral("%1Hz").arg(dragged);
        })) << field->GetWindowText().toStdString();
        view->grab().save(
            screensFolder() +
            QStringLiteral("/window_corner_dragged_%1.png").arg(c.high ? "hpf" : "lpf"));
    }
}

TEST_F(WindowHand, ADecimalCommaIsReadAsTheDecimalPointInBothLanguages) {
    ASSERT_TRUE(WaitOnline());
    CKTV_OutData* out = view->GetData()->GetOutput(0);
    const int band = 4;
    struct Case {
        int id;
        const char* typed;
        std::function<bool()> stored;  // the model holds the value meant
        std::function<bool()> sent;    // and so does the processor
    };
    const auto device = [this] { return simulator.state().current.outputs[0]; };
    const auto locked = [](const std::function<bool()>& f) {
        return [f] {
            std::lock_guard lock(ModelMutex());
            return f();
        };
    };
    for (const bool chinese : {false, true}) {
        SCOPED_TRACE(chinese ? "chinese" : "english");
        if ((ChineseUi != 0) != chinese) view->ToggleLanguage(1);
        const double gain = chinese ? -2.5 : 3.5;
        const Case cases[] = {
            {COutputDlg::kBandIds.gain + band, chinese ? "-2,5" : "3,5",
             locked([&] { return out->GetBand(band)->GetGain() == gain; }),
             [&] { return device().bands[band].gain.get() == (gain + 20) * 10 + 400; }},
            {COutputDlg::IDC_LEVEL, chinese ? "-7,5" : "-12,5",
             locked([&] { return out->GetLevel() == (chinese ? 525 : 475); }),
             [&] { return device().level.get() == (chinese ? 525 : 475); }},
            {COutputDlg::IDC_DELAY, chinese ? "0,5" : "1,25",
             locked([&] { return out->GetDelay() == (chinese ? 24 : 60); }),
             [&] { return device().delay.get() == (chinese ? 24 : 60); }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            auto* field = qobject_cast<CNumEdit*>(Panel()->child(c.id));
            ASSERT_NE(field, nullptr);
            ASSERT_TRUE(field->isVisible());
            Click(field);  // takes the focus and selects the whole text
            Type(QString::fromLatin1(c.typed));
            Key(Qt::Key_Return);
            EXPECT_TRUE(c.stored()) << field->GetWindowText().toStdString();
            EXPECT_TRUE(waitUntil(c.sent));
        }
    }
}

TEST_F(WindowHand, EveryPageSitsStillWhileNothingChanges) {
    ASSERT_TRUE(WaitOnline());
    QWidget* main = app->MainFrame();
    for (const bool chinese : {false, true}) {
        if ((ChineseUi != 0) != chinese) view->ToggleLanguage(1);
        for (const bool mixer : {false, true}) {
            const QString page = QStringLiteral("%1 %2").arg(mixer ? "mixer" : "output",
                                                             chinese ? "chinese" : "english");
            if (view->MixerPage()->isVisible() != mixer)
                Click(view->child(CLTM372View::IDC_PAGE_SWITCH));
            ASSERT_EQ(view->MixerPage()->isVisible(), mixer);
            MoveTo(main, QPoint(640, 10));  // the pointer rests on the top bar
            QTest::qWait(300);
            testsupport::PaintCounter paints(main);
            QTest::qWait(1000);
            // What the processor's status polls show may repaint now and then; a widget that
            // repaints itself from its own paint does it hundreds of times a second.
            EXPECT_TRUE(paints.over(10).isEmpty()) << page.toStdString() << ":\n"
                                                   << paints.over(10).join('\n').toStdString();
        }
    }
}

namespace {

// The bounds of what the caption adds to a button's face: the button drawn with and without it.
QRect CaptionInk(CBitButton* button) {
    const QString caption = button->GetWindowText();
    const QImage with = button->grab().toImage();
    button->SetWindowText(QString());
    const QImage without = button->grab().toImage();
    button->SetWindowText(caption);
    QRect ink;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y)) ink |= QRect(x, y, 1, 1);
    return ink;
}

}  // namespace

TEST_F(WindowHand, TheWidestNamesShowWholeOnTheirMemoryButtonsInBothLanguages) {
    // Names as wide as a name can be: 13 bytes of the widest letters, six Chinese characters and
    // a letter, and what the processor may hold beyond 13 bytes.
    const QString names[] = {
        QStringLiteral("WWWWWWWWWWWWW"), QStringLiteral("MMMMMMMMMMMMM"),
        QStringLiteral("赢赢赢赢赢赢W"), QStringLiteral("W赢赢赢赢赢赢"),
        QStringLiteral("@@@@@@@@@@@@@"), QStringLiteral("WWWWWWWWWWWWWWW"),
    };
    simulator.edit([&](sim::SimDeviceState& s) {
        for (int m = 0; m < 6; ++m) platform::copyToField(names[m], s.memories[m].name, 16);
    });
    ASSERT_TRUE(WaitOnline());
    for (const bool chinese : {false, true}) {
        SCOPED_TRACE(chinese ? "chinese" : "english");
        if ((ChineseUi != 0) != chinese) view->ToggleLanguage(1);
        bool seen = false;
        OnModal<CLoadSaveDlg>([&](CLoadSaveDlg* dlg) {
            seen = true;
            dlg->grab();  // the buttons take their faces' sizes as they first paint
            for (int m = 1; m <= 6; ++m) {
                CBitButton* button = dlg->MemoryButton(m);
                const QString caption = button->GetWindowText();
                SCOPED_TRACE(caption.toStdString());
                // The name, as far as the processor's reply carries it (13 bytes).
                const QString shown = QString(caption).remove(QLatin1Char('\n'));
                EXPECT_GE(platform::gbLength(shown), 13u);
                EXPECT_TRUE(names[m - 1].startsWith(shown));
                EXPECT_TRUE(dlg->rect().contains(button->geometry()));
                // Clear of the rounded edges on every side.
                const QRect ink = CaptionInk(button);
                ASSERT_FALSE(ink.isEmpty());
                const QRect inside = button->rect().adjusted(3, 1, -3, -1);
                EXPECT_TRUE(inside.contains(ink))
                    << "ink " << ink.left() << ".." << ink.right() << " x " << ink.top() << ".."
                    << ink.bottom() << " on a button of " << button->width() << " x "
                    << button->height();
            }
            dlg->grab().save(screensFolder() + QStringLiteral("/memory_dialog_widest_names_%1.png")
                                                   .arg(chinese ? "chinese" : "english"));
            QTest::mouseClick(dlg->CloseButton(), Qt::LeftButton, {}, QPoint(5, 5));
        });
        Click(view->child(CLTM372View::IDC_RECALL));
        EXPECT_TRUE(waitUntil([&] { return seen && !QApplication::activeModalWidget(); }));
    }
}

namespace {

// Text an input method commits, delivered to what has the focus as the platform delivers it.
void Commit(const QString& text) {
    QInputMethodEvent im;
    im.setCommitString(text);
    QCoreApplication::sendEvent(QGuiApplication::focusObject(), &im);
}

}  // namespace

TEST_F(WindowHand, TheNameDialogStopsTakingCharactersOnceThirteenBytesAreFull) {
    ASSERT_TRUE(WaitOnline());
    int memory = 2;
    for (const bool chinese : {false, true}) {
        SCOPED_TRACE(chinese ? "chinese" : "english");
        if ((ChineseUi != 0) != chinese) view->ToggleLanguage(1);
        MessageBoxWatcher boxes;
        QString typed;
        OnModal<CLoadSaveDlg>([&](CLoadSaveDlg* dlg) {
            OnModal<CSaveDlg>([&](CSaveDlg* name) {
                QLineEdit* edit = name->NameEdit();
                // Each new window is active on a desktop; offscreen, it is made so.
                name->activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(name));
                EXPECT_EQ(QApplication::focusWidget(), edit);
                QWindow* window = name->windowHandle();
                // Seven characters from the input method: six of them fill 12 bytes.
                edit->selectAll();
                Commit(QStringLiteral("低音炮低音炮低"));
                EXPECT_EQ(edit->text(), QStringLiteral("低音炮低音炮"));
                QTest::keyClick(window, 'W');
                QTest::keyClick(window, 'X');
                EXPECT_EQ(edit->text(), QStringLiteral("低音炮低音炮W"));
                // Typed Chinese characters (a keyboard that sends them as keys) and pastes stop
                // there too; what fits of a paste goes in, up to the first character that does not.
                edit->selectAll();
                QTest::keyClick(window, Qt::Key_Backspace);
                for (const QChar ch : QStringLiteral("中文中文中文中")) {
                    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
                    QCoreApplication::sendEvent(edit, &key);
                }
                EXPECT_EQ(edit->text(), QStringLiteral("中文中文中文"));
                QApplication::clipboard()->setText(QStringLiteral("ABCDEFGHIJ中文KLM"));
                edit->selectAll();
                QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
                EXPECT_EQ(edit->text(), QStringLiteral("ABCDEFGHIJ中"));
                EXPECT_LE(platform::gbLength(edit->text()), 13u);
                // A full name is stored as it stands, without a word.
                edit->selectAll();
                Commit(QStringLiteral("赢赢赢"));
                QTest::keyClick(window, chinese ? 'b' : 'a');
                Commit(QStringLiteral("低音炮低音炮"));
                typed = edit->text();
                name->grab().save(screensFolder() + QStringLiteral("/name_dialog_full_%1.png")
                                                        .arg(chinese ? "chinese" : "english"));
                name->item(platform::IDOK)->click();
            });
            QTest::mouseClick(dlg->MemoryButton(memory), Qt::LeftButton, {}, QPoint(20, 20));
            waitUntil([dlg] { return TransferBusy == 0 && dlg->isEnabled(); });
            QTest::mouseClick(dlg->CloseButton(), Qt::LeftButton, {}, QPoint(5, 5));
        });
        Click(view->child(CLTM372View::IDC_STORE));
        ASSERT_TRUE(waitUntil([] { return !QApplication::activeModalWidget(); }));
        EXPECT_EQ(typed,
                  chinese ? QStringLiteral("赢赢赢b低音炮") : QStringLiteral("赢赢赢a低音炮"));
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(" | ").toStdString();
        const QByteArray expected = QByteArray::fromStdString(platform::toGb(typed));
        EXPECT_TRUE(waitUntil([&] {
            return QByteArray(reinterpret_cast<const char*>(
                       simulator.state().memories[memory - 1].name)) == expected;
        }));
        ++memory;
    }
}
