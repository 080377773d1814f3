// The program's message box: captions by code and language, button texts and placement by type,
// the result of every way a box ends, self-closing on the scaled clock, scripted answers, boxes
// asked for by other threads, and the routes into it (the framework entry, the text fields).
#include "shell/MessageBox.h"

#include "model/EditLedger.h"
#include "model/Globals.h"
#include "model/TextFields.h"
#include "platform/Clock.h"
#include "platform/ScriptedAnswers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <tuple>
#include <type_traits>

using namespace platform;

namespace {

// What a box showed once it was up.
struct Seen {
    bool shown = false;
    QString caption;
    QString text;
    Qt::Alignment textAlignment;
    bool okVisible = false;
    bool cancelVisible = false;
    QString okText;
    QString cancelText;
    QRect okRect;
    QRect cancelRect;
    QRect okTemplateRect;
    QRect cancelTemplateRect;
    int clientWidth = 0;
};

QString buttonText(DialogItem* item) {
    auto* b = item ? item->widgetAs<QPushButton>() : nullptr;
    return b ? b->text() : QString();
}

Seen look(CMessageBox* box) {
    Seen s;
    s.shown = true;
    s.caption = box->windowTitle();
    if (DialogItem* label = box->item(CMessageBox::TextControlId)) {
        s.text = label->widgetAs<QLabel>()->text();
        s.textAlignment = label->widgetAs<QLabel>()->alignment();
    }
    DialogItem* ok = box->item(IDOK);
    DialogItem* cancel = box->item(IDCANCEL);
    s.okVisible = ok && ok->isVisible();
    s.cancelVisible = cancel && cancel->isVisible();
    s.okText = buttonText(ok);
    s.cancelText = buttonText(cancel);
    s.okRect = ok ? ok->geometry() : QRect();
    s.cancelRect = cancel ? cancel->geometry() : QRect();
    s.okTemplateRect = box->controlRect(IDOK);
    s.cancelTemplateRect = box->controlRect(IDCANCEL);
    s.clientWidth = box->width();
    return s;
}

CMessageBox* openBox() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<CMessageBox*>(w);
        if (box && box->isVisible() && !box->isEnded()) return box;
    }
    return nullptr;
}

// Acts on the next box that opens (polling from the box's own modal loop). A box nobody acts on
// within a few seconds is closed, so that a wrong expectation fails rather than hangs.
QTimer* whenBoxOpens(std::function<void(CMessageBox*)> act) {
    auto* poll = new QTimer(qApp);
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, since, act = std::move(act)] {
        CMessageBox* box = openBox();
        if (!box && since->elapsed() < 5000) return;
        poll->stop();
        poll->deleteLater();
        if (box) act(box);
    });
    poll->start(1);
    return poll;
}

enum class Ending { ClickOk, ClickCancel, Enter, EnterWithoutFocus, Escape, Close, Timer };

const char* name(Ending e) {
    switch (e) {
        case Ending::ClickOk:
            return "control 1";
        case Ending::ClickCancel:
            return "control 2";
        case Ending::Enter:
            return "Enter";
        case Ending::EnterWithoutFocus:
            return "Enter, no button focused";
        case Ending::Escape:
            return "Escape";
        case Ending::Close:
            return "close box";
        case Ending::Timer:
            return "timer";
    }
    return "";
}

void end(CMessageBox* box, Ending e) {
    switch (e) {
        case Ending::ClickOk:
            box->item(IDOK)->click();
            break;
        case Ending::ClickCancel:
            box->item(IDCANCEL)->click();
            break;
        case Ending::Enter:
        case Ending::EnterWithoutFocus: {
            ASSERT_TRUE(QTest::qWaitForWindowActive(box));
            if (e == Ending::EnterWithoutFocus && QApplication::focusWidget())
                QApplication::focusWidget()->clearFocus();
            QWidget* target = QApplication::focusWidget();
            QTest::keyClick(target ? target : box, Qt::Key_Return);
            break;
        }
        case Ending::Escape: {
            ASSERT_TRUE(QTest::qWaitForWindowActive(box));
            QWidget* target = QApplication::focusWidget();
            QTest::keyClick(target ? target : box, Qt::Key_Escape);
            break;
        }
        case Ending::Close:
            box->close();
            break;
        case Ending::Timer:
            break;
    }
}

