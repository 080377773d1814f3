/*
 * Runs the route panel of one output: a channel button, a position button, the source indicators
 * and a link button on a painted background. onInitDialog binds the controls and gives them their
 * faces; after that the setters change looks only, without telling the view. Presses and menu
 * choices arrive in onCommand, which posts them to the view or passes them to the position and
 * link handlers, while mouse reports of the link button come through onMessage. An indicator's
 * faces are derived from m_nSourceState, so the state is stored before the bitmaps are set.
 */
#include "panels/OutRoute_Dlg.h"

#include "controls/skin/BitButton.h"
#include "controls/value/ControlMessages.h"
#include "model/Globals.h"
#include "model/ParameterImage.h"
#include "panels/RoutePanelMessages.h"
#include "panels/RoutePanelView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

using platform::Language;
using platform::LPARAM;
using platform::LRESULT;
using platform::WPARAM;

namespace {

// Position button faces: normal, hover, selected (and pressed), disabled.
constexpr int kPositionNormal = 594;
constexpr int kPositionHover = 595;
constexpr int kPositionSelected = 596;
constexpr int kPositionDisabled = 641;
// Position button caption colours (0x00BBGGRR).
constexpr platform::COLORREF kCaptionNormal = 0xDCDCDC;
constexpr platform::COLORREF kCaptionHot = 0x0066FF;
constexpr platform::COLORREF kCaptionDisabled = 0xD2D2D2;
// Names of the position types in the string table.
constexpr int kPositionNamesEn = 6200;
constexpr int kPositionNamesCn = 6300;

// Source indicator k: its control and its four faces A, B, C and H. Off shows B normally, A under
// the pointer and C pressed; on shows C, H and B.
struct SourceIndicator {
    int id, a, b, c, h;
};
// Row k - 1 belongs to source k, since sources count from 1. The control ids jump from 2824
// (source 6) to 2831 (source 7), so an id has to be looked up here and cannot be calculated from
// k.
constexpr std::array<SourceIndicator, COutRoute_Dlg::kSourceCount> kSources{{
    {2819, 1059, 1060, 1061, 1117},
    {2820, 1062, 1063, 1064, 1118},
    {2821, 1065, 1066, 1067, 1119},
    {2822, 1068, 1069, 1070, 1120},
    {2823, 1071, 1072, 1073, 1121},
    {2824, 1074, 1075, 1076, 1122},
    {2831, 1077, 1088, 1078, 1123},
    {2832, 1079, 1080, 1081, 1124},
    {2833, 1048, 1047, 1049, 1109},
    {2834, 1050, 1051, 1052, 1110},
    {2835, 1053, 1054, 1055, 1111},
    {2836, 1056, 1057, 1058, 1112},
    {2837, 1089, 1090, 1091, 1115},
    {2838, 1092, 1093, 1094, 1116},
    {2839, 1082, 1083, 1084, 1113},
    {2840, 1085, 1086, 1087, 1114},
}};

// Guards the lookups that use k - 1 as an index: 0 would otherwise wrap to a huge unsigned value.
bool ValidSource(int k) {
    return k >= 1 && k <= COutRoute_Dlg::kSourceCount;
}

}  // namespace

// The language is taken once, at construction. The view may be null, which PostToView and Panel
// allow for.
COutRoute_Dlg::COutRoute_Dlg(CRoutePanelView* view, QWidget* parent)
    : Dialog(IDD, parent, platform::languageFor(ChineseUi != 0)), m_pView(view) {}

COutRoute_Dlg::~COutRoute_Dlg() = default;

