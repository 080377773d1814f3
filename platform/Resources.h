#pragma once
// Resources by numeric id: the string table, menus, dialog templates, cursors and the skin images.
// All of them are data compiled into the program as Qt resources by the kq_res library (see
// res/README.md for the file formats). This layer only reads ":/..." paths, so it works in every
// program and test that links kq_res; a Resources object can also be pointed at a folder of the
// same layout, which is how the look-up logic is tested.
//
// Nothing here throws or crashes on a missing or broken resource: an unknown image id gives a
// visible placeholder, an unknown string an empty text, an unknown template or menu an object whose
// isValid() is false. Each missing id is logged once with qWarning.
#include <QCursor>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

class QMenu;
class QWidget;

namespace platform {

enum class Language { Chinese, English };
constexpr Language languageFor(bool chinese) {
    return chinese ? Language::Chinese : Language::English;
}

// A text in both languages. A resource that gives one text gives it for both.
struct LangText {
    QString cn;
    QString en;

    LangText() = default;
    explicit LangText(const QString& both) : cn(both), en(both) {}
    LangText(const QString& chinese, const QString& english) : cn(chinese), en(english) {}
    const QString& get(Language lang) const { return lang == Language::Chinese ? cn : en; }
    bool isEmpty() const { return cn.isEmpty() && en.isEmpty(); }
    bool operator==(const LangText&) const = default;
};

// Window and control style bits, with the values the templates' style names stand for.
// clang-format off
enum : std::uint32_t {
    WS_OVERLAPPED = 0x00000000, WS_POPUP = 0x80000000, WS_CHILD = 0x40000000,
    WS_MINIMIZE = 0x20000000, WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000,
    WS_CLIPSIBLINGS = 0x04000000, WS_CLIPCHILDREN = 0x02000000, WS_MAXIMIZE = 0x01000000,
    WS_CAPTION = 0x00C00000, WS_BORDER = 0x00800000, WS_DLGFRAME = 0x00400000,
    WS_VSCROLL = 0x00200000, WS_HSCROLL = 0x00100000, WS_SYSMENU = 0x00080000,
    WS_THICKFRAME = 0x00040000, WS_GROUP = 0x00020000, WS_TABSTOP = 0x00010000,
    WS_MINIMIZEBOX = 0x00020000, WS_MAXIMIZEBOX = 0x00010000,
    DS_ABSALIGN = 0x01, DS_SYSMODAL = 0x02, DS_LOCALEDIT = 0x20, DS_SETFONT = 0x40,
    DS_MODALFRAME = 0x80, DS_NOIDLEMSG = 0x100, DS_SETFOREGROUND = 0x200, DS_3DLOOK = 0x4,
    DS_FIXEDSYS = 0x8, DS_NOFAILCREATE = 0x10, DS_CONTROL = 0x400, DS_CENTER = 0x800,
    DS_CENTERMOUSE = 0x1000, DS_CONTEXTHELP = 0x2000, DS_SHELLFONT = 0x48,
    BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1, BS_CHECKBOX = 0x2, BS_AUTOCHECKBOX = 0x3,
    BS_RADIOBUTTON = 0x4, BS_3STATE = 0x5, BS_AUTO3STATE = 0x6, BS_GROUPBOX = 0x7,
    BS_USERBUTTON = 0x8, BS_AUTORADIOBUTTON = 0x9, BS_OWNERDRAW = 0xB, BS_TYPEMASK = 0xF,
    BS_LEFTTEXT = 0x20, BS_ICON = 0x40, BS_BITMAP = 0x80, BS_LEFT = 0x100, BS_RIGHT = 0x200,
    BS_CENTER = 0x300, BS_TOP = 0x400, BS_BOTTOM = 0x800, BS_VCENTER = 0xC00, BS_PUSHLIKE = 0x1000,
    BS_MULTILINE = 0x2000, BS_NOTIFY = 0x4000, BS_FLAT = 0x8000,
    SS_LEFT = 0x0, SS_CENTER = 0x1, SS_RIGHT = 0x2, SS_ICON = 0x3, SS_BLACKRECT = 0x4,
    SS_GRAYRECT = 0x5, SS_WHITERECT = 0x6, SS_BLACKFRAME = 0x7, SS_GRAYFRAME = 0x8,
    SS_WHITEFRAME = 0x9, SS_SIMPLE = 0xB, SS_LEFTNOWORDWRAP = 0xC, SS_OWNERDRAW = 0xD,
    SS_BITMAP = 0xE, SS_ETCHEDHORZ = 0x10, SS_ETCHEDVERT = 0x11, SS_ETCHEDFRAME = 0x12,
    SS_TYPEMASK = 0x1F, SS_NOPREFIX = 0x80, SS_NOTIFY = 0x100, SS_CENTERIMAGE = 0x200,
    SS_RIGHTJUST = 0x400, SS_SUNKEN = 0x1000, SS_ENDELLIPSIS = 0x4000,
    ES_LEFT = 0x0, ES_CENTER = 0x1, ES_RIGHT = 0x2, ES_MULTILINE = 0x4, ES_UPPERCASE = 0x8,
    ES_LOWERCASE = 0x10, ES_PASSWORD = 0x20, ES_AUTOVSCROLL = 0x40, ES_AUTOHSCROLL = 0x80,
    ES_NOHIDESEL = 0x100, ES_OEMCONVERT = 0x400, ES_READONLY = 0x800, ES_WANTRETURN = 0x1000,
    ES_NUMBER = 0x2000,
    CBS_SIMPLE = 0x1, CBS_DROPDOWN = 0x2, CBS_DROPDOWNLIST = 0x3, CBS_OWNERDRAWFIXED = 0x10,
    CBS_OWNERDRAWVARIABLE = 0x20, CBS_AUTOHSCROLL = 0x40, CBS_SORT = 0x100, CBS_HASSTRINGS = 0x200,
    CBS_NOINTEGRALHEIGHT = 0x400,
    LBS_NOTIFY = 0x1, LBS_SORT = 0x2, LBS_NOINTEGRALHEIGHT = 0x100, LBS_HASSTRINGS = 0x40,
    LBS_OWNERDRAWFIXED = 0x10,
    TBS_HORZ = 0x0, TBS_VERT = 0x2, TBS_AUTOTICKS = 0x1, TBS_BOTH = 0x8, TBS_NOTICKS = 0x10,
    PBS_SMOOTH = 0x1, PBS_VERTICAL = 0x4,
    UDS_WRAP = 0x1, UDS_SETBUDDYINT = 0x2, UDS_ALIGNRIGHT = 0x4, UDS_ALIGNLEFT = 0x8,
    UDS_AUTOBUDDY = 0x10, UDS_ARROWKEYS = 0x20, UDS_HORZ = 0x40, UDS_NOTHOUSANDS = 0x80,
    LVS_REPORT = 0x1, LVS_SINGLESEL = 0x4, LVS_SHOWSELALWAYS = 0x8, LVS_OWNERDRAWFIXED = 0x400,
    LVS_NOSORTHEADER = 0x8000,
    TCS_BUTTONS = 0x100, TCS_FIXEDWIDTH = 0x400, TCS_OWNERDRAWFIXED = 0x2000,
    WS_EX_DLGMODALFRAME = 0x1, WS_EX_TOPMOST = 0x8, WS_EX_TRANSPARENT = 0x20,
    WS_EX_TOOLWINDOW = 0x80, WS_EX_WINDOWEDGE = 0x100, WS_EX_CLIENTEDGE = 0x200,
    WS_EX_STATICEDGE = 0x20000, WS_EX_APPWINDOW = 0x40000,
};
// clang-format on

// The value of a style name ("WS_VISIBLE", "BS_DEFPUSHBUTTON", ...); nullopt for unknown names.
std::optional<std::uint32_t> styleValue(const QString& name);

// What a template control is, from its class name and (for buttons) its style.
enum class ControlKind {
    PushButton,
    CheckBox,
    RadioButton,
    GroupBox,
    OwnerDrawButton,
    Static,
    Edit,
    ComboBox,
    ListBox,
    ScrollBar,
    Tab,
    Progress,
    Slider,
    Spin,
    ListView,
    Custom,
};

// One control of a dialog template. Position and size are in dialog units, as written.
struct DialogControl {
    int id = 0;
    QString className;  // "Button", "Static", "Edit", "SysTabControl32", ... or a custom class
    LangText text;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    QRect rect;  // x, y, cx, cy in dialog units

