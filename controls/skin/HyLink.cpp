/*
 * Paints the window title as an underlined link and hands that title to an opener on a left press.
 * Mouse moves and leaving set the hover flag, which picks the text colour at the next paint. The
 * static style, taken once when the widget is polished, decides the text layout and whether
 * presses count. The opener is shared by all labels and sits behind a mutex; while it is empty,
 * OpenWithDesktop does the work.
 */
#include "controls/skin/HyLink.h"

#include "controls/skin/TemplateStyle.h"

#include <QEvent>

#include "controls/skin/HandCursor.h"
#include "controls/skin/StaticText.h"
#include "platform/Net.h"
#include "platform/Resources.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include <mutex>

using namespace platform;

namespace {

std::mutex& openerMutex() {
    static std::mutex m;
    return m;
}

CHyLink::ShellOpener& openerSlot() {
    static CHyLink::ShellOpener opener;
    return opener;
}

}  // namespace

CHyLink::CHyLink(QWidget* parent) : Window(parent) {
    LoadCursor();
    // Without tracking, moves arrive only while a button is down, and hovering would go unnoticed.
    setMouseTracking(true);
}

CHyLink::~CHyLink() = default;

void CHyLink::EnsureSubclassed() {
    // A direct call to PreSubclassWindow sets the flag too, so the template's style does not
    // replace one given that way.
    if (m_bSubclassed) return;
    std::uint32_t style = 0, exStyle = 0;
    TemplateStyles(this, &style, &exStyle);
    PreSubclassWindow(style, exStyle);
}

void CHyLink::PreSubclassWindow(std::uint32_t style, std::uint32_t) {
    m_bSubclassed = true;
    m_style = style;
    update();
}

void CHyLink::LoadCursor() {
    if (m_hHandCursor) return;
    if (LoadHandCursor(m_hHandCursor)) setCursor(*m_hHandCursor);  // none: the cursor stays
}

unsigned CHyLink::TextFormat() const {
    return skin::StaticTextFormat(m_style);
}

CHyLink::ShellOpener CHyLink::SetShellOpener(ShellOpener opener) {
    std::lock_guard lock(openerMutex());
    ShellOpener previous = std::move(openerSlot());
    openerSlot() = std::move(opener);
    return previous;
}

void CHyLink::OpenWithDesktop(const QString& text) {
    const QString target = text.trimmed();
    if (target.isEmpty()) return;
    // An existing file is tried first, relative names against the working directory, because
    // fromUserInput would read a bare name such as notes.txt as a web address.
    const QUrl url = QFileInfo::exists(target)
                         ? QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath())
                         : QUrl::fromUserInput(target);
    if (!url.isLocalFile() && loopbackOnly()) {
        qWarning("CHyLink: not opening \"%s\": the program runs loopback-only",
                 qUtf8Printable(target));
        return;
    }
    QDesktopServices::openUrl(url);
}

void CHyLink::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), toQColor(m_crBack));
    QFont f = font();
    f.setUnderline(true);  // it reads as a link
    p.setFont(f);
    p.setPen(toQColor(CurrentTextColor()));
    p.setBackgroundMode(Qt::TransparentMode);
    skin::DrawStaticText(p, CRect::fromQRect(rect()), windowTitle(), TextFormat());
}

void CHyLink::SetHover(bool hover) {
    m_bHover = hover;
    repaint();
}

void CHyLink::mouseMoveEvent(QMouseEvent* e) {
    Window::mouseMoveEvent(e);
    if (!m_hHandCursor) LoadCursor();  // the cursor request tries again
    const bool inside = rect().contains(e->position().toPoint());
    if (m_bHover) {
        // A move outside arrives while a button holds the mouse on the label.
        SetHover(inside);
    } else if (inside) {
        SetHover(true);
    }
}

void CHyLink::leaveEvent(QEvent* e) {
    Window::leaveEvent(e);
    if (m_bHover) SetHover(false);
}

void CHyLink::mousePressEvent(QMouseEvent* e) {
    Window::mousePressEvent(e);
    if (e->button() == Qt::LeftButton && (m_style & SS_NOTIFY)) OnClicked();
}

void CHyLink::OnClicked() {
    SetHover(false);
    ShellOpener opener;
    {
        std::lock_guard lock(openerMutex());
        // Copied under the lock and called after its release: an opener that calls SetShellOpener
        // would otherwise deadlock on this non-recursive mutex.
        opener = openerSlot();
    }
    if (opener)
        opener(windowTitle());
    else
        OpenWithDesktop(windowTitle());
}

bool CHyLink::event(QEvent* e) {
    // Polish comes before the widget is first shown, so the style is in place for the first paint.
    if (e->type() == QEvent::Polish) EnsureSubclassed();
    return Window::event(e);
}
