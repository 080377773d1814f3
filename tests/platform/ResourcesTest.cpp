// The look-up logic of platform::Resources over a folder of hand-made resource files.
#include "platform/Resources.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>

#include <memory>

using namespace platform;

namespace {

// Qt's message handler is a plain function with no user data, so it finds the running test's list
// through this pointer. While it is null, captureMessages drops what it gets.
QStringList* capturedWarnings = nullptr;

// Once installed, this takes the place of Qt's own output: warnings go to the list, and other
// message types are swallowed without being printed.
void captureMessages(QtMsgType type, const QMessageLogContext&, const QString& msg) {
    if (capturedWarnings && type == QtWarningMsg) capturedWarnings->append(msg);
}

// GoogleTest builds a new fixture object for each test, so the folder, the warning list and the
// Resources object start empty and nothing carries over from one test to the next.
class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // mkpath also makes the parents, so "skin/bitmap" creates "skin", where index.json goes.
        // QFile does not create folders, so without this step write() would fail to open its file.
        for (const char* sub : {"dialogs", "menus", "skin/bitmap", "skin/png"})
            QDir(dir.path()).mkpath(sub);
        // The list is in place before the handler is installed, and TearDown undoes the two in
        // reverse, so the handler is not left running with a pointer to a dead list.
        capturedWarnings = &warnings;
        previous = qInstallMessageHandler(captureMessages);
    }
    void TearDown() override {
        qInstallMessageHandler(previous);
        capturedWarnings = nullptr;
    }

    // Takes a path from the top of the test folder. The file is closed, and so flushed, when f
    // goes out of scope, which means a look-up right after this call sees the whole content. A
    // failed ASSERT here leaves only this helper; the test itself goes on.
    void write(const QString& relative, const QByteArray& content) {
        QFile f(dir.path() + "/" + relative);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Unlike write(), this takes a path relative to "skin", the same form that the "files" entries
    // of index.json use.
    void writeImage(const QString& relative, const QImage& image) {
        ASSERT_TRUE(image.save(dir.path() + "/skin/" + relative, "PNG"));
    }
    // Built at the first call and not in SetUp, so a test can put its files in place first. Later
    // calls return the same object, which the checks for "logged once" depend on.
    Resources& res() {
        if (!resources) resources = std::make_unique<Resources>(dir.path());
        return *resources;
    }

    // Members are destroyed in reverse order of declaration, so the Resources object goes first
    // and the folder it reads from is removed last.
    QTemporaryDir dir;
    QStringList warnings;
    // TearDown runs even if SetUp stopped at its first assertion. The null then makes
    // qInstallMessageHandler put back Qt's default handler.
    QtMessageHandler previous = nullptr;
    std::unique_ptr<Resources> resources;
};

QImage solid(QSize size, QColor colour) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels; the fill gives each of them a known value for the
    // later comparisons.
    image.fill(colour);
    return image;
}

}  // namespace