bool COutRoute_Dlg::onInitDialog() {
    m_nMark = 0;
    m_nGroupMark = 0;
    m_LinkMenu.LoadMenu(kLinkMenuId);

    m_btnPosition = bind<CBitButton>(IdPosition);
    m_btnLink = bind<CBitButton>(IdLink);
    m_btnChannel = bind<CBitButton>(IdChannel);
    // The buttons have to be bound before the loop below that calls ShowSourceBitmaps, because
    // that function skips a source without a button.
    for (int k = 1; k <= kSourceCount; ++k) {
        m_btnSource[static_cast<std::size_t>(k - 1)] = bind<CBitButton>(SourceControlId(k));
    }

    if (m_btnLink) m_btnLink->SetBitmaps(kLinkBitmapCn, kLinkBitmapCn, kLinkBitmapCn);
    if (m_btnPosition) {
        m_btnPosition->SetBitmaps(kPositionNormal, kPositionHover, kPositionSelected,
                                  kPositionSelected, kPositionSelected, kPositionSelected);
        m_btnPosition->SetCenteredDisabledText(true);
        m_btnPosition->SetTextColors(kCaptionNormal, kCaptionHot, kCaptionHot, kCaptionNormal,
                                     kCaptionNormal, kCaptionNormal);
        // Its disabled face says the position is frozen (locked data, the left/right link); a
        // held window shows it dimmed with its name instead, as every face of the window.
        m_btnPosition->SetDisabledBitmaps(kPositionDisabled, kPositionDisabled);
        m_btnPosition->SetDisabledFaceOwnOnly(true);
        m_btnPosition->SetDisabledTextColor(kCaptionDisabled);
        m_btnPosition->SetFonts(&UiFont3, &UiFont3, &UiFont3, &UiFont3, &UiFont3, &UiFont3);
        m_btnPosition->SetDisabledFont(&UiFont3);
    }
    for (int k = 1; k <= kSourceCount; ++k) ShowSourceBitmaps(k);

    // Group bitmaps of the link button: groups 1-12 with Chinese texts, then with English ones.
    for (int g = 0; g < 8; ++g) {
        // Indexes 1-12 are the Chinese bitmaps and 13-24 the English ones, so the English index is
        // the Chinese one plus 12. The ids come in two runs, hence two loops: group 1 gets 1020
        // and 1028, group 9 gets 1101 and 1105. Index 0 is not set here.
        m_nLinkBitmap[static_cast<std::size_t>(1 + g)] = 1020 + g;
        m_nLinkBitmap[static_cast<std::size_t>(13 + g)] = 1028 + g;
    }
    for (int g = 0; g < 4; ++g) {
        m_nLinkBitmap[static_cast<std::size_t>(9 + g)] = 1101 + g;
        m_nLinkBitmap[static_cast<std::size_t>(21 + g)] = 1105 + g;
    }
    m_nClickKind = 0;

    // A press anywhere on the panel hands it the keyboard (see eventFilter).
    for (QObject* child : children()) {
        // Reaches only the children that exist at this moment, so a control created later needs
        // its own filter to take part.
        if (child->isWidgetType()) child->installEventFilter(this);
    }
    setKeyFilter(true);
    return false;
}

// ---- looks ------------------------------------------------------------------------------------

void COutRoute_Dlg::SetBackground(int id) {
    // The bitmap is picked for the language in use at the time of the call, so a language change
    // needs a new call. The size is kept for the frame in paintEvent; a null bitmap gives 0 by 0.
    m_bmpBack = platform::Resources::global().bitmap(id, platform::languageFor(ChineseUi != 0));
    m_nBackWidth = m_bmpBack.width();
    m_nBackHeight = m_bmpBack.height();
    update();
}

void COutRoute_Dlg::SetChannelButtonBitmaps(int normal, int hover, int pressed) {
    // The pressed face also fills the last three slots.
    if (m_btnChannel) m_btnChannel->SetBitmaps(normal, hover, pressed, pressed, pressed, pressed);
}

void COutRoute_Dlg::SetChecked(int on) {
    if (m_btnChannel) m_btnChannel->SetCheck(on);
}

int COutRoute_Dlg::GetChecked() const {
    return m_btnChannel ? m_btnChannel->GetCheck() : 0;
}

// Selected, the button has one face in all six slots, so neither pointer nor press changes its
// look. Otherwise the hover face fills all slots but the first, unlike the faces set in
// onInitDialog, where the selected face follows the hover one.
void COutRoute_Dlg::SetSelected(int on) {
    if (!m_btnPosition) return;
    if (on) {
        m_btnPosition->SetBitmaps(kPositionSelected, kPositionSelected, kPositionSelected,
                                  kPositionSelected, kPositionSelected, kPositionSelected);
    } else {
        m_btnPosition->SetBitmaps(kPositionNormal, kPositionHover, kPositionHover, kPositionHover,
                                  kPositionHover, kPositionHover);
    }
}

