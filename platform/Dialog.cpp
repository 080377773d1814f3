#include "platform/Dialog.h"

#include "platform/ModalLoops.h"
#include "platform/Theme.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QStringDecoder>

#include <algorithm>
#include <mutex>

namespace platform {

namespace {

// Win32 MulDiv: a * b / c rounded half away from zero (c > 0).
int mulDiv(int a, int b, int c) {
    const long long p = static_cast<long long>(a) * b;
    const long long q = c;
    return static_cast<int>(p >= 0 ? (2 * p + q) / (2 * q) : -((-2 * p + q) / (2 * q)));
}

// The printable characters of the Western (Windows-1252) character set, which a face's device
// metrics cover.
QString westernCharacters() {
    QByteArray bytes;
    for (int c = 0x21; c <= 0xFF; ++c) {
        if (c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D ||
            c == 0xA0 || c == 0xAD)
            continue;
        bytes.append(static_cast<char>(c));
    }
    return QStringDecoder("windows-1252").decode(bytes);
}

// The text height the system reports for a TrueType face (tmHeight): the extent, above and below
// the baseline, of the hinted glyphs of the Western character set at the font's size, which is
// what the face's device-metrics table records and the system reads. The stand-in faces carry no
// such table, so the glyphs are rendered with full hinting and their ink measured. Arial at 11
// pixels (8 points) comes out at 14, the height the program's layouts were drawn with.
int hintedTextHeight(const QFont& font) {
    static const QString characters = westernCharacters();
    const QFontMetrics fm(font);
    const int baseline = 2 * fm.height() + 4;
    const QSize size(fm.horizontalAdvance(characters) + 2 * fm.height() + 8, 4 * fm.height() + 8);
    QImage image(size, QImage::Format_Grayscale8);
    image.fill(255);
    {
        QPainter p(&image);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(fm.height(), baseline, characters);
    }
    int top = size.height();
    int bottom = -1;
    for (int y = 0; y < size.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        if (std::any_of(line, line + size.width(), [](uchar v) { return v < 255; })) {
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (bottom < top) return fm.height();  // nothing drawn: no usable face
    return std::max(bottom - top + 1, fm.height());
}

// Raster faces have the metrics of their bitmaps, which no stand-in reproduces.
struct RasterFace {
    const char* face;
    int pointSize;  // 0: every size (the face has one)
    QSize baseUnits;
};
constexpr RasterFace kRasterFaces[] = {
    {"MS Sans Serif", 8, QSize(6, 13)},
    {"System", 0, QSize(8, 16)},
};

}  // namespace

// ---- dialog units ----------------------------------------------------------------------------

QRect Dialog::dluToPixels(const QRect& xywh, QSize base) {
    return QRect(mulDiv(xywh.x(), base.width(), 4), mulDiv(xywh.y(), base.height(), 8),
                 mulDiv(xywh.width(), base.width(), 4), mulDiv(xywh.height(), base.height(), 8));
}

CRect Dialog::mapDialogRect(const CRect& r, QSize base) {
    return CRect(mulDiv(r.left, base.width(), 4), mulDiv(r.top, base.height(), 8),
                 mulDiv(r.right, base.width(), 4), mulDiv(r.bottom, base.height(), 8));
}

QFont Dialog::templateFont(const QString& face, int pointSize) {
    // The point size on a 96-dpi screen gives the em in pixels.
    return makeFont(face, -std::max(1, mulDiv(pointSize, 96, 72)));
}

QSize Dialog::baseUnits(const QString& face, int pointSize) {
    for (const RasterFace& r : kRasterFaces) {
        if (face.compare(QLatin1String(r.face), Qt::CaseInsensitive) == 0 &&
            (r.pointSize == 0 || r.pointSize == pointSize))
            return r.baseUnits;
    }

    static std::mutex mutex;
    static QHash<QString, QSize> cache;
    const QString key = face.toLower() + QLatin1Char('/') + QString::number(pointSize);
    {
        std::lock_guard lock(mutex);
        auto it = cache.constFind(key);
        if (it != cache.constEnd()) return *it;
    }

    // Measured as the system measures: hinted, with integer advances.
    QFont font = templateFont(face, pointSize);
    font.setHintingPreference(QFont::PreferFullHinting);
    const QFontMetrics fm(font);
    const int width = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const QSize units((width / 26 + 1) / 2, hintedTextHeight(font));

    std::lock_guard lock(mutex);
    cache.insert(key, units);
    return units;
}

// ---- construction ----------------------------------------------------------------------------

Dialog::Dialog(int templateId, QWidget* parent, Language lang, const Resources& res)
    : Dialog(res.dialogTemplate(templateId), parent, lang) {}

Dialog::Dialog(DialogTemplate dialogTemplate, QWidget* parent, Language lang)
    : Window(parent), template_(std::move(dialogTemplate)), lang_(lang) {
    if (!template_.isValid()) {
        qWarning("Dialog: no valid template");
        baseUnits_ = QSize(8, 16);
        return;
    }
    baseUnits_ = baseUnits(template_.fontFace, template_.fontPointSize);
    applyWindowStyle();
}

Dialog::~Dialog() {
    if (loop_) loop_->exit();
}

void Dialog::applyWindowStyle() {
    const bool child = template_.isChild();
    if (!child) {
        Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
        if (template_.hasStyle(WS_CAPTION)) {
            flags |= Qt::WindowTitleHint;
            if (template_.hasStyle(WS_SYSMENU)) flags |= Qt::WindowCloseButtonHint;
        } else {
            flags |= Qt::FramelessWindowHint;
        }
        setWindowFlags(flags);
    }
    setWindowTitle(template_.caption.get(lang_));
    setFont(templateFont(template_.fontFace, template_.fontPointSize));

    applyClientSize();
    Theme::current().applyToDialog(this, !child);
}

void Dialog::applyClientSize() {
    const QSize client(mulDiv(template_.size.width(), baseUnits_.width(), 4),
                       mulDiv(template_.size.height(), baseUnits_.height(), 8));
    if (template_.isChild() || template_.hasStyle(WS_THICKFRAME))
        resize(client);
    else
        setFixedSize(client);
}

void Dialog::fitUnitsTo(QSize area) {
    if (!template_.isValid() || created_) return;
    const QSize dlu = template_.size;
    if (dlu.width() <= 0 || dlu.height() <= 0 || area.isEmpty()) return;
    baseUnits_ = QSize(std::max(1, 4 * area.width() / dlu.width()),
                       std::max(1, 8 * area.height() / dlu.height()));
    applyClientSize();
}

bool Dialog::create() {
    if (created_) return true;
    if (!template_.isValid()) return false;
    created_ = true;
    ended_ = false;
    buildControls();
    if (onInitDialog()) focusFirstTabStop();
    return true;
}

void Dialog::buildControls() {
    for (const DialogControl& c : template_.controls) {
        auto* item = new DialogItem(c, lang_, this);
        QRect r = dluToPixels(c.rect);
        // A drop-down combo box's template height includes its list; the box itself is one line.
        if (c.kind() == ControlKind::ComboBox && (c.style & 0x3) != CBS_SIMPLE && item->widget())
            r.setHeight(std::min(r.height(), item->widget()->sizeHint().height()));
        item->setGeometry(r);
        item->setEnabled(c.enabled());
        item->setVisible(c.visible());
    }
}

bool Dialog::onInitDialog() {
    return true;
}

void Dialog::focusFirstTabStop() {
    for (const DialogControl& c : template_.controls) {
        Window* w = child(c.id);
        if (!w || !w->isVisibleTo(this) || !w->isEnabled()) continue;
        if (!(w->focusPolicy() & Qt::TabFocus)) continue;
        w->setFocus(Qt::OtherFocusReason);
        return;
    }
}

// ---- modal and modeless ----------------------------------------------------------------------

int Dialog::doModal() {
    if (ModalLoops::refused()) {
        ended_ = true;
        endCode_ = ModalLoops::refusedCode();
        return endCode_;
    }
    if (!created_) {
        if (!create()) return -1;
    } else {
        ended_ = false;
    }
    if (ended_) {
        hide();
        return endCode_;
    }
    QPointer<Dialog> alive(this);
    if (isWindow()) {
        setWindowModality(Qt::ApplicationModal);
        centreOverOwner();
    }
    show();
    activateWindow();
    QEventLoop loop;
    loop_ = &loop;
    {
        ModalLoops::Scope scope(this, [alive](int code) {
            if (alive) alive->endDialog(code);
        });
        if (!ended_) loop.exec(QEventLoop::DialogExec);
    }
    if (!alive) return IDCANCEL;  // destroyed under its own loop
    loop_ = nullptr;
    hide();
    if (isWindow()) setWindowModality(Qt::NonModal);
    return endCode_;
}

void Dialog::endDialog(int code) {
    if (ended_) return;
    ended_ = true;
    endCode_ = code;
    if (loop_)
        loop_->exit(code);
    else
        hide();
}

void Dialog::centreOverOwner() {
    QRect area;
    QWidget* owner = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
    if (owner && owner != this && owner->isVisible()) {
        area = owner->frameGeometry();
    } else if (QScreen* screen = QApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    if (area.isValid()) move(area.center() - QPoint(width() / 2, height() / 2));
}

// ---- controls --------------------------------------------------------------------------------

DialogItem* Dialog::item(int id) const {
    return qobject_cast<DialogItem*>(child(id));
}

QRect Dialog::controlRect(int id) const {
    const DialogControl* c = controlTemplate(id);
    return c ? dluToPixels(c->rect) : QRect();
}

void Dialog::setItemText(int id, const QString& text) {
    if (DialogItem* i = item(id)) i->setText(text);
}

QString Dialog::itemText(int id) const {
    const DialogItem* i = item(id);
    return i ? i->text() : QString();
}

void Dialog::warnUnknownControl(int id) const {
    qWarning("Dialog %d: no control %d to bind", template_.id, id);
}

bool Dialog::adopt(int id, Window* control) {
    const DialogControl* c = controlTemplate(id);
    if (!c || !control) {
        if (!c) warnUnknownControl(id);
        return false;
    }
    // The window before it in the template's order, for its place in the tab chain: the nearest
    // earlier control that has a window (searched backwards, so that binding every control of a
    // large template stays cheap).
    const auto& controls = template_.controls;
    const auto self = std::find_if(controls.begin(), controls.end(),
                                   [id](const DialogControl& other) { return other.id == id; });
    const bool first = self == controls.begin();
    Window* before = nullptr;
    for (auto it = std::make_reverse_iterator(self); it != controls.rend(); ++it) {
        if (Window* w = child(it->id); w && w != control) {
            before = w;
            break;
        }
    }

    DialogItem* old = item(id);
    if (old && old != control) delete old;

    control->setParent(this);
    control->setCtrlId(id);
    control->setGeometry(dluToPixels(c->rect));
    control->setWindowTitle(c->text.get(lang_));
    control->setEnabled(c->enabled());
    control->setVisible(c->visible());

    if (before) {
        QWidget::setTabOrder(before, control);
    } else if (first) {
        // The first control: rebuild the chain in the template's order.
        Window* previous = control;
        for (const DialogControl& other : template_.controls) {
            Window* w = child(other.id);
            if (!w || w == control) continue;
            QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }
    return true;
}

// ---- commands and keys -----------------------------------------------------------------------

void Dialog::onOK() {
    endDialog(IDOK);
}

void Dialog::onCancel() {
    endDialog(IDCANCEL);
}

bool Dialog::holdDialogKeys(QKeyEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = event->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape) return false;
    setFocus(Qt::OtherFocusReason);
    return true;
}

bool Dialog::onCommand(unsigned id, unsigned code, LPARAM) {
    if (code != BN_CLICKED) return false;
    if (id == static_cast<unsigned>(IDOK)) {
        onOK();
        return true;
    }
    if (id == static_cast<unsigned>(IDCANCEL)) {
        onCancel();
        return true;
    }
    return false;
}

LRESULT Dialog::onMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND) {
        onCommand(LOWORD(wParam), HIWORD(wParam), lParam);
        return 0;
    }
    return Window::onMessage(msg, wParam, lParam);
}

int Dialog::defaultButtonId() const {
    // The template names it; the dialog may have moved it since by the buttons' styles
    // (DialogItem::modifyStyle), as the system's dialogs move theirs.
    for (const DialogControl& c : template_.controls) {
        const DialogItem* button = item(c.id);
        const std::uint32_t style = button ? button->style() : c.style;
        if (c.className.compare(QLatin1String("Button"), Qt::CaseInsensitive) == 0 &&
            (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            return c.id;
    }
    return IDOK;
}

void Dialog::keyPressEvent(QKeyEvent* event) {
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (mods == Qt::NoModifier && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        // A push button with the focus is the default button while it has it.
        int id = defaultButtonId();
        for (QWidget* w = QApplication::focusWidget(); w && w != this; w = w->parentWidget()) {
            auto* focused = qobject_cast<DialogItem*>(w);
            if (focused && focused->parentWidget() == this && focused->isPushButton()) {
                id = focused->ctrlId();
                break;
            }
        }
        // A disabled default button takes no Enter; a hidden one still does.
        const Window* target = child(id);
        if (!target || target->isEnabled()) {
            sendMessage(WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(id), BN_CLICKED),
                        reinterpret_cast<LPARAM>(target));
        }
        event->accept();
        return;
    }
    if (mods == Qt::NoModifier && key == Qt::Key_Escape) {
        sendMessage(WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(IDCANCEL), BN_CLICKED),
                    reinterpret_cast<LPARAM>(child(IDCANCEL)));
        event->accept();
        return;
    }
    Window::keyPressEvent(event);
}

void Dialog::closeEvent(QCloseEvent* event) {
    // The close box is the Cancel command; the dialog decides whether it ends.
    event->ignore();
    if (!ended_) {
        sendMessage(WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(IDCANCEL), BN_CLICKED),
                    reinterpret_cast<LPARAM>(child(IDCANCEL)));
    }
}

}  // namespace platform