// Shows a box through the program's entry, looks at it once it is up, then ends it.
int show(const QString& text, unsigned type, int code, Ending ending, Seen* seen = nullptr) {
    whenBoxOpens([=](CMessageBox* box) {
        if (seen) *seen = look(box);
        end(box, ending);
    });
    return ShowMessageBox(nullptr, text, QStringLiteral("ignored"), type, 0, code);
}

// The most changes a way back can tell of: every field of the processor's settings.
int MostChanges() {
    static_assert(std::is_trivially_copyable_v<DeviceImage>);
    DeviceImage everything;
    std::memset(static_cast<void*>(&everything), 0xFF, sizeof everything);
    return CEditLedger().Changes(everything, DeviceImage{});
}

// The question of a way back that found other settings on the processor now connected.
QString PutBackQuestion(int count, bool chinese) {
    return Resources::global().string(count == 1 ? 6401 : 6400, languageFor(chinese)).arg(count);
}
// The same with none of the user's changes lacking: only told.
QString OtherSettingsShown(bool chinese) {
    return Resources::global().string(6402, languageFor(chinese));
}
// The processor now connected on another USB connection or network address: not written to.
QString NotWritten(int count, bool chinese) {
    return Resources::global().string(count == 1 ? 6411 : 6410, languageFor(chinese)).arg(count);
}

const QString kHelpUnopenedEn = QStringLiteral(
    "The help file could not be opened. It is here:\n"
    "/home/someone/Downloads/kq715-tuner-1.0/build/release/help/EN_Help.html");

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override { savedLanguage_ = ChineseUi; }
    void TearDown() override {
        ChineseUi = savedLanguage_;
        ReleaseMessageBox();
    }

private:
    int savedLanguage_ = 0;
};

// Counts the key events of the whole application while it lives.
class KeyCounter : public QObject {
public:
    KeyCounter() { qApp->installEventFilter(this); }
    ~KeyCounter() override { qApp->removeEventFilter(this); }
    int keys = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) ++keys;
        return false;
    }
};

}  // namespace

TEST_F(MessageBoxTest, ButtonTextsAndPlacementByTypeAndLanguage) {
    struct Case {
        unsigned type;
        bool chinese;
        bool ok, cancel;  // shown
        const char16_t* okText;
        const char16_t* cancelText;
        enum { Template, OkCentred, CancelCentred } layout;
    };
    const Case cases[] = {
        {0, false, true, false, u"OK", u"Cancel", Case::OkCentred},
        {0, true, true, false, u"确定", u"Cancel", Case::OkCentred},
        {1, false, true, true, u"OK", u"Cancel", Case::Template},
        {1, true, true, true, u"确定", u"取消", Case::Template},
        {4, false, true, true, u"YES", u"NO", Case::Template},
        {4, true, true, true, u"是", u"否", Case::Template},
        {6, false, false, true, u"OK", u"Quit", Case::CancelCentred},
        {6, true, false, true, u"OK", u"退出", Case::CancelCentred},
        // Other types and the framework's icon bits keep the template's buttons.
        {2, true, true, true, u"OK", u"Cancel", Case::Template},
        {0x10, true, true, true, u"OK", u"Cancel", Case::Template},
        {0x34, false, true, true, u"OK", u"Cancel", Case::Template},
    };
    for (const Case& c : cases) {
        ChineseUi = c.chinese ? 1 : 0;
        Seen s;
        show("text", c.type, 0, Ending::Escape, &s);
        const std::string what = "type " + std::to_string(c.type) + (c.chinese ? " cn" : " en");
        ASSERT_TRUE(s.shown) << what;
        EXPECT_EQ(s.okVisible, c.ok) << what;
        EXPECT_EQ(s.cancelVisible, c.cancel) << what;
        if (c.ok) {
            EXPECT_EQ(s.okText, QString::fromUtf16(c.okText)) << what;
        }
        if (c.cancel) {
            EXPECT_EQ(s.cancelText, QString::fromUtf16(c.cancelText)) << what;
        }
        switch (c.layout) {
            case Case::Template:
                EXPECT_EQ(s.okRect, s.okTemplateRect) << what;
                EXPECT_EQ(s.cancelRect, s.cancelTemplateRect) << what;
                break;
            case Case::OkCentred:
                EXPECT_EQ(s.okRect.left(), (s.clientWidth - s.okRect.width()) / 2) << what;
                EXPECT_EQ(s.okRect.top(), s.okTemplateRect.top()) << what;
                EXPECT_EQ(s.okRect.size(), s.okTemplateRect.size()) << what;
                break;
            case Case::CancelCentred:
                EXPECT_EQ(s.cancelRect.left(), (s.clientWidth - s.cancelRect.width()) / 2) << what;
                EXPECT_EQ(s.cancelRect.top(), s.cancelTemplateRect.top()) << what;
                break;
        }
    }
}

