#include "shell/DisplayDlg.h"

#include "controls/skin/FontStatic.h"
#include "controls/skin/GradientProgressCtrl.h"
#include "link/LinkState.h"
#include "link/LinkTiming.h"
#include "model/Globals.h"
#include "platform/Clock.h"

#include <QKeyEvent>
#include <QPalette>
#include <QThread>

#include <algorithm>

using namespace platform;

namespace {

// Requests from other threads, carried out on the user-interface thread: showing and hiding
// posted, the range and the long-operation mode sent (the caller waits for them).
constexpr unsigned MsgShowProgress = WM_USER + 0x3D0;        // owner mode, 0
constexpr unsigned MsgHideProgress = WM_USER + 0x3D1;        // 0, 0
constexpr unsigned MsgBeginLongOperation = WM_USER + 0x3D2;  // 0, 0
constexpr unsigned MsgSetRange = WM_USER + 0x3D3;            // lower, upper
constexpr unsigned MsgDataFlows = WM_USER + 0x3D4;           // 0, 0

// Label style: centred text (0x20) with the first style bit the window has always passed.
constexpr unsigned LabelStyle = 0x21;
constexpr int LabelFontHeight = 18;

QString Text(const char* chinese, const char* english) {
    return ChineseUi ? QString::fromUtf8(chinese) : QString::fromUtf8(english);
}

}  // namespace

CDisplayDlg::CDisplayDlg(QWidget* parent) : Dialog(IDD, parent) {}

CDisplayDlg::~CDisplayDlg() {
    // The window may go while it has a settings dialog disabled. The view, its parent, is left
    // alone: when the view goes, its children go with it.
    if (m_disabled && !m_disabled->isAncestorOf(this)) m_disabled->setEnabled(true);
    if (m_disabledBeside) m_disabledBeside->setEnabled(true);
    CTransferProgress* self = this;
    ProgressWindow.compare_exchange_strong(self, nullptr);
}

bool CDisplayDlg::TransferRunning() const {
    return TransferBusy.load() != 0 || (m_pending && m_pending());
}

bool CDisplayDlg::OnUiThread() const {
    return QThread::currentThread() == thread();
}

bool CDisplayDlg::onInitDialog() {
    Dialog::onInitDialog();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, toQColor(BackgroundColor));
    setPalette(pal);
    setAutoFillBackground(true);
    setKeyFilter(true);

    m_progress = bind<CGradientProgressCtrl>(ProgressBarId);
    m_label = bind<CFontStatic>(LabelId);
    if (m_label) {
        m_label->SetText(QString());
        m_label->SetFontStyle(QString(), LabelFontHeight, LabelNavy, LabelStyle);
        m_label->SetBkColor(LabelBackColor);
    }
    m_strChinese = QStringLiteral("数据正在传输中");
    m_strEnglish = QStringLiteral("Data transmission");
    m_ownerMode = 0;
    m_longOperation = 0;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Showing and hiding

QWidget* CDisplayDlg::OwnerWindow() const {
    if (m_ownerMode == 1) {
        const OpenWindowLookup& lookup = m_longOperation ? m_advancedPage : m_presetDialog;
        return lookup ? lookup() : nullptr;
    }
    return parentWidget();
}

