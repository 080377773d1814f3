// Reading the data files of res/ (their format is in res/README.md). Every field is checked, and a
// fault is reported with the file and the field, so that a wrong hand edit is easy to find.
#include "platform/Resources.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <initializer_list>

namespace platform {

namespace {

// Parse errors carry the file and the place in it, so that a hand edit gone wrong is easy to find.
struct ParseError {
    // The text is complete when thrown, with the place in front; the public parse functions pass
    // it on unchanged through *error or the problems list.
    QString message;
};

// Every object of the data files may hold only the keys its format names (and "comment"), so a
// misspelt key is reported rather than silently ignored.
void checkKeys(const QJsonObject& obj, std::initializer_list<const char*> allowed,
               const QString& where) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        if (it.key() == QLatin1String("comment")) continue;
        bool known = false;
        for (const char* key : allowed) known = known || it.key() == QLatin1String(key);
        // The two-argument arg() fills both places in one pass, so a key that itself holds "%1" is
        // printed as it stands.
        if (!known) throw ParseError{QStringLiteral("%1: unknown key \"%2\"").arg(where, it.key())};
    }
}

// A missing key arrives as an undefined value and fails isDouble(), which makes a field read
// through here required. 12 and 12.0 pass; 12.5, "12" and 3000000000 do not.
int toInt(const QJsonValue& value, const QString& where) {
    const double d = value.toDouble();
    // The range is checked before the conversion: converting an out-of-range double is undefined.
    if (!value.isDouble() || !(d >= -2147483648.0 && d <= 2147483647.0) || d != std::floor(d))
        throw ParseError{QStringLiteral("%1: expected a whole number").arg(where)};
    return static_cast<int>(d);
}

// Absence means false, so flags can be left out of the files; an explicit null is not undefined
// and is reported like any other wrong type.
bool toBool(const QJsonValue& value, const QString& where) {
    if (value.isUndefined()) return false;
    if (!value.isBool()) throw ParseError{QStringLiteral("%1: expected true or false").arg(where)};
    return value.toBool();
}

// A text is either one string (both languages) or {"cn": ..., "en": ...}; a pair with one
// language missing gives the other for both.
LangText toLangText(const QJsonValue& value, const QString& where) {
    if (value.isUndefined() || value.isNull()) return {};
    if (value.isString()) return LangText(value.toString());
    if (!value.isObject())
        throw ParseError{QStringLiteral("%1: expected a text or {\"cn\", \"en\"}").arg(where)};
    const QJsonObject obj = value.toObject();
    checkKeys(obj, {"cn", "en"}, where);
    const QJsonValue cn = obj.value("cn");
    const QJsonValue en = obj.value("en");
    if ((!cn.isUndefined() && !cn.isString()) || (!en.isUndefined() && !en.isString()))
        throw ParseError{QStringLiteral("%1: \"cn\" and \"en\" must be texts").arg(where)};
    if (cn.isUndefined() && en.isUndefined())
        throw ParseError{QStringLiteral("%1: needs \"cn\" or \"en\"").arg(where)};
    // {"en": "OK"} gives "OK" for both languages. Only an absent key is filled in; a text that is
    // present but empty stays empty.
    return LangText(cn.isUndefined() ? en.toString() : cn.toString(),
                    en.isUndefined() ? cn.toString() : en.toString());
}

// The length must match exactly, so callers can index the result without checking it: parseControl
// reads r[0] to r[3], templateFrom size[0] and size[1].
std::vector<int> toInts(const QJsonValue& value, int count, const QString& where) {
    const QJsonArray arr = value.toArray();
    if (!value.isArray() || arr.size() != count)
        throw ParseError{QStringLiteral("%1: expected %2 numbers").arg(where).arg(count)};
    std::vector<int> out;
    for (int i = 0; i < count; ++i) out.push_back(toInt(arr.at(i), where));
    return out;
}

