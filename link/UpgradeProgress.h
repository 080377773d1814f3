#pragma once
// The firmware update dialog's progress bar and tip line as the transfer sees them. The reply
// hook and the firmware cycle run on the I/O worker, the dialog on the user-interface thread, so
// the bar's range and position and the tip text live here, under a lock, and the dialog shows
// them: it is told of every change through its listener, which runs on the thread that made the
// change and must hand the news to the user-interface thread (a posted message, for one).
//
// The dialog attaches while it is open; while nothing is attached the tip line does not exist
// and tips are dropped (the bar is still counted, as the update runs only from the dialog).
#include <QString>

#include <functional>
#include <mutex>

class CUpgradeProgress {
public:
    using Listener = std::function<void()>;

    // The dialog opens (with its listener) and closes.
    void Attach(Listener listener);
    void Detach();
    bool IsAttached() const;

    // The bar runs from 0 to upper; setting the range puts the position back to 0.
    void SetRange(int upper);
    int GetUpper() const;
    // Positions outside the range are held at its ends.
    void SetPos(int pos);
    int GetPos() const;

    // Writes the tip line; nothing while no dialog is attached.
    void SetTip(const QString& text);
    QString GetTip() const;

private:
    void Notify();

    mutable std::mutex m_mutex;
    bool m_attached = false;
    Listener m_listener;
    int m_upper = 100;
    int m_pos = 0;
    QString m_tip;
};
