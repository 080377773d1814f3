#include "controls/value/NumSpin.h"

#include "controls/value/ControlMessages.h"
#include "controls/value/NumEdit.h"
#include "controls/value/ValueType.h"
#include "model/Conversions.h"
#include "model/DelayStepper.h"
#include "model/Globals.h"
#include "model/Tables.h"
#include "platform/AfxMessageBox.h"
#include "platform/Theme.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// Spin types with a stepping rule of their own.
constexpr int kSpinDelay = 2;
constexpr int kSpinRatio = 40;

bool IsGridType(int spinType) {
    return spinType == NUM_FREQ_INT || spinType == NUM_FREQ_HZ || spinType == NUM_FREQ_HZ_TOP;
}

// A compressor ratio steps by tenths up to 2.0:1 and by halves above.
int RatioStep(int b, int d) {
    if (d >= 1) return b <= 10 ? b + 1 : b + 5;
    if (d <= -1) return (b >= 1 && b <= 10) ? b - 1 : b - 5;
    return b;
}

// The message box codes that choose the "提示" and the "Prompting" caption.
constexpr int kPromptCaptionCn = -2;
constexpr int kPromptCaptionEn = -3;

// The one-question scope: its depth, and the answer once the question has been asked in it.
int g_questionDepth = 0;
bool g_questionAsked = false;
bool g_questionKeep = true;

}  // namespace

CNumSpin::OneQuestion::OneQuestion() {
    if (g_questionDepth++ == 0) g_questionAsked = false;
}

CNumSpin::OneQuestion::~OneQuestion() {
    if (--g_questionDepth == 0) g_questionAsked = false;
}

int CNumSpin::StepsAfter(int heldMs) {
    int steps = 1;
    for (const Acceleration& a : kAcceleration)
        if (heldMs >= a.afterMs) steps = a.steps;
    return steps;
}

const QString CNumSpin::kRestoreQuestion =
    QStringLiteral("Data exception, do you want to restore the default data?");
const QString CNumSpin::kRestoreQuestionCn = QStringLiteral("数据异常,是否恢复默认数据?");

CNumSpin::CNumSpin(QWidget* parent) : Window(parent) {
    // The focus stays in the buddy while its arrows are used.
    setFocusPolicy(Qt::NoFocus);
}

CNumSpin::~CNumSpin() {
    if (m_filtered) m_filtered->removeEventFilter(this);
}

// ---- buddy and range -----------------------------------------------------------------------

void CNumSpin::SetBuddy(CNumEdit* edit) {
    if (m_filtered) m_filtered->removeEventFilter(this);
    m_buddy = edit;
    m_filtered = edit ? edit->editControl() : nullptr;
    // The arrow keys typed into the buddy step the spin.
    if (m_filtered) m_filtered->installEventFilter(this);
}

CNumEdit* CNumSpin::GetBuddy() const {
    return m_buddy.data();
}

void CNumSpin::GetRange32(int& lower, int& upper) const {
    lower = m_lower;
    upper = m_upper;
}

void CNumSpin::SetRange32(int lower, int upper) {
    m_lower = lower;
    m_upper = upper;
    if (CNumEdit* buddy = GetBuddy()) {
        buddy->SetRange(lower, upper);
        m_spinType = buddy->GetType();
    }
}

int CNumSpin::GetBuddyType() const {
    CNumEdit* buddy = GetBuddy();
    return buddy ? buddy->GetType() : 0;
}

int CNumSpin::IsBuddyEdited() const {
    CNumEdit* buddy = GetBuddy();
    return buddy ? buddy->IsEdited() : 0;
}

// ---- position ------------------------------------------------------------------------------

int CNumSpin::GetPos() {
    if (CNumEdit* buddy = GetBuddy()) m_position = buddy->GetValue();
    return m_position;
}

bool CNumSpin::SetPos(int p) {
    bool keep = true;
    if (p < m_lower || p > m_upper) {
        if (g_questionDepth > 0 && g_questionAsked) {
            keep = g_questionKeep;  // this load has had its question
        } else {
            const bool chinese = ChineseUi.load() != 0;
            const int answer = platform::AfxMessageBox(
                chinese ? kRestoreQuestionCn : kRestoreQuestion, platform::MB_YESNO,
                chinese ? kPromptCaptionCn : kPromptCaptionEn);
            keep = answer != platform::IDYES;
            if (g_questionDepth > 0) {
                g_questionAsked = true;
                g_questionKeep = keep;
            }
        }
        p = ClampRaw(p, m_lower, m_upper);
    }
    m_position = p;
    if (CNumEdit* buddy = GetBuddy()) buddy->SetValue(p);
    return keep;
}