    ControlKind kind() const;
    bool hasStyle(std::uint32_t bits) const { return (style & bits) == bits; }
    bool visible() const { return (style & WS_VISIBLE) != 0; }
    bool enabled() const { return (style & WS_DISABLED) == 0; }
    bool tabStop() const { return (style & WS_TABSTOP) != 0; }
};

// A dialog template: font, caption, size in dialog units, style and its controls in tab order.
struct DialogTemplate {
    int id = 0;
    QString fontFace;  // "Arial", "MS Sans Serif", ...
    int fontPointSize = 0;
    LangText caption;
    QSize size;  // cx, cy in dialog units
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    std::vector<DialogControl> controls;

    bool isValid() const { return id != 0; }
    bool isChild() const { return (style & WS_CHILD) != 0; }
    bool hasStyle(std::uint32_t bits) const { return (style & bits) == bits; }
    // The first control with this id, or nullptr.
    const DialogControl* control(int controlId) const;
};

// One menu entry: a command, a separator or a pop-up holding further entries.
struct MenuItem {
    int id = 0;  // the command sent when chosen; 0 for separators and pop-ups
    LangText text;
    bool separator = false;
    bool grayed = false;
    bool checked = false;
    std::vector<MenuItem> items;  // the entries of a pop-up
    bool popup = false;

    bool isPopup() const { return popup; }
};

// A menu as a value: a bar (or list) of entries, some of which are pop-ups. Callers keep a copy,
// change it (remove entries, relabel commands) and show it as a QMenu.
class Menu {
public:
    Menu() = default;
    Menu(int resourceId, std::vector<MenuItem> items);

