// Dialogs built from templates: dialog units to pixels by the template font's base units, the
// plain controls by class, binding a control class by id, and how a modal dialog ends.
#include "platform/Dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

using namespace platform;

namespace {

// Adds WS_CHILD and WS_VISIBLE to whatever style is given, so a hidden control has to lose
// WS_VISIBLE after it is made.
DialogControl control(int id, const char* cls, LangText text, QRect rect, std::uint32_t style) {
    DialogControl c;
    c.id = id;
    c.className = QString::fromLatin1(cls);
    c.text = std::move(text);
    c.rect = rect;
    c.style = style | WS_CHILD | WS_VISIBLE;
    return c;
}

// A small pop-up in Arial 8: OK (default), Cancel, a label, an edit, a check box, a combo box,
// a hidden and a disabled button and a custom control.
DialogTemplate sampleTemplate() {
    DialogTemplate t;
    t.id = 900;
    t.fontFace = "Arial";
    t.fontPointSize = 8;
    t.caption = LangText("样例", "Sample");
    t.size = QSize(200, 100);
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    // The order matters: the Tab test expects Cancel to follow OK, and the line after the list
    // picks a control by its index.
    t.controls = {
        control(3, "Edit", LangText(""), QRect(10, 30, 80, 12), WS_TABSTOP | WS_BORDER),
        control(IDOK, "Button", LangText("确定", "OK"), QRect(37, 75, 50, 14),
                BS_DEFPUSHBUTTON | WS_TABSTOP),
        control(IDCANCEL, "Button", LangText("取消", "Cancel"), QRect(101, 75, 50, 14), WS_TABSTOP),
        control(1001, "Static", LangText("L&R &&"), QRect(-1, 5, 184, 20), SS_CENTER),
        control(1002, "Button", LangText("Check"), QRect(100, 30, 60, 10),
                BS_AUTOCHECKBOX | WS_TABSTOP),
        control(1003, "ComboBox", LangText(""), QRect(10, 50, 80, 60),
                CBS_DROPDOWNLIST | WS_TABSTOP),
        control(1004, "Button", LangText("Hidden"), QRect(0, 0, 10, 10), WS_TABSTOP),
        control(1005, "Button", LangText("Off"), QRect(20, 0, 10, 10), WS_TABSTOP | WS_DISABLED),
        control(1006, "MyGraph", LangText(""), QRect(160, 45, 30, 20), 0),
    };
    // Index 6 is control 1004, the button the tests expect to be hidden.
    t.controls[6].style &= ~WS_VISIBLE;
    return t;
}

// Records the commands it gets; runs a hook at the end of initialisation.
class SampleDialog : public Dialog {
public:
    explicit SampleDialog(DialogTemplate t = sampleTemplate(), Language lang = Language::English)
        : Dialog(std::move(t), nullptr, lang) {}
    std::function<void(SampleDialog*)> onInit;
    struct Command {
        unsigned id;
        unsigned code;
    };
    std::vector<Command> commands;

protected:
    // The controls already exist when the hook runs, so it can bind, disable or fetch them, or end
    // the dialog before it is shown.
    bool onInitDialog() override {
        if (onInit) onInit(this);
        return true;
    }
    // The command is recorded and then passed on to the base class, so recording does not replace
    // the dialog's own handling.
    bool onCommand(unsigned id, unsigned code, LPARAM l) override {
        commands.push_back({id, code});
        return Dialog::onCommand(id, code, l);
    }
};

// The strong focus policy lets Tab reach this window, which the bind test needs once it stands in
// for the Cancel button.
class Graph : public Window {
public:
    explicit Graph(QWidget* parent) : Window(parent) { setFocusPolicy(Qt::StrongFocus); }
};

// Runs the dialog modally; `act` runs once the dialog is up.
int runModal(Dialog& dialog, const std::function<void()>& act) {
    // The timer is armed before doModal blocks and fires once events are processed, so act finds
    // the dialog up and active. The act has to end the dialog, or doModal would keep waiting.
    QTimer::singleShot(0, &dialog, [&dialog, act] {
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        act();
    });
    return dialog.doModal();
}

// The key goes to the focused widget, as a real key press would, so a test chooses the receiver
// with setFocus first. With no focus it goes to the dialog itself.
void pressKey(Dialog& dialog, Qt::Key key) {
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target ? target : &dialog, key);
}

}  // namespace

