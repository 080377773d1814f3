#include "platform/Resources.h"

#include <QFile>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QtDebug>

#include <algorithm>
#include <atomic>
#include <initializer_list>

namespace platform {

namespace {

// Parse errors carry the file and the place in it, so that a hand edit gone wrong is easy to find.
struct ParseError {
    QString message;
};

QString langSuffix(Language lang) {
    return lang == Language::Chinese ? "cn" : "en";
}

const char* typeFolder(ImageType type) {
    return type == ImageType::Bitmap ? "bitmap" : "png";
}

bool readJsonFile(const QString& path, QJsonDocument* doc, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    QJsonParseError parseError;
    *doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("%1: %2 at offset %3")
                     .arg(path, parseError.errorString())
                     .arg(parseError.offset);
        return false;
    }
    return true;
}

// Every object of the data files may hold only the keys its format names (and "comment"), so a
// misspelt key is reported rather than silently ignored.
void checkKeys(const QJsonObject& obj, std::initializer_list<const char*> allowed,
               const QString& where) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        if (it.key() == QLatin1String("comment")) continue;
        bool known = false;
        for (const char* key : allowed) known = known || it.key() == QLatin1String(key);
        if (!known) throw ParseError{QStringLiteral("%1: unknown key \"%2\"").arg(where, it.key())};
    }
}

int toInt(const QJsonValue& value, const QString& where) {
    const double d = value.toDouble();
    if (!value.isDouble() || d != static_cast<double>(static_cast<long long>(d)) ||
        d < -2147483648.0 || d > 2147483647.0)
        throw ParseError{QStringLiteral("%1: expected a whole number").arg(where)};
    return static_cast<int>(d);
}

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
    return LangText(cn.isUndefined() ? en.toString() : cn.toString(),
                    en.isUndefined() ? cn.toString() : en.toString());
}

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
            style |= static_cast<std::uint32_t>(toInt(item, where));
            continue;
        }
        const QString name = item.toString();
        bool ok = false;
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

DialogControl parseControl(const QJsonValue& value, const QString& where) {
    if (!value.isObject()) throw ParseError{where + ": a control is an object"};
    const QJsonObject obj = value.toObject();
    checkKeys(obj, {"id", "class", "text", "rect", "style", "exStyle", "hidden", "disabled"},
              where);
    DialogControl c;
    c.id = toInt(obj.value("id"), where + ".id");
    c.className = obj.value("class").toString();
    if (c.className.isEmpty()) throw ParseError{where + ": needs a \"class\""};
    c.text = toLangText(obj.value("text"), where + ".text");
    const std::vector<int> r = toInts(obj.value("rect"), 4, where + ".rect");
    c.rect = QRect(r[0], r[1], r[2], r[3]);
    // Controls are child windows and shown unless the template hides them.
    c.style = WS_CHILD | toStyle(obj.value("style"), where + ".style");
    if (!toBool(obj.value("hidden"), where + ".hidden")) c.style |= WS_VISIBLE;
    if (toBool(obj.value("disabled"), where + ".disabled")) c.style |= WS_DISABLED;
    c.exStyle = toStyle(obj.value("exStyle"), where + ".exStyle");
    return c;
}

DialogTemplate parseTemplate(int id, const QJsonDocument& doc, const QString& where) {
    if (!doc.isObject()) throw ParseError{where + ": a template is an object"};
    const QJsonObject obj = doc.object();
    checkKeys(obj, {"font", "caption", "size", "style", "exStyle", "controls"}, where);
    DialogTemplate t;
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
    const QJsonArray controls = obj.value("controls").toArray();
    for (int i = 0; i < controls.size(); ++i)
        t.controls.push_back(
            parseControl(controls.at(i), QStringLiteral("%1.controls[%2]").arg(where).arg(i)));
    t.id = id;
    return t;
}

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
        if (obj.size() > (obj.contains("comment") ? 2 : 1))
            throw ParseError{where + ": a separator has nothing else"};
        return item;
    }
    item.text = toLangText(obj.value("text"), where + ".text");
    item.grayed = toBool(obj.value("grayed"), where + ".grayed");
    item.checked = toBool(obj.value("checked"), where + ".checked");
    if (obj.contains("items")) {
        item.popup = true;
        item.items = parseMenuItems(obj.value("items"), where + ".items");
        if (obj.contains("id")) throw ParseError{where + ": a pop-up has no \"id\""};
    } else {
        item.id = toInt(obj.value("id"), where + ".id");
    }
    return item;
}

