#pragma once
// A borderless window that shows one picture, read from a file, centred over its parent for a
// given time; the first key press or mouse click anywhere in the program closes it earlier, and
// that click or key goes no further. At most one splash exists at a time, and none shows unless
// the program has enabled splashes.
//
// User-interface thread only.
#include <QPixmap>
#include <QString>
#include <QWidget>

class QEvent;

class CSplashWnd : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTimerId = 1;

    static void SetEnabled(bool enabled);
    static void EnableSplashScreen(bool enabled) { SetEnabled(enabled); }
    static bool IsEnabled();
    // Shows the picture of the file for ms milliseconds over the parent (centred on the screen
    // without one). False, and nothing shown, when splashes are off, one is already up, no path
    // is given, ms is 0 or the file is no picture.
    static bool ShowSplash(int ms, const QString& path, QWidget* parent);
    // The message loop's hook: a key or button press closes the splash and is taken (true).
    static bool FilterAppMessage(QObject* receiver, QEvent* event);
    static void CloseSplash();
    // Another picture for the splash that is up (nothing without one). False when unreadable.
    static bool ReplaceBitmap(const QString& path);
    // The splash that is up, or null.
    static CSplashWnd* Current();

    const QPixmap& Bitmap() const { return m_bitmap; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    explicit CSplashWnd(QWidget* parent);
    ~CSplashWnd() override;

    QPixmap m_bitmap;
    int m_timer = 0;
};