TEST_F(MessageBoxTest, CaptionByCodeAndLanguage) {
    struct Case {
        int code;
        bool chinese;
        const char16_t* caption;
    };
    const Case cases[] = {
        {0, true, u"KQ715"},  // the application title
        {2000, true, u"提示"},
        {2000, false, u"Prompting"},
        {2001, true, u"警告"},
        {2001, false, u"Warning"},
        {-2, false, u"提示"},  // fixed captions follow the caller, not
                               // the language
        {-3, true, u"Prompting"},
        {-4, false, u"警告"},
        {-5, true, u"Warning"},
        {90000, true, u"KQ715"},  // other codes keep the caption
    };
    for (const Case& c : cases) {
        ChineseUi = c.chinese ? 1 : 0;
        Seen s;
        show("text", MB_OK, c.code, Ending::Escape, &s);
        EXPECT_EQ(s.caption, QString::fromUtf16(c.caption))
            << c.code << (c.chinese ? " cn" : " en");
    }

    // Built directly: the help box keeps its own caption; SetParams takes the window title.
    Seen help;
    whenBoxOpens([&](CMessageBox* box) {
        help = look(box);
        end(box, Ending::ClickCancel);
    });
    CMessageBox helpBox("没有发现帮助文件!", 6, "帮助", 0);
    EXPECT_EQ(helpBox.DoModal(), IDCANCEL);
    EXPECT_EQ(help.caption, "帮助");
    EXPECT_EQ(help.text, "没有发现帮助文件!");

    for (int code : {0, -3}) {
        Seen s;
        whenBoxOpens([&](CMessageBox* box) {
            s = look(box);
            end(box, Ending::ClickOk);
        });
        CMessageBox box(nullptr);
        box.SetParams("Whether the reset All EQ?", MB_YESNO, "ignored", code);
        EXPECT_EQ(box.DoModal(), IDYES);
        EXPECT_EQ(box.GetResult(), IDYES);
        EXPECT_EQ(s.caption, code == 0 ? "KQ715" : "Prompting");
    }
}

TEST_F(MessageBoxTest, TextIsCentredAndShownAsWritten) {
    Seen s;
    show("No link L&R output !", MB_OK, -3, Ending::ClickOk, &s);
    EXPECT_EQ(s.text, "No link L&R output !");
    EXPECT_TRUE(s.textAlignment & Qt::AlignHCenter);

    show(ConnectFailUsbCn, MB_OK, 0, Ending::ClickOk, &s);
    EXPECT_EQ(s.text, ConnectFailUsbCn) << "both lines";
}

