#pragma once
// A group box that paints its own frame and caption: an etched, flat or double rectangle whose
// top line leaves a gap for the caption, the caption in its own font and colour, aligned left,
// right or centred as the template's button style says. Nothing behind it is painted over.
#include "controls/skin/SxLogFont.h"
#include "platform/Gdi.h"
#include "platform/Window.h"

#include <QFont>
#include <QString>

#include <cstdint>

class CSxGroupBox : public platform::Window {
    Q_OBJECT

public:
    // Alignments (the button-style values) and frame styles.
    static constexpr int AlignLeft = 0x100;
    static constexpr int AlignRight = 0x200;
    static constexpr int AlignCentre = 0x300;
    static constexpr int StyleEtched = 11;
    static constexpr int StyleDouble = 12;
    static constexpr int StyleFlat = 0x8000;
    // Extended-style bits that suppress the caption.
    static constexpr std::uint32_t NoCaptionBits = 0x40 | 0x80;

    explicit CSxGroupBox(QWidget* parent = nullptr);
    ~CSxGroupBox() override;

    // The subclassing step: the caption from the window text, the alignment and the frame style
    // from the button style, the frame rectangle narrowed for the extended-style edges, caption
    // suppression from extended bits 0x40 and 0x80.
    void PreSubclassWindow(std::uint32_t style, std::uint32_t exStyle = 0);
    // Runs the subclassing step with the template's styles, once; a control bound in place of a
    // template control does so by itself when it is first polished.
    void EnsureSubclassed();

    void SetCaption(const QString& text, bool redraw);
    QString GetCaption() const { return m_strCaption; }
    // 0 for either colour stands for its disabled-state colour.
    void SetLineColors(platform::COLORREF first, platform::COLORREF second, bool redraw);
    void GetLineColors(platform::COLORREF* first, platform::COLORREF* second) const;
    void SetTextColor(platform::COLORREF color, bool redraw);
    platform::COLORREF GetTextColor() const { return m_crText; }
    // Null: 8-point "MS Sans Serif", weight 400.
    void SetCaptionFont(const SxLogFont* font);
    const QFont& GetCaptionFont() const { return m_captionFont; }
    // 0x100, 0x200 or 0x300; any other value gives 0x100.
    void SetAlignment(int align);
    int GetAlignment() const { return m_nAlignment; }
    void SetMargins(int margin, int verticalOffset);
    // 11, 12 or 0x8000; any other value gives 11.
    void SetBoxStyle(int style);
    int GetBoxStyle() const { return m_nBoxStyle; }
    bool IsCaptionSuppressed() const { return m_bSuppressCaption; }
    platform::CRect GetFrameRect() const { return m_rcFrame; }
    void SetLineWidth(int width) { m_nLineWidth = width > 0 ? width : 1; }
    // Subclassing again with the same style, then a repaint at once.
    void Refresh();

    // Where the top line lies and the caption gap on it (g1, g2), for the present caption.
    struct TopLine {
        int y = 0;
        int gapLeft = 0;
        int gapRight = 0;
    };
    TopLine GetTopLine() const;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* event) override;

private:
    platform::COLORREF m_crFirst;
    platform::COLORREF m_crSecond;
    platform::COLORREF m_crFirstDisabled;
    platform::COLORREF m_crSecondDisabled;
    bool m_bSuppressCaption = false;
    int m_nLineWidth = 1;
    platform::COLORREF m_crText = platform::RGB(0, 0, 0);
    QFont m_captionFont;
    QString m_strCaption;
    int m_nAlignment = AlignLeft;
    int m_nMargin = 8;
    int m_nVerticalOffset = 0;
    int m_nBoxStyle = StyleEtched;
    platform::CRect m_rcFrame;
    std::uint32_t m_style = 0;
    std::uint32_t m_exStyle = 0;
    bool m_bSubclassed = false;
};