    bool isValid() const { return m_id != 0; }
    int resourceId() const { return m_id; }
    const std::vector<MenuItem>& items() const { return m_items; }
    std::vector<MenuItem>& items() { return m_items; }
    int count() const { return static_cast<int>(m_items.size()); }

    // The pop-up at a position of the top level as a menu of its own (invalid when there is none).
    Menu subMenu(int position) const;
    // The first item with this command anywhere in the menu, or nullptr.
    MenuItem* findCommand(int command);
    const MenuItem* findCommand(int command) const;
    // Sets the text of every item with this command; false when there is none.
    bool setText(int command, const LangText& text);
    // Removes the top-level entry at a position; false when out of range.
    bool removeAt(int position);

    // Adds the entries to a QMenu: each command's QAction carries the command id as its data();
    // pop-ups become sub-menus owned by the QMenu.
    void populate(QMenu* menu, Language lang) const;
    // Shows the entries as a pop-up menu of owner at the screen point and waits for the choice
    // (one of the modal loops, platform/ModalLoops.h): the chosen command, 0 for none.
    int track(QWidget* owner, const QPoint& at, Language lang) const;

private:
    int m_id = 0;
    std::vector<MenuItem> m_items;
};

// The two kinds of image resources. Their ids are counted separately: a bitmap and a PNG may
// share a number.
enum class ImageType { Bitmap, Png };

// What the skin index says about a generated image: the face size of one state, the states in
// the order of their strips, and whether the strips run left to right or top to bottom.
struct SkinInfo {
    int id = 0;
    QString kind;
    QSize faceSize;
    QStringList states;
    bool vertical = false;
    // Paths under the skin folder: the Chinese and English variants and the common image.
    QString fileCn;
    QString fileEn;
    QString fileAny;

    bool isValid() const { return id != 0; }
    bool isBilingual() const { return !fileCn.isEmpty() && !fileEn.isEmpty(); }
    // The size of the whole image: one face per state, side by side or stacked.
    QSize imageSize() const;
    // The rectangle of a state's strip inside the whole image; empty for an unknown state.
    QRect stateRect(const QString& state) const;
};

class Resources {
public:
    // root: the folder that holds strings.json, dialogs/, menus/ and skin/ (":" for the compiled
    // resources, or any folder of the same layout).
    explicit Resources(QString root = QStringLiteral(":"));

    // The one instance over the compiled resources.
    static Resources& global();

    // A text of the string table; empty for an unknown id.
    QString string(int id, Language lang) const;
    LangText stringPair(int id) const;
    bool hasString(int id) const;

    DialogTemplate dialogTemplate(int id) const;
    Menu menu(int id) const;

    // An image by id in the given language (the language's own variant when the skin has one,
    // else the common image). An unknown id gives the placeholder.
    QImage image(ImageType type, int id, Language lang) const;
    bool hasImage(ImageType type, int id) const;
    QImage bitmapImage(int id, Language lang) const { return image(ImageType::Bitmap, id, lang); }
    QImage png(int id, Language lang) const { return image(ImageType::Png, id, lang); }
    // Pixmaps for drawing: user-interface thread only.
    QPixmap bitmap(int id, Language lang) const;
    QPixmap pngPixmap(int id, Language lang) const;

    // The index entry of a generated image (invalid when unknown) and one state's strip of it.
    SkinInfo skinInfo(ImageType type, int id) const;
    QImage stateImage(ImageType type, int id, const QString& state, Language lang) const;

    // A cursor by id; the arrow for an unknown id.
    QCursor cursor(int id) const;

    // The image shown for a missing id: a magenta and black checker with the id written on it.
    static QImage placeholder(int id, QSize size = QSize(48, 48));

private:
    // Reading the data files (ResourcesParse.cpp). Each gives false with a message naming the
    // file and the field at fault.
    static bool parseTemplate(int id, const QByteArray& json, DialogTemplate* out, QString* error);
    static bool parseMenu(int id, const QByteArray& json, Menu* out, QString* error);
    // The string table; bad entries are left out and described in problems.
    static QHash<int, LangText> parseStrings(const QByteArray& json, QStringList* problems);

    void loadStrings() const;
    void loadSkinIndex() const;
    QImage loadImage(ImageType type, int id, Language lang) const;
    // Logs a missing resource once per kind and id.
    void warnOnce(const char* kind, int id, const QString& detail = QString()) const;

    QString m_root;
    int m_serial = 0;  // tells this object's pixmaps apart in the shared pixmap cache
    mutable QMutex m_mutex;
    mutable bool m_stringsLoaded = false;
    mutable QHash<int, LangText> m_strings;
    mutable bool m_indexLoaded = false;
    mutable QHash<int, SkinInfo> m_bitmapInfo;
    mutable QHash<int, SkinInfo> m_pngInfo;
    mutable QHash<QString, QImage> m_images;
    mutable std::set<std::pair<QString, int>> m_warned;
};

}  // namespace platform
