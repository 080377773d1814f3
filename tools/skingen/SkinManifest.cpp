/*
 * Turns the skin manifest's JSON into a Theme and a list of SkinEntry values, and refuses it at
 * the first rule it breaks. load() parses the text, hands the theme object to readTheme and the
 * image objects, in order, to readEntry, which passes per-state ids to stateIdMap and marks to
 * readMarks. These helpers throw a Fault that names the JSON path of the bad field; load() catches
 * it, puts the file path in front and returns false. Entries that pass have a known kind, at least
 * one state and a size of at least 1 by 1, which the painting code relies on.
 */
#include "tools/skingen/SkinManifest.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <set>
#include <utility>

namespace skingen {

namespace {

// Carries a finished message from the helper that found the problem up to load(), which catches it
// by this type. It does not derive from std::exception, so another caller of these helpers would
// need a handler for Fault itself.
struct Fault {
    QString message;
};

// Without this test a misspelt optional key would pass for an absent one and the default would
// apply unnoticed. The key "comment" is let through whatever its value, so that notes can stand in
// the objects checked here.
void checkKeys(const QJsonObject& obj, const QStringList& allowed, const QString& where) {
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (it.key() != "comment" && !allowed.contains(it.key()))
            throw Fault{QStringLiteral("%1: unknown key \"%2\"").arg(where, it.key())};
}

// Both limits are inclusive. A string or an absent value fails isDouble(), 12.5 fails the floor
// test, and 12.0 passes as 12. Because the range test is a negated conjunction, it would refuse a
// NaN as well.
int wholeNumber(const QJsonValue& v, const QString& where, int min, int max) {
    const double d = v.toDouble();
    // The range is checked before the conversion: converting an out-of-range double is undefined.
    if (!v.isDouble() || !(d >= min && d <= max) || d != std::floor(d))
        throw Fault{QStringLiteral("%1: expected a whole number from %2 to %3")
                        .arg(where)
                        .arg(min)
                        .arg(max)};
    return static_cast<int>(d);
}

// Returns a valid colour or throws. EntryColors uses an invalid colour to mean the theme's, so a
// mistyped value must be a fault here; otherwise it would quietly select the theme colour.
QColor colour(const QJsonValue& v, const QString& where) {
    const QColor c = QColor::fromString(v.toString());
    if (!v.isString() || !c.isValid())
        throw Fault{QStringLiteral("%1: expected a colour such as \"#2fa4e7\"").arg(where)};
    return c;
}

// The entry's own states are the allowed keys, so readEntry must have filled them before it calls
// this. With the states normal and hover, a key hover is accepted and a key pressed is a fault. A
// "comment" key gets no exception here.
QMap<QString, int> stateIdMap(const QJsonValue& v, const QStringList& states,
                              const QString& where) {
    QMap<QString, int> out;
    // An absent key is Undefined and gives an empty map. An explicit null is not Undefined and
    // fails the object test below.
    if (v.isUndefined()) return out;
    if (!v.isObject()) throw Fault{where + ": expected {\"state\": id, ...}"};
    const QJsonObject obj = v.toObject();
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        if (!states.contains(it.key()))
            throw Fault{
                QStringLiteral("%1: \"%2\" is not one of the entry's states").arg(where, it.key())};
        // Ids start at 1 because 0 stands for "no id" in SkinEntry.
        out.insert(it.key(), wholeNumber(it.value(), where + "." + it.key(), 1, 65535));
    }
    return out;
}

// A text in one or both languages: "text" or {"cn": ..., "en": ...}.
void readText(const QJsonValue& v, const QString& where, QString* cn, QString* en) {
    // The caller's strings stay as they were, which is empty for a new mark.
    if (v.isUndefined()) return;
    if (v.isString()) {
        *cn = *en = v.toString();
        return;
    }
    // toObject() yields an empty object for any other type, so it can be called before the type is
    // tested in the next condition.
    const QJsonObject c = v.toObject();
    if (!v.isObject() || !c.value("cn").isString() || !c.value("en").isString())
        throw Fault{where + ": a text or {\"cn\": text, \"en\": text}"};
    checkKeys(c, {"cn", "en"}, where);
    *cn = c.value("cn").toString();
    *en = c.value("en").toString();
}

// Marks on any other kind are a fault, even an empty list, because SkinPainter::face() draws marks
// for the kind "panel" alone. Faults name the mark by its index, as in images[3].marks[0].rect.
std::vector<SkinMark> readMarks(const QJsonValue& v, const QString& kind, const QString& where) {
    std::vector<SkinMark> marks;
    if (v.isUndefined()) return marks;
    if (kind != "panel") throw Fault{where + ": only panels carry marks"};
    if (!v.isArray()) throw Fault{where + ": a list of marks"};
    int i = 0;
    for (const QJsonValue& item : v.toArray()) {
        const QString at = QStringLiteral("%1[%2]").arg(where).arg(i++);
        const QJsonObject obj = item.toObject();
        if (!item.isObject()) throw Fault{at + ": expected an object"};
        checkKeys(obj, {"rect", "text", "frame", "align", "fontPx", "bold"}, at);
        SkinMark m;
        // A missing rect reads as an empty array and fails the size test, which makes the key
        // mandatory.
        const QJsonArray r = obj.value("rect").toArray();
        if (r.size() != 4) throw Fault{at + ".rect: [x, y, width, height]"};
        // The position may be 0, but width and height start at 1, so a mark's rectangle is never
        // empty.
        m.rect = QRect(wholeNumber(r.at(0), at + ".rect", 0, 4096),
                       wholeNumber(r.at(1), at + ".rect", 0, 4096),
                       wholeNumber(r.at(2), at + ".rect", 1, 4096),
                       wholeNumber(r.at(3), at + ".rect", 1, 4096));
        readText(obj.value("text"), at + ".text", &m.textCn, &m.textEn);
        m.frame = obj.value("frame").toString();
        if (!m.frame.isEmpty() && m.frame != "group" && m.frame != "box")
            throw Fault{at + ".frame: \"group\" or \"box\""};
        m.align = obj.value("align").toString("left");
        if (m.align != "left" && m.align != "center" && m.align != "right")
            throw Fault{at + ".align: \"left\", \"center\" or \"right\""};
        // When the key is absent, fontPx stays 0 and drawMarks falls back to its default size. A
        // written 0 is refused.
        if (obj.contains("fontPx"))
            m.fontPx = wholeNumber(obj.value("fontPx"), at + ".fontPx", 6, 200);
        if (obj.contains("bold")) {
            if (!obj.value("bold").isBool()) throw Fault{at + ".bold: true or false"};
            m.bold = obj.value("bold").toBool();
        }
        marks.push_back(m);
    }
    return marks;
}

// The order of the steps matters. The kind picks the default state and decides whether marks are
// allowed, the size and the states give the strip length, the size bounds the area, and the states
// bound the per-state ids. A step moved ahead of what it depends on would be checked against an
// empty value.
SkinEntry readEntry(const QJsonObject& obj, const QString& where) {
    checkKeys(obj,
              {"id", "type", "kind", "size", "states", "layout", "caption", "fontPx", "bold",
               "ticks", "area", "colors", "stateIds", "stateIdsCn", "stateIdsEn", "marks"},
              where);
    SkinEntry e;
    // An absent id becomes 0, meaning that no image of the whole strip is wanted; a written 0 is
    // refused by the range.
    e.id = obj.contains("id") ? wholeNumber(obj.value("id"), where + ".id", 1, 65535) : 0;
    const QString type = obj.value("type").toString("bitmap");
    if (type != "bitmap" && type != "png") throw Fault{where + ".type: \"bitmap\" or \"png\""};
    e.png = type == "png";
    e.kind = obj.value("kind").toString();
    if (!SkinManifest::knownKinds().contains(e.kind))
        throw Fault{
            QStringLiteral("%1.kind: one of %2").arg(where, SkinManifest::knownKinds().join(", "))};
    const QJsonArray size = obj.value("size").toArray();
    if (size.size() != 2) throw Fault{where + ".size: [width, height]"};
    e.size = QSize(wholeNumber(size.at(0), where + ".size", 1, 4096),
                   wholeNumber(size.at(1), where + ".size", 1, 4096));

    if (obj.contains("states")) {
        for (const QJsonValue& s : obj.value("states").toArray()) {
            const QString state = s.toString();
            if (!SkinManifest::knownStates().contains(state))
                throw Fault{QStringLiteral("%1.states: \"%2\" is not one of %3")
                                .arg(where, state, SkinManifest::knownStates().join(", "))};
            // A repeated state would draw the same face twice, and the per-state ids, which are
            // keyed by name, could not tell the two apart.
            if (e.states.contains(state))
                throw Fault{QStringLiteral("%1.states: \"%2\" twice").arg(where, state)};
            e.states << state;
        }
        // A "states" value that is not an array also ends here, since toArray() then gives an
        // empty one.
        if (e.states.isEmpty()) throw Fault{where + ".states: a list of at least one state"};
    } else {
        e.states << (e.kind == "lamp" ? "off" : "normal");
    }
    const QString layout = obj.value("layout").toString("horizontal");
    if (layout != "horizontal" && layout != "vertical")
        throw Fault{where + ".layout: \"horizontal\" or \"vertical\""};
    e.vertical = layout == "vertical";
    // Length of the joined strips along the stacking direction; the other direction is already
    // held to 4096 by the size check. Four states of 4096 pixels give exactly 16384 and pass, a
    // fifth makes 20480 and fails.
    const qint64 sheet = e.vertical ? qint64(e.size.height()) * e.states.size()
                                    : qint64(e.size.width()) * e.states.size();
    if (sheet > 16384) throw Fault{where + ": the strips together exceed 16384 pixels"};

    const QJsonValue caption = obj.value("caption");
    // A plain string serves both languages, so bilingual() stays false unless a mark's texts
    // differ. The object form needs both "cn" and "en", and an explicit null falls through to the
    // fault at the end.
    if (caption.isString()) {
        e.captionCn = e.captionEn = caption.toString();
    } else if (caption.isObject()) {
        const QJsonObject c = caption.toObject();
        checkKeys(c, {"cn", "en"}, where + ".caption");
        if (!c.value("cn").isString() || !c.value("en").isString())
            throw Fault{where + ".caption: {\"cn\": text, \"en\": text}"};
        e.captionCn = c.value("cn").toString();
        e.captionEn = c.value("en").toString();
    } else if (!caption.isUndefined()) {
        throw Fault{where + ".caption: a text or {\"cn\", \"en\"}"};
    }
    if (obj.contains("fontPx"))
        e.fontPx = wholeNumber(obj.value("fontPx"), where + ".fontPx", 6, 200);
    if (obj.contains("bold")) {
        if (!obj.value("bold").isBool()) throw Fault{where + ".bold: true or false"};
        e.bold = obj.value("bold").toBool();
    }
    if (obj.contains("ticks")) e.ticks = wholeNumber(obj.value("ticks"), where + ".ticks", 0, 200);
    if (obj.contains("area")) {
        const QJsonArray a = obj.value("area").toArray();
        if (a.size() != 4) throw Fault{where + ".area: [x, y, width, height]"};
        e.area = QRect(wholeNumber(a.at(0), where + ".area", 0, 4096),
                       wholeNumber(a.at(1), where + ".area", 0, 4096),
                       wholeNumber(a.at(2), where + ".area", 1, 4096),
                       wholeNumber(a.at(3), where + ".area", 1, 4096));
        // Touching the edge is allowed. On a face of 800 by 600, the area [100, 50, 700, 550] just
        // fits, and an x of 101 is a fault.
        if (!QRect(QPoint(0, 0), e.size).contains(e.area))
            throw Fault{where + ".area: must lie within the face"};
    }

    // Colours that are not listed stay invalid, which the painter resolves to the theme's through
    // orTheme.
    if (obj.contains("colors")) {
        const QJsonObject c = obj.value("colors").toObject();
        checkKeys(c, {"face", "text", "accent", "ground", "on"}, where + ".colors");
        if (c.contains("face")) e.colors.face = colour(c.value("face"), where + ".colors.face");
        if (c.contains("text")) e.colors.text = colour(c.value("text"), where + ".colors.text");
        if (c.contains("accent"))
            e.colors.accent = colour(c.value("accent"), where + ".colors.accent");
        if (c.contains("ground"))
            e.colors.ground = colour(c.value("ground"), where + ".colors.ground");
        if (c.contains("on")) e.colors.on = colour(c.value("on"), where + ".colors.on");
    }
    e.stateIds = stateIdMap(obj.value("stateIds"), e.states, where + ".stateIds");
    e.stateIdsCn = stateIdMap(obj.value("stateIdsCn"), e.states, where + ".stateIdsCn");
    e.stateIdsEn = stateIdMap(obj.value("stateIdsEn"), e.states, where + ".stateIdsEn");
    e.marks = readMarks(obj.value("marks"), e.kind, where + ".marks");
    // An entry without any id would be drawn for no resource, so at least one number must be
    // present in one of the four places.
    if (e.id == 0 && e.stateIds.isEmpty() && e.stateIdsCn.isEmpty() && e.stateIdsEn.isEmpty())
        throw Fault{where + ": needs an \"id\" or per-state ids"};
    return e;
}

// Starts from the defaults in Theme and replaces the keys that are present. An absent theme object
// arrives here empty and leaves all the defaults in force.
Theme readTheme(const QJsonObject& obj) {
    checkKeys(obj,
              {"ground", "panel", "face", "border", "text", "textDisabled", "accent", "fontLatin",
               "fontCjk"},
              "theme");
    Theme t;
    auto set = [&](const char* key, QColor* target) {
        if (obj.contains(key)) *target = colour(obj.value(key), QStringLiteral("theme.") + key);
    };
    set("ground", &t.ground);
    set("panel", &t.panel);
    set("face", &t.face);
    set("border", &t.border);
    set("text", &t.text);
    set("textDisabled", &t.textDisabled);
    set("accent", &t.accent);
    if (obj.contains("fontLatin")) t.fontLatin = obj.value("fontLatin").toString();
    if (obj.contains("fontCjk")) t.fontCjk = obj.value("fontCjk").toString();
    return t;
}

}  // namespace

