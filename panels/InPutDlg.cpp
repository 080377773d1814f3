// The input equaliser page: its controls and their set-up, the layout of the band columns and of
// the mode bar, painting, keys and the routing of its controls' messages to the handlers of the
// other files of the class.
#include "panels/InPutDlg.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/BitmapSlider.h"
#include "controls/skin/FontStatic.h"
#include "controls/skin/XPButton.h"
#include "controls/value/CFStatic.h"
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "controls/value/ValueType.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/Music_InData.h"
#include "panels/InPutDlgState.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include <mutex>

using platform::LPARAM;
using platform::LRESULT;
using platform::RGB;
using platform::WPARAM;

// The live input equaliser page, or null: set by onInitDialog and cleared by the destructor, so it
// stays null until the page's controls are bound.
CInPutDlg* InputEqPage = nullptr;

namespace {

constexpr int kBackgroundEn = 383;
constexpr int kBackgroundCn = 389;

}  // namespace

CInPutDlg::CInPutDlg(QWidget* parent) : CEqPage(IDD, parent, kBandIds, kBands, false) {}

CInPutDlg::~CInPutDlg() {
    // Cleared only if it still points here, so that destroying an older page does not wipe the
    // pointer to a newer one.
    if (InputEqPage == this) InputEqPage = nullptr;
    // The data set outlives the page: its filters must not keep pointers to the band sliders.
    if (m_pKTVData) {
        // The filters belong to the shared model, so they are changed under its lock. Every music
        // input is visited, not just the one on display, since any of them may hold this page's
        // sliders.
        std::lock_guard lock(ModelMutex());
        for (int i = 0; i < inputpage::kMusicInputs; ++i) {
            CMusic_InData* in = m_pKTVData->GetMusicIn(i);
            if (!in) continue;
            for (int b = 0; b < kBands; ++b) UnhookBandSliders(m_band, in->GetBand(b));
        }
    }
}

// A band number outside 0 to kBands - 1 yields one shared, default-built set, so the caller gets a
// valid reference for any index.
const CInPutDlg::BandControls& CInPutDlg::Band(int b) const {
    static const BandControls none;
    return b >= 0 && b < kBands ? m_band[static_cast<std::size_t>(b)] : none;
}

// The cast gives null when the control under this id is of another type, so callers must test the
// result.
CBitButton* CInPutDlg::Button(int id) const {
    return qobject_cast<CBitButton*>(child(id));
}

// The order matters: the controls are bound first, because the data set attaches to the graph and
// the layout works on the band rows. The layout comes last and also creates the mode bar.
bool CInPutDlg::onInitDialog() {
    BindControls();
    LoadPictures(kBackgroundCn, kBackgroundEn);
    // The page is as large as its picture.
    if (!Picture(false).isNull()) resize(Picture(false).size());
    m_pFocusNumber = nullptr;
    m_pHiliteEdit = nullptr;
    InputEqPage = this;
    // The graph exists from here on: a data set bound before now reaches it.
    if (m_pKTVData) BindDataSet(m_pKTVData);
    LayoutBands();
    setFocusPolicy(Qt::ClickFocus);
    setKeyFilter(true);
    return true;
}

// The mode and source buttons use consecutive ids, and onCommand turns an id back into an index by
// subtracting the first one. The template ids must therefore stay in sequence.
void CInPutDlg::BindControls() {
    m_btnOneWay = bind<CBitButton>(IDC_ONE_WAY);
    m_btnTwoWay = bind<CBitButton>(IDC_TWO_WAY);
    m_btnGainCaption = bind<CBitButton>(IDC_GAIN_CAPTION);
    for (int m = 0; m < 3; ++m)
        m_btnMode[static_cast<std::size_t>(m)] = bind<CBitButton>(IDC_MODE + m);
    m_btnEqMode = bind<CBitButton>(IDC_EQ_MODE);
    m_btnReset = bind<CBitButton>(IDC_RESET);
    m_btnBypass = bind<CBitButton>(IDC_BYPASS);
    for (int i = 0; i < kSources; ++i)
        m_btnSource[static_cast<std::size_t>(i)] = bind<CBitButton>(IDC_SOURCE + i);
    m_btnSecondSource = bind<CBitButton>(IDC_SECOND_SOURCE);
    m_btnSourceCaption = bind<CBitButton>(IDC_SOURCE_CAPTION);
    m_pGraph = bind<CCFStatic>(IDC_GRAPH);
    BindBandRows(*this, kBandIds, m_band);
}