TEST(DialogUnits, Arial8HasTheBaseUnitsTheMainFormWasLaidOutWith) {
    const QSize base = Dialog::baseUnits("Arial", 8);
    EXPECT_EQ(base, QSize(6, 14));
    // The main view's form, 856 x 418 units, fills the 1284 x 732 child frame.
    EXPECT_EQ(Dialog::dluToPixels(QRect(0, 0, 856, 418), base), QRect(0, 0, 1284, 732));
}

TEST(DialogUnits, RasterFacesKeepTheirBitmapMetrics) {
    EXPECT_EQ(Dialog::baseUnits("MS Sans Serif", 8), QSize(6, 13));
    EXPECT_EQ(Dialog::baseUnits("System", 10), QSize(8, 16));
}

TEST(DialogUnits, LargerFontsNeverGiveSmallerUnits) {
    QSize previous(0, 0);
    // Starting from a zero size lets the first font pass; after that each size is compared with
    // the one a point smaller. Equal units are allowed, since neighbouring sizes may round to the
    // same pixels.
    for (int pt = 6; pt <= 16; ++pt) {
        const QSize base = Dialog::baseUnits("Arial", pt);
        EXPECT_GE(base.width(), previous.width()) << pt;
        EXPECT_GE(base.height(), previous.height()) << pt;
        EXPECT_GT(base.width(), 0);
        previous = base;
    }
}

TEST(DialogUnits, ConversionRoundsHalfAwayFromZeroPerCoordinate) {
    // With this base, x and width are multiplied by 1.5, y and height by 1.75. In the last case 3,
    // 4, 2, 1 become 4.5, 7, 3 and 1.75, hence 5, 7, 3, 2.
    const QSize base(6, 14);
    struct Case {
        QRect dlu;
        QRect pixels;
    };
    const Case cases[] = {
        {QRect(1, 68, 854, 350), QRect(2, 119, 1281, 613)},  // 1.5 -> 2, 612.5 -> 613
        {QRect(-1, 25, 184, 27), QRect(-2, 44, 276, 47)},    // -1.5 -> -2
        {QRect(3, 4, 2, 1), QRect(5, 7, 3, 2)},
    };
    for (const Case& c : cases) EXPECT_EQ(Dialog::dluToPixels(c.dlu, base), c.pixels) << c.dlu.x();
    // MapDialogRect converts the edges, not the size: 1..3 is 2..5 pixels wide 3.
    EXPECT_EQ(Dialog::mapDialogRect(CRect(1, 0, 3, 8), base), CRect(2, 0, 5, 14));
}

