#pragma once
// The edit box through which every panel shows and takes a device value. It holds the raw
// processor code with its range and value-type parameters, shows the code by the display rule of
// its value type (ValueType.h), turns typed text back into a code when it loses the focus or is
// read, and tells its parent about a committed change by a sent WM_COMMAND (wParam its control
// id, notification code 0; lParam CommitLParam of the edit).
//
// It draws transparently over the panel's skin and fills itself with the highlight colour while
// it has the focus (or a slider or graph asks for the highlight). It can carry a partner slider
// whose focused look follows it (NumEditPartner.h) and an overlay step button that covers it
// while it is read-only (NumEditOverlay.h); a numeric spin (CNumSpin) is usually its buddy.
//
// The text itself lives in an inner QLineEdit (editControl()), which is what the user types into
// and clicks; this window is its frame, with the control id and the messages.
#include "controls/value/NumEditOverlay.h"
#include "controls/value/NumEditPartner.h"
#include "controls/value/ValueType.h"
#include "platform/Gdi.h"
#include "platform/Window.h"

#include <QPointer>
#include <QString>

#include <memory>

class QLineEdit;
class QMouseEvent;
class CNumSpin;

class CNumEdit : public platform::Window {
    Q_OBJECT

public:
    // Show commands of ShowEdit.
    static constexpr int SW_HIDE = 0;
    static constexpr int SW_SHOW = 5;
    // Background of the highlighted look.
    static constexpr platform::COLORREF kHighlightColor = platform::RGB(137, 172, 209);

    explicit CNumEdit(QWidget* parent = nullptr);
    ~CNumEdit() override;

    // Stores v and redraws the text when min <= v <= max; any other value is ignored.
    void SetValue(int v);
    // Stores both bounds and sets the value to min, without redrawing the text.
    void SetRange(int min, int max);
    void SetScale(double s) { m_fields.scale = s; }
    void SetOffset(double o) { m_fields.offset = o; }
    // Stores the value type (0-40) and the unit text, then redraws.
    void SetType(int type, const QString& suffix);
    int GetType() const { return m_fields.type; }
    // Air temperature in degrees Celsius + 50 (the delay distances depend on it), then redraws.
    void SetTemperature(int t);
    // The raw value; pending typed text is read first (the read parse) and the edited flag
    // cleared.
    int GetValue();
    // The user changed the text since the last read.
    int IsEdited() const { return m_edited ? 1 : 0; }
    void SetEdited(int edited) { m_edited = edited != 0; }

    int GetMin() const { return m_fields.min; }
    int GetMax() const { return m_fields.max; }
    double GetScale() const { return m_fields.scale; }
    double GetOffset() const { return m_fields.offset; }
    int GetTemperature() const { return m_fields.temperature; }
    const QString& GetSuffix() const { return m_fields.suffix; }

    // Sets the text by the display rule (types without one keep their text), gives the overlay
    // the same text and repaints the parent under the edit. Returns true.
    virtual bool UpdateText();
    // After a language switch: delay types redraw (their units are words); any other text that
    // is exactly an OFF text takes the OFF text of the new language.
    void UpdateOffText();

    // The highlighted look (a slider or graph shows which edit belongs to what the user holds).
    void SetHighlight(bool on);
    bool IsHighlighted() const { return m_highlighted; }

    // The slider whose focused look follows the edit's focus; null for none.
    void SetPartner(CNumEditPartner* partner);
    CNumEditPartner* GetPartner() const;

    // Makes `button` the overlay step button: created as a child of the edit over its client
    // area with the control id, empty caption and style WS_CHILD | WS_VISIBLE | BS_TOP, hidden at
    // once, with the edit's font. Only one overlay per edit: false (and the button discarded)
    // when the edit has one already or the button cannot be created.
    bool CreateOverlay(unsigned id, std::unique_ptr<CNumEditOverlay> button);
    // The overlay button, or null.
    CNumEditOverlay* Overlay() const;
    // Binds the overlay's arrow zones to the spin (nothing without an overlay).
    void SetStepSpin(int id, CNumSpin* spin);

    // Shows (SW_SHOW) or hides (SW_HIDE) the edit and keeps whether it is logically shown.
    // Returns whether the window was visible before, or the shown flag when nothing changed.
    virtual int ShowEdit(int show);
    bool IsShown() const { return m_shown; }
    virtual void EnableWindow(bool enable);
    // Read-only shows the overlay (when there is one) and lets nobody type; writable hides it.
    virtual void SetReadOnly(bool readOnly);
    bool IsReadOnly() const;

    // The focus-loss parse of the delay types (0, 1, 2 and 19; other types: nothing); returns the
    // value. Nothing in the program calls it.
    int CommitDelayText();
    // Value + d within the range, redraw, commit notification. Nothing in the program calls it.
    void StepValue(int d);

    // When inactive the edit draws grey text, a click does not notify, and its spin ignores
    // arrow steps. Active from construction.
    bool IsActive() const { return m_active; }
    void SetActive(bool active);

    // The edit control's own operations.
    QString GetWindowText() const;
    void SetWindowText(const QString& text);
    void SetLimitText(int chars);
    void SetTextAlignment(Qt::Alignment alignment);
    // Pixels a shown value keeps free on each side: a value that would come closer to the
    // field's edges is written smaller. Fields that stand side by side in a row take a margin
    // so that their values read as separate numbers. 0 (the default) lets a value fill the field.
    void SetFitMargin(int pixels);
    int GetFitMargin() const { return m_fitMargin; }
    QLineEdit* editControl() const { return m_edit; }

    // The colours the edit draws with (the reflected control colour of the system's edit):
    // text colour, and a fill only while highlighted (otherwise the panel shows through).
    struct Colors {
        platform::COLORREF text = 0;
        bool filled = false;
        platform::COLORREF background = 0;
    };
    Colors CtlColor() const;

    // The controls' view of the commit notification: WM_COMMAND sent to the parent window.
    void SendCommit();

protected:
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override;
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    friend class NumEditControl;

    // The inner edit control's events.
    void OnSetFocusReflect();
    void OnKillFocus();
    // A left press: from the user (event) or posted by the overlay (null event).
    void OnLButtonDown(QMouseEvent* event);
    void OnTextEdited();
    void OnChar();

    void RunFocusLossParse();
    void RepaintParentUnder();
    void ApplyLook();
    // Shows or hides the window; returns whether it was visible before.
    int ShowWindowImpl(bool show);

    QLineEdit* m_edit = nullptr;  // the inner control, a child of this window

    // The partner is borrowed; its object pointer (when it is a QObject) tells whether it died.
    CNumEditPartner* m_partner = nullptr;
    QPointer<QObject> m_partnerObject;
    bool m_partnerTracked = false;

    // The overlay is a child window of the edit; its window pointer tells whether it still lives.
    CNumEditOverlay* m_overlay = nullptr;
    QPointer<platform::Window> m_overlayWindow;
    bool m_overlayCreated = false;
    // The overlay's window, or null (none created, or destroyed).
    platform::Window* OverlayWindow() const;

    NumValueFields m_fields;  // value, range, type, scale, offset, suffix, temperature
    bool m_edited = false;
    bool m_highlighted = false;
    bool m_shown = true;
    bool m_active = true;
    bool m_destroying = false;
    int m_fitMargin = 0;
};