QString COutRoute_Dlg::PositionName(int type, Language lang) {
    // A type out of range shows the name of type 0. Type 3 reads string 6203 in English and 6303
    // in Chinese, type -1 reads 6200 or 6300.
    if (type < 0 || type > kMaxSpeakerType) type = 0;
    const int base = lang == Language::Chinese ? kPositionNamesCn : kPositionNamesEn;
    return platform::Resources::global().string(base + type, lang);
}

void COutRoute_Dlg::UpdateCaption() {
    if (!m_btnPosition) return;
    // The type is read from the model at each call, so call this after the output's speaker type
    // or the language has changed.
    const QString name =
        PositionName(GetChannelSpeakerType(m_nChannel), platform::languageFor(ChineseUi != 0));
    m_btnPosition->SetWindowText(name);
    m_btnPosition->update();
}

int COutRoute_Dlg::SourceControlId(int k) {
    // Returns 0 for a source out of range.
    return ValidSource(k) ? kSources[static_cast<std::size_t>(k - 1)].id : 0;
}

CBitButton* COutRoute_Dlg::SourceButton(int k) const {
    return ValidSource(k) ? m_btnSource[static_cast<std::size_t>(k - 1)] : nullptr;
}

// Stores any nonzero value as 1 and posts nothing, so the view can use it to show a state without
// getting a toggle message back.
void COutRoute_Dlg::SetSourceState(int k, int on) {
    if (!ValidSource(k)) return;
    m_nSourceState[static_cast<std::size_t>(k - 1)] = on ? 1 : 0;
    ShowSourceBitmaps(k);
}

int COutRoute_Dlg::GetSourceState(int k) const {
    return ValidSource(k) ? m_nSourceState[static_cast<std::size_t>(k - 1)] : 0;
}

void COutRoute_Dlg::ShowSourceBitmaps(int k) {
    CBitButton* button = SourceButton(k);
    if (!button) return;
    const SourceIndicator& s = kSources[static_cast<std::size_t>(k - 1)];
    // For source 1 the normal, hover and pressed faces are 1060, 1059 and 1061 when off, and 1061,
    // 1117 and 1060 when on.
    if (GetSourceState(k))
        button->SetBitmaps(s.c, s.h, s.b);
    else
        button->SetBitmaps(s.b, s.a, s.c);
}

// The indicator flips at once, before the view has handled the message. The source is coded in the
// message number, source 3 being WM_SOURCE_TOGGLE + 2, so the messages for all sources take up
// consecutive numbers that nothing else may use. The output and the new state travel as
// parameters.
void COutRoute_Dlg::OnSourceClicked(int k) {
    const int state = GetSourceState(k) ? 0 : 1;
    SetSourceState(k, state);
    PostToView(WM_SOURCE_TOGGLE + static_cast<unsigned>(k - 1), static_cast<WPARAM>(m_nChannel),
               state);
}

int COutRoute_Dlg::OpenPhaseDialog() {
    // The dialog object is reused, so its fields are filled before each run with the panel's
    // current output, data and caption.
    m_PhaseDlg.m_pPanel = this;
    m_PhaseDlg.m_nChannel = m_nChannel;
    m_PhaseDlg.m_pOutData = m_pOutData;
    m_PhaseDlg.m_strPosition = m_btnPosition ? m_btnPosition->GetWindowText() : QString();
    return m_PhaseDlg.RunModal();
}

// ---- commands and messages
// ------------------------------------------------------------------------

void COutRoute_Dlg::PostToView(unsigned msg, WPARAM wParam, LPARAM lParam) {
    // Posting returns before the view acts, so callers cannot count on any effect yet. Without a
    // view or its window the message is dropped.
    if (!m_pView) return;
    if (platform::Window* view = m_pView->ViewWindow()) view->postMessage(msg, wParam, lParam);
}

// The way to the panels of the other outputs; callers have to expect null.
COutRoute_Dlg* COutRoute_Dlg::Panel(int output) const {
    return m_pView ? m_pView->RoutePanel(output) : nullptr;
}

