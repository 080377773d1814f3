#pragma once
// Shared pieces of the update dialog's tests: a watcher that reads every message box the program
// shows and answers it, a hand on the pop-up menus, screens for a person to look at, and the
// link state put back after each test.
#include "link/LinkState.h"
#include "model/Globals.h"
#include "platform/ScriptedAnswers.h"
#include "shell/MessageBox.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

namespace upgradetest {

// Every message box that opens: its caption and text are noted as it shows, and it is answered
// with the next queued control (1: OK or YES, 2: Cancel or NO), OK when none is queued.
class BoxWatcher : public QObject {
public:
    struct Box {
        QString caption;
        QString text;
    };

    BoxWatcher() { qApp->installEventFilter(this); }
    ~BoxWatcher() override { qApp->removeEventFilter(this); }

    void Answer(int control) { m_answers.push_back(control); }
    const std::vector<Box>& Boxes() const { return m_boxes; }
    QStringList Texts() const {
        QStringList texts;
        for (const Box& b : m_boxes) texts << b.text;
        return texts;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        auto* box = qobject_cast<CMessageBox*>(object);
        if (!box) return false;
        Box seen{box->windowTitle(), {}};
        if (platform::DialogItem* label = box->item(CMessageBox::TextControlId))
            if (auto* l = label->widgetAs<QLabel>()) seen.text = l->text();
        m_boxes.push_back(seen);
        int control = platform::IDOK;
        if (!m_answers.empty()) {
            control = m_answers.front();
            m_answers.erase(m_answers.begin());
        }
        QPointer<CMessageBox> alive(box);
        QTimer::singleShot(0, box, [alive, control] {
            if (alive && !alive->isEnded())
                if (platform::DialogItem* button = alive->item(control)) button->click();
        });
        return false;
    }

private:
    std::vector<int> m_answers;
    std::vector<Box> m_boxes;
};

// Acts on every pop-up menu that opens while it lives: notes its entries and chooses the command
// `choose` returns (0 closes the menu without a choice).
class PopupHand : public QObject {
public:
    struct Entry {
        int id;
        QString text;
    };
    using Choose = std::function<int(const std::vector<Entry>&)>;

    explicit PopupHand(Choose choose) : m_choose(std::move(choose)) {
        m_timer.setInterval(2);
        connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
    }

    std::vector<std::vector<Entry>> shown;

    static QStringList TextsOf(const std::vector<Entry>& entries) {
        QStringList texts;
        for (const Entry& e : entries) texts << e.text;
        return texts;
    }

private:
    void Poll() {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        std::vector<Entry> entries;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) entries.push_back({a->data().toInt(), a->text()});
        shown.push_back(entries);
        const int command = m_choose(entries);
        for (QAction* a : menu->actions()) {
            if (command != 0 && !a->isSeparator() && a->data().toInt() == command) {
                menu->setActiveAction(a);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        menu->close();
    }

    Choose m_choose;
    QTimer m_timer;
};

// Saves a picture of the window under tests/screens beside the test binary.
inline void SaveScreen(QWidget* widget, const QString& name) {
    const QString folder = QCoreApplication::applicationDirPath() + "/screens";
    QDir().mkpath(folder);
    widget->grab().save(folder + "/" + name + ".png");
}

// Puts the link flags, the language and the file name back after a test, and routes the lower
// layers' messages to the program's message box.
class ShellState {
public:
    ShellState() : m_chinese(ChineseUi.load()), m_file(FirmwareFileName.get()) {
        Clear();
        InitMessageBox();
    }
    ~ShellState() {
        ReleaseMessageBox();
        Clear();
        ChineseUi = m_chinese;
        FirmwareFileName = m_file;
        platform::ScriptedAnswers::clear();
    }
    ShellState(const ShellState&) = delete;
    ShellState& operator=(const ShellState&) = delete;

private:
    static void Clear() {
        LinkType = 0;
        TransferEnabled = 0;
        NetLinkUp = 0;
        TransferBusy = 0;
        HandshakePending = 0;
        FirmwareMode = 0;
        FirmwareDone = 0;
        UpdatePaused = 0;
        UpgradeWaiting = 0;
        DevicePath = QString();
        HidPathList.clear();
        ConnectPathList.clear();
    }

    int m_chinese;
    QString m_file;
};

}  // namespace upgradetest
