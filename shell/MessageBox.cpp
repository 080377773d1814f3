#include "shell/MessageBox.h"

#include "model/Globals.h"
#include "model/TextFields.h"
#include "platform/Clock.h"
#include "platform/ScriptedAnswers.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

using namespace platform;

namespace {

constexpr int CodePrompt = 2000;
constexpr int CodeWarning = 2001;
// The longest period the system's timers take.
constexpr unsigned MaxTimerPeriod = 0x7FFFFFFF;

// Button texts by type: control 1, then control 2.
struct ButtonTexts {
    unsigned type;
    const char16_t* okCn;
    const char16_t* okEn;
    const char16_t* cancelCn;
    const char16_t* cancelEn;
};
constexpr ButtonTexts kButtonTexts[] = {
    {MB_OK, u"确定", u"OK", nullptr, nullptr},
    {MB_OKCANCEL, u"确定", u"OK", u"取消", u"Cancel"},
    {MB_YESNO, u"是", u"YES", u"否", u"NO"},
    {6, nullptr, nullptr, u"退出", u"Quit"},
};

}  // namespace

// ---- the box ---------------------------------------------------------------------------------

CMessageBox::CMessageBox(const QString& text, unsigned type, const QString& caption, int code)
    : Dialog(IDD, nullptr, languageFor(ChineseUi)),
      m_strText(text),
      m_nType(type),
      m_nCode(code),
      m_strCaption(caption) {}

CMessageBox::CMessageBox(QWidget* parent) : Dialog(IDD, parent, languageFor(ChineseUi)) {}

void CMessageBox::SetParams(const QString& text, unsigned type, const QString&, int code) {
    m_strText = text;
    m_nType = type;
    m_nCode = code;
    m_strCaption = WindowTitle;
}

unsigned CMessageBox::ClosePeriodMs(int code) {
    const unsigned period = std::min(static_cast<unsigned>(code), MaxTimerPeriod);
    const double scaled = std::round(static_cast<double>(period) * Clock::scale());
    return static_cast<unsigned>(std::clamp(scaled, 1.0, static_cast<double>(MaxTimerPeriod)));
}