// One template mixes the forms a value can take: text as one string or by language, and style
// entries as names, a hex string or a number. The last check shows that a "comment" key and
// left-out keys, such as the text and style of control 3000, cause no warning.
TEST_F(ResourcesTest, TemplateReadsBackEveryField) {
    write("dialogs/200.json", R"({
        "comment": "a test dialog",
        "font": {"face": "Arial", "size": 9},
        "caption": {"cn": "链接", "en": "Link"},
        "size": [183, 78],
        "style": ["WS_POPUP", "WS_CAPTION", "DS_MODALFRAME", "0x4"],
        "exStyle": ["WS_EX_TOOLWINDOW"],
        "controls": [
            {"id": 1, "class": "Button", "text": "OK", "rect": [37, 56, 50, 14],
             "style": ["BS_DEFPUSHBUTTON", "WS_TABSTOP"]},
            {"id": 1001, "class": "Static", "text": {"cn": "文字", "en": "Text"},
             "rect": [-1, 25, 184, 27], "style": ["SS_CENTER"], "hidden": true, "disabled": true},
            {"id": 1798, "class": "Button", "text": "USB", "rect": [5, 6, 40, 10],
             "style": ["BS_AUTORADIOBUTTON", "WS_GROUP"]},
            {"id": 2818, "class": "Edit", "rect": [18, 17, 102, 16], "style": ["ES_PASSWORD", 1]},
            {"id": 3000, "class": "MFCGridCtrl", "rect": [0, 0, 10, 10]}
        ]
    })");
    const DialogTemplate t = res().dialogTemplate(200);
    ASSERT_TRUE(t.isValid());
    // The JSON holds no id. It comes from the number asked for, which is also the file's name.
    EXPECT_EQ(t.id, 200);
    EXPECT_EQ(t.fontFace, "Arial");
    EXPECT_EQ(t.fontPointSize, 9);
    EXPECT_EQ(t.caption.get(Language::Chinese), "链接");
    EXPECT_EQ(t.caption.get(Language::English), "Link");
    EXPECT_EQ(t.size, QSize(183, 78));
    // The entries are joined with OR, and the string "0x4" is read as a number, which is the value
    // of DS_3DLOOK.
    EXPECT_EQ(t.style, WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_3DLOOK);
    EXPECT_EQ(t.exStyle, WS_EX_TOOLWINDOW);
    EXPECT_FALSE(t.isChild());
    ASSERT_EQ(t.controls.size(), 5u);

    const DialogControl& ok = t.controls[0];
    EXPECT_EQ(ok.id, 1);
    EXPECT_EQ(ok.className, "Button");
    EXPECT_EQ(ok.text, LangText("OK"));
    EXPECT_EQ(ok.rect, QRect(37, 56, 50, 14));
    EXPECT_EQ(ok.kind(), ControlKind::PushButton);
    // The file says nothing of visible or enabled for this control, so both are the default;
    // control 1001 turns them off with "hidden" and "disabled".
    EXPECT_TRUE(ok.visible());
    EXPECT_TRUE(ok.enabled());
    EXPECT_TRUE(ok.tabStop());
    // The file lists only BS_DEFPUSHBUTTON and WS_TABSTOP for this control, so WS_CHILD has to be
    // supplied by the loading code.
    EXPECT_TRUE(ok.hasStyle(WS_CHILD | BS_DEFPUSHBUTTON));

    const DialogControl* text = t.control(1001);
    ASSERT_NE(text, nullptr);
    // A negative position is legal and must come through unchanged.
    EXPECT_EQ(text->rect, QRect(-1, 25, 184, 27));
    EXPECT_EQ(text->text.get(Language::Chinese), "文字");
    EXPECT_EQ(text->text.get(Language::English), "Text");
    EXPECT_FALSE(text->visible());
    EXPECT_FALSE(text->enabled());
    EXPECT_FALSE(text->tabStop());
    EXPECT_EQ(text->kind(), ControlKind::Static);

    EXPECT_EQ(t.control(1798)->kind(), ControlKind::RadioButton);
    EXPECT_TRUE(t.control(1798)->hasStyle(WS_GROUP));
    EXPECT_EQ(t.control(2818)->kind(), ControlKind::Edit);
    // The mask keeps the low 16 bits, where Windows puts the styles of one control class, and
    // drops shared ones such as WS_CHILD. The bare number 1 in the file is ES_CENTER, so 0x20 | 1
    // gives 0x21.
    EXPECT_EQ(t.control(2818)->style & 0xFFFF, unsigned(ES_PASSWORD | ES_CENTER));
    EXPECT_TRUE(t.control(2818)->text.isEmpty());
    // An unfamiliar class name does not make the template invalid; the control is kept and
    // reported as Custom.
    EXPECT_EQ(t.control(3000)->kind(), ControlKind::Custom);
    EXPECT_EQ(t.control(4242), nullptr);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// The button type is a number in the low bits, not a set of flags: BS_OWNERDRAW is 11, which
// contains both bits of BS_AUTOCHECKBOX, 3. kind() therefore has to compare the whole type, as
// testing single bits would mix the two up.
TEST_F(ResourcesTest, ButtonKindFollowsTheButtonType) {
    struct Case {
        std::uint32_t type;
        ControlKind kind;
    };
    const Case cases[] = {
        {BS_PUSHBUTTON, ControlKind::PushButton},     {BS_DEFPUSHBUTTON, ControlKind::PushButton},
        {BS_AUTOCHECKBOX, ControlKind::CheckBox},     {BS_3STATE, ControlKind::CheckBox},
        {BS_RADIOBUTTON, ControlKind::RadioButton},   {BS_GROUPBOX, ControlKind::GroupBox},
        {BS_OWNERDRAW, ControlKind::OwnerDrawButton},
    };
    for (const Case& c : cases) {
        DialogControl control;
        // Lower case on purpose: the templates write "Button", and both spellings must be taken as
        // the same class.
        control.className = "button";
        // WS_CHILD and BS_CENTER lie outside the type bits and must not change the answer.
        control.style = WS_CHILD | BS_CENTER | c.type;
        EXPECT_EQ(control.kind(), c.kind) << c.type;
    }
}

