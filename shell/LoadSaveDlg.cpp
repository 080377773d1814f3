#include "shell/LoadSaveDlg.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/MemoryDialogFlag.h"
#include "controls/value/ControlMessages.h"
#include "link/LinkState.h"
#include "model/Globals.h"
#include "model/ParameterImage.h"
#include "model/TextFields.h"
#include "platform/DialogItem.h"
#include "platform/Text.h"
#include "shell/LTM372View.h"
#include "shell/UserInput.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointerEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <mutex>
#include <string>

CLoadSaveDlg* OpenMemoryDialog = nullptr;

namespace {

struct Faces {
    int normal, hover, pressed;
};
// Index 0 is the close button, 1-6 the memories.
constexpr Faces kFacesCn[] = {{1246, 1247, 1248}, {1240, 1255, 1255}, {1241, 1256, 1256},
                              {1242, 1257, 1257}, {1243, 1258, 1258}, {1244, 1259, 1259},
                              {1245, 1261, 1261}};
constexpr Faces kFacesEn[] = {{1223, 1224, 1225}, {1226, 1262, 1262}, {1227, 1263, 1263},
                              {1228, 1264, 1264}, {1229, 1265, 1265}, {1230, 1266, 1266},
                              {1231, 1267, 1267}};

// Backgrounds by mode and language.
constexpr int kStoreCn = 1272;
constexpr int kStoreEn = 1270;
constexpr int kRecallCn = 1271;
constexpr int kRecallEn = 1269;

int BackgroundId(int mode, bool cn) {
    return mode == CLoadSaveDlg::ModeStore ? (cn ? kStoreCn : kStoreEn)
                                           : (cn ? kRecallCn : kRecallEn);
}

// Qt moves the focus on a press (and a wheel turn or a touch) in QApplication::notify before any
// application filter sees the press at the widget: held only there, a click would still make the
// widget under it its window's focus, and that widget would take the keyboard (a band slider
// selects its band) when the window is active again. These inputs are held where they first
// arrive, at the window, before Qt picks a widget for them.
bool GivesFocus(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
           type == QEvent::Wheel || type == QEvent::TouchBegin;
}

// Where the buttons sit on the background, in pixels: the close button at the top right, the
// memories in two rows of three below the title band.
constexpr QPoint kClosePos{355, 3};
constexpr int kMemoryLeft = 5;
constexpr int kMemoryTop = 38;
constexpr int kMemoryStepX = 125;
constexpr int kMemoryStepY = 86;

void SetFaces(CBitButton* button, const Faces& f) {
    if (!button) return;
    button->SetBitmaps(f.normal, f.hover, f.pressed);
    // A button switched off itself shows its resting face (a held dialog's buttons show it
    // dimmed: see SetDisabledFaceOwnOnly in onInitDialog).
    button->SetDisabledBitmaps(f.normal, f.normal);
}

QString MemoryName(int memory) {
    std::lock_guard lock(ModelMutex());
    const PresetImage* image = PresetMemory(memory);
    return image ? BytesToTrimmedString(image->name, static_cast<int>(PresetNameSize)) : QString();
}

// Bytes in front of `end` that start a character: a GB2312 lead byte opens two bytes.
std::size_t CharacterBoundary(const std::string& bytes, std::size_t from, std::size_t end) {
    std::size_t i = from;
    while (i < end) {
        const std::size_t step = static_cast<unsigned char>(bytes[i]) >= 0x81 ? 2 : 1;
        if (i + step > end) break;
        i += step;
    }
    return i;
}

// The area two rectangles share, in square pixels.
qint64 SharedArea(const QRect& a, const QRect& b) {
    const QRect shared = a.intersected(b);
    return shared.isEmpty() ? 0 : qint64{shared.width()} * shared.height();
}

}  // namespace