// A style is a list of names ("WS_TABSTOP") and numbers (12, "0x40") whose values are or-ed.
std::uint32_t toStyle(const QJsonValue& value, const QString& where) {
    if (value.isUndefined()) return 0;
    if (!value.isArray())
        throw ParseError{QStringLiteral("%1: a style is a list of names").arg(where)};
    std::uint32_t style = 0;
    for (const QJsonValue& item : value.toArray()) {
        if (item.isDouble()) {
            // toInt stops at 2147483647, so the top bit, 0x80000000, cannot be written as a
            // positive plain number; it needs the "0x" text or a name. A negative number wraps: -1
            // sets all 32 bits.
            style |= static_cast<std::uint32_t>(toInt(item, where));
            continue;
        }
        const QString name = item.toString();
        bool ok = false;
        // "0x40" is cut to "40" and read in base 16, giving 64. Without the prefix, or with digits
        // that do not parse, ok is false and the text is looked up as a style name instead.
        const std::uint32_t number = name.startsWith("0x") ? name.mid(2).toUInt(&ok, 16) : 0;
        if (ok) {
            style |= number;
        } else if (auto v = styleValue(name)) {
            style |= *v;
        } else {
            throw ParseError{QStringLiteral("%1: unknown style \"%2\"").arg(where, name)};
        }
    }
    return style;
}

// The place grows with each level, so a fault in the third control of template 101 reads
// "dialogs/101.json.controls[2].rect: expected 4 numbers".
DialogControl parseControl(const QJsonValue& value, const QString& where) {
    if (!value.isObject()) throw ParseError{where + ": a control is an object"};
    const QJsonObject obj = value.toObject();
    checkKeys(obj, {"id", "class", "text", "rect", "style", "exStyle", "hidden", "disabled"},
              where);
    DialogControl c;
    c.id = toInt(obj.value("id"), where + ".id");
    // toString() is empty for a missing key and for a value of another type, so the one test below
    // covers both.
    c.className = obj.value("class").toString();
    if (c.className.isEmpty()) throw ParseError{where + ": needs a \"class\""};
    c.text = toLangText(obj.value("text"), where + ".text");
    const std::vector<int> r = toInts(obj.value("rect"), 4, where + ".rect");
    // The order in the file is x, y, width, height, not left, top, right, bottom.
    c.rect = QRect(r[0], r[1], r[2], r[3]);
    // Controls are child windows and shown unless the template hides them.
    c.style = WS_CHILD | toStyle(obj.value("style"), where + ".style");
    if (!toBool(obj.value("hidden"), where + ".hidden")) c.style |= WS_VISIBLE;
    if (toBool(obj.value("disabled"), where + ".disabled")) c.style |= WS_DISABLED;
    c.exStyle = toStyle(obj.value("exStyle"), where + ".exStyle");
    return c;
}

// The template is built in a local and returned only when complete, so a throw part way leaves
// nothing half filled for the caller. The id comes from the caller, as the file has no key for it.
DialogTemplate templateFrom(int id, const QJsonDocument& doc, const QString& where) {
    if (!doc.isObject()) throw ParseError{where + ": a template is an object"};
    const QJsonObject obj = doc.object();
    checkKeys(obj, {"font", "caption", "size", "style", "exStyle", "controls"}, where);
    DialogTemplate t;
    if (!obj.value("font").isObject())
        throw ParseError{where + ": needs \"font\": {\"face\", \"size\"}"};
    const QJsonObject font = obj.value("font").toObject();
    checkKeys(font, {"face", "size"}, where + ".font");
    t.fontFace = font.value("face").toString();
    if (t.fontFace.isEmpty()) throw ParseError{where + ": needs \"font\": {\"face\", \"size\"}"};
    t.fontPointSize = toInt(font.value("size"), where + ".font.size");
    t.caption = toLangText(obj.value("caption"), where + ".caption");
    const std::vector<int> size = toInts(obj.value("size"), 2, where + ".size");
    t.size = QSize(size[0], size[1]);
    t.style = toStyle(obj.value("style"), where + ".style");
    t.exStyle = toStyle(obj.value("exStyle"), where + ".exStyle");
    // A template without "controls" is valid and has none; a present value of another type is
    // refused here because toArray() would quietly turn it into an empty list.
    if (obj.contains("controls") && !obj.value("controls").isArray())
        throw ParseError{where + ": \"controls\" is a list"};
    const QJsonArray controls = obj.value("controls").toArray();
    for (int i = 0; i < controls.size(); ++i)
        t.controls.push_back(
            parseControl(controls.at(i), QStringLiteral("%1.controls[%2]").arg(where).arg(i)));
    t.id = id;
    return t;
}

