#pragma once
// The master gain strip: a small child dialog (template 737) at the top right of the main view
// that shows the processor's master volume (0-66, shown as value - 60 dB, 0 as OFF) in a value
// field and a horizontal slider, with a mute button. A new value goes to the parent (the view) as
// WM_STRIP_VALUE; the view stores it in system unit 5 and has it sent. The mute button writes the
// master on byte of system unit 5 itself and asks the view to send the unit. The strip also holds
// a hidden unit selector and hidden -/+ step buttons.
//
// User-interface thread only.
#include "platform/Dialog.h"

#include <QPixmap>
#include <QString>

class CBitButton;
class CBitmapSlider;
class CComBoxBtn;
class CNumEdit;
class CNumSpin;
class CRoutePanelView;

class CGainDlg : public platform::Dialog {
    Q_OBJECT

public:
    static constexpr int IDD = 737;
    // Control ids of the template.
    static constexpr int IdValueEdit = 2812;
    static constexpr int IdValueSpin = 2814;
    static constexpr int IdSelector = 2815;
    static constexpr int IdSlider = 2816;
    static constexpr int IdStepDown = 2817;
    static constexpr int IdStepUp = 2818;
    static constexpr int IdMute = 2819;
    static constexpr int kMaxValue = 66;
    // The output panel's fields on either side of the strip in the field ring.
    static constexpr int OutputDelayEditId = 2817;
    static constexpr int OutputHpfEditId = 1004;
    // The strip's own focus moves, posted to itself by its key filter. wParam the focused edit's
    // id, lParam the key (37 left, 39 right).
    static constexpr unsigned WM_FOCUS_NEXT = 0x6BC;
    static constexpr unsigned WM_FOCUS_PREV = 0x6BD;
    static constexpr int VK_LEFT = 37;
    static constexpr int VK_RIGHT = 39;

    explicit CGainDlg(QWidget* parent = nullptr);
    ~CGainDlg() override;

    CRoutePanelView* m_pView = nullptr;

    // ---- what the view calls
    // The background painted at the client origin (739 Chinese, 1153 English).
    void SetBackgroundBitmap(int id);
    void SetSelectorBitmap(int normalId, int hoverId = 0);
    void AddSelectorItem(const QString& text);
    void SetSelectorIndex(int index);
    int GetSelectorIndex() const;
    void ResetSelector();
    void SetSliderChannelBitmap(int id, int activeId = 0, bool transparent = false,
                                unsigned colour = 0xFF000000, int x = 0, int y = 0);
    void SetSliderThumbBitmap(int id, int activeId = 0, bool transparent = false,
                              unsigned colour = 0xFF000000, int x = 0, int y = 0);
    void SetSliderThumbDisabledBitmap(int id);
    void SetRange(int min, int max, bool redraw = false);
    // Slider position and edit value := v.
    void SetValue(int v);
    // The slider's position.
    int GetValue() const;
    // The strip's labels do not change with the language.
    void ApplyLanguage() {}

    // ---- stepping and reposting (nothing in the program calls these but the step buttons)
    // +1 when the strip's own control id is 2818, -1 when it is 2817; other ids nothing.
    void StepByOwnId();
    // +1 for a nonzero argument, else -1, without the 0-66 limits (the spin asks about a value
    // outside its range).
    void Step(int up);
    void RepostValue();
    void RepostValue2();

    // The controls, for the view and for tests.
    CNumEdit* ValueEdit() const { return m_edit; }
    CNumSpin* ValueSpin() const { return m_spin; }
    CBitmapSlider* Slider() const { return m_slider; }
    CBitButton* MuteButton() const { return m_btnMute; }
    CBitButton* StepDownButton() const { return m_btnDown; }
    CBitButton* StepUpButton() const { return m_btnUp; }
    CComBoxBtn* Selector() const { return m_selector; }

protected:
    bool onInitDialog() override;
    // The strip is a part of the view: Enter and Escape never close it.
    void onOK() override {}
    void onCancel() override {}
    bool onCommand(unsigned id, unsigned code, platform::LPARAM lParam) override;
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override;
    bool preTranslateKey(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void OnValueField();
    void OnMute();
    void OnStepDown();
    void OnStepUp();
    void OnSliderTracking(int id, bool released);
    void OnSelector();
    void OnFocusNext(int key);
    void OnFocusPrev();
    // The end of every step and repost: the spin takes v (a refused value sends command 98 and
    // ends here), then the slider, then the value goes to the parent.
    void FinishStep(int v);
    void PostValue(int v);
    void FocusOutputField(int id);

    CBitButton* m_btnDown = nullptr;
    CBitButton* m_btnUp = nullptr;
    CBitButton* m_btnMute = nullptr;
    CNumEdit* m_edit = nullptr;
    CNumSpin* m_spin = nullptr;
    CBitmapSlider* m_slider = nullptr;
    CComBoxBtn* m_selector = nullptr;
    QPixmap m_bmpBack;
    int m_nBackId = 0;
};