int CNumSpin::CommitDelayBuddy() {
    if (CNumEdit* buddy = GetBuddy()) m_position = buddy->CommitDelayText();
    return m_position;
}

// ---- steps ---------------------------------------------------------------------------------

void CNumSpin::SendCommit() {
    if (Window* parent = parentWindow())
        parent->sendMessage(platform::WM_COMMAND,
                            platform::MAKEWPARAM(static_cast<unsigned>(ctrlId()), 0),
                            CommitLParam(this));
}

void CNumSpin::SnapToGrid() {
    CNumEdit* buddy = GetBuddy();
    if (!buddy) return;
    const int c = buddy->GetValue();
    if (m_position == c) return;
    const int last = kFrequencyGridSize - 1;
    const int i = NearestGridIndex(m_position);
    int p = 0;
    if (m_position > c)
        p = static_cast<int>(FrequencyGrid[i == last ? last : i + 1]);
    else
        p = static_cast<int>(FrequencyGrid[i == 0 ? 0 : i - 1]);
    // A grid point beyond the range stops at the bound (both bounds, so that a snap never asks
    // the out-of-range question).
    SetPos(ClampRaw(p, m_lower, m_upper));
}

void CNumSpin::DelayStep(int b, int d) {
    CNumEdit* buddy = GetBuddy();
    if (!buddy) return;
    // Centimetres and inches move to the next step whose whole unit differs; milliseconds (and
    // any other unit) keep the plain step already taken.
    switch (buddy->GetType()) {
        case NUM_DELAY_CM:
            m_position = ClampRaw(DelayStepsStepCm(b, d), m_lower, m_upper);
            break;
        case NUM_DELAY_INCH:
            m_position = ClampRaw(DelayStepsStepInch(b, d), m_lower, m_upper);
            break;
        default:
            break;
    }
    buddy->SetValue(m_position);
    QPointer<CNumSpin> alive(this);
    SendCommit();
    if (!alive) return;
    if (Window* parent = parentWindow())
        parent->postMessage(WM_NUMSPIN_DELTA, static_cast<platform::WPARAM>(ctrlId()),
                            static_cast<platform::LPARAM>(d));
}

void CNumSpin::OnDeltaPos(int d) {
    CNumEdit* buddy = GetBuddy();
    if (!buddy || !buddy->IsActive()) return;
    // A typed value not yet committed is where the step starts.
    const int b = buddy->IsEdited() ? GetPos() : m_position;
    const long long candidate =
        m_spinType == kSpinRatio ? RatioStep(b, d) : static_cast<long long>(b) + d;
    const int n = ClampRaw(candidate, m_lower, m_upper);
    if (n != m_position) {
        m_position = n;
        m_changed = true;
    }
    if (IsGridType(m_spinType)) SnapToGrid();
    if (m_held) {
        // The commit timer reports the held arrow's steps.
        buddy->SetValue(m_position);
        return;
    }
    if (m_spinType == kSpinDelay) {
        DelayStep(b, d);
        return;
    }
    buddy->SetValue(m_position);
    SendCommit();
}

void CNumSpin::StepBy(int d) {
    CNumEdit* buddy = GetBuddy();
    if (!buddy) return;
    const int b = GetPos();
    const int n = ClampRaw(static_cast<long long>(b) + d, m_lower, m_upper);
    if (n != m_position) {
        m_position = n;
        m_changed = true;
    }
    if (m_held) return;
    if (m_spinType == kSpinDelay) {
        DelayStep(b, d);
        return;
    }
    buddy->SetValue(m_position);
    SendCommit();
}

// ---- the arrows ----------------------------------------------------------------------------

int CNumSpin::ArrowAt(const QPoint& p) const {
    if (!rect().contains(p)) return 0;
    return p.y() < height() / 2 ? +1 : -1;
}

void CNumSpin::OnLButtonDown(const QPoint& p) {
    setTimer(COMMIT_TIMER_ID, static_cast<unsigned>(m_commitPeriod));
    m_held = true;
    // The control's own handling: the arrow under the mouse steps at once and repeats while
    // the mouse stays on it.
    m_pressedArrow = ArrowAt(p);
    m_overPressed = m_pressedArrow != 0;
    m_repeats = 0;
    update();
    if (m_pressedArrow == 0) return;
    QPointer<CNumSpin> alive(this);
    OnDeltaPos(m_pressedArrow);
    if (alive && m_pressedArrow != 0) setTimer(kArrowRepeatTimerId, kArrowRepeatDelayMs);
}

