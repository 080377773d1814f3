#pragma once
// CInMode_Dlg: the input mode bar, a picture of the processor's input panel carried by the input
// equaliser page. Each input socket is a PNG button (digital input, high-level connector,
// Bluetooth phone and the AUX sockets as the analog channel mode groups them); a click on a socket
// chooses that input source: the bar posts WM_EQ_MODE (0, source) to its owner, the page, which
// sets the source, sends it and then shows the new state through ShowForMode and CheckForSource.
// The bar changes no global state itself.
//
// A child dialog on template 653, created by the page's layout as the page's child. It paints the
// page's picture under it (captured by CaptureBackground from the page's paint) and PNG 654 over
// that. User-interface thread only.
#include "platform/Dialog.h"

#include <QImage>

#include <array>

class CBtnPng;
class QKeyEvent;

// Mode bar -> its owner: a socket was clicked. wParam 0, lParam the input source 0-6.
inline constexpr unsigned WM_EQ_MODE = 0x65B;

class CInMode_Dlg : public platform::Dialog {
    Q_OBJECT

public:
    static constexpr int IDD = 653;
    static constexpr int kBackgroundPng = 654;
    static constexpr int kWidth = 860;
    static constexpr int kHeight = 175;

    // The socket buttons of template 653.
    enum : int {
        IDC_HI_LEVEL = 2704,
        IDC_DIGITAL = 2705,
        IDC_AUX1_2CH = 2706,  // mode 0: AUX1 CH1-CH2, AUX2 CH3-CH4, AUX3 CH5-CH6
        IDC_AUX2_2CH = 2707,
        IDC_AUX3_2CH = 2708,
        IDC_AUX1_4CH = 2710,  // mode 1: AUX1 CH1-CH4, AUX2 CH5-CH6 (AUX3 CH7-CH8 never shown)
        IDC_AUX2_4CH = 2711,
        IDC_AUX3_4CH = 2712,
        IDC_AUX1_6CH = 2713,  // mode 2: AUX1 CH1-CH6 (AUX2 CH7-CH8 never shown)
        IDC_AUX2_6CH = 2714,
        IDC_PHONE = 2715,
    };
    static constexpr int kButtonCount = 11;

    explicit CInMode_Dlg(QWidget* parent = nullptr);
    ~CInMode_Dlg() override;

    // The page; the page sets it right after creating the bar. WM_EQ_MODE goes to it.
    platform::Window* m_pParent = nullptr;

    // Copies the owner's picture under the bar (ownerPicture is what the owner painted, in its
    // client coordinates); the bar shows it under its own picture.
    void CaptureBackground(const QImage& ownerPicture);
    void RedrawButtons();
    // 5 shows, 0 hides the Phone or Digital socket.
    void ShowPhoneButton(int show);
    void ShowDigitalButton(int show);
    // The AUX sockets of CurrentInputMode shown, the others hidden.
    void ShowForMode();
    // Every socket unchecked, then the socket of CurrentInputSource in CurrentInputMode checked.
    void CheckForSource();
    void UncheckAll();
    void UncheckCurrent();
    // The click of a socket (control id): see the class comment.
    void OnSourceButton(int id);

    // The socket button of a control id (null for another id).
    CBtnPng* Button(int id) const;
    // The input source a socket selects (-1 for another id).
    static int SourceOfButton(int id);
    // The socket that shows source s checked / that is unchecked for it in mode m (0: none).
    static int CheckedButtonFor(int source, int mode);
    static int UncheckedButtonFor(int source, int mode);
    bool HasBackground() const { return !m_background.isNull(); }

protected:
    bool onInitDialog() override;
    void onOK() override {}
    void onCancel() override {}
    bool onCommand(unsigned id, unsigned code, platform::LPARAM lParam) override;
    bool preTranslateKey(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void LoadButtonImages();
    void SetButtonCheck(int id, int check);
    void ShowButton(int id, bool show);

    std::array<CBtnPng*, kButtonCount> m_buttons{};
    QImage m_png;
    QImage m_pngCn;
    int m_nHeight = 0;
    int m_nWidth = 0;
    QImage m_background;
};