QPoint CLoadSaveDlg::PlaceOnScreen(QPoint wanted, QSize size, const QRect& area,
                                   const QRect& keepClear) {
    if (area.contains(QRect(wanted, size))) return wanted;
    // The top-left corners that keep the window on the screen (its top-left part, when it is
    // larger than the screen).
    const int lastX = std::max(area.left(), area.right() + 1 - size.width());
    const int lastY = std::max(area.top(), area.bottom() + 1 - size.height());
    const auto onX = [&](int x) { return std::clamp(x, area.left(), lastX); };
    const auto onY = [&](int y) { return std::clamp(y, area.top(), lastY); };
    // The shared area is the product of the overlaps across and down, each least either where
    // the window just clears a side of the kept rectangle or at an end of the screen; so these
    // places hold a least-covering one, and the wanted place pulled onto the screen is among
    // them for when nothing can be cleared better.
    const int xs[] = {onX(wanted.x()), onX(keepClear.left() - size.width()),
                      onX(keepClear.right() + 1), area.left(), lastX};
    const int ys[] = {onY(wanted.y()), onY(keepClear.top() - size.height()),
                      onY(keepClear.bottom() + 1), area.top(), lastY};
    QPoint best;
    qint64 bestCover = -1;
    qint64 bestDistance = 0;
    for (const int x : xs) {
        for (const int y : ys) {
            const qint64 cover = SharedArea(QRect(QPoint(x, y), size), keepClear);
            const qint64 dx = x - wanted.x();
            const qint64 dy = y - wanted.y();
            const qint64 distance = dx * dx + dy * dy;
            if (bestCover < 0 || cover < bestCover ||
                (cover == bestCover && distance < bestDistance)) {
                best = QPoint(x, y);
                bestCover = cover;
                bestDistance = distance;
            }
        }
    }
    return best;
}

CLoadSaveDlg::CLoadSaveDlg(QWidget* parent)
    : Dialog(IDD, parent, platform::languageFor(ChineseUi != 0)) {
    MemoryDialogOpen = 1;
}

CLoadSaveDlg::~CLoadSaveDlg() {
    // However the dialog went, its buttons no longer report right clicks.
    MemoryDialogOpen = 0;
    if (OpenMemoryDialog == this) OpenMemoryDialog = nullptr;
}

QString CLoadSaveDlg::WrapName(const QString& text, int width) {
    if (text.isEmpty() || width <= 0) return text;
    const std::string bytes = platform::toGb(text);
    if (bytes.size() <= static_cast<std::size_t>(width)) return text;
    QString wrapped;
    std::size_t pos = 0;
    const std::size_t lines = bytes.size() / static_cast<std::size_t>(width);
    for (std::size_t n = 0; n < lines && pos < bytes.size(); ++n) {
        std::size_t end = CharacterBoundary(bytes, pos, pos + static_cast<std::size_t>(width));
        if (end == pos) end = pos + 2;  // a width below one character still moves on
        end = std::min(end, bytes.size());
        wrapped += platform::fromGb(bytes.data() + pos, end - pos);
        wrapped += QLatin1Char('\n');
        pos = end;
    }
    if (pos < bytes.size()) wrapped += platform::fromGb(bytes.data() + pos, bytes.size() - pos);
    return wrapped;
}

QString CLoadSaveDlg::DefaultCaption(int memory) {
    return (ChineseUi ? QStringLiteral("场景%1") : QStringLiteral("Memory%1")).arg(memory);
}

CBitButton* CLoadSaveDlg::MemoryButton(int memory) const {
    if (memory < 1 || memory > MemoryCount) return nullptr;
    return m_btnMemory[static_cast<std::size_t>(memory - 1)];
}