TEST(Dialog, BuildsThePlainControlsOfTheTemplate) {
    SampleDialog dialog(sampleTemplate(), Language::Chinese);
    ASSERT_TRUE(dialog.create());
    const QSize base = dialog.baseUnits();
    // Adding half the divisor before the integer division rounds to nearest. With a 6 by 14 base
    // this gives 1202 / 4 = 300 and 1404 / 8 = 175.
    EXPECT_EQ(dialog.size(), QSize((200 * base.width() + 2) / 4, (100 * base.height() + 4) / 8));
    EXPECT_EQ(dialog.windowTitle(), "样例");
    EXPECT_TRUE(dialog.isWindow());

    DialogItem* ok = dialog.item(IDOK);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->geometry(), Dialog::dluToPixels(QRect(37, 75, 50, 14), base));
    ASSERT_NE(ok->widgetAs<QPushButton>(), nullptr);
    EXPECT_EQ(ok->widgetAs<QPushButton>()->text(), "确定");
    EXPECT_NE(dialog.item(1002)->widgetAs<QCheckBox>(), nullptr);
    EXPECT_NE(dialog.item(3)->widgetAs<QLineEdit>(), nullptr);

    // A drop-down combo box is one line tall; its template height is its list's.
    const QRect combo = dialog.item(1003)->geometry();
    EXPECT_LT(combo.height(), Dialog::dluToPixels(QRect(10, 50, 80, 60), base).height());
    EXPECT_EQ(combo.topLeft(), Dialog::dluToPixels(QRect(10, 50, 80, 60), base).topLeft());

    // A label shows '&' as the system's statics do; SS_NOPREFIX shows the text as written.
    DialogItem* label = dialog.item(1001);
    // A single '&' only marks the next letter and disappears, while a doubled one shows as one
    // '&'.
    EXPECT_EQ(label->widgetAs<QLabel>()->text(), "LR &");
    EXPECT_TRUE(label->widgetAs<QLabel>()->alignment() & Qt::AlignHCenter);
    label->modifyStyle(0, SS_NOPREFIX);
    EXPECT_EQ(label->widgetAs<QLabel>()->text(), "L&R &&");
    // The item keeps the text as the template wrote it; only what the label shows depends on the
    // style, so the style can change later without losing the markers.
    EXPECT_EQ(label->text(), "L&R &&");

    // The dialog has been created but not shown, so isVisible would be false for every control.
    // isVisibleTo asks whether this one would appear along with the dialog.
    EXPECT_FALSE(dialog.item(1004)->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.item(1005)->isEnabled());
    ASSERT_NE(dialog.item(1006), nullptr);
    EXPECT_EQ(dialog.item(1006)->widget(), nullptr) << "a custom control waits for its class";
    EXPECT_EQ(dialog.item(4242), nullptr);
}

TEST(Dialog, BindReplacesAControlInItsPlaceAndTabPosition) {
    SampleDialog dialog;
    Graph* graph = nullptr;
    // Binding happens during initialisation, inside create(), so the checks below see the finished
    // exchange.
    dialog.onInit = [&graph](SampleDialog* d) { graph = d->bind<Graph>(IDCANCEL); };
    ASSERT_TRUE(dialog.create());
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(dialog.child(IDCANCEL), graph);
    EXPECT_EQ(dialog.item(IDCANCEL), nullptr) << "the plain button is gone";
    EXPECT_EQ(graph->ctrlId(), IDCANCEL);
    // The template rectangle can still be looked up by id after the plain control has been
    // replaced.
    EXPECT_EQ(graph->geometry(), dialog.controlRect(IDCANCEL));
    EXPECT_EQ(graph->windowTitle(), "Cancel");
    EXPECT_TRUE(graph->isVisibleTo(&dialog));
    EXPECT_EQ(graph->parentWindow(), &dialog);

    // Tab order stays the template's: Tab from OK goes to the bound control.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.item(IDOK)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), graph);

    // An unknown id gives null and a null window is refused, so neither call replaces a control.
    EXPECT_EQ(dialog.bind<Graph>(4242), nullptr);
    EXPECT_FALSE(dialog.adopt(IDOK, nullptr));
}

TEST(Dialog, PlainControlsReportToTheDialog) {
    SampleDialog dialog;
    ASSERT_TRUE(dialog.create());
    dialog.item(1002)->click();
    dialog.item(1005)->click();  // disabled: nothing
    // One character makes one EN_CHANGE, which together with the check box click gives the two
    // commands expected.
    QTest::keyClicks(dialog.item(3)->widget(), "7");
    ASSERT_EQ(dialog.commands.size(), 2u);
    EXPECT_EQ(dialog.commands[0].id, 1002u);
    EXPECT_EQ(dialog.commands[0].code, BN_CLICKED);
    EXPECT_EQ(dialog.commands[1].id, 3u);
    EXPECT_EQ(dialog.commands[1].code, EN_CHANGE);
    EXPECT_EQ(dialog.itemText(3), "7");
    EXPECT_FALSE(dialog.isEnded());
}