// A fault anywhere rejects the whole template, with a single warning that names both the id and
// the place of the fault.
TEST_F(ResourcesTest, BrokenTemplatesAreInvalidAndNamed) {
    struct Case {
        const char* json;
        const char* mentions;  // a part of the warning that points at the fault
    };
    // Each entry has one kind of fault: JSON cut off, a misspelt key or style name, too few
    // numbers, a fraction (10.5), a number too large for an int (1e30), a missing key, or an array
    // at the top level. Ignoring a key such as "hiden" would quietly leave the control visible, so
    // it has to be an error.
    const Case cases[] = {
        {R"({"font": {"face": "Arial", "size": 8}, "size": [10, 10], "controls": [)", "offset"},
        {R"({"font": {"face": "Arial", "size": 8}, "size": [10, 10], "controls": [
            {"id": 1, "class": "Button", "rect": [1, 2, 3, 4], "hiden": true}]})",
         "\"hiden\""},
        {R"({"font": {"face": "Arial", "size": 8}, "size": [10, 10], "style": ["WS_VISIBEL"]})",
         "WS_VISIBEL"},
        {R"({"font": {"face": "Arial", "size": 8}, "size": [10, 10], "controls": [
            {"id": 1, "class": "Button", "rect": [1, 2, 3]}]})",
         "controls[0].rect"},
        {R"({"font": {"face": "Arial", "size": 8}, "size": [10.5, 10]})", "size"},
        {R"({"font": {"face": "Arial", "size": 8}, "size": [1e30, 10]})", "size"},
        {R"({"size": [10, 10]})", "font"},
        {R"({"font": {"face": "Arial", "size": 8}, "size": [10, 10], "controls": [
            {"id": 1, "rect": [1, 2, 3, 4]}]})",
         "class"},
        {R"([1, 2, 3])", "object"},
    };
    // One Resources object serves the whole loop, so each case gets an id of its own. What the
    // object remembers of an earlier case can then neither answer nor silence this one.
    int id = 300;
    for (const Case& c : cases) {
        write(QStringLiteral("dialogs/%1.json").arg(id), c.json);
        warnings.clear();
        EXPECT_FALSE(res().dialogTemplate(id).isValid()) << c.json;
        // Fatal on purpose, since the next lines read warnings[0].
        ASSERT_EQ(warnings.size(), 1) << c.json;
        EXPECT_TRUE(warnings[0].contains(QString::number(id))) << warnings[0].toStdString();
        EXPECT_TRUE(warnings[0].contains(c.mentions)) << warnings[0].toStdString();
        ++id;
    }
}