// Declared ahead because items and lists of items parse each other, one level of recursion for
// each nested pop-up.
MenuItem parseMenuItem(const QJsonValue& value, const QString& where);

std::vector<MenuItem> parseMenuItems(const QJsonValue& value, const QString& where) {
    if (!value.isArray()) throw ParseError{where + ": \"items\" is a list"};
    std::vector<MenuItem> items;
    const QJsonArray arr = value.toArray();
    for (int i = 0; i < arr.size(); ++i)
        items.push_back(parseMenuItem(arr.at(i), QStringLiteral("%1[%2]").arg(where).arg(i)));
    return items;
}

MenuItem parseMenuItem(const QJsonValue& value, const QString& where) {
    if (!value.isObject()) throw ParseError{where + ": a menu item is an object"};
    const QJsonObject obj = value.toObject();
    checkKeys(obj, {"id", "text", "separator", "grayed", "checked", "items"}, where);
    MenuItem item;
    item.separator = toBool(obj.value("separator"), where + ".separator");
    if (item.separator) {
        // A separator may hold its own key and a comment: {"separator": true, "comment": "x"} has
        // 2 keys and passes, while {"separator": true, "text": "x"} has 2 where 1 is allowed and
        // throws.
        if (obj.size() > (obj.contains("comment") ? 2 : 1))
            throw ParseError{where + ": a separator has nothing else"};
        return item;
    }
    item.text = toLangText(obj.value("text"), where + ".text");
    item.grayed = toBool(obj.value("grayed"), where + ".grayed");
    item.checked = toBool(obj.value("checked"), where + ".checked");
    // The key alone decides: an item with an empty "items" list is still a pop-up.
    if (obj.contains("items")) {
        item.popup = true;
        item.items = parseMenuItems(obj.value("items"), where + ".items");
        if (obj.contains("id")) throw ParseError{where + ": a pop-up has no \"id\""};
    } else {
        item.id = toInt(obj.value("id"), where + ".id");
    }
    return item;
}

// Only the syntax is checked here; the type of the top-level value is tested by each caller,
// because an array is also valid JSON.
QJsonDocument parseJson(const QByteArray& json, const QString& where) {
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw ParseError{QStringLiteral("%1: %2 at offset %3")
                             .arg(where, error.errorString())
                             .arg(error.offset)};
    return doc;
}

}  // namespace

// The path is only a label for messages; nothing is opened here. *out is assigned after the whole
// template has parsed, so on false it keeps its old value and *error holds the reason; on true
// *error is left alone.
bool Resources::parseTemplate(int id, const QByteArray& json, DialogTemplate* out, QString* error) {
    const QString where = QStringLiteral("dialogs/%1.json").arg(id);
    try {
        *out = templateFrom(id, parseJson(json, where), where);
        return true;
    } catch (const ParseError& e) {
        *error = e.message;
        return false;
    }
}

// Keeps the same contract as parseTemplate: on false *out is unchanged and *error is set, on true
// only *out is written.
bool Resources::parseMenu(int id, const QByteArray& json, Menu* out, QString* error) {
    const QString where = QStringLiteral("menus/%1.json").arg(id);
    try {
        const QJsonDocument doc = parseJson(json, where);
        if (!doc.isObject()) throw ParseError{where + ": a menu is an object"};
        checkKeys(doc.object(), {"items"}, where);
        *out = Menu(id, parseMenuItems(doc.object().value("items"), where + ".items"));
        return true;
    } catch (const ParseError& e) {
        *error = e.message;
        return false;
    }
}