bool CLoadSaveDlg::onInitDialog() {
    m_btnClose = bind<CBitButton>(platform::IDOK);
    // Bound in the order of the class: 2824 down to 2819.
    for (int m = MemoryCount; m >= 1; --m)
        m_btnMemory[static_cast<std::size_t>(m - 1)] = bind<CBitButton>(MemoryButtonBase + m);

    const bool cn = ChineseUi != 0;
    const Faces* faces = cn ? kFacesCn : kFacesEn;
    m_strLastName.clear();
    SetFaces(m_btnClose, faces[0]);

    // Their disabled faces say that the button itself is off; while a transfer holds the dialog
    // they show their own faces dimmed, names and all.
    if (m_btnClose) m_btnClose->SetDisabledFaceOwnOnly(true);
    for (CBitButton* button : m_btnMemory)
        if (button) button->SetDisabledFaceOwnOnly(true);
    if (m_btnClose) m_btnClose->move(kClosePos);
    for (int m = 1; m <= MemoryCount; ++m)
        if (CBitButton* button = MemoryButton(m))
            button->move(kMemoryLeft + (m - 1) % 3 * kMemoryStepX,
                         kMemoryTop + (m - 1) / 3 * kMemoryStepY);

    for (int m = 1; m <= MemoryCount; ++m) {
        CBitButton* button = MemoryButton(m);
        if (!button) continue;
        button->SetFonts(&UiFont1, &UiFont1, &UiFont1, &UiFont1, &UiFont1, &UiFont1);
        button->SetMultiLineText(true, 4);
        SetFaces(button, faces[m]);
        ShowMemoryCaption(m);
    }

    ShowMode();
    setKeyFilter(true);
    OpenMemoryDialog = this;
    return true;
}

void CLoadSaveDlg::SetMode(int mode) {
    m_nMode = mode == ModeStore ? ModeStore : ModeRecall;
    if (!isCreated()) return;
    ShowMode();
    if (!isVisible()) return;
    raise();
    activateWindow();
}

QString CLoadSaveDlg::ModeTitle(int mode) {
    if (mode == ModeStore)
        return ChineseUi ? QStringLiteral("保存场景") : QStringLiteral("Store Memory");
    return ChineseUi ? QStringLiteral("调用场景") : QStringLiteral("Recall Memory");
}

void CLoadSaveDlg::ShowMode() {
    const bool cn = ChineseUi != 0;
    m_bmpBackground =
        platform::Resources::global().bitmap(BackgroundId(m_nMode, cn), platform::languageFor(cn));
    if (!m_bmpBackground.isNull()) setFixedSize(m_bmpBackground.size());
    setWindowTitle(ModeTitle(m_nMode));
    update();
}

void CLoadSaveDlg::LetThrough(std::initializer_list<QWidget*> widgets) {
    m_letThrough.clear();
    for (QWidget* w : widgets)
        if (w) m_letThrough.emplace_back(w);
}

void CLoadSaveDlg::setVisible(bool visible) {
    if (visible && !isVisible() && !m_letThrough.empty() &&
        windowModality() == Qt::ApplicationModal) {
        // Window-modal without a parent window, the dialog makes Qt block no window (Qt would drop
        // every click on the buttons let through): the filter below holds the others back.
        setWindowModality(Qt::WindowModal);
        qApp->installEventFilter(this);
        m_holding = true;
    }
    Dialog::setVisible(visible);
    if (!visible && m_holding) {
        qApp->removeEventFilter(this);
        m_holding = false;
    }
}

bool CLoadSaveDlg::IsHeldInput(QObject* watched, const QEvent* event) const {
    if (!m_holding || !IsUserInput(event->type())) return false;
    if (watched->isWidgetType()) return IsHeldWidget(static_cast<const QWidget*>(watched));
    if (!watched->isWindowType() || !GivesFocus(event->type())) return false;
    const QList<QEventPoint>& points = static_cast<const QPointerEvent*>(event)->points();
    if (points.isEmpty()) return false;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() != watched) continue;
        const QWidget* at = top->childAt(points.front().position().toPoint());
        return IsHeldWidget(at ? at : top);
    }
    return false;
}

bool CLoadSaveDlg::IsHeldWidget(const QWidget* widget) const {
    const QWidget* top = widget->window();
    // The dialog's own controls, and the boxes it opens (modal windows of their own), keep their
    // input; so do pop-ups and tips, which no held window can open.
    if (top == this || top->windowModality() != Qt::NonModal) return false;
    if (top->windowType() == Qt::Popup || top->windowType() == Qt::ToolTip) return false;
    for (const QPointer<QWidget>& w : m_letThrough)
        if (w && (w == widget || w->isAncestorOf(widget))) return false;
    return true;
}

