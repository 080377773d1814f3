#pragma once
// The band rows both equaliser pages share, the input equaliser page (CInPutDlg) and the output
// panel (COutputDlg): a band's number, frequency, Q and gain fields with their spins, its gain
// slider and its off button. What differs between the pages is passed in: the control ids of the
// rows (band b of a kind has the kind's first id + b), the band count and the page's handlers.
// Here: the pages' base CEqPage, binding the rows, routing their commands, finding the band of a
// field, the off button, and the keys that move between the fields.
#include "platform/Dialog.h"
#include "platform/Window.h"

#include <QImage>

#include <functional>
#include <span>
#include <vector>

class CBitmapSlider;
class CFilter;
class CFontStatic;
class CNumEdit;
class CNumSpin;
class CXPButton;
class QKeyEvent;
class QWidget;

struct EqBandControls {
    CFontStatic* number = nullptr;
    CNumEdit* freq = nullptr;
    CNumSpin* freqSpin = nullptr;
    CNumEdit* q = nullptr;
    CNumSpin* qSpin = nullptr;
    CNumEdit* gain = nullptr;
    CNumSpin* gainSpin = nullptr;
    CBitmapSlider* slider = nullptr;
    CXPButton* off = nullptr;
};

// The first control id of each kind of a page's band rows (band b of a kind: the kind's id + b).
struct EqBandIds {
    int number;
    int freq;
    int freqSpin;
    int q;
    int qSpin;
    int gain;
    int gainSpin;
    int slider;
    int off;
};

// The page's controls of every row.
void BindBandRows(platform::Dialog& page, const EqBandIds& ids, std::span<EqBandControls> rows);

// The band of a frequency, Q or gain field among the first `count` bands, or -1.
int BandOfField(const EqBandIds& ids, int count, int id);

// A filter that goes on living after the page forgets the page's sliders it would notify.
void UnhookBandSliders(std::span<const EqBandControls> rows, CFilter* filter);

// The off button of a row pressed. Under the model lock `filterOf` gives the band's filter (null:
// nothing happens), which takes the other state; a band at exactly 0 dB stays off. Off: `showOff`
// shows it; on: the gain spin, the slider and the button show the band's gain (`spinSet` sets the
// spin and may refuse). False when nothing happened or the spin refused; else `*off` holds the
// state taken.
bool SwitchBandOff(const EqBandControls& row, const std::function<CFilter*()>& filterOf,
                   const std::function<void()>& showOff,
                   const std::function<bool(CNumSpin*, int)>& spinSet, int* off);

// The keys of a page's fields (a numeric edit, child of the page, has the focus; no modifier):
// Enter and Return post WM_FOCUS_NEXT (VK_RIGHT) in graphic mode and WM_FOCUS_PREV in parametric
// mode; Tab posts WM_FOCUS_NEXT (VK_RIGHT), and with `arrows` Right and Left post WM_FOCUS_NEXT
// with VK_RIGHT and VK_LEFT; Escape takes the focus to the page. The key goes on to its field.
void PostFieldMove(platform::Window& page, QKeyEvent* event, bool graphic, bool arrows);

// The base of both equaliser pages. Enter and Escape never close a page: its keys move between
// its fields (PostFieldMove; the output panel's arrow keys too). The commands of the band rows go
// to the band edits, WM_FOCUS_NEXT and WM_FOCUS_PREV to the page's field moves; the graph's focus
// loss and the controls' mouse-over ask nothing of a page.
//
// A band edit (a typed or spun frequency, Q or gain, a slid gain, the off button) goes to the
// current channel's filter of the band under the model lock; a value it holds already changes
// nothing. A changed gain shows the band's off state and then the all-bypass button; every
// change goes to the page's OnBandValueChanged in between (the output panel copies it to the
// linked outputs). Then the page shows the edit (ShowBandEdited: the graph, the highlights).
class CEqPage : public platform::Dialog {
public:
    CEqPage(int templateId, QWidget* parent, const EqBandIds& ids, int bandCount, bool arrowKeys)
        : Dialog(templateId, parent),
          m_band(static_cast<std::size_t>(bandCount)),
          m_ids(ids),
          m_bandCount(bandCount),
          m_arrowKeys(arrowKeys) {}

    // What a band edit sets; the first three are also the kinds of field a page highlights.
    enum BandValue : int { kBandFreq = 0, kBandQ = 1, kBandGain = 2, kBandOff = 3 };
    // The filter takes the value as a band edit sets it (the frequency in the edit form).
    static void ApplyBandValue(CFilter& filter, BandValue kind, int value);

    // ---- the band edits of band b (0 to the band count - 1; others do nothing)
    void SetBandFreq(int b);
    void SetBandQ(int b);
    void SetBandGain(int b);
    void ToggleBandOff(int b);

protected:
    void onOK() override {}
    void onCancel() override {}
    bool onCommand(unsigned id, unsigned code, platform::LPARAM lParam) override;
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override;
    bool preTranslateKey(QKeyEvent* event) override;
    // The page's picture, drawn under its controls: the Chinese or the English form by the
    // interface language.
    void LoadPictures(int chineseId, int englishId);
    QImage Picture(bool chinese) const { return chinese ? m_pictureCn : m_pictureEn; }
    QImage PagePicture() const;
    void paintEvent(QPaintEvent* event) override;
    // After the picture is drawn.
    virtual void OnPicturePainted(const QImage& picture) {}

    // Gives the focus to a control of the page (a numeric edit's text field).
    void FocusControl(int id);
    // Sets a spin; false after a refusal (OnValueRefused has then run).
    bool SpinSet(CNumSpin* spin, int value);
    // One band edit (see above); `changing` runs first when the value changed.
    void EditBand(int b, BandValue kind, int value, const std::function<void()>& changing = {});

    // ---- what a page does for the band edits
    // The current channel again; false for none (the edit then does nothing).
    virtual bool FetchChannel() = 0;
    // The current channel's filter of band b, or null; called under the model lock. The page
    // remembers it as its current filter.
    virtual CFilter* CurrentBandFilter(int b) = 0;
    virtual void OnBandValueChanged(int b, BandValue kind, int value) {}
    virtual void ShowBandEdited(int b, BandValue kind) = 0;
    virtual void ShowBandOff(int off, int b) = 0;
    virtual void UpdateAllBypassButton() = 0;
    // A spin refused a stored value and the user chose the processor's default data.
    virtual void OnValueRefused() = 0;

    virtual int GraphicMode() const = 0;
    virtual void OnFocusNext(int id, int key) = 0;
    virtual void OnFocusPrev(int id) = 0;

    // The band rows' controls, bound by the page.
    std::vector<EqBandControls> m_band;

private:
    bool IsBand(int b) const { return b >= 0 && b < m_bandCount; }

    QImage m_pictureCn;
    QImage m_pictureEn;
    EqBandIds m_ids;
    int m_bandCount;
    bool m_arrowKeys;
};