// The steps build on each other: the menu is read, searched, edited and copied, and then turned
// into Qt actions. The menu edited by setText is the one that populate later works from.
TEST_F(ResourcesTest, MenuReadsBackAndCanBeEdited) {
    write("menus/112.json", R"({
        "items": [
            {"text": {"cn": "预置", "en": "Preset"}, "items": [
                {"id": 720, "text": {"cn": "加载", "en": "Load"}},
                {"separator": true},
                {"text": "More", "items": [
                    {"id": 730, "text": "Deep", "checked": true},
                    {"id": 731, "text": "Gray", "grayed": true}
                ]},
                {"id": 723, "text": {"en": "English only"}}
            ]},
            {"id": 999, "text": "Top"}
        ]
    })");
    Menu menu = res().menu(112);
    ASSERT_TRUE(menu.isValid());
    EXPECT_EQ(menu.resourceId(), 112);
    ASSERT_EQ(menu.count(), 2);
    const MenuItem& popup = menu.items()[0];
    EXPECT_TRUE(popup.isPopup());
    EXPECT_EQ(popup.text.get(Language::Chinese), "预置");
    ASSERT_EQ(popup.items.size(), 4u);
    EXPECT_EQ(popup.items[0].id, 720);
    EXPECT_EQ(popup.items[0].text.get(Language::English), "Load");
    EXPECT_TRUE(popup.items[1].separator);
    EXPECT_TRUE(popup.items[2].isPopup());
    // Fallback also works from English to Chinese: an item with no Chinese text shows its English
    // one.
    EXPECT_EQ(popup.items[3].text.get(Language::Chinese), "English only");

    // Commands are found at any depth; nested flags come through.
    ASSERT_NE(menu.findCommand(730), nullptr);
    EXPECT_TRUE(menu.findCommand(730)->checked);
    EXPECT_TRUE(menu.findCommand(731)->grayed);
    EXPECT_EQ(menu.findCommand(999)->text.get(Language::English), "Top");
    EXPECT_EQ(menu.findCommand(0), nullptr);  // separators and pop-ups are not commands
    EXPECT_EQ(menu.findCommand(4242), nullptr);

    // Item 731 sits two levels down, inside "More", so setText has to search as deep as
    // findCommand does. It returns false when no command has the id.
    EXPECT_TRUE(menu.setText(731, LangText("灰", "Grey")));
    EXPECT_EQ(menu.findCommand(731)->text.get(Language::English), "Grey");
    EXPECT_FALSE(menu.setText(4242, LangText("x")));

    // subMenu goes by position, not by command id.
    Menu sub = menu.subMenu(0);
    ASSERT_TRUE(sub.isValid());
    EXPECT_EQ(sub.count(), 4);
    // Removing an item moves the later ones up, so two calls with 0 take out "Load" and the
    // separator. Two items are left at positions 0 and 1, which makes 2 just past the end; it and
    // -1 are refused without changing the count.
    EXPECT_TRUE(sub.removeAt(0));
    EXPECT_TRUE(sub.removeAt(0));
    EXPECT_FALSE(sub.removeAt(2));
    EXPECT_FALSE(sub.removeAt(-1));
    EXPECT_EQ(sub.count(), 2);
    EXPECT_EQ(menu.subMenu(0).count(), 4) << "a sub-menu is a copy";
    EXPECT_FALSE(menu.subMenu(1).isValid()) << "position 1 is a command, not a pop-up";
    EXPECT_FALSE(menu.subMenu(7).isValid());

    QMenu qmenu;
    menu.subMenu(0).populate(&qmenu, Language::Chinese);
    const QList<QAction*> actions = qmenu.actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), "加载");
    // The command id travels in the action's data(), so a triggered action can be matched to its
    // command whatever language its text is in.
    EXPECT_EQ(actions[0]->data().toInt(), 720);
    EXPECT_TRUE(actions[1]->isSeparator());
    // Fatal on purpose, as the next line goes through this pointer.
    ASSERT_NE(actions[2]->menu(), nullptr);
    const QList<QAction*> nested = actions[2]->menu()->actions();
    ASSERT_EQ(nested.size(), 2);
    EXPECT_TRUE(nested[0]->isChecked());
    // The item was grayed in the file, and the earlier setText changed its text alone, so the flag
    // must still be there.
    EXPECT_FALSE(nested[1]->isEnabled());
    EXPECT_EQ(nested[1]->data().toInt(), 731);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(ResourcesTest, BrokenMenusAreInvalid) {
    // An entry is a separator, a command or a pop-up, and mixing them is an error: a separator
    // with an id and text, or a pop-up with an id. The others are a command without an id, "items"
    // that is not an array, and a misspelt top-level key.
    const char* cases[] = {
        R"({"items": [{"id": 1, "text": "a", "separator": true}]})",
        R"({"items": [{"text": "pop", "id": 5, "items": []}]})",
        R"({"items": [{"text": "no id"}]})",
        R"({"items": {"id": 1}})",
        R"({"item": []})",
    };
    int id = 500;
    for (const char* json : cases) {
        write(QStringLiteral("menus/%1.json").arg(id), json);
        warnings.clear();
        EXPECT_FALSE(res().menu(id).isValid()) << json;
        EXPECT_EQ(warnings.size(), 1) << json;
        ++id;
    }
}

