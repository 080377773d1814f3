#pragma once
// A static text whose background is not painted, so that the dialog's skin shows through. It lays
// out its text by the static style bits of its template, and when its text changes the parent
// repaints the area behind it, so that no trace of a longer old text stays on the skin.
#include "platform/Gdi.h"
#include "platform/Window.h"

#include <QString>

#include <cstdint>

class CTransparentStatic : public platform::Window {
    Q_OBJECT

public:
    explicit CTransparentStatic(QWidget* parent = nullptr);
    ~CTransparentStatic() override;

    // The subclassing step: keeps the template's static style, which lays out the text.
    void PreSubclassWindow(std::uint32_t style, std::uint32_t exStyle = 0);
    // Runs the subclassing step with the template's styles, once; a control bound in place of a
    // template control does so by itself when it is first polished.
    void EnsureSubclassed();
    std::uint32_t GetStyle() const { return m_style; }

    // Sets the text colour and repaints.
    void SetTextColor(platform::COLORREF color);
    platform::COLORREF GetTextColor() const { return m_crText; }

    // Sets the window text when it differs from the text last set here.
    virtual void SetLabelText(const QString& text);

    // The DrawText format of the style.
    unsigned TextFormat() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* e) override;

private:
    platform::COLORREF m_crText = platform::RGB(0, 0, 0);
    QString m_strLast;
    std::uint32_t m_style = 0;
    bool m_bSubclassed = false;
};