void CNumSpin::OnLButtonUp() {
    m_held = false;
    killTimer(COMMIT_TIMER_ID);
    killTimer(kArrowRepeatTimerId);
    m_pressedArrow = 0;
    m_overPressed = false;
    update();
    if (m_changed) {
        m_changed = false;
        SendCommit();
    }
}

bool CNumSpin::event(QEvent* e) {
    if (m_cut.Cuts(this, e) && (m_held || m_pressedArrow != 0)) OnLButtonUp();
    return Window::event(e);
}

void CNumSpin::onTimer(unsigned id) {
    if (id == COMMIT_TIMER_ID) {
        if (m_changed && parentWindow()) {
            m_changed = false;
            SendCommit();
        }
    } else if (id == kArrowRepeatTimerId) {
        setTimer(kArrowRepeatTimerId, kArrowRepeatIntervalMs);
        if (m_pressedArrow != 0 && m_overPressed) {
            // The longer the arrow is held, the more steps a repeat takes. Each is a step of the
            // spin's own rule (a grid point, a ratio step, a delay step), so the speed-up keeps
            // the values a single step would reach.
            const int heldMs = kArrowRepeatDelayMs + m_repeats * kArrowRepeatIntervalMs;
            ++m_repeats;
            QPointer<CNumSpin> alive(this);
            for (int i = StepsAfter(heldMs); i > 0 && alive && m_pressedArrow != 0; --i)
                OnDeltaPos(m_pressedArrow);
        }
    }
    Window::onTimer(id);
}

void CNumSpin::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        Window::mousePressEvent(e);
        return;
    }
    OnLButtonDown(e->position().toPoint());
}

void CNumSpin::mouseDoubleClickEvent(QMouseEvent* e) {
    // The arrows know no double click: the second press of one is another press.
    mousePressEvent(e);
}

void CNumSpin::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        Window::mouseReleaseEvent(e);
        return;
    }
    if (m_held || m_pressedArrow != 0) OnLButtonUp();
}

void CNumSpin::mouseMoveEvent(QMouseEvent* e) {
    // Held with no button down: the release went elsewhere.
    if (m_held && CGestureCut::ButtonGone(e)) OnLButtonUp();
    // A held arrow pauses while the mouse is off it.
    const bool over = m_pressedArrow != 0 && ArrowAt(e->position().toPoint()) == m_pressedArrow;
    if (over != m_overPressed) {
        m_overPressed = over;
        update();
    }
    Window::mouseMoveEvent(e);
}

bool CNumSpin::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_filtered && e->type() == QEvent::KeyPress && isEnabled()) {
        const auto* key = static_cast<QKeyEvent*>(e);
        const auto mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::NoModifier && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            if (m_cut.KeyActs(key)) OnDeltaPos(key->key() == Qt::Key_Up ? +1 : -1);
            return true;
        }
    }
    return Window::eventFilter(watched, e);
}

void CNumSpin::paintEvent(QPaintEvent*) {
    const platform::Theme& theme = platform::Theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int h = height();
    const QRectF halves[2] = {QRectF(0, 0, width(), h / 2), QRectF(0, h / 2, width(), h - h / 2)};
    for (int i = 0; i < 2; ++i) {
        const int arrow = i == 0 ? +1 : -1;
        const bool pressed = m_pressedArrow == arrow && m_overPressed;
        const QRectF r = halves[i].adjusted(0.5, 0.5, -0.5, -0.5);
        QLinearGradient face(r.topLeft(), r.bottomLeft());
        const QColor base = pressed ? theme.accent.darker(130) : theme.face;
        face.setColorAt(0, pressed ? base : base.lighter(112));
        face.setColorAt(1, pressed ? base.lighter(110) : base.darker(108));
        p.setPen(QPen(pressed ? theme.accent : theme.border, 1));
        p.setBrush(face);
        p.drawRoundedRect(r, 2, 2);

        const double w = std::min(r.width(), r.height()) * 0.45;
        const QPointF c = r.center();
        QPainterPath triangle;
        if (arrow > 0) {
            triangle.moveTo(c.x() - w / 2, c.y() + w / 4);
            triangle.lineTo(c.x() + w / 2, c.y() + w / 4);
            triangle.lineTo(c.x(), c.y() - w / 4);
        } else {
            triangle.moveTo(c.x() - w / 2, c.y() - w / 4);
            triangle.lineTo(c.x() + w / 2, c.y() - w / 4);
            triangle.lineTo(c.x(), c.y() + w / 4);
        }
        triangle.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(!isEnabled() ? theme.textDisabled : pressed ? QColor(Qt::white) : theme.text);
        p.drawPath(triangle);
    }
}