void CDisplayDlg::SetOwnerEnabled(bool enabled) {
    if (enabled) {
        if (m_disabled) m_disabled->setEnabled(true);
        EnableBeside();
        m_disabled = nullptr;
        return;
    }
    QWidget* owner = OwnerWindow();
    // Shown again for another operation: the windows disabled before come back first.
    if (m_disabled && m_disabled != owner) m_disabled->setEnabled(true);
    m_disabled = owner;
    if (owner) owner->setEnabled(false);
    // A transfer of the view's holds the open memory dialog as well, a window of its own: it is
    // disabled with the view, so that it looks held too.
    QWidget* beside =
        m_ownerMode == 0 && !m_longOperation && m_heldBeside ? m_heldBeside() : nullptr;
    if (beside == owner) beside = nullptr;
    if (m_disabledBeside != beside) EnableBeside();
    if (beside && beside->isEnabled()) {
        m_disabledBeside = beside;
        m_besideFocus = beside->focusWidget();
        beside->setEnabled(false);
        // A box the dialog has up stays answerable.
        for (QWidget* box : beside->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (box->isWindow() && box->isVisible()) box->setEnabled(true);
    }
    // Disabling the view would disable its owned windows too, this one among them.
    setEnabled(true);
}

void CDisplayDlg::EnableBeside() {
    if (m_disabledBeside) {
        m_disabledBeside->setEnabled(true);
        // Disabling took the focus from the dialog: it goes back where it was.
        if (m_besideFocus && m_besideFocus->window() == m_disabledBeside)
            m_besideFocus->setFocus(Qt::OtherFocusReason);
    }
    m_disabledBeside = nullptr;
    m_besideFocus = nullptr;
}

void CDisplayDlg::ShowProgress(int ownerMode) {
    if (!OnUiThread()) {
        postMessage(MsgShowProgress, static_cast<WPARAM>(ownerMode), 0);
        return;
    }
    if (!create()) return;
    m_ownerMode = ownerMode;
    move(ShowX, ShowY);

    QString label;
    QString title;
    if (m_longOperation) {
        label = Text("正在恢复出厂设置", "Load factory defaults");
        title = Text("高级", "Advanced");
    } else {
        label = ChineseUi ? m_strChinese : m_strEnglish;
        title = Text("数据传输", "Data transmission");
    }
    if (m_label) m_label->SetText(label);
    setWindowTitle(title);

    SetOwnerEnabled(false);

    if (!(windowFlags() & Qt::WindowStaysOnTopHint)) setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr) {
        const QRect area = owner->frameGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    m_blink = 1;
    m_quiet = false;
    m_comeBackPosted = false;
    show();
    m_hold.Begin();
    setTimer(BlinkTimerId, BlinkPeriodMs);
    m_watchFromMs = Clock::nowMs();
    WatchForQuiet();
}

void CDisplayDlg::HideProgress() {
    if (!OnUiThread()) {
        postMessage(MsgHideProgress);
        return;
    }
    killTimer(BlinkTimerId);
    killTimer(QuietTimerId);
    m_quiet = false;
    SetOwnerEnabled(true);
    m_hold.End();
    m_ownerMode = 0;
    m_longOperation = 0;
    m_blink = 0;
    hide();
}

void CDisplayDlg::BeginLongOperation() {
    if (!OnUiThread()) {
        sendMessage(MsgBeginLongOperation);
        return;
    }
    if (!create()) return;
    m_longOperation = 1;
    // A counter left over from an earlier reset would end this one at its first idle tick.
    m_counter = 0;
    SetProgressRange(0, LongOperationUpper);
}

void CDisplayDlg::SetProgressRange(int lower, int upper) {
    // Handed over synchronously: a position set right after must not be undone by a range that
    // arrives later and moves the bar back to its lower bound.
    if (!OnUiThread()) {
        sendMessage(MsgSetRange, static_cast<WPARAM>(static_cast<LPARAM>(lower)), upper);
        return;
    }
    if (CGradientProgressCtrl* bar = m_progress.load()) bar->SetRange(lower, upper);
}

void CDisplayDlg::SetProgressPos(int pos) {
    if (CGradientProgressCtrl* bar = m_progress.load()) bar->SetPos(pos);
    if (m_quiet.load() && !m_comeBackPosted.exchange(true)) postMessage(MsgDataFlows);
}

// ---------------------------------------------------------------------------------------------
// A transfer that nothing answers

void CDisplayDlg::WatchForQuiet() {
    killTimer(QuietTimerId);
    if (m_longOperation || m_quiet || !m_lastFrameMs || !m_replyTimeMs || !isVisible()) return;
    const double since = std::max(m_watchFromMs, m_lastFrameMs());
    const double left = since + m_replyTimeMs() - Clock::nowMs();
    if (left <= 0) {
        StepAside();
        return;
    }
    setTimer(QuietTimerId, static_cast<unsigned>(RealMs(static_cast<int>(left) + 1)));
}

void CDisplayDlg::NoteLinkQuiet(double atMs) {
    if (m_longOperation || m_quiet || !isVisible() || !TransferRunning()) return;
    // A transfer shown after the news, or data that came after it, is not what went quiet.
    if (atMs < m_watchFromMs || (m_lastFrameMs && m_lastFrameMs() > atMs)) return;
    StepAside();
}

void CDisplayDlg::OnQuietTimer() {
    killTimer(QuietTimerId);
    // A transfer that has ended is hidden by the blink timer's next tick.
    if (TransferRunning()) WatchForQuiet();
}

void CDisplayDlg::StepAside() {
    m_quiet = true;
    m_comeBackPosted = false;
    SetOwnerEnabled(true);
    m_hold.End();
    hide();
}

void CDisplayDlg::ComeBack() {
    m_comeBackPosted = false;
    if (!m_quiet || !TransferRunning()) return;
    m_quiet = false;
    SetOwnerEnabled(false);
    show();
    m_hold.Begin();
    m_watchFromMs = Clock::nowMs();
    WatchForQuiet();
}

void CDisplayDlg::Close() {
    killTimer(BlinkTimerId);
    killTimer(QuietTimerId);
    deleteLater();
}

// ---------------------------------------------------------------------------------------------
// Timer

void CDisplayDlg::onTimer(unsigned id) {
    if (id == QuietTimerId) {
        OnQuietTimer();
        return;
    }
    if (id != BlinkTimerId) {
        Dialog::onTimer(id);
        return;
    }
    if (TransferRunning()) {
        m_blink = 1 - m_blink;
        if (m_label) m_label->SetTextColor(m_blink ? LabelNavy : LabelRed);
        if (m_longOperation) OnLongOperationTick();
    } else if (m_longOperation) {
        CGradientProgressCtrl* bar = m_progress.load();
        const int upper = bar ? bar->GetUpper() : LongOperationUpper;
        if (m_counter > upper + 10) {
            if (m_label) m_label->SetText(Text("恢复出厂设置成功", "Load factory default success"));
            HideProgress();
        } else if (m_counter >= upper) {
            ++m_counter;
        } else {
            m_counter = upper;
            if (bar) bar->SetPos(m_counter);
        }
    } else {
        if (m_label) m_label->SetText(Text("数据传输结束", "End of data transmission"));
        HideProgress();
    }
    Dialog::onTimer(id);
}

// While the reset runs the bar creeps one step a tick, stopping two short of full.
void CDisplayDlg::OnLongOperationTick() {
    CGradientProgressCtrl* bar = m_progress.load();
    if (!bar) return;
    m_counter = bar->GetPos();
    if (m_counter < bar->GetUpper() - 2) ++m_counter;
    bar->SetPos(m_counter);
}

// ---------------------------------------------------------------------------------------------
// Keys and messages

bool CDisplayDlg::preTranslateKey(QKeyEvent* event) {
    return holdDialogKeys(event);
}

LRESULT CDisplayDlg::onMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case MsgShowProgress:
            ShowProgress(static_cast<int>(wParam));
            return 0;
        case MsgHideProgress:
            HideProgress();
            return 0;
        case MsgBeginLongOperation:
            BeginLongOperation();
            return 0;
        case MsgDataFlows:
            ComeBack();
            return 0;
        case MsgSetRange:
            SetProgressRange(static_cast<int>(static_cast<LPARAM>(wParam)),
                             static_cast<int>(lParam));
            return 0;
        default:
            return Dialog::onMessage(msg, wParam, lParam);
    }
}