// A plain string serves both languages, and a missing English text falls back to the Chinese one.
// In contrast to a dialog template, one bad key here does not spoil the table; the other entries
// still load.
TEST_F(ResourcesTest, StringsInBothLanguages) {
    // The raw string needs the x delimiter because the text of 6103 ends in (&O)", and a bracket
    // followed by a quote would end a plain raw string there.
    write("strings.json", R"x({
        "comment": "test table",
        "6103": "加载 电脑上场景文件(&O)",
        "7000": {"cn": "是", "en": "YES"},
        "7001": {"cn": "只有中文"},
        "seven": "not an id"
    })x");
    EXPECT_EQ(res().string(6103, Language::Chinese), "加载 电脑上场景文件(&O)");
    EXPECT_EQ(res().string(6103, Language::English), "加载 电脑上场景文件(&O)");
    EXPECT_EQ(res().string(7000, Language::Chinese), "是");
    // languageFor(false) has to select English for this to hold.
    EXPECT_EQ(res().string(7000, languageFor(false)), "YES");
    EXPECT_EQ(res().string(7001, Language::English), "只有中文");
    EXPECT_TRUE(res().hasString(7000));
    ASSERT_EQ(warnings.size(), 1) << "the bad key is reported once";
    EXPECT_TRUE(warnings[0].contains("seven"));

    warnings.clear();
    // The two look-ups and hasString all ask for the same id, and together they may leave only one
    // warning.
    EXPECT_TRUE(res().string(105, Language::English).isEmpty());
    EXPECT_TRUE(res().stringPair(105).isEmpty());
    EXPECT_FALSE(res().hasString(105));
    EXPECT_EQ(warnings.size(), 1) << "an unknown id is logged once";
}

// No file is written, so the string table, the cursor list and the skin index are all absent. Each
// look-up must still return a usable value instead of failing.
TEST_F(ResourcesTest, UnknownIdsGiveEmptyObjectsAndPlaceholdersLoggedOnce) {
    EXPECT_FALSE(res().dialogTemplate(4242).isValid());
    EXPECT_FALSE(res().dialogTemplate(4242).isValid());
    // Zero and negative ids are treated as unknown too.
    EXPECT_FALSE(res().dialogTemplate(0).isValid());
    EXPECT_FALSE(res().dialogTemplate(-3).isValid());
    EXPECT_FALSE(res().menu(4242).isValid());
    EXPECT_EQ(res().menu(4242).count(), 0);
    EXPECT_EQ(res().menu(4242).findCommand(1), nullptr);
    // QString compares null and empty strings as equal, so this accepts either.
    EXPECT_EQ(res().string(4242, Language::Chinese), QString());
    EXPECT_EQ(res().cursor(4242).shape(), Qt::ArrowCursor);

    // The placeholder shows the id but neither the language nor the image kind, which is why a, b
    // and c can be compared whole.
    const QImage a = res().bitmapImage(4242, Language::Chinese);
    const QImage b = res().bitmapImage(4242, Language::English);
    const QImage c = res().png(4242, Language::English);
    const QPixmap d = res().bitmap(4242, Language::English);
    EXPECT_FALSE(res().hasImage(ImageType::Bitmap, 4242));
    EXPECT_FALSE(res().skinInfo(ImageType::Bitmap, 4242).isValid());
    // Nothing is known about this image's face size, so the state image has the default
    // placeholder size.
    EXPECT_EQ(res().stateImage(ImageType::Png, 4242, "hover", Language::English).size(),
              QSize(48, 48));
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a.size(), QSize(48, 48));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    EXPECT_EQ(d.size(), a.size());
    // A magenta and black checker, so a missing face is plain to see.
    EXPECT_EQ(a.pixel(2, 4), qRgb(255, 0, 255));
    // Both sample points must lie clear of the drawn id, or the text colour would show instead of
    // the checker.
    EXPECT_EQ(a.pixel(10, 4), qRgb(0, 0, 0));

    // One line for each kind and id, however often it is asked for.
    EXPECT_EQ(warnings.filter("dialog template 4242").size(), 1);
    EXPECT_EQ(warnings.filter("menu 4242").size(), 1);
    EXPECT_EQ(warnings.filter("string 4242").size(), 1);
    // bitmapImage was called twice, and bitmap, hasImage and skinInfo once each, for this id; the
    // sum is still one line.
    EXPECT_EQ(warnings.filter("bitmap 4242").size(), 1);
    // Here png and stateImage share the one line.
    EXPECT_EQ(warnings.filter("png 4242").size(), 1);
    EXPECT_EQ(warnings.filter("cursor 4242").size(), 1);
}