// Every line of a text lies inside its label, whose text keeps clear of the box's edges and of
// the buttons: the longest questions a way back asks (the most changes it can count) and a
// path that cannot wrap, in both languages.
TEST_F(MessageBoxTest, TheTextFitsItsLabelClearOfTheEdges) {
    const int most = MostChanges();
    ASSERT_GE(most, 100) << "a count of three digits at least";
    struct Case {
        bool chinese;
        QString text;
        unsigned type;
    };
    const Case cases[] = {
        {false, PutBackQuestion(most, false), MB_YESNO | MB_DEFBUTTON2},
        {true, PutBackQuestion(most, true), MB_YESNO | MB_DEFBUTTON2},
        {false, PutBackQuestion(1, false), MB_YESNO | MB_DEFBUTTON2},
        {true, PutBackQuestion(1, true), MB_YESNO | MB_DEFBUTTON2},
        {false, OtherSettingsShown(false), MB_OK},
        {true, OtherSettingsShown(true), MB_OK},
        {false, NotWritten(most, false), MB_OK},
        {true, NotWritten(most, true), MB_OK},
        {false, NotWritten(1, false), MB_OK},
        {false, kHelpUnopenedEn, 6},
        {false, QStringLiteral("Not connected to device!"), MB_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        ChineseUi = c.chinese ? 1 : 0;
        bool looked = false;
        whenBoxOpens([&](CMessageBox* box) {
            looked = true;
            auto* label = box->item(CMessageBox::TextControlId)->widgetAs<QLabel>();
            ASSERT_EQ(label->text(), c.text);
            const QRect inner(label->mapTo(box, label->contentsRect().topLeft()),
                              label->contentsRect().size());
            const QFontMetrics metrics(label->font());
            const QRect laidOut =
                metrics.boundingRect(inner, Qt::TextWordWrap | Qt::AlignHCenter, c.text);
            EXPECT_TRUE(inner.contains(laidOut))
                << "text " << laidOut.width() << " x " << laidOut.height() << " in "
                << inner.width() << " x " << inner.height();
            // The label's own layout, as it draws the text, needs no more height than it has.
            EXPECT_LE(label->heightForWidth(label->width()), label->height());
            // A margin of an average character at least at each edge of the box.
            const int margin = box->baseUnits().width();
            EXPECT_GE(inner.left(), margin);
            EXPECT_GE(box->width() - 1 - inner.right(), margin);
            for (int id : {IDOK, IDCANCEL}) {
                DialogItem* button = box->item(id);
                if (!button || !button->isVisible()) continue;
                EXPECT_LT(inner.bottom(), button->geometry().top()) << "button " << id;
                EXPECT_TRUE(box->rect().contains(button->geometry())) << "button " << id;
            }
            end(box, Ending::Escape);
        });
        ShowMessageBox(nullptr, c.text, {}, c.type, 0, 0);
        EXPECT_TRUE(looked);
    }
}

// A path in a message is there to be used: the user drags over the text and copies it, and the
// box still ends by its keys afterwards.
TEST_F(MessageBoxTest, TheTextCanBeSelectedAndCopied) {
    const QString path = QStringLiteral("/opt/kq715/help/EN_Help.html");
    for (const auto& [type, key, result] :
         {std::tuple{6u, Qt::Key_Escape, IDCANCEL}, std::tuple{0u, Qt::Key_Return, IDOK}}) {
        SCOPED_TRACE(type);
        QApplication::clipboard()->clear();
        QString selected;
        whenBoxOpens([&](CMessageBox* box) {
            ASSERT_TRUE(QTest::qWaitForWindowActive(box));
            auto* label = box->item(CMessageBox::TextControlId)->widgetAs<QLabel>();
            // The text's one line, centred across the top of the label: dragged over from just
            // left of its first character to just past its last.
            const QFontMetrics metrics(label->font());
            const int width = metrics.horizontalAdvance(path);
            const int left = (label->width() - width) / 2;
            const int y = metrics.height() / 2;
            const QPoint from(std::max(0, left - 2), y);
            const QPoint to(std::min(label->width() - 1, left + width + 2), y);
            QTest::mousePress(label, Qt::LeftButton, {}, from);
            QTest::mouseMove(label, (from + to) / 2);
            QTest::mouseMove(label, to);
            QTest::mouseRelease(label, Qt::LeftButton, {}, to);
            selected = label->selectedText();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
            QTest::keyClick(QApplication::focusWidget(), key);
            // A box the key left open fails the test instead of hanging it.
            QTimer::singleShot(2000, box, [box] { box->endDialog(99); });
        });
        CMessageBox box(path, type, QStringLiteral("Help"), 0);
        EXPECT_EQ(box.DoModal(), result);
        EXPECT_EQ(selected, path);
        EXPECT_EQ(QApplication::clipboard()->text(), path);
    }
}

// The text is read and copied, never typed in: a click on it gives it the focus for the copy
// keys but draws no text cursor there, and the keys that move or extend a cursor select nothing.
TEST_F(MessageBoxTest, AClickOnTheTextShowsNoTextCursor) {
    const QString text = QStringLiteral("Connection failure!");
    bool checked = false;
    whenBoxOpens([&](CMessageBox* box) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(box));
        auto* label = box->item(CMessageBox::TextControlId)->widgetAs<QLabel>();
        EXPECT_EQ(label->textInteractionFlags(), Qt::TextSelectableByMouse);
        const QImage before = label->grab().toImage();
        // A click in the middle of the text's line, without a drag.
        const QPoint at(label->width() / 2, QFontMetrics(label->font()).height() / 2);
        QTest::mouseClick(label, Qt::LeftButton, {}, at);
        EXPECT_TRUE(label->hasFocus()) << "the copy keys reach it";
        // A drawn cursor would be the only change on the label right after the click.
        EXPECT_EQ(label->grab().toImage(), before);
        for (const auto& [key, modifiers] :
             {std::pair{Qt::Key_End, Qt::ShiftModifier}, std::pair{Qt::Key_Home, Qt::ShiftModifier},
              std::pair{Qt::Key_Right, Qt::ShiftModifier}}) {
            QTest::keyClick(label, key, modifiers);
            EXPECT_TRUE(label->selectedText().isEmpty()) << key;
        }
        EXPECT_EQ(label->text(), text);
        checked = true;
        box->item(IDOK)->click();
    });
    CMessageBox box(text, MB_OK, QStringLiteral("Warning"), 0);
    EXPECT_EQ(box.DoModal(), IDOK);
    EXPECT_TRUE(checked);
}

