#pragma once
// A static text that acts as a link: its text is an address or a document name; it turns to its
// hover colour while the mouse is over it, shows the hand cursor, and a click (reported only with
// the notify style, SS_NOTIFY) opens its own text with the desktop's "open".
//
// Opening goes through an opener that tests replace; the default one refuses, without opening
// anything, while the program runs loopback-only (KQ715_LOOPBACK_ONLY=1), since an address
// opened in a browser would reach beyond this machine.
#include "platform/Gdi.h"
#include "platform/Window.h"

#include <QCursor>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class CHyLink : public platform::Window {
    Q_OBJECT

public:
    // Opens a text (an address or a file) with the desktop; the result is ignored.
    using ShellOpener = std::function<void(const QString& text)>;

    explicit CHyLink(QWidget* parent = nullptr);
    ~CHyLink() override;

    // The subclassing step: keeps the template's static style (text layout, SS_NOTIFY).
    void PreSubclassWindow(std::uint32_t style, std::uint32_t exStyle = 0);
    // Runs the subclassing step with the template's styles, once; a control bound in place of a
    // template control does so by itself when it is first polished.
    void EnsureSubclassed();
    std::uint32_t GetStyle() const { return m_style; }

    bool IsHovering() const { return m_bHover; }
    platform::COLORREF GetNormalColor() const { return m_crNormal; }
    platform::COLORREF GetHoverColor() const { return m_crHover; }
    platform::COLORREF GetBkColor() const { return m_crBack; }
    // The colour the text is painted in now.
    platform::COLORREF CurrentTextColor() const { return m_bHover ? m_crHover : m_crNormal; }
    bool HasHandCursor() const { return m_hHandCursor.has_value(); }
    unsigned TextFormat() const;

    // Replaces the opener of every link label (null: the default one). Returns the previous.
    static ShellOpener SetShellOpener(ShellOpener opener);
    // The default opener.
    static void OpenWithDesktop(const QString& text);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void SetHover(bool hover);
    void LoadCursor();
    // The static's click notification, handled by the label itself.
    void OnClicked();

    bool m_bHover = false;
    platform::COLORREF m_crNormal = platform::RGB(0, 0, 0);
    platform::COLORREF m_crHover = platform::RGB(255, 0, 0);
    platform::COLORREF m_crBack = platform::RGB(229, 229, 229);
    std::optional<QCursor> m_hHandCursor;
    std::uint32_t m_style = 0;
    bool m_bSubclassed = false;
};