// Unlike the template and menu parsers, this one has no success flag: the result can be partial,
// and the caller learns of faults from the messages appended to *problems, which is not cleared
// first.
QHash<int, LangText> Resources::parseStrings(const QByteArray& json, QStringList* problems) {
    QHash<int, LangText> strings;
    QJsonObject table;
    try {
        const QJsonDocument doc = parseJson(json, "strings.json");
        if (!doc.isObject()) throw ParseError{"strings.json: the table is an object"};
        table = doc.object();
    } catch (const ParseError& e) {
        problems->append(e.message);
        return strings;
    }
    // A bad entry is reported and skipped; the rest of the table stays usable.
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (it.key() == QLatin1String("comment")) continue;
        bool ok = false;
        // Keys are text in JSON, so the id is parsed: "12" gives 12, while "12a" sets ok to false
        // and "0" or "-3" fail the range test.
        const int id = it.key().toInt(&ok);
        try {
            if (!ok || id <= 0)
                throw ParseError{QStringLiteral("strings.json: \"%1\" is not an id").arg(it.key())};
            // insert() replaces, so if two keys spell the same id, such as "7" and "007", the one
            // visited later stays. A null value is stored as an empty text, without a message.
            strings.insert(id, toLangText(it.value(), "strings.json." + it.key()));
        } catch (const ParseError& e) {
            problems->append(e.message);
        }
    }
    return strings;
}

// ---- Style names and templates -----------------------------------------------------------