bool CMessageBox::onInitDialog() {
    Dialog::onInitDialog();
    m_btnOK = item(IDOK);
    m_btnCancel = item(IDCANCEL);
    m_stcText = item(TextControlId);

    // The text is centred, and shown as written: an '&' in a message is a character of it.
    if (m_stcText) {
        m_stcText->modifyStyle(SS_RIGHT, SS_CENTER | SS_NOPREFIX);
        m_stcText->setText(m_strText);
        // The text can be selected with the mouse and copied (a file's path, to open it by
        // hand; a message to pass on); a click gives it the focus for the copy keys, Tab still
        // skips it. It is no field: no text cursor shows in it, the keys do not move through it.
        if (auto* label = m_stcText->widgetAs<QLabel>())
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        FitText();
    }
    setWindowTitle(m_strCaption);

    if (m_nCode != 0) {
        if (m_nCode == CodePrompt) setWindowTitle(ChineseUi ? PromptCaptionCn : PromptCaption);
        if (m_nCode == CodeWarning) setWindowTitle(ChineseUi ? WarningCaptionCn : WarningCaption);
        setTimer(CloseTimerId, ClosePeriodMs(m_nCode));
    }
    switch (m_nCode) {
        case -5:
            setWindowTitle(WarningCaption);
            break;
        case -4:
            setWindowTitle(WarningCaptionCn);
            break;
        case -3:
            setWindowTitle(PromptCaption);
            break;
        case -2:
            setWindowTitle(PromptCaptionCn);
            break;
        default:
            break;
    }

    if (HasIconBits()) return true;  // the framework's own boxes keep the template's buttons

    const bool chinese = ChineseUi != 0;
    for (const ButtonTexts& t : kButtonTexts) {
        if (t.type != ButtonType()) continue;
        if (t.okEn && m_btnOK) m_btnOK->setText(QString::fromUtf16(chinese ? t.okCn : t.okEn));
        if (t.cancelEn && m_btnCancel)
            m_btnCancel->setText(QString::fromUtf16(chinese ? t.cancelCn : t.cancelEn));
    }
    if (ButtonType() == MB_OK) {
        if (m_btnCancel) m_btnCancel->hide();
        CentreButton(m_btnOK);
    } else if (ButtonType() == 6) {
        if (m_btnOK) m_btnOK->hide();
        CentreButton(m_btnCancel);
    }
    // A question whose second answer leaves things as they are makes that answer the easiest:
    // the focus and Enter are on it, as Escape and the close box already are.
    if ((m_nType & MB_DEFMASK) == MB_DEFBUTTON2 && m_btnOK && m_btnCancel &&
        m_btnCancel->isVisibleTo(this)) {
        m_btnOK->modifyStyle(BS_TYPEMASK, BS_PUSHBUTTON);
        m_btnCancel->modifyStyle(BS_TYPEMASK, BS_DEFPUSHBUTTON);
        m_btnCancel->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

void CMessageBox::FitText() {
    auto* label = m_stcText->widgetAs<QLabel>();
    if (!label) return;
    // The template's label runs from edge to edge of the box: without a margin of its own a
    // wrapped line touches the frame.
    const int margin = dluToPixels(QRect(0, 0, TextMarginDlu, 0)).width();
    label->setContentsMargins(margin, 0, margin, 0);
    const QRect place = m_stcText->geometry();
    const QString text = label->text();
    const QFontMetrics metrics(label->font());
    constexpr int flags = Qt::TextWordWrap | Qt::AlignHCenter;
    // The height the text takes in a label `width` wide, and whether no word sticks out of it.
    // The label lays selectable text out as a document, which may break a line a little
    // differently from the font's own measure: the larger of the two counts.
    const auto needs = [&](int width, bool* within) {
        const int inner = width - 2 * margin;
        const QRect bound = metrics.boundingRect(QRect(0, 0, inner, 1 << 20), flags, text);
        if (within) *within = bound.width() <= inner;
        return std::max(bound.height(), label->heightForWidth(width));
    };
    bool within = true;
    int width = place.width();
    if (needs(width, &within) > place.height() || !within) {
        // Wide enough for each line of the text as one line, as far as the screen allows (5/8
        // of it, as the system's own boxes); what is still too long wraps and the box grows.
        int widest = 0;
        for (const QString& line : text.split(QLatin1Char('\n')))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
        const int frame = this->width() - place.width();
        const int most = shown ? shown->availableGeometry().width() * 5 / 8 - frame : width;
        // Two pixels over the measure: the document's line may round a little wider.
        width = std::clamp(widest + 2 * margin + 2, place.width(), std::max(place.width(), most));
    }
    const int height = std::max(place.height(), needs(width, nullptr));
    const int wider = width - place.width();
    const int taller = height - place.height();
    if (wider == 0 && taller == 0) return;
    setFixedSize(this->width() + wider, this->height() + taller);
    m_stcText->setGeometry(place.x(), place.y(), width, height);
    // The buttons stay where they were against the box's centre and its bottom.
    for (DialogItem* button : {m_btnOK, m_btnCancel})
        if (button) button->move(button->pos() + QPoint(wider / 2, taller));
}

void CMessageBox::CentreButton(DialogItem* button) {
    if (!button) return;
    // Centred in the dialog's client area. (Measured against the frame, as the system's own
    // window rectangle would be, the button would sit off-centre by the border width, and Qt
    // knows the frame only once a window manager has drawn it.)
    m_rcDialog = rect();
    m_rcButton = button->geometry();
    button->move((m_rcDialog.width() - m_rcButton.width()) / 2, m_rcButton.top());
}

void CMessageBox::SetResult(int result) {
    m_nResult = result;
    m_bResultSet = true;
}

void CMessageBox::SetCancelResult() {
    if (HasIconBits()) return;
    switch (ButtonType()) {
        case MB_OK:
            SetResult(IDOK);
            break;
        case MB_OKCANCEL:
            SetResult(IDCANCEL);
            break;
        case MB_YESNO:
            SetResult(IDNO);
            break;
        case 6:
            SetResult(IDCANCEL);
            break;
        default:
            break;
    }
}

void CMessageBox::onOK() {
    if (!HasIconBits()) {
        switch (ButtonType()) {
            case MB_OK:
            case MB_OKCANCEL:
                SetResult(IDOK);
                break;
            case MB_YESNO:
                SetResult(IDYES);
                break;
            case 6:
                // Only Enter reaches the hidden control 1 of a Quit box: it quits too.
                SetResult(IDCANCEL);
                break;
            default:
                break;
        }
    }
    Finish(IDOK);
}

void CMessageBox::onCancel() {
    SetCancelResult();
    Finish(IDCANCEL);
}

void CMessageBox::onTimer(unsigned id) {
    if (id != CloseTimerId) {
        Dialog::onTimer(id);
        return;
    }
    // The box ends itself; nothing else (no key, no other window) is touched.
    SetCancelResult();
    Finish(IDOK);
}

void CMessageBox::Finish(int endCode) {
    // A box the user ended first leaves no timer behind.
    killTimer(CloseTimerId);
    endDialog(endCode);
}

int CMessageBox::DoModal() {
    QVariant answer;
    if (takeAnswer(ScriptedAnswers::KindMessageBox, &answer)) {
        SetResult(answer.toInt());
        return m_nResult;
    }
    const int endCode = doModal();
    if (endCode < 0) {
        qWarning("message box: no template %d; not shown: %s", IDD, qUtf8Printable(m_strText));
        SetResult(closedMessageBoxResult(m_nType));
    } else if (!m_bResultSet) {
        // The ends the box's table leaves open (icon bits, other types): the way it ended.
        SetResult(endCode);
    }
    return m_nResult;
}

// ---- the entry points ------------------------------------------------------------------------

namespace {

// Messages of the host window; private to it.
constexpr unsigned WM_HOST_MESSAGEBOX = WM_USER + 0x3E0;

struct BoxRequest {
    QString text;
    unsigned type = 0;
    int code = 0;
};

// Shows, on the user-interface thread, the boxes other threads ask for.
class MessageBoxHost : public Window {
protected:
    LRESULT onMessage(unsigned msg, WPARAM, LPARAM lParam) override {
        if (msg != WM_HOST_MESSAGEBOX) return 0;
        const auto* request = reinterpret_cast<const BoxRequest*>(lParam);
        return DoMessageBox(request->text, request->type, request->code);
    }
};

struct HostSlot {
    std::mutex mutex;
    std::unique_ptr<MessageBoxHost> host;  // touched on the user-interface thread only
    WindowRef ref;                         // read by any thread, under the mutex
};

HostSlot& hostSlot() {
    static HostSlot slot;
    return slot;
}

bool onUiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

int DoMessageBox(const QString& text, unsigned type, int code) {
    if (!onUiThread()) {
        WindowRef host;
        {
            std::lock_guard lock(hostSlot().mutex);
            host = hostSlot().ref;
        }
        BoxRequest request{text, type, code};
        // Blocks until the user-interface thread has shown the box and the user has answered.
        const LRESULT result =
            host.sendMessage(WM_HOST_MESSAGEBOX, 0, reinterpret_cast<LPARAM>(&request));
        if (result != 0) return static_cast<int>(result);
        // No host (not started, or shut down meanwhile): nobody can show the box.
        QVariant answer;
        if (takeAnswer(ScriptedAnswers::KindMessageBox, &answer)) return answer.toInt();
        qWarning("message box from another thread, no user interface: %s", qUtf8Printable(text));
        return closedMessageBoxResult(type);
    }
    CMessageBox box(text, type, WindowTitle, code);
    return box.DoModal();
}

int PromptingCode() {
    return ChineseUi ? -2 : -3;
}

int ShowMessageBox(QWidget*, const QString& text, const QString&, unsigned type, int, int code) {
    return DoMessageBox(text, type, code);
}

void InitMessageBox() {
    auto& slot = hostSlot();
    {
        std::lock_guard lock(slot.mutex);
        if (!slot.host) {
            slot.host = std::make_unique<MessageBoxHost>();
            slot.ref = slot.host->ref();
        }
    }
    setMessageBoxHandler(&DoMessageBox);
    SetTextFieldReporter([](const QString& text, int code) {
        ShowMessageBox(nullptr, text, QString(), MB_OK, 0, code);
    });
}

void ReleaseMessageBox() {
    SetTextFieldReporter(nullptr);
    setMessageBoxHandler(nullptr);
    std::unique_ptr<MessageBoxHost> host;
    {
        auto& slot = hostSlot();
        std::lock_guard lock(slot.mutex);
        host = std::move(slot.host);
        slot.ref = WindowRef();
    }
    // Destroyed outside the lock: senders still blocked on it are released with 0.
}