// ---- layout -------------------------------------------------------------------------------------

void CInPutDlg::SetupBand(int b) {
    BandControls& c = m_band[static_cast<std::size_t>(b)];
    // A band lacking one of these controls is skipped whole, and its saved rectangles stay empty.
    if (!c.freq || !c.q || !c.gain || !c.slider || !c.off || !c.number) return;

    // Five characters are just enough for the top frequency, 20000.
    c.freq->SetLimitText(5);
    c.freq->SetType(NUM_FREQ_INT, QString());
    c.freqSpin->SetBuddy(c.freq);
    c.freqSpin->SetRange32(20, 20000);
    c.freq->setFont(UiFont4);
    // Saved because the graphic layout hides the frequency field and puts the gain field in its
    // place.
    m_rcFreqPlace[static_cast<std::size_t>(b)] = c.freq->geometry();

    c.q->SetLimitText(5);
    c.q->SetType(NUM_Q, QString());
    c.qSpin->SetBuddy(c.q);
    c.qSpin->SetRange32(0, 295);
    c.q->setFont(UiFont4);
    const int qTop = c.q->geometry().top();

    c.gain->SetLimitText(5);
    c.gainSpin->SetBuddy(c.gain);
    // The raw gain is in tenths of a dB with an offset of 20: 80 shows as -12.0, 200 as 0.0 and
    // 320 as 12.0.
    c.gainSpin->SetRange32(80, 320);
    c.gain->SetScale(0.1);
    c.gain->SetOffset(20.0);
    c.gain->SetType(NUM_DB_TENTH, QString());
    c.gain->setFont(UiFont4);
    m_rcGainHome[static_cast<std::size_t>(b)] = c.gain->geometry();

    c.slider->SetBitmapChannel(610, 610);
    c.slider->SetBitmapThumb(626, 627);
    c.slider->SetBitmapThumbDisabled(628);
    // 240 steps span the same width as the gain's raw range, 80 to 320, so one step is 0.1 dB.
    c.slider->SetRange(0, 240);
    c.slider->EnableMouseMoveNotify(true);
    c.slider->SetMargin(b == 0 ? 0 : 15, 1, 1, 1);
    c.slider->SetValueMode(10);
    // The link is made in both directions: the slider knows its gain field and the field knows its
    // slider.
    c.slider->SetBuddy(c.gain);
    c.gain->SetPartner(c.slider);

    // The template rectangle; the channel picture decides the slider's size wherever it goes.
    const QRect home = controlRect(kBandIds.slider + b);
    m_rcSliderHome[static_cast<std::size_t>(b)] = home;
    QRect raised = home;
    // setTop moves the top edge alone and keeps the bottom, so the raised rectangle runs from the
    // Q field's top down to the old lower edge.
    raised.setTop(qTop);
    m_rcSliderRaised[static_cast<std::size_t>(b)] = raised;

    c.number->SetFontStyle(QString(), 14, kNumberColour, 1);

    c.off->SetBitmaps(8832, 8833, 8833, 8830, 8831, 8831);
    c.off->EnableMouseMoveNotify(true);
    // From the third band on, the button is placed relative to its slider: with a slider at x =
    // 100 it goes to 117, or to 118 for band 10. The first two keep their template position.
    if (b >= 2) {
        QRect r = c.off->geometry();
        r.moveLeft(home.left() + (b == 10 ? 18 : 17));
        c.off->setGeometry(r);
    }
}