std::optional<std::uint32_t> styleValue(const QString& name) {
// #n uses the name as written and does not expand it, so the key is "WS_POPUP" even when the
// constant is itself a macro, while the value part expands to its number.
#define KQ_STYLE(n) \
    { QStringLiteral(#n), n }
    // clang-format off
    static const QHash<QString, std::uint32_t> names = {
        KQ_STYLE(WS_OVERLAPPED), KQ_STYLE(WS_POPUP), KQ_STYLE(WS_CHILD), KQ_STYLE(WS_MINIMIZE),
        KQ_STYLE(WS_VISIBLE), KQ_STYLE(WS_DISABLED), KQ_STYLE(WS_CLIPSIBLINGS),
        KQ_STYLE(WS_CLIPCHILDREN), KQ_STYLE(WS_MAXIMIZE), KQ_STYLE(WS_CAPTION),
        KQ_STYLE(WS_BORDER), KQ_STYLE(WS_DLGFRAME), KQ_STYLE(WS_VSCROLL), KQ_STYLE(WS_HSCROLL),
        KQ_STYLE(WS_SYSMENU), KQ_STYLE(WS_THICKFRAME), KQ_STYLE(WS_GROUP), KQ_STYLE(WS_TABSTOP),
        KQ_STYLE(WS_MINIMIZEBOX), KQ_STYLE(WS_MAXIMIZEBOX), KQ_STYLE(DS_ABSALIGN),
        KQ_STYLE(DS_SYSMODAL), KQ_STYLE(DS_LOCALEDIT), KQ_STYLE(DS_SETFONT),
        KQ_STYLE(DS_MODALFRAME), KQ_STYLE(DS_NOIDLEMSG), KQ_STYLE(DS_SETFOREGROUND),
        KQ_STYLE(DS_3DLOOK), KQ_STYLE(DS_FIXEDSYS), KQ_STYLE(DS_NOFAILCREATE),
        KQ_STYLE(DS_CONTROL), KQ_STYLE(DS_CENTER), KQ_STYLE(DS_CENTERMOUSE),
        KQ_STYLE(DS_CONTEXTHELP), KQ_STYLE(DS_SHELLFONT), KQ_STYLE(BS_PUSHBUTTON),
        KQ_STYLE(BS_DEFPUSHBUTTON), KQ_STYLE(BS_CHECKBOX), KQ_STYLE(BS_AUTOCHECKBOX),
        KQ_STYLE(BS_RADIOBUTTON), KQ_STYLE(BS_3STATE), KQ_STYLE(BS_AUTO3STATE),
        KQ_STYLE(BS_GROUPBOX), KQ_STYLE(BS_USERBUTTON), KQ_STYLE(BS_AUTORADIOBUTTON),
        KQ_STYLE(BS_OWNERDRAW), KQ_STYLE(BS_LEFTTEXT), KQ_STYLE(BS_ICON), KQ_STYLE(BS_BITMAP),
        KQ_STYLE(BS_LEFT), KQ_STYLE(BS_RIGHT), KQ_STYLE(BS_CENTER), KQ_STYLE(BS_TOP),
        KQ_STYLE(BS_BOTTOM), KQ_STYLE(BS_VCENTER), KQ_STYLE(BS_PUSHLIKE), KQ_STYLE(BS_MULTILINE),
        KQ_STYLE(BS_NOTIFY), KQ_STYLE(BS_FLAT), KQ_STYLE(SS_LEFT), KQ_STYLE(SS_CENTER),
        KQ_STYLE(SS_RIGHT), KQ_STYLE(SS_ICON), KQ_STYLE(SS_BLACKRECT), KQ_STYLE(SS_GRAYRECT),
        KQ_STYLE(SS_WHITERECT), KQ_STYLE(SS_BLACKFRAME), KQ_STYLE(SS_GRAYFRAME),
        KQ_STYLE(SS_WHITEFRAME), KQ_STYLE(SS_SIMPLE), KQ_STYLE(SS_LEFTNOWORDWRAP),
        KQ_STYLE(SS_OWNERDRAW), KQ_STYLE(SS_BITMAP), KQ_STYLE(SS_ETCHEDHORZ),
        KQ_STYLE(SS_ETCHEDVERT), KQ_STYLE(SS_ETCHEDFRAME), KQ_STYLE(SS_NOPREFIX),
        KQ_STYLE(SS_NOTIFY), KQ_STYLE(SS_CENTERIMAGE), KQ_STYLE(SS_RIGHTJUST), KQ_STYLE(SS_SUNKEN),
        KQ_STYLE(SS_ENDELLIPSIS), KQ_STYLE(ES_LEFT), KQ_STYLE(ES_CENTER), KQ_STYLE(ES_RIGHT),
        KQ_STYLE(ES_MULTILINE), KQ_STYLE(ES_UPPERCASE), KQ_STYLE(ES_LOWERCASE),
        KQ_STYLE(ES_PASSWORD), KQ_STYLE(ES_AUTOVSCROLL), KQ_STYLE(ES_AUTOHSCROLL),
        KQ_STYLE(ES_NOHIDESEL), KQ_STYLE(ES_OEMCONVERT), KQ_STYLE(ES_READONLY),
        KQ_STYLE(ES_WANTRETURN), KQ_STYLE(ES_NUMBER), KQ_STYLE(CBS_SIMPLE), KQ_STYLE(CBS_DROPDOWN),
        KQ_STYLE(CBS_DROPDOWNLIST), KQ_STYLE(CBS_OWNERDRAWFIXED), KQ_STYLE(CBS_OWNERDRAWVARIABLE),
        KQ_STYLE(CBS_AUTOHSCROLL), KQ_STYLE(CBS_SORT), KQ_STYLE(CBS_HASSTRINGS),
        KQ_STYLE(CBS_NOINTEGRALHEIGHT), KQ_STYLE(LBS_NOTIFY), KQ_STYLE(LBS_SORT),
        KQ_STYLE(LBS_NOINTEGRALHEIGHT), KQ_STYLE(LBS_HASSTRINGS), KQ_STYLE(LBS_OWNERDRAWFIXED),
        KQ_STYLE(TBS_HORZ), KQ_STYLE(TBS_VERT), KQ_STYLE(TBS_AUTOTICKS), KQ_STYLE(TBS_BOTH),
        KQ_STYLE(TBS_NOTICKS), KQ_STYLE(PBS_SMOOTH), KQ_STYLE(PBS_VERTICAL), KQ_STYLE(UDS_WRAP),
        KQ_STYLE(UDS_SETBUDDYINT), KQ_STYLE(UDS_ALIGNRIGHT), KQ_STYLE(UDS_ALIGNLEFT),
        KQ_STYLE(UDS_AUTOBUDDY), KQ_STYLE(UDS_ARROWKEYS), KQ_STYLE(UDS_HORZ),
        KQ_STYLE(UDS_NOTHOUSANDS), KQ_STYLE(LVS_REPORT), KQ_STYLE(LVS_SINGLESEL),
        KQ_STYLE(LVS_SHOWSELALWAYS), KQ_STYLE(LVS_OWNERDRAWFIXED), KQ_STYLE(LVS_NOSORTHEADER),
        KQ_STYLE(TCS_BUTTONS), KQ_STYLE(TCS_FIXEDWIDTH), KQ_STYLE(TCS_OWNERDRAWFIXED),
        KQ_STYLE(WS_EX_DLGMODALFRAME), KQ_STYLE(WS_EX_TOPMOST), KQ_STYLE(WS_EX_TRANSPARENT),
        KQ_STYLE(WS_EX_TOOLWINDOW), KQ_STYLE(WS_EX_WINDOWEDGE), KQ_STYLE(WS_EX_CLIENTEDGE),
        KQ_STYLE(WS_EX_STATICEDGE), KQ_STYLE(WS_EX_APPWINDOW),
    };
    // clang-format on
#undef KQ_STYLE
    // The match is exact and case-sensitive, so "ws_popup" is unknown. The table is built on the
    // first call and shared by later ones.
    auto it = names.find(name);
    // An empty optional rather than 0, because known names such as WS_OVERLAPPED and SS_LEFT have
    // the value 0 and must not look like a misspelling.
    if (it == names.end()) return std::nullopt;
    return *it;
}

ControlKind DialogControl::kind() const {
    // Window class names are case-insensitive, so "Button" and "BUTTON" must both match; the names
    // compared below have to be written in lower case.
    const QString cls = className.toLower();
    if (cls == "button") {
        // The button type is a number in the low bits, not a set of flags: BS_CHECKBOX is 2 and
        // BS_AUTOCHECKBOX is 3. The mask removes the rest, so WS_TABSTOP | BS_AUTORADIOBUTTON,
        // 0x10009, is compared as 9.
        switch (style & BS_TYPEMASK) {
            case BS_CHECKBOX:
            case BS_AUTOCHECKBOX:
            case BS_3STATE:
            case BS_AUTO3STATE:
                return ControlKind::CheckBox;
            case BS_RADIOBUTTON:
            case BS_AUTORADIOBUTTON:
                return ControlKind::RadioButton;
            case BS_GROUPBOX:
                return ControlKind::GroupBox;
            case BS_OWNERDRAW:
                return ControlKind::OwnerDrawButton;
            default:
                return ControlKind::PushButton;
        }
    }
    if (cls == "static") return ControlKind::Static;
    if (cls == "edit" || cls == "richedit20a" || cls == "richedit20w") return ControlKind::Edit;
    if (cls == "combobox") return ControlKind::ComboBox;
    if (cls == "listbox") return ControlKind::ListBox;
    if (cls == "scrollbar") return ControlKind::ScrollBar;
    if (cls == "systabcontrol32") return ControlKind::Tab;
    if (cls == "msctls_progress32") return ControlKind::Progress;
    if (cls == "msctls_trackbar32") return ControlKind::Slider;
    if (cls == "msctls_updown32") return ControlKind::Spin;
    if (cls == "syslistview32") return ControlKind::ListView;
    // parseControl only demands that the class is not empty, so a name unknown here is no fault
    // and comes out as Custom.
    return ControlKind::Custom;
}

// The first match in file order wins when ids repeat. The pointer leads into controls, so it must
// not be kept once the template is gone or its list has changed.
const DialogControl* DialogTemplate::control(int controlId) const {
    for (const DialogControl& c : controls)
        if (c.id == controlId) return &c;
    return nullptr;
}

}  // namespace platform