QImage loadImageFile(const QString& path) {
    QImage image(path);
    if (!image.isNull() && image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return image;
}

}  // namespace

// ---- Style names ----------------------------------------------------------------------------

std::optional<std::uint32_t> styleValue(const QString& name) {
#define KQ_STYLE(n) \
    { QStringLiteral(#n), n }
    static const QHash<QString, std::uint32_t> names = {
        KQ_STYLE(WS_OVERLAPPED),
        KQ_STYLE(WS_POPUP),
        KQ_STYLE(WS_CHILD),
        KQ_STYLE(WS_MINIMIZE),
        KQ_STYLE(WS_VISIBLE),
        KQ_STYLE(WS_DISABLED),
        KQ_STYLE(WS_CLIPSIBLINGS),
        KQ_STYLE(WS_CLIPCHILDREN),
        KQ_STYLE(WS_MAXIMIZE),
        KQ_STYLE(WS_CAPTION),
        KQ_STYLE(WS_BORDER),
        KQ_STYLE(WS_DLGFRAME),
        KQ_STYLE(WS_VSCROLL),
        KQ_STYLE(WS_HSCROLL),
        KQ_STYLE(WS_SYSMENU),
        KQ_STYLE(WS_THICKFRAME),
        KQ_STYLE(WS_GROUP),
        KQ_STYLE(WS_TABSTOP),
        KQ_STYLE(WS_MINIMIZEBOX),
        KQ_STYLE(WS_MAXIMIZEBOX),
        KQ_STYLE(DS_ABSALIGN),
        KQ_STYLE(DS_SYSMODAL),
        KQ_STYLE(DS_LOCALEDIT),
        KQ_STYLE(DS_SETFONT),
        KQ_STYLE(DS_MODALFRAME),
        KQ_STYLE(DS_NOIDLEMSG),
        KQ_STYLE(DS_SETFOREGROUND),
        KQ_STYLE(DS_3DLOOK),
        KQ_STYLE(DS_FIXEDSYS),
        KQ_STYLE(DS_NOFAILCREATE),
        KQ_STYLE(DS_CONTROL),
        KQ_STYLE(DS_CENTER),
        KQ_STYLE(DS_CENTERMOUSE),
        KQ_STYLE(DS_CONTEXTHELP),
        KQ_STYLE(DS_SHELLFONT),
        KQ_STYLE(BS_PUSHBUTTON),
        KQ_STYLE(BS_DEFPUSHBUTTON),
        KQ_STYLE(BS_CHECKBOX),
        KQ_STYLE(BS_AUTOCHECKBOX),
        KQ_STYLE(BS_RADIOBUTTON),
        KQ_STYLE(BS_3STATE),
        KQ_STYLE(BS_AUTO3STATE),
        KQ_STYLE(BS_GROUPBOX),
        KQ_STYLE(BS_USERBUTTON),
        KQ_STYLE(BS_AUTORADIOBUTTON),
        KQ_STYLE(BS_OWNERDRAW),
        KQ_STYLE(BS_LEFTTEXT),
        KQ_STYLE(BS_ICON),
        KQ_STYLE(BS_BITMAP),
        KQ_STYLE(BS_LEFT),
        KQ_STYLE(BS_RIGHT),
        KQ_STYLE(BS_CENTER),
        KQ_STYLE(BS_TOP),
        KQ_STYLE(BS_BOTTOM),
        KQ_STYLE(BS_VCENTER),
        KQ_STYLE(BS_PUSHLIKE),
        KQ_STYLE(BS_MULTILINE),
        KQ_STYLE(BS_NOTIFY),
        KQ_STYLE(BS_FLAT),
        KQ_STYLE(SS_LEFT),
        KQ_STYLE(SS_CENTER),
        KQ_STYLE(SS_RIGHT),
        KQ_STYLE(SS_ICON),
        KQ_STYLE(SS_BLACKRECT),
        KQ_STYLE(SS_GRAYRECT),
        KQ_STYLE(SS_WHITERECT),
        KQ_STYLE(SS_BLACKFRAME),
        KQ_STYLE(SS_GRAYFRAME),
        KQ_STYLE(SS_WHITEFRAME),
        KQ_STYLE(SS_SIMPLE),
        KQ_STYLE(SS_LEFTNOWORDWRAP),
        KQ_STYLE(SS_OWNERDRAW),
        KQ_STYLE(SS_BITMAP),
        KQ_STYLE(SS_ETCHEDHORZ),
        KQ_STYLE(SS_ETCHEDVERT),
        KQ_STYLE(SS_ETCHEDFRAME),
        KQ_STYLE(SS_NOPREFIX),
        KQ_STYLE(SS_NOTIFY),
        KQ_STYLE(SS_CENTERIMAGE),
        KQ_STYLE(SS_RIGHTJUST),
        KQ_STYLE(SS_SUNKEN),
        KQ_STYLE(SS_ENDELLIPSIS),
        KQ_STYLE(ES_LEFT),
        KQ_STYLE(ES_CENTER),
        KQ_STYLE(ES_RIGHT),
        KQ_STYLE(ES_MULTILINE),
        KQ_STYLE(ES_UPPERCASE),
        KQ_STYLE(ES_LOWERCASE),
        KQ_STYLE(ES_PASSWORD),
        KQ_STYLE(ES_AUTOVSCROLL),
        KQ_STYLE(ES_AUTOHSCROLL),
        KQ_STYLE(ES_NOHIDESEL),
        KQ_STYLE(ES_OEMCONVERT),
        KQ_STYLE(ES_READONLY),
        KQ_STYLE(ES_WANTRETURN),
        KQ_STYLE(ES_NUMBER),
        KQ_STYLE(CBS_SIMPLE),
        KQ_STYLE(CBS_DROPDOWN),
        KQ_STYLE(CBS_DROPDOWNLIST),
        KQ_STYLE(CBS_OWNERDRAWFIXED),
        KQ_STYLE(CBS_OWNERDRAWVARIABLE),
        KQ_STYLE(CBS_AUTOHSCROLL),
        KQ_STYLE(CBS_SORT),
        KQ_STYLE(CBS_HASSTRINGS),
        KQ_STYLE(CBS_NOINTEGRALHEIGHT),
        KQ_STYLE(LBS_NOTIFY),
        KQ_STYLE(LBS_SORT),
        KQ_STYLE(LBS_NOINTEGRALHEIGHT),
        KQ_STYLE(LBS_HASSTRINGS),
        KQ_STYLE(LBS_OWNERDRAWFIXED),
        KQ_STYLE(TBS_HORZ),
        KQ_STYLE(TBS_VERT),
        KQ_STYLE(TBS_AUTOTICKS),
        KQ_STYLE(TBS_BOTH),
        KQ_STYLE(TBS_NOTICKS),
        KQ_STYLE(PBS_SMOOTH),
        KQ_STYLE(PBS_VERTICAL),
        KQ_STYLE(UDS_WRAP),
        KQ_STYLE(UDS_SETBUDDYINT),
        KQ_STYLE(UDS_ALIGNRIGHT),
        KQ_STYLE(UDS_ALIGNLEFT),
        KQ_STYLE(UDS_AUTOBUDDY),
        KQ_STYLE(UDS_ARROWKEYS),
        KQ_STYLE(UDS_HORZ),
        KQ_STYLE(UDS_NOTHOUSANDS),
        KQ_STYLE(LVS_REPORT),
        KQ_STYLE(LVS_SINGLESEL),
        KQ_STYLE(LVS_SHOWSELALWAYS),
        KQ_STYLE(LVS_OWNERDRAWFIXED),
        KQ_STYLE(LVS_NOSORTHEADER),
        KQ_STYLE(TCS_BUTTONS),
        KQ_STYLE(TCS_FIXEDWIDTH),
        KQ_STYLE(TCS_OWNERDRAWFIXED),
        KQ_STYLE(WS_EX_DLGMODALFRAME),
        KQ_STYLE(WS_EX_TOPMOST),
        KQ_STYLE(WS_EX_TRANSPARENT),
        KQ_STYLE(WS_EX_TOOLWINDOW),
        KQ_STYLE(WS_EX_WINDOWEDGE),
        KQ_STYLE(WS_EX_CLIENTEDGE),
        KQ_STYLE(WS_EX_STATICEDGE),
        KQ_STYLE(WS_EX_APPWINDOW),
    };
#undef KQ_STYLE
    auto it = names.find(name);
    if (it == names.end()) return std::nullopt;
    return *it;
}

// ---- Templates --------------------------------------------------------------------------------

ControlKind DialogControl::kind() const {
    const QString cls = className.toLower();
    if (cls == "button") {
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
    return ControlKind::Custom;
}

const DialogControl* DialogTemplate::control(int controlId) const {
    for (const DialogControl& c : controls)
        if (c.id == controlId) return &c;
    return nullptr;
}

// ---- Menus ----------------------------------------------------------------------------------

Menu::Menu(int resourceId, std::vector<MenuItem> items)
    : m_id(resourceId), m_items(std::move(items)) {}

Menu Menu::subMenu(int position) const {
    if (position < 0 || position >= count() || !m_items[position].isPopup()) return {};
    return Menu(m_id, m_items[position].items);
}

namespace {
template <typename Items>
auto findIn(Items& items, int command) -> decltype(&items[0]) {
    for (auto& item : items) {
        if (item.isPopup()) {
            if (auto found = findIn(item.items, command)) return found;
        } else if (!item.separator && item.id == command) {
            return &item;
        }
    }
    return nullptr;
}
}  // namespace

MenuItem* Menu::findCommand(int command) {
    return findIn(m_items, command);
}
const MenuItem* Menu::findCommand(int command) const {
    return findIn(m_items, command);
}

bool Menu::setText(int command, const LangText& text) {
    bool any = false;
    // Several entries may carry the same command; relabel them all.
    std::vector<std::vector<MenuItem>*> pending{&m_items};
    while (!pending.empty()) {
        std::vector<MenuItem>* items = pending.back();
        pending.pop_back();
        for (MenuItem& item : *items) {
            if (item.isPopup()) {
                pending.push_back(&item.items);
            } else if (!item.separator && item.id == command) {
                item.text = text;
                any = true;
            }
        }
    }
    return any;
}

bool Menu::removeAt(int position) {
    if (position < 0 || position >= count()) return false;
    m_items.erase(m_items.begin() + position);
    return true;
}

namespace {
void addItems(QMenu* menu, const std::vector<MenuItem>& items, Language lang) {
    for (const MenuItem& item : items) {
        if (item.separator) {
            menu->addSeparator();
        } else if (item.isPopup()) {
            QMenu* sub = menu->addMenu(item.text.get(lang));
            sub->setEnabled(!item.grayed);
            addItems(sub, item.items, lang);
        } else {
            QAction* action = menu->addAction(item.text.get(lang));
            action->setData(item.id);
            action->setEnabled(!item.grayed);
            action->setCheckable(item.checked);
            action->setChecked(item.checked);
        }
    }
}
}  // namespace

void Menu::populate(QMenu* menu, Language lang) const {
    if (menu) addItems(menu, m_items, lang);
}

// ---- Skin index -------------------------------------------------------------------------------

QSize SkinInfo::imageSize() const {
    const int n = std::max(1, static_cast<int>(states.size()));
    return vertical ? QSize(faceSize.width(), faceSize.height() * n)
                    : QSize(faceSize.width() * n, faceSize.height());
}

QRect SkinInfo::stateRect(const QString& state) const {
    const int index = states.indexOf(state);
    if (index < 0) return {};
    return vertical ? QRect(0, index * faceSize.height(), faceSize.width(), faceSize.height())
                    : QRect(index * faceSize.width(), 0, faceSize.width(), faceSize.height());
}

// ---- Resources --------------------------------------------------------------------------------

Resources::Resources(QString root) : m_root(std::move(root)) {
    static std::atomic<int> serials{0};
    m_serial = ++serials;
    if (m_root.endsWith('/')) m_root.chop(1);
}

Resources& Resources::global() {
    static Resources instance;
    return instance;
}

void Resources::warnOnce(const char* kind, int id, const QString& detail) const {
    // Called with m_mutex held.
    if (!m_warned.insert({QString::fromLatin1(kind), id}).second) return;
    if (detail.isEmpty())
        qWarning().noquote() << QStringLiteral("Resources: no %1 %2").arg(kind).arg(id);
    else
        qWarning().noquote()
            << QStringLiteral("Resources: %1 %2: %3").arg(kind).arg(id).arg(detail);
}

void Resources::loadStrings() const {
    if (m_stringsLoaded) return;
    m_stringsLoaded = true;
    const QString path = m_root + "/strings.json";
    if (!QFile::exists(path)) return;  // a program without a string table is allowed
    QJsonDocument doc;
    QString error;
    if (!readJsonFile(path, &doc, &error) || !doc.isObject()) {
        qWarning().noquote() << "Resources: string table unreadable:"
                             << (error.isEmpty() ? path : error);
        return;
    }
    const QJsonObject obj = doc.object();
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        if (it.key() == QLatin1String("comment")) continue;
        bool ok = false;
        const int id = it.key().toInt(&ok);
        try {
            if (!ok)
                throw ParseError{QStringLiteral("strings.json: \"%1\" is not an id").arg(it.key())};
            m_strings.insert(id, toLangText(it.value(), "strings.json." + it.key()));
        } catch (const ParseError& e) {
            qWarning().noquote() << "Resources:" << e.message;
        }
    }
}

QString Resources::string(int id, Language lang) const {
    return stringPair(id).get(lang);
}

LangText Resources::stringPair(int id) const {
    QMutexLocker lock(&m_mutex);
    loadStrings();
    auto it = m_strings.constFind(id);
    if (it == m_strings.constEnd()) {
        warnOnce("string", id);
        return {};
    }
    return *it;
}

bool Resources::hasString(int id) const {
    QMutexLocker lock(&m_mutex);
    loadStrings();
    return m_strings.contains(id);
}

DialogTemplate Resources::dialogTemplate(int id) const {
    const QString path = QStringLiteral("%1/dialogs/%2.json").arg(m_root).arg(id);
    QMutexLocker lock(&m_mutex);
    if (id <= 0 || !QFile::exists(path)) {
        warnOnce("dialog template", id);
        return {};
    }
    QJsonDocument doc;
    QString error;
    if (!readJsonFile(path, &doc, &error)) {
        warnOnce("dialog template", id, error);
        return {};
    }
    try {
        return parseTemplate(id, doc, QStringLiteral("dialogs/%1.json").arg(id));
    } catch (const ParseError& e) {
        warnOnce("dialog template", id, e.message);
        return {};
    }
}

Menu Resources::menu(int id) const {
    const QString path = QStringLiteral("%1/menus/%2.json").arg(m_root).arg(id);
    QMutexLocker lock(&m_mutex);
    if (id <= 0 || !QFile::exists(path)) {
        warnOnce("menu", id);
        return {};
    }
    QJsonDocument doc;
    QString error;
    if (!readJsonFile(path, &doc, &error)) {
        warnOnce("menu", id, error);
        return {};
    }
    const QString where = QStringLiteral("menus/%1.json").arg(id);
    try {
        if (!doc.isObject()) throw ParseError{where + ": a menu is an object"};
        checkKeys(doc.object(), {"items"}, where);
        return Menu(id, parseMenuItems(doc.object().value("items"), where + ".items"));
    } catch (const ParseError& e) {
        warnOnce("menu", id, e.message);
        return {};
    }
}

void Resources::loadSkinIndex() const {
    if (m_indexLoaded) return;
    m_indexLoaded = true;
    const QString path = m_root + "/skin/index.json";
    if (!QFile::exists(path)) return;
    QJsonDocument doc;
    QString error;
    if (!readJsonFile(path, &doc, &error) || !doc.isObject()) {
        qWarning().noquote() << "Resources: skin index unreadable:" << error;
        return;
    }
    for (ImageType type : {ImageType::Bitmap, ImageType::Png}) {
        QHash<int, SkinInfo>& table = type == ImageType::Bitmap ? m_bitmapInfo : m_pngInfo;
        const QJsonObject entries = doc.object().value(typeFolder(type)).toObject();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            const QJsonObject e = it.value().toObject();
            SkinInfo info;
            info.id = it.key().toInt();
            info.kind = e.value("kind").toString();
            const QJsonArray size = e.value("size").toArray();
            info.faceSize = QSize(size.at(0).toInt(), size.at(1).toInt());
            for (const QJsonValue& s : e.value("states").toArray()) info.states << s.toString();
            info.vertical = e.value("layout").toString() == QLatin1String("vertical");
            const QJsonObject files = e.value("files").toObject();
            info.fileCn = files.value("cn").toString();
            info.fileEn = files.value("en").toString();
            info.fileAny = files.value("any").toString();
            if (info.id > 0 && info.faceSize.isValid()) table.insert(info.id, info);
        }
    }
}

SkinInfo Resources::skinInfo(ImageType type, int id) const {
    QMutexLocker lock(&m_mutex);
    loadSkinIndex();
    const QHash<int, SkinInfo>& table = type == ImageType::Bitmap ? m_bitmapInfo : m_pngInfo;
    return table.value(id);
}

bool Resources::hasImage(ImageType type, int id) const {
    return skinInfo(type, id).isValid();
}

QImage Resources::loadImage(ImageType type, int id, Language lang) const {
    // Called with m_mutex held.
    loadSkinIndex();
    const char* kind = type == ImageType::Bitmap ? "bitmap" : "png";
    const QHash<int, SkinInfo>& table = type == ImageType::Bitmap ? m_bitmapInfo : m_pngInfo;
    auto it = table.constFind(id);
    if (it == table.constEnd()) {
        warnOnce(kind, id);
        return placeholder(id);
    }
    // The language's own variant, else the common image, else the other language's: an id that
    // exists in one language only still shows in the other.
    const QString own = lang == Language::Chinese ? it->fileCn : it->fileEn;
    const QString other = lang == Language::Chinese ? it->fileEn : it->fileCn;
    const QString file = !own.isEmpty() ? own : !it->fileAny.isEmpty() ? it->fileAny : other;
    const QString key = QStringLiteral("%1/%2").arg(kind, file);
    auto cached = m_images.constFind(key);
    if (cached != m_images.constEnd()) return *cached;
    const QImage image = loadImageFile(m_root + "/skin/" + file);
    if (image.isNull()) {
        warnOnce(kind, id, QStringLiteral("cannot read skin/%1").arg(file));
        return placeholder(id, it->imageSize());
    }
    m_images.insert(key, image);
    return image;
}

QImage Resources::image(ImageType type, int id, Language lang) const {
    QMutexLocker lock(&m_mutex);
    return loadImage(type, id, lang);
}

QPixmap Resources::bitmap(int id, Language lang) const {
    const QString key =
        QStringLiteral("kq-res:%1:b:%2:%3").arg(m_serial).arg(id).arg(langSuffix(lang));
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = QPixmap::fromImage(bitmapImage(id, lang));
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

QPixmap Resources::pngPixmap(int id, Language lang) const {
    const QString key =
        QStringLiteral("kq-res:%1:p:%2:%3").arg(m_serial).arg(id).arg(langSuffix(lang));
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = QPixmap::fromImage(png(id, lang));
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

QImage Resources::stateImage(ImageType type, int id, const QString& state, Language lang) const {
    QMutexLocker lock(&m_mutex);
    const QImage whole = loadImage(type, id, lang);
    const auto& table = type == ImageType::Bitmap ? m_bitmapInfo : m_pngInfo;
    auto it = table.constFind(id);
    if (it == table.constEnd()) return whole;  // already the placeholder
    const QRect rect = it->stateRect(state);
    if (rect.isEmpty() || !whole.rect().contains(rect)) {
        warnOnce(type == ImageType::Bitmap ? "bitmap state" : "png state", id,
                 QStringLiteral("no state \"%1\"").arg(state));
        return placeholder(id, it->faceSize);
    }
    return whole.copy(rect);
}

QCursor Resources::cursor(int id) const {
    static const QHash<QString, Qt::CursorShape> shapes = {
        {"arrow", Qt::ArrowCursor},        {"hand", Qt::PointingHandCursor},
        {"cross", Qt::CrossCursor},        {"wait", Qt::WaitCursor},
        {"ibeam", Qt::IBeamCursor},        {"sizeAll", Qt::SizeAllCursor},
        {"sizeWE", Qt::SizeHorCursor},     {"sizeNS", Qt::SizeVerCursor},
        {"sizeNESW", Qt::SizeBDiagCursor}, {"sizeNWSE", Qt::SizeFDiagCursor},
        {"no", Qt::ForbiddenCursor},
    };
    QMutexLocker lock(&m_mutex);
    QJsonDocument doc;
    QString error;
    const QString path = m_root + "/cursors.json";
    if (QFile::exists(path) && readJsonFile(path, &doc, &error)) {
        const QString name = doc.object().value(QString::number(id)).toString();
        auto it = shapes.constFind(name);
        if (it != shapes.constEnd()) return QCursor(*it);
    }
    warnOnce("cursor", id, error);
    return QCursor(Qt::ArrowCursor);
}

QImage Resources::placeholder(int id, QSize size) {
    if (!size.isValid() || size.isEmpty()) size = QSize(48, 48);
    size = size.boundedTo(QSize(4096, 4096));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter p(&image);
    const int cell = 8;
    for (int y = 0; y < size.height(); y += cell)
        for (int x = 0; x < size.width(); x += cell)
            if (((x / cell) + (y / cell)) % 2 == 0)
                p.fillRect(x, y, cell, cell, QColor(255, 0, 255));
    p.setPen(QPen(Qt::white, 1));
    p.drawRect(QRect(QPoint(0, 0), size).adjusted(0, 0, -1, -1));
    // The id in white with a dark outline, so it reads on both colours of the checker.
    QFont font("Liberation Sans");
    font.setPixelSize(std::clamp(size.height() / 3, 8, 24));
    font.setBold(true);
    QPainterPath path;
    const QString text = QString::number(id);
    const QFontMetrics fm(font);
    path.addText(QPointF((size.width() - fm.horizontalAdvance(text)) / 2.0,
                         (size.height() + fm.ascent() - fm.descent()) / 2.0),
                 font, text);
    p.setRenderHint(QPainter::Antialiasing);
    p.strokePath(path, QPen(Qt::black, 3));
    p.fillPath(path, Qt::white);
    return image;
}

}  // namespace platform