void CInPutDlg::LayoutBands() {
    m_SourceMenu = platform::Resources::global().menu(kSourceMenu);
    if (m_btnSecondSource) m_btnSecondSource->setFont(UiFont9);
    // Must run before ApplyEqLayout, which places the fields and sliders by the rectangles saved
    // here.
    for (int b = 0; b < kBands; ++b) SetupBand(b);
    // The parametric view until an input says otherwise (also for sources without an input).
    ApplyEqLayout(0);

    if (m_btnGainCaption) m_btnGainCaption->SetDisabledBitmaps(797, 796);
    if (m_btnSecondSource) m_btnSecondSource->SetBitmaps(722, 723, 723);
    if (m_btnSourceCaption) m_btnSourceCaption->SetDisabledBitmaps(452, 452);
    // Every source button has a face (AUX2 and AUX3 too: a button without one would not show).
    for (int i = 0; i < kSources; ++i)
        if (CBitButton* b = m_btnSource[static_cast<std::size_t>(i)])
            b->SetBitmaps(8100 + i, 8110 + i, 8120 + i, 8120 + i, 8120 + i, 8120 + i);
    // The home positions are recorded before ApplyInputFit shifts any button; it uses them as the
    // fixed slots of the row.
    for (int i = 0; i < kSources; ++i)
        if (CBitButton* b = m_btnSource[static_cast<std::size_t>(i)])
            m_rcSourceHome[static_cast<std::size_t>(i)] = b->geometry();

    // The mode bar, a child of the page, over the page's bottom middle.
    m_ModeBar.setParent(this);
    m_ModeBar.create();
    // Set after create(), because the bar's onInitDialog clears m_pParent; without it a socket
    // click would be posted to nobody.
    m_ModeBar.m_pParent = this;
    // The bar sizes itself to its picture during initialisation, so its final place and size are
    // given afterwards.
    m_ModeBar.setGeometry(kModeBarX, kModeBarY, CInMode_Dlg::kWidth, CInMode_Dlg::kHeight);
    m_ModeBar.show();

    // Comes last because it needs both the recorded button slots and the bar's bound sockets.
    ApplyInputFit();
}

// Fits the source buttons and the bar's sockets to the inputs present. Source 0 (digital) and
// source 2 (phone) are optional: 0 means neither, 1 phone, 2 digital, 3 both. Where one is absent,
// the remaining buttons close the gap.
void CInPutDlg::ApplyInputFit() {
    auto show = [](CBitButton* b, bool on) {
        if (b) b->ShowWindow(on ? 5 : 0);
    };
    // The target is a recorded slot, not an offset from the current position, so repeating the
    // same case does not shift the buttons further.
    auto moveTo = [this](int source, int home) {
        if (CBitButton* b = m_btnSource[static_cast<std::size_t>(source)])
            b->move(m_rcSourceHome[static_cast<std::size_t>(home)].topLeft());
    };
    switch (inputpage::Unit2(inputpage::kUnit2Fitted)) {
        case 0:
            show(m_btnSource[0], false);
            show(m_btnSource[2], false);
            m_ModeBar.ShowPhoneButton(0);
            m_ModeBar.ShowDigitalButton(0);
            // With sources 0 and 2 hidden, the remaining 1, 3, 4 and 5 fill slots 0 to 3.
            moveTo(1, 0);
            moveTo(3, 1);
            moveTo(4, 2);
            moveTo(5, 3);
            break;
        case 1:
            show(m_btnSource[0], false);
            show(m_btnSource[2], true);
            m_ModeBar.ShowPhoneButton(5);
            m_ModeBar.ShowDigitalButton(0);
            // Only source 0 is missing, so each later button moves up by one slot, for example
            // source 5 to slot 4.
            for (int s = 1; s <= 5; ++s) moveTo(s, s - 1);
            break;
        case 2:
            show(m_btnSource[0], true);
            show(m_btnSource[2], false);
            m_ModeBar.ShowPhoneButton(0);
            m_ModeBar.ShowDigitalButton(5);
            // The gap is at slot 2, so only the sources after it move up; 0 and 1 are not touched.
            for (int s = 3; s <= 5; ++s) moveTo(s, s - 1);
            break;
        case 3:
            show(m_btnSource[0], true);
            show(m_btnSource[2], true);
            m_ModeBar.ShowPhoneButton(5);
            m_ModeBar.ShowDigitalButton(5);
            break;
        // Any other value leaves buttons and sockets as they are.
        default:
            break;
    }
}