TEST(Dialog, ModalEndings) {
    // Each case pairs a way of ending the dialog with the code doModal must return; 42 shows that
    // endDialog is not limited to the button ids.
    struct Case {
        const char* name;
        std::function<void(Dialog&)> act;
        int expected;
    };
    const Case cases[] = {
        {"OK button", [](Dialog& d) { d.item(IDOK)->click(); }, IDOK},
        {"Cancel button", [](Dialog& d) { d.item(IDCANCEL)->click(); }, IDCANCEL},
        {"Enter in an edit: the default button",
         [](Dialog& d) {
             // With the edit focused, no button takes Enter directly, so IDOK can only come from
             // the default button.
             d.item(3)->setFocus();
             pressKey(d, Qt::Key_Return);
         },
         IDOK},
        {"Enter on a focused button: that button",
         [](Dialog& d) {
             // Cancel is not the default button, so IDCANCEL shows that focus wins over the
             // default. This case also uses the keypad Enter, where the one above uses Return.
             d.item(IDCANCEL)->setFocus();
             pressKey(d, Qt::Key_Enter);
         },
         IDCANCEL},
        {"Escape", [](Dialog& d) { pressKey(d, Qt::Key_Escape); }, IDCANCEL},
        {"close box", [](Dialog& d) { d.close(); }, IDCANCEL},
        {"endDialog", [](Dialog& d) { d.endDialog(42); }, 42},
    };
    for (const Case& c : cases) {
        // A fresh dialog for every case keeps an earlier ending from affecting the next.
        SampleDialog dialog;
        EXPECT_EQ(runModal(dialog, [&] { c.act(dialog); }), c.expected) << c.name;
        EXPECT_FALSE(dialog.isVisible()) << c.name;
    }
}

TEST(Dialog, DisabledDefaultButtonTakesNoEnter) {
    SampleDialog dialog;
    dialog.onInit = [](SampleDialog* d) { d->item(IDOK)->setEnabled(false); };
    const int code = runModal(dialog, [&] {
        dialog.item(3)->setFocus();
        pressKey(dialog, Qt::Key_Return);
        // Enter must leave the dialog running. Escape then ends it, and its IDCANCEL differs from
        // the IDOK that the default button would have given.
        EXPECT_FALSE(dialog.isEnded());
        pressKey(dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(code, IDCANCEL);
}

TEST(Dialog, EndedWhileInitialisingNeverShows) {
    SampleDialog dialog;
    dialog.onInit = [](SampleDialog* d) { d->endDialog(7); };
    bool shown = false;
    QTimer::singleShot(0, &dialog, [&] { shown = dialog.isVisible(); });
    EXPECT_EQ(dialog.doModal(), 7);
    // If doModal returned without processing events, the timer is still pending; this lets it fire
    // while the dialog it refers to exists.
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown);
}

TEST(Dialog, ChildFormSitsInItsHost) {
    DialogTemplate t = sampleTemplate();
    // Replacing the whole style drops WS_POPUP, which is why this form is not a window of its own.
    t.style = WS_CHILD;
    // The host is declared first so that the form is destroyed before it. In the other order the
    // host would delete a child that lives on the stack.
    QWidget host;
    Dialog form(t, &host);
    ASSERT_TRUE(form.create());
    EXPECT_FALSE(form.isWindow());
    EXPECT_EQ(form.parentWidget(), &host);
    form.resize(102, 48);  // a host may size its forms
    EXPECT_EQ(form.size(), QSize(102, 48));
}

TEST(Dialog, InvalidTemplateBuildsNothing) {
    Dialog dialog(DialogTemplate{});
    EXPECT_FALSE(dialog.create());
    // No timer is needed to end this run: the call fails at once with -1, which is distinct from
    // the button codes.
    EXPECT_EQ(dialog.doModal(), -1);
}
