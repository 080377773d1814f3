#include "shell/ReadBackSign.h"

#include "model/Globals.h"
#include "platform/Gdi.h"

#include <QTimerEvent>

#include <utility>

namespace {

// The free band at the top of the window, right of the Presets and System buttons, beside where
// a cut read-back's line starts: both may show at once (a way back after a cut read-back).
const QRect kLineRect(350, 5, 640, 22);
// How often the line asks whether the read-back still runs.
constexpr int kCheckMs = 40;

}  // namespace

CReadBackSign::CReadBackSign(QWidget* window, std::function<bool()> running,
                             std::function<void()> shownOrGone)
    : m_window(window), m_running(std::move(running)), m_shownOrGone(std::move(shownOrGone)) {}

QString CReadBackSign::LineText() {
    return UiText(QStringLiteral("正在读回设备数据..."),
                  QStringLiteral("Reading back the processor..."));
}

void CReadBackSign::Show() {
    if (!m_window) return;
    if (!m_line) {
        m_line = new QLabel(m_window);
        m_line->setGeometry(kLineRect);
        m_line->setFont(platform::makeFont(QStringLiteral("Arial"), 20, 500));
        m_line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_line->setStyleSheet(QStringLiteral("color: #ffd24a; background: transparent;"));
        // The window is dragged by its background, this line included.
        m_line->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_line->setText(LineText());
    m_line->show();
    m_line->raise();
    if (!m_timer) m_timer = startTimer(kCheckMs);
    if (m_shownOrGone) m_shownOrGone();
}

void CReadBackSign::Hide() {
    if (m_timer) killTimer(std::exchange(m_timer, 0));
    if (m_line) m_line->hide();
    if (m_shownOrGone) m_shownOrGone();
}

void CReadBackSign::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_timer) {
        QObject::timerEvent(event);
        return;
    }
    if (!m_running || !m_running()) {
        Hide();
        return;
    }
    if (m_line && m_line->text() != LineText()) m_line->setText(LineText());
}