TEST_F(ResourcesTest, PlaceholderShowsTheId) {
    const QImage withId = Resources::placeholder(1234, QSize(80, 30));
    EXPECT_EQ(withId.size(), QSize(80, 30));
    const QImage other = Resources::placeholder(9876, QSize(80, 30));
    // Both images have the same size, so only the id can make them differ.
    EXPECT_NE(withId, other) << "the id is drawn on it";
    // A default QSize is -1 by -1, which is not a valid size, so the default of 48 by 48 is used.
    EXPECT_EQ(Resources::placeholder(1, QSize()).size(), QSize(48, 48));
    // Each side is limited to 4096 separately: 100000 is cut to 4096 while 5 stays as it is.
    EXPECT_EQ(Resources::placeholder(1, QSize(100000, 5)).size(), QSize(4096, 5));
}

// Entry 10 has a file for each language, 11 a Chinese one only, 12 one for both, and 13 names a
// file that does not exist.
TEST_F(ResourcesTest, ImagesByLanguageWithFallback) {
    // "size" is the size of one face, and the states are laid out along "layout". Bitmap 10 has
    // two faces of 4 by 2 side by side, so its file is 8 by 2; PNG 10 has two of 2 by 2 stacked,
    // so its file is 2 by 4.
    write("skin/index.json", R"({
        "bitmap": {
            "10": {"kind": "button", "size": [4, 2], "states": ["normal", "hover"],
                   "layout": "horizontal",
                   "files": {"cn": "bitmap/10.cn.png", "en": "bitmap/10.en.png"}},
            "11": {"kind": "panel", "size": [3, 3], "states": ["normal"],
                   "files": {"cn": "bitmap/11.png"}},
            "12": {"kind": "panel", "size": [3, 3], "states": ["normal"],
                   "files": {"any": "bitmap/12.png"}},
            "13": {"kind": "panel", "size": [5, 5], "states": ["normal"],
                   "files": {"any": "bitmap/missing.png"}}
        },
        "png": {
            "10": {"kind": "lamp", "size": [2, 2], "states": ["off", "on"], "layout": "vertical",
                   "files": {"any": "png/10.png"}}
        }
    })");
    // Bitmap 10: left half the normal face, right half the hover face; red in Chinese, blue
    // in English.
    for (auto [file, colour] : {std::pair{"bitmap/10.cn.png", QColor(Qt::red)},
                                std::pair{"bitmap/10.en.png", QColor(Qt::blue)}}) {
        QImage sheet = solid(QSize(8, 2), colour);
        // The painter is a temporary that ends with this statement, so the drawing is finished
        // before the sheet is saved.
        QPainter(&sheet).fillRect(4, 0, 4, 2, colour.darker());
        writeImage(file, sheet);
    }
    writeImage("bitmap/11.png", solid(QSize(3, 3), Qt::green));
    writeImage("bitmap/12.png", solid(QSize(3, 3), Qt::yellow));
    QImage lamp = solid(QSize(2, 4), Qt::black);
    // The lower half is the second state, so "off" is black and "on" is green.
    QPainter(&lamp).fillRect(0, 2, 2, 2, Qt::green);
    writeImage("png/10.png", lamp);

    EXPECT_EQ(res().bitmapImage(10, Language::Chinese).pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(res().bitmapImage(10, Language::English).pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(res().bitmap(10, Language::English).size(), QSize(8, 2));
    // The same id must give a different pixmap for each language; a pixmap stored by id alone
    // would come back in the language asked for first.
    EXPECT_NE(res().bitmap(10, Language::English).toImage(),
              res().bitmap(10, Language::Chinese).toImage());
    // A Chinese-only image shows in English too; a common image shows in both.
    EXPECT_EQ(res().bitmapImage(11, Language::English).pixel(1, 1), qRgb(0, 255, 0));
    EXPECT_EQ(res().bitmapImage(12, Language::Chinese).pixel(1, 1), qRgb(255, 255, 0));
    // Bitmaps and PNGs are counted separately.
    EXPECT_EQ(res().png(10, Language::English).size(), QSize(2, 4));

    const SkinInfo info = res().skinInfo(ImageType::Bitmap, 10);
    ASSERT_TRUE(info.isValid());
    EXPECT_TRUE(info.isBilingual());
    EXPECT_EQ(info.faceSize, QSize(4, 2));
    EXPECT_EQ(info.imageSize(), QSize(8, 2));
    // "hover" is the second state, so in a horizontal layout its face starts at x = 1 * 4.
    EXPECT_EQ(info.stateRect("hover"), QRect(4, 0, 4, 2));
    // A state the image lacks gives an empty rectangle and not the first face.
    EXPECT_TRUE(info.stateRect("pressed").isEmpty());
    const QImage hover = res().stateImage(ImageType::Bitmap, 10, "hover", Language::English);
    EXPECT_EQ(hover.size(), QSize(4, 2));
    // Pixel (0, 0) of the cut-out face is pixel (4, 0) of the sheet, inside the darker half.
    EXPECT_EQ(hover.pixel(0, 0), QColor(Qt::blue).darker().rgb());
    const QImage on = res().stateImage(ImageType::Png, 10, "on", Language::Chinese);
    EXPECT_EQ(on.size(), QSize(2, 2));
    // The "on" face starts at y = 2, so this is pixel (1, 3) of the file.
    EXPECT_EQ(on.pixel(1, 1), qRgb(0, 255, 0));
    // Checked before the failing look-ups below: falling back to another language's file is normal
    // and must not be reported.
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();

    // An index entry whose file is missing, and a state the image does not have: placeholders
    // of the right size, each reported.
    EXPECT_EQ(res().bitmapImage(13, Language::English).size(), QSize(5, 5));
    // The index gives the face size, so this placeholder is 4 by 2 and still fits the place where
    // the face would go.
    EXPECT_EQ(res().stateImage(ImageType::Bitmap, 10, "pressed", Language::English).size(),
              QSize(4, 2));
    EXPECT_EQ(warnings.size(), 2) << warnings.join('\n').toStdString();
}

// Both folders use id 7 and the same index, and differ only in colour. Pixmaps kept for the whole
// process under the id alone would show the first folder's red in the second.
TEST_F(ResourcesTest, PixmapsOfDifferentFoldersAreNotMixedUp) {
    const char* index = R"({"bitmap": {"7": {"kind": "panel", "size": [2, 2],
                           "states": ["normal"], "files": {"any": "bitmap/7.png"}}}})";
    write("skin/index.json", index);
    writeImage("bitmap/7.png", solid(QSize(2, 2), Qt::red));
    QTemporaryDir other;
    QDir(other.path()).mkpath("skin/bitmap");
    QFile f(other.path() + "/skin/index.json");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(index);
    // In contrast to write(), f lives until the end of the test, so it must be closed here to get
    // its content to disk before second reads it.
    f.close();
    ASSERT_TRUE(solid(QSize(2, 2), Qt::blue).save(other.path() + "/skin/bitmap/7.png"));

    Resources first(dir.path());
    Resources second(other.path());
    EXPECT_EQ(first.bitmap(7, Language::English).toImage().pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(second.bitmap(7, Language::English).toImage().pixel(0, 0), qRgb(0, 0, 255));
}

TEST_F(ResourcesTest, CursorsAndStyleNames) {
    write("cursors.json", R"({"213": "hand", "214": "sizeWE", "215": "nonsense"})");
    EXPECT_EQ(res().cursor(213).shape(), Qt::PointingHandCursor);
    EXPECT_EQ(res().cursor(214).shape(), Qt::SizeHorCursor);
    // An unknown cursor name gives the arrow and one warning, while the other entries of the file
    // stay in use.
    EXPECT_EQ(res().cursor(215).shape(), Qt::ArrowCursor);
    EXPECT_EQ(warnings.size(), 1);

    EXPECT_EQ(styleValue("WS_VISIBLE"), WS_VISIBLE);
    EXPECT_EQ(styleValue("BS_DEFPUSHBUTTON"), 1u);
    EXPECT_EQ(styleValue("ES_PASSWORD"), 0x20u);
    // Names are matched by exact case. The result is an optional, so an unknown name can be told
    // from a style whose value is 0, such as BS_PUSHBUTTON.
    EXPECT_FALSE(styleValue("ws_visible").has_value());
}