TEST_F(MessageBoxTest, ResultOfEveryEnding) {
    struct Case {
        unsigned type;
        Ending ending;
        int result;
    };
    const Case cases[] = {
        {0, Ending::ClickOk, IDOK},
        {0, Ending::Enter, IDOK},
        {0, Ending::Escape, IDOK},
        {0, Ending::Close, IDOK},
        {0, Ending::Timer, IDOK},
        {1, Ending::ClickOk, IDOK},
        {1, Ending::ClickCancel, IDCANCEL},
        {1, Ending::Enter, IDOK},
        {1, Ending::Escape, IDCANCEL},
        {1, Ending::Close, IDCANCEL},
        {1, Ending::Timer, IDCANCEL},
        {4, Ending::ClickOk, IDYES},
        {4, Ending::ClickCancel, IDNO},
        {4, Ending::Enter, IDYES},
        {4, Ending::Escape, IDNO},
        {4, Ending::Close, IDNO},
        {4, Ending::Timer, IDNO},
        // The second button the default: Enter, Escape and the close box all give its answer.
        {MB_YESNO | MB_DEFBUTTON2, Ending::ClickOk, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, Ending::Enter, IDNO},
        {MB_YESNO | MB_DEFBUTTON2, Ending::EnterWithoutFocus, IDNO},
        {MB_YESNO | MB_DEFBUTTON2, Ending::Escape, IDNO},
        {MB_YESNO | MB_DEFBUTTON2, Ending::Close, IDNO},
        {MB_OKCANCEL | MB_DEFBUTTON2, Ending::Enter, IDCANCEL},
        {MB_OKCANCEL | MB_DEFBUTTON2, Ending::ClickOk, IDOK},
        {6, Ending::ClickCancel, IDCANCEL},
        {6, Ending::Enter, IDCANCEL},              // the focused Quit button
        {6, Ending::EnterWithoutFocus, IDCANCEL},  // the hidden control 1: quits too
        {6, Ending::Escape, IDCANCEL},
        {6, Ending::Close, IDCANCEL},
        {6, Ending::Timer, IDCANCEL},
        // The table leaves these to the way the box ended.
        {0x10, Ending::ClickOk, IDOK},
        {0x10, Ending::ClickCancel, IDCANCEL},
        {0x10, Ending::Timer, IDOK},
        {3, Ending::Escape, IDCANCEL},
    };
    for (const Case& c : cases) {
        const int code = c.ending == Ending::Timer ? 2000 : -2;
        Seen s;
        EXPECT_EQ(show("text", c.type, code, c.ending, &s), c.result)
            << "type " << c.type << ", " << name(c.ending);
        EXPECT_TRUE(s.shown);
    }
}