// SkinPainter::lookFor recognises states by the beginnings and endings of these names, so a new
// name such as one ending in "Pressed" takes on that appearance without further code.
const QStringList& SkinManifest::knownStates() {
    // downLit and upLit: the step field's faces with its down or up arrow lit.
    static const QStringList states = {
        "normal",   "hover",           "pressed", "checked", "checkedHover", "checkedPressed",
        "disabled", "checkedDisabled", "off",     "on",      "downLit",      "upLit"};
    return states;
}

// These names are matched again in SkinPainter::face(). A kind added here without a branch there
// passes the check, but its image shows nothing except the background fill.
const QStringList& SkinManifest::knownKinds() {
    static const QStringList kinds = {"button",      "tab",         "panel",     "label",
                                      "sliderTrack", "sliderThumb", "lamp",      "stepField",
                                      "dropList",    "carPanel",    "lockedPage",  "appIcon"};
    return kinds;
}

// The pointer error must not be null, and is written on failure only. The theme and the entries
// are stored while reading goes on, so after a false result they may hold part of this manifest;
// use theme() and entries() after a true result.
bool SkinManifest::load(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        *error = QStringLiteral("%1: %2 at offset %3")
                     .arg(path, parseError.errorString())
                     .arg(parseError.offset);
        return false;
    }
    try {
        const QJsonObject root = doc.object();
        checkKeys(root, {"theme", "images"}, "manifest");
        m_theme = readTheme(root.value("theme").toObject());
        m_entries.clear();
        // Ids are counted per type (a bitmap and a PNG may share a number); each is used only once.
        std::set<std::pair<bool, int>> used;
        // An id of 0 claims nothing and may occur in many entries. Bitmap 101 and PNG 101 can
        // stand side by side, but a second bitmap 101 is a fault, whether it comes from an entry's
        // id or from its per-state ids.
        auto claim = [&](bool png, int id, const QString& where) {
            if (id != 0 && !used.insert({png, id}).second)
                throw Fault{QStringLiteral("%1: %2 id %3 is used twice")
                                .arg(where, png ? "png" : "bitmap")
                                .arg(id)};
        };
        const QJsonArray images = root.value("images").toArray();
        for (int i = 0; i < images.size(); ++i) {
            const QString where = QStringLiteral("images[%1]").arg(i);
            if (!images.at(i).isObject()) throw Fault{where + ": expected an object"};
            SkinEntry e = readEntry(images.at(i).toObject(), where);
            claim(e.png, e.id, where);
            // The per-state ids share one number range with the whole-image ids. They are claimed
            // before the entry is moved into the list, because the move may leave its maps empty.
            for (const auto* ids : {&e.stateIds, &e.stateIdsCn, &e.stateIdsEn})
                for (int id : *ids) claim(e.png, id, where);
            m_entries.push_back(std::move(e));
        }
    } catch (const Fault& f) {
        *error = path + ": " + f.message;
        return false;
    }
    return true;
}

}  // namespace skingen