bool COutRoute_Dlg::onCommand(unsigned id, unsigned code, LPARAM lParam) {
    const int cmd = static_cast<int>(id);
    // Code 0 marks a button click or a menu choice; other notification codes go straight to the
    // base class.
    if (code == 0) {
        if (cmd == IdChannel) {
            PostToView(WM_SELECT_OUTPUT, static_cast<WPARAM>(m_nChannel), 0);
            return true;
        }
        if (cmd == IdPosition) {
            OpenPositionMenu();
            return true;
        }
        // The source ids are not consecutive, so each one is compared instead of testing a range.
        for (int k = 1; k <= kSourceCount; ++k) {
            if (cmd == SourceControlId(k)) {
                OnSourceClicked(k);
                return true;
            }
        }
        switch (cmd) {
            case IdNewLinkGroup:
                OnNewLinkGroup();
                return true;
            case IdJoinLinkGroup:
                OnJoinLinkGroup();
                return true;
            case IdLeaveLinkGroup:
                OnLeaveLinkGroup();
                return true;
            case IdDissolveLinkGroup:
                OnDissolveLinkGroup();
                return true;
            default:
                break;
        }
        // The position entries are consecutive, one for each type from 0 to kMaxSpeakerType. The
        // handler gets the command id, not the type.
        if (cmd >= IdFirstPosition && cmd <= IdFirstPosition + kMaxSpeakerType) {
            OnUpdateSpeakerPosition(cmd);
            return true;
        }
    }
    return Dialog::onCommand(id, code, lParam);
}

LRESULT COutRoute_Dlg::onMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_BITBUTTON_MOUSE:
            OnLinkButtonMouse(static_cast<int>(wParam));
            return 0;
        case WM_COPY_CHANNEL:
        case WM_PASTE_CHANNEL:
        case WM_SLIDER_TRACKING:
        // Slider messages end here too, instead of reaching the base class.
        case WM_SLIDER_CHANGED:
            // Copy and paste of a channel are not offered on the route panels.
            return 0;
        default:
            return Dialog::onMessage(msg, wParam, lParam);
    }
}

// ---- keyboard and mouse ---------------------------------------------------------------------

bool COutRoute_Dlg::eventFilter(QObject* watched, QEvent* event) {
    // A press on a child goes to that child and not to the panel's mousePressEvent, so it is
    // caught here. The event is not consumed, and the button still gets its click.
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
    }
    return Dialog::eventFilter(watched, event);
}

void COutRoute_Dlg::mousePressEvent(QMouseEvent* event) {
    // Covers presses on the bare panel, which do not pass through the filter on the children.
    if (event->button() == Qt::LeftButton) setFocus(Qt::MouseFocusReason);
    Dialog::mousePressEvent(event);
}

bool COutRoute_Dlg::preTranslateKey(QKeyEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = event->key();
    // Tests only the Ctrl bit, so Ctrl+Shift+C counts as well. Both keys are posted to the panel
    // itself, where onMessage swallows them, and true keeps them from being handled further.
    if (event->modifiers() & Qt::ControlModifier) {
        if (key == Qt::Key_C) {
            postMessage(WM_COPY_CHANNEL, 0, 0);
            return true;
        }
        if (key == Qt::Key_V) {
            postMessage(WM_PASTE_CHANNEL, 0, 0);
            return true;
        }
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape ||
        key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        // The key goes on to the view's own keyboard handling; it never closes the panel nor
        // moves through its buttons.
        setFocus(Qt::OtherFocusReason);
    }
    return false;
}

// Reports the focus move as done without making it, so Qt does not step through the buttons on
// Tab.
bool COutRoute_Dlg::focusNextPrevChild(bool) {
    return true;
}

// ---- painting -------------------------------------------------------------------------------

void COutRoute_Dlg::paintEvent(QPaintEvent* event) {
    Dialog::paintEvent(event);
    QPainter painter(this);
    if (!m_bmpBack.isNull()) painter.drawPixmap(0, 0, m_bmpBack);
    // The current output is read while painting, so a change of CurrentOutputIndex shows only once
    // both the old and the new panel are repainted.
    if (m_nChannel == CurrentOutputIndex) {
        // The frame encloses the background and the pixel around it: the whole 102 by 48 panel.
        QPen pen(platform::toQColor(kCurrentFrameColor));
        // Width 0 is Qt's cosmetic pen, one pixel wide under any scaling of the painter.
        pen.setWidth(0);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A one-pixel outline covers one pixel more than the width and height passed. A background
        // of 100 by 46 passes 101 and 47 and gives a frame of 102 by 48.
        painter.drawRect(0, 0, m_nBackWidth + 1, m_nBackHeight + 1);
    }
}