TEST_F(MessageBoxTest, SelfClosingOnTheScaledClock) {
    // Under the test clock (0.01) a 2000 ms box lasts about 20 ms of real time.
    for (auto [type, code, result] : {std::tuple{0u, 2000, IDOK}, std::tuple{4u, 2001, IDNO}}) {
        QElapsedTimer t;
        t.start();
        Seen s;
        EXPECT_EQ(show("notice", type, code, Ending::Timer, &s), result) << code;
        const double expected = code * Clock::scale();
        EXPECT_TRUE(s.shown);
        EXPECT_GE(t.elapsed(), static_cast<qint64>(expected * 0.9)) << code;
    }

    // The negative codes read as periods beyond the longest timer: the box waits for the user.
    EXPECT_EQ(CMessageBox::ClosePeriodMs(-2),
              static_cast<unsigned>(std::round(0x7FFFFFFF * Clock::scale())));
    EXPECT_EQ(CMessageBox::ClosePeriodMs(2000), 20u);
    bool stillOpen = false;
    whenBoxOpens([&](CMessageBox* box) {
        QTest::qWait(100);  // five times a 2000 box's life
        stillOpen = box->isVisible() && !box->isEnded();
        end(box, Ending::ClickCancel);
    });
    EXPECT_EQ(ShowMessageBox(nullptr, "question", {}, MB_YESNO, 0, -3), IDNO);
    EXPECT_TRUE(stillOpen);
}

TEST_F(MessageBoxTest, ABoxClosedFirstLeavesNoTimerAndNoKeyIsFaked) {
    KeyCounter counter;
    whenBoxOpens([](CMessageBox* box) { box->item(IDOK)->click(); });
    CMessageBox box("Sure?", MB_OKCANCEL, WindowTitle, 2000);
    EXPECT_EQ(box.DoModal(), IDOK);
    EXPECT_FALSE(box.hasTimer(CMessageBox::CloseTimerId));
    QTest::qWait(50);  // past the 20 ms the timer would have run
    EXPECT_EQ(box.GetResult(), IDOK);

    // A box that closes itself ends directly: no key reaches any window.
    EXPECT_EQ(show("notice", MB_OK, 2000, Ending::Timer), IDOK);
    EXPECT_EQ(counter.keys, 0);
}

