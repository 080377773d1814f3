#pragma once
// The up-down control attached to a numeric edit (CNumEdit) as its buddy. It keeps its own copy
// of the raw value (the position) and the range, steps the value when its arrows are pressed,
// when the Up and Down keys are used in the buddy, or when the step button asks it to (StepBy),
// and writes each new value into the buddy, which shows it by its value type.
//
// The step follows the spin type, copied from the buddy's value type by SetRange32:
//   4, 8, 9 (frequencies)  one step jumps to the neighbouring point of the frequency grid;
//   40 (ratio)             +-1 up to 10, +-5 above;
//   2 (delay, set by SetSpinType) the buddy's unit decides: milliseconds move one 1/48 ms step,
//                          centimetres and inches move to the next whole unit shown;
//   any other              +-1.
// The spin reports committed changes to its parent by a sent WM_COMMAND (wParam its control id,
// code 0; lParam CommitLParam of the spin): at once after a step by key or step button, and while
// its own arrow is held at most every 400 ms (timer 550) and on release, only when the value
// moved. A delay step by key or step button also posts WM_NUMSPIN_DELTA (id, step).
//
// SetPos is where a bad value loaded into a panel is noticed: out of range, the user is asked
// whether to restore the default data, and the value is clamped and shown either way. A load
// (CNumSpin::OneQuestion) asks once, however many of its values are out of range.
//
// A held arrow speeds up as the up-down control of the platform does: one step per repeat at
// first, five after two seconds, twenty after five. Whatever takes the input before the release
// (see GestureCut.h) ends the repeat as the release would; an Up or Down key held across it steps
// no more until pressed again.
#include "controls/value/GestureCut.h"
#include "platform/Window.h"

#include <QPointer>
#include <QString>

class CNumEdit;

class CNumSpin : public platform::Window {
    Q_OBJECT

public:
    static constexpr unsigned COMMIT_TIMER_ID = 550;
    static constexpr int kCommitPeriodMs = 400;
    // The arrows' own repeat while held: the first step at the press, the next after the delay,
    // then one per interval.
    static constexpr unsigned kArrowRepeatTimerId = 551;
    static constexpr int kArrowRepeatDelayMs = 300;
    static constexpr int kArrowRepeatIntervalMs = 100;

    // The question of an out-of-range SetPos.
    static const QString kRestoreQuestion;
    static const QString kRestoreQuestionCn;

    // Steps per repeat of a held arrow by the time it has been held.
    struct Acceleration {
        int afterMs;
        int steps;
    };
    static constexpr Acceleration kAcceleration[] = {{0, 1}, {2000, 5}, {5000, 20}};
    // The steps of one repeat after the arrow has been held heldMs milliseconds.
    static int StepsAfter(int heldMs);

    // While one lives (on the user-interface thread), SetPos asks its question at most once:
    // the first answer stands for every later out-of-range value, so a load that meets many
    // bad values asks the user once. Scopes nest; the outermost one counts.
    class OneQuestion {
    public:
        OneQuestion();
        ~OneQuestion();
        OneQuestion(const OneQuestion&) = delete;
        OneQuestion& operator=(const OneQuestion&) = delete;
    };

    explicit CNumSpin(QWidget* parent = nullptr);
    ~CNumSpin() override;

    // The buddy edit, borrowed; set before the range.
    virtual void SetBuddy(CNumEdit* edit);
    virtual CNumEdit* GetBuddy() const;
    virtual void GetRange32(int& lower, int& upper) const;
    // Stores the bounds, gives them to the buddy (which resets its value to lower) and copies the
    // buddy's value type into the spin type.
    virtual void SetRange32(int lower, int upper);
    // The buddy's value (read from pending typed text first), which becomes the position.
    virtual int GetPos();
    // Shows p. Out of range: asks whether to restore the default data, clamps and shows it
    // anyway; returns false when the user answered YES, true otherwise.
    virtual bool SetPos(int p);
    virtual int IsBuddyEdited() const;

    void SetSpinType(int type) { m_spinType = type; }
    int GetSpinType() const { return m_spinType; }
    int GetBuddyType() const;

    // One step by d (the step button's -1 or +1): plain steps (no grid, no ratio rule), the
    // delay unit for spin type 2, then the buddy and the commit notification.
    void StepBy(int d);

    void SetTag(int tag) { m_tag = tag; }
    int GetTag() const { return m_tag; }
    // position := the buddy's CommitDelayText. Nothing in the program calls it.
    int CommitDelayBuddy();

    // The spin's own state, for its owner's checks.
    int Position() const { return m_position; }
    bool IsHeld() const { return m_held; }
    bool IsChanged() const { return m_changed; }

protected:
    // The control's step with the proposed change d (the up-down control's UDN_DELTAPOS): from
    // the arrows and the buddy's Up and Down keys.
    void OnDeltaPos(int d);

    bool event(QEvent* e) override;
    void onTimer(unsigned id) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void SendCommit();
    void SnapToGrid();
    // The delay step of spin type 2 from base b by d; shows, commits and posts the delta.
    void DelayStep(int b, int d);
    // +1 for the up arrow, -1 for the down arrow, 0 outside both.
    int ArrowAt(const QPoint& p) const;
    void OnLButtonDown(const QPoint& p);
    void OnLButtonUp();

    QPointer<CNumEdit> m_buddy;
    QPointer<QObject> m_filtered;  // the buddy's edit control, whose arrow keys the spin takes
    int m_position = 0;
    int m_lower = 0;
    int m_upper = 0;
    int m_commitPeriod = kCommitPeriodMs;
    bool m_held = false;
    bool m_changed = false;
    int m_spinType = 0;
    int m_tag = -1;

    int m_pressedArrow = 0;  // the arrow held down, +1 or -1; 0 when none
    bool m_overPressed = false;
    int m_repeats = 0;  // repeats of the held arrow since its press
    CGestureCut m_cut;
};