// Switches the shown bands between two views. A nonzero argument gives the graphic one: frequency
// and Q hidden, gain field in the frequency field's place, slider in its raised rectangle. Zero
// brings the fields back and returns gain and slider to their saved rectangles. Both depend on
// SetupBand having run.
void CInPutDlg::ApplyEqLayout(int graphic) {
    for (int b = 0; b < kShownBands; ++b) {
        const BandControls& c = m_band[static_cast<std::size_t>(b)];
        if (!c.freq || !c.q || !c.gain || !c.slider) continue;
        const std::size_t i = static_cast<std::size_t>(b);
        if (graphic) {
            c.freq->ShowEdit(CNumEdit::SW_HIDE);
            c.q->ShowEdit(CNumEdit::SW_HIDE);
            QRect g = m_rcGainHome[i];
            // Only the corner moves; the gain field keeps its own width and height.
            g.moveTopLeft(m_rcFreqPlace[i].topLeft());
            c.gain->setGeometry(g);
            c.slider->setGeometry(m_rcSliderRaised[i]);
            c.slider->SetBitmapThumb(626, 627);
            // The first and last shown bands have end pictures of their own, 621 and 622; the
            // bands between them share 620. The parametric view follows the same pattern with 624,
            // 625 and 623.
            const int channel = b == 0 ? 621 : b == kShownBands - 1 ? 622 : 620;
            c.slider->SetBitmapChannel(channel, channel);
        } else {
            c.freq->ShowEdit(CNumEdit::SW_SHOW);
            c.q->ShowEdit(CNumEdit::SW_SHOW);
            c.gain->setGeometry(m_rcGainHome[i]);
            c.slider->setGeometry(m_rcSliderHome[i]);
            const int channel = b == 0 ? 624 : b == kShownBands - 1 ? 625 : 623;
            c.slider->SetBitmapChannel(channel, channel);
        }
    }
    // The caption belongs to the graphic view only; 5 shows the button and 0 hides it.
    if (m_btnGainCaption) m_btnGainCaption->ShowWindow(graphic ? 5 : 0);
}

// ---- painting -----------------------------------------------------------------------------------

void CInPutDlg::OnPicturePainted(const QImage& picture) {
    // The bar draws this picture beneath its own, so it needs a fresh copy whenever the page's
    // picture changes.
    m_ModeBar.CaptureBackground(picture);
}

// ---- routing ------------------------------------------------------------------------------------

bool CInPutDlg::onCommand(unsigned id, unsigned code, LPARAM lParam) {
    const int n = static_cast<int>(id);
    // Tests a half-open run of ids: with IDC_MODE and 3 it accepts IDC_MODE to IDC_MODE + 2, which
    // become modes 0 to 2.
    auto in = [n](int first, int count = kBands) { return n >= first && n < first + count; };
    if (code == 0) {
        // The comma runs the handler first and then returns true, marking the command as handled.
        if (in(IDC_SOURCE, kSources)) return OnSourceButton(n - IDC_SOURCE), true;
        if (in(IDC_MODE, 3)) return ChangeMode(n - IDC_MODE), true;
        // The last menu id is inclusive, hence the + 1 in the count. The handler gets the entry's
        // position from 0.
        if (in(ID_SECOND_SOURCE_FIRST, ID_SECOND_SOURCE_LAST - ID_SECOND_SOURCE_FIRST + 1))
            return ChooseSecondSource(n - ID_SECOND_SOURCE_FIRST), true;
        switch (n) {
            case IDC_SECOND_SOURCE:
                OnSecondSourceButton();
                return true;
            case IDC_ONE_WAY:
                OnOneWay();
                return true;
            case IDC_TWO_WAY:
                OnTwoWay();
                return true;
            case IDC_BYPASS:
                ToggleAllBypass();
                return true;
            case IDC_RESET:
                OnResetEq();
                return true;
            case IDC_EQ_MODE:
                OnEqMode();
                return true;
            default:
                break;
        }
    }
    // Nonzero codes and ids not matched above go on to the common equaliser page.
    return CEqPage::onCommand(id, code, lParam);
}

LRESULT CInPutDlg::onMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    const int w = static_cast<int>(wParam);
    const int l = static_cast<int>(lParam);
    switch (msg) {
        case WM_GRAPH_CHANGED:
            OnGraphChanged(w, l);
            return 0;
        case WM_FOCUS_BAND:
            OnFocusBand(w, l);
            return 0;
        // Both messages set the band's gain, so it follows the drag; only the release also moves
        // the focus to the highlighted field. The band is the slider's id minus the first slider
        // id.
        case WM_SLIDER_TRACKING:
        case WM_SLIDER_CHANGED:
            if (w >= kBandIds.slider && w <= kBandIds.slider + kBands - 1) {
                SetBandGainFromSlider(w - kBandIds.slider);
                if (msg == WM_SLIDER_CHANGED) FocusHighlightedEdit();
            }
            return 1;
        // Posted by the mode bar when a socket is clicked. The source is in lParam; wParam is not
        // used.
        case WM_EQ_MODE:
            OnEqModeMessage(l);
            return 0;
        case WM_INPUT_SOURCE_RECHECK:
            OnSourceRecheck(l);
            return 0;
        case WM_INPUT_SOURCE_SYNC:
            OnSourceSync(w, l);
            return 0;
        default:
            break;
    }
    return CEqPage::onMessage(msg, wParam, lParam);
}