TEST_F(MessageBoxTest, ScriptedAnswersShowNothing) {
    bool shown = false;
    QTimer* watch = whenBoxOpens([&](CMessageBox* box) {
        shown = true;
        end(box, Ending::Escape);
    });
    ScriptedAnswers::push(ScriptedAnswers::KindMessageBox, IDYES);
    ScriptedAnswers::push(ScriptedAnswers::KindMessageBox, IDNO);
    EXPECT_EQ(ShowMessageBox(nullptr, "a", {}, MB_YESNO, 0, -2), IDYES);
    CMessageBox direct("b", MB_YESNO, WindowTitle, 0);
    EXPECT_EQ(direct.DoModal(), IDNO);
    EXPECT_EQ(direct.GetResult(), IDNO);
    EXPECT_EQ(ScriptedAnswers::pending(ScriptedAnswers::KindMessageBox), 0);
    EXPECT_FALSE(direct.isVisible());
    QTest::qWait(10);
    EXPECT_FALSE(shown);
    delete watch;
}

TEST_F(MessageBoxTest, ABoxAskedForByAnotherThreadShowsOnTheUserInterfaceThread) {
    InitMessageBox();
    QThread* uiThread = QThread::currentThread();
    QThread* shownOn = nullptr;
    Seen seen;
    whenBoxOpens([&](CMessageBox* box) {
        shownOn = QThread::currentThread();
        seen = look(box);
        box->item(IDOK)->click();
    });
    auto result = std::async(std::launch::async, [] {
        return ShowMessageBox(nullptr, "Update file error!", {}, MB_YESNO, 0, -3);
    });
    // The user-interface thread waits the way it waits for any worker.
    ASSERT_TRUE(waitServicingSends(result, 1'000'000));
    EXPECT_EQ(result.get(), IDYES);
    EXPECT_EQ(shownOn, uiThread);
    EXPECT_EQ(seen.text, "Update file error!");
    EXPECT_EQ(seen.caption, "Prompting");

    // Scripted answers reach such boxes too.
    ScriptedAnswers::push(ScriptedAnswers::KindMessageBox, IDNO);
    auto scripted =
        std::async(std::launch::async, [] { return DoMessageBox("again?", MB_YESNO, -3); });
    ASSERT_TRUE(waitServicingSends(scripted, 1'000'000));
    EXPECT_EQ(scripted.get(), IDNO);

    // With the user interface gone, a worker's box counts as closed rather than hanging.
    ReleaseMessageBox();
    auto orphan = std::async(std::launch::async, [] { return DoMessageBox("late", MB_YESNO, -3); });
    EXPECT_EQ(orphan.get(), IDNO);
}

TEST_F(MessageBoxTest, LowerLayersReachTheBoxOnceStarted) {
    InitMessageBox();
    ChineseUi = 0;
    Seen seen;
    whenBoxOpens([&](CMessageBox* box) {
        seen = look(box);
        end(box, Ending::Enter);
    });
    std::uint8_t field[4] = {'a', 'b', 0, 0};
    EXPECT_FALSE(StringToFixedField(field, 4, "toolong"));
    EXPECT_EQ(seen.text, CharLenErrorText);
    EXPECT_EQ(seen.caption, "Prompting");

    whenBoxOpens([&](CMessageBox* box) {
        seen = look(box);
        end(box, Ending::ClickCancel);
    });
    EXPECT_EQ(
        AfxMessageBox("Data exception, do you want to restore the default data?", MB_YESNO, -2),
        IDNO);
    EXPECT_EQ(seen.caption, "提示");
    EXPECT_EQ(seen.okText, "YES");
}

