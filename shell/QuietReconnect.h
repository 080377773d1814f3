#pragma once
// The view's way back to a processor whose link was lost. The loss is reported once; from then
// on the view looks for the processor again by itself, quietly, until a read succeeds or the
// user takes over. Attempts come at a steady pace (quietReconnectMs) and bring back the link type
// that was lost. An attempt that reached the processor and failed part way through its read-back
// held the window for that read-back, so the next one waits four times as long as it held it,
// four times longer again after each further such failure in a row (up to quietBackOffMaxMs).
//
// This class keeps that state and the timer; the attempt itself is the view's (the callback).
// User-interface thread only.
#include "link/LinkTiming.h"

#include <QTimer>

#include <functional>

class CQuietReconnect {
public:
    CQuietReconnect(const LinkTiming& timing, std::function<void()> attempt);

    // True from a reported loss until the link is back or the user takes over.
    bool Active() const { return m_active; }
    // The link type to bring back: 1 USB, 2 network.
    int LinkType() const { return m_linkType; }
    void SetLinkType(int type) { m_linkType = type; }
    // Links the view opened by itself since the loss was reported.
    int Reconnects() const { return m_reconnects; }
    void NoteReconnect() { ++m_reconnects; }

    // A link has been opened (its time is what a failed read-back held the window).
    void NoteLinkOpened();
    // The link of type lostType was lost, partWay when its read-back was under way: the next
    // attempt is scheduled.
    void OnLinkLost(int lostType, bool partWay);
    // The next attempt after waitMs clock ms (quietReconnectMs when -1); from now on the view
    // brings the link back by itself.
    void Schedule(int waitMs = -1);
    // The link is back, or the user takes over: nothing is pending any more.
    void Forget();

private:
    const int m_paceMs;
    const int m_backOffMaxMs;
    QTimer m_timer;
    bool m_active = false;
    int m_linkType = 0;
    int m_reconnects = 0;
    int m_partWayFailures = 0;  // lost links in a row that failed part way through the read-back
    double m_linkOpenedMs = 0;  // clock ms
};