bool CLoadSaveDlg::eventFilter(QObject* watched, QEvent* event) {
    if (!IsHeldInput(watched, event)) return Dialog::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        // Taken as overridden: no shortcut of a held window fires either.
        event->accept();
    } else if (event->type() == QEvent::MouseButtonPress && isVisible()) {
        // A click on a held window brings the dialog forward, which keeps the keyboard.
        raise();
        activateWindow();
    }
    return true;
}

void CLoadSaveDlg::ShowMemoryCaption(int memory) {
    CBitButton* button = MemoryButton(memory);
    if (!button) return;
    const bool linked = m_pView && m_pView->IsConnected();
    // A memory whose store was cut holds a mix under its new name: it shows that name, linked or
    // not, so that the user knows which preset to store again, and is never shown as a good one.
    const bool unfinished = m_pView && m_pView->IsMemoryUnfinished(memory);
    const QString name = linked || unfinished ? MemoryName(memory) : QString();
    QString caption = WrapName(name.isEmpty() ? DefaultCaption(memory) : name, m_nLineWidth);
    if (unfinished) caption += QLatin1Char('\n') + CLTM372View::UnfinishedMemoryMark();
    button->SetWindowText(caption);
}

void CLoadSaveDlg::changeEvent(QEvent* event) {
    Dialog::changeEvent(event);
    // A transfer held the dialog: a way back inside it may have found other names on the
    // processor (one that restarted lost what a store had sent), and the captions follow them.
    // Unlinked, the captions are left as the link's loss set them.
    if (event->type() != QEvent::EnabledChange || !isEnabled() || !m_pView ||
        !m_pView->IsConnected())
        return;
    for (int m = 1; m <= MemoryCount; ++m) ShowMemoryCaption(m);
}

void CLoadSaveDlg::showEvent(QShowEvent* event) {
    Dialog::showEvent(event);
    if (!m_place) return;
    const QScreen* on = QGuiApplication::screenAt(*m_place);
    if (!on) on = screen();
    move(on ? PlaceOnScreen(*m_place, frameGeometry().size(), on->availableGeometry(), m_keepClear)
            : *m_place);
}

void CLoadSaveDlg::SetCaption(int memory, const QString& text) {
    if (CBitButton* button = MemoryButton(memory))
        button->SetWindowText(WrapName(text, m_nLineWidth));
}

void CLoadSaveDlg::onOK() {
    MemoryDialogOpen = 0;
    Dialog::onOK();
}

bool CLoadSaveDlg::onCommand(unsigned id, unsigned code, platform::LPARAM lParam) {
    const int memory = static_cast<int>(id) - MemoryButtonBase;
    if (code == platform::BN_CLICKED && memory >= 1 && memory <= MemoryCount) {
        OnMemoryButton(memory);
        return true;
    }
    return Dialog::onCommand(id, code, lParam);
}

platform::LRESULT CLoadSaveDlg::onMessage(unsigned msg, platform::WPARAM wParam,
                                          platform::LPARAM lParam) {
    if (msg == WM_BITBUTTON_RCLICK) {
        OnMemoryRightClick(static_cast<int>(lParam));
        return 0;
    }
    return Dialog::onMessage(msg, wParam, lParam);
}

void CLoadSaveDlg::OnMemoryButton(int memory) {
    if (!m_pView) return;
    const QString text = m_pView->StoreOrRecallMemory(m_nMode, memory);
    m_strLastName = text;
    // A recall leaves the captions as they are.
    if (!text.isEmpty()) SetCaption(memory, text);
}

void CLoadSaveDlg::OnMemoryRightClick(int controlId) {
    const int memory = controlId - MemoryButtonBase;
    CBitButton* button = MemoryButton(memory);
    if (!button || !m_pView) return;
    if (m_pView->DeleteMemory(button->GetWindowText(), memory) != 0)
        SetCaption(memory, DefaultCaption(memory));
}

bool CLoadSaveDlg::preTranslateKey(QKeyEvent* event) {
    // Neither key ends the dialog: only its close button does.
    return holdDialogKeys(event);
}

void CLoadSaveDlg::paintEvent(QPaintEvent* event) {
    Dialog::paintEvent(event);
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_bmpBackground);
}