TEST_F(MessageBoxTest, ScreensInBothLanguages) {
    const QString folder = QCoreApplication::applicationDirPath() + "/screens";
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Shot {
        const char* file;
        bool chinese;
        QString text;
        unsigned type;
        int code;
    };
    const Shot shots[] = {
        {"messagebox_cn.png", true, PeqToGeqQuestionCn, MB_YESNO, -2},
        {"messagebox_en.png", false, PeqToGeqQuestion, MB_YESNO, -3},
        {"messagebox_notice_cn.png", true, ConnectFailUsbCn, MB_OK, 2000},
        {"messagebox_notice_en.png", false, QStringLiteral("Not connected to device!"), MB_OK,
         2000},
        // The message of a firmware update cut part way: what happened, and what to do.
        {"messagebox_update_cut_cn.png", true, QStringLiteral("固件更新失败\n设备异常 请更新固件!"),
         MB_OK, 2001},
        {"messagebox_update_cut_en.png", false,
         QStringLiteral("The firmware update failed\nPlease Update the Firmware!"), MB_OK, 2001},
        // A help file that nothing on the desktop opens: where it lies, to be copied.
        {"messagebox_help_unopened_cn.png", true,
         QStringLiteral("无法打开帮助文件。帮助文件位于:\n/usr/local/share/kq715-tuner/help/"
                        "CH_Help.html"),
         6, 0},
        {"messagebox_help_unopened_en.png", false, kHelpUnopenedEn, 6, 0},
        // A way back that found other settings, with the most changes it can count (No the
        // default), with one, and with none.
        {"messagebox_put_back_cn.png", true, PutBackQuestion(MostChanges(), true),
         MB_YESNO | MB_DEFBUTTON2, -2},
        {"messagebox_put_back_en.png", false, PutBackQuestion(MostChanges(), false),
         MB_YESNO | MB_DEFBUTTON2, -3},
        {"messagebox_put_back_one_cn.png", true, PutBackQuestion(1, true), MB_YESNO | MB_DEFBUTTON2,
         -2},
        {"messagebox_put_back_one_en.png", false, PutBackQuestion(1, false),
         MB_YESNO | MB_DEFBUTTON2, -3},
        {"messagebox_other_settings_cn.png", true, OtherSettingsShown(true), MB_OK, -2},
        {"messagebox_other_settings_en.png", false, OtherSettingsShown(false), MB_OK, -3},
        // The processor now connected on another connection: how many changes it did not get.
        {"messagebox_not_written_cn.png", true, NotWritten(MostChanges(), true), MB_OK, -2},
        {"messagebox_not_written_en.png", false, NotWritten(MostChanges(), false), MB_OK, -3},
    };
    for (const Shot& shot : shots) {
        ChineseUi = shot.chinese ? 1 : 0;
        QImage picture;
        whenBoxOpens([&](CMessageBox* box) {
            // As the user sees it: active, its focused button marked.
            EXPECT_TRUE(QTest::qWaitForWindowActive(box)) << shot.file;
            // Offscreen windows have no frame: the caption is drawn above the client area.
            const QPixmap client = box->grab();
            const int bar = 24;
            picture = QImage(client.width(), client.height() + bar, QImage::Format_RGB32);
            QPainter p(&picture);
            p.fillRect(QRect(0, 0, client.width(), bar), QColor(0x14, 0x16, 0x18));
            p.setPen(QColor(0xe6, 0xe8, 0xeb));
            p.setFont(box->font());
            p.drawText(QRect(8, 0, client.width() - 16, bar), Qt::AlignVCenter | Qt::AlignLeft,
                       box->windowTitle());
            p.drawText(QRect(8, 0, client.width() - 16, bar), Qt::AlignVCenter | Qt::AlignRight,
                       QStringLiteral("✕"));
            p.drawPixmap(0, bar, client);
            p.end();
            end(box, Ending::Escape);
        });
        ShowMessageBox(nullptr, shot.text, {}, shot.type, 0, shot.code);
        ASSERT_FALSE(picture.isNull()) << shot.file;
        EXPECT_TRUE(picture.save(folder + "/" + shot.file)) << shot.file;
    }
}
