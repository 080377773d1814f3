#pragma once
// The source box of the older Advanced dialog: it looks like a drop-down box, but a left press
// only asks its parent for the source menu (WM_COMMAND with id 2729, lParam the box); its own
// list never opens.
//
// User-interface thread only.
#include "platform/Window.h"

class QComboBox;

class CAdv_ComBox : public platform::Window {
    Q_OBJECT

public:
    static constexpr int kSourceMenuCommand = 2729;

    explicit CAdv_ComBox(QWidget* parent = nullptr);
    ~CAdv_ComBox() override;

    QComboBox* comboBox() const { return m_box; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnLButtonDown();

    QComboBox* m_box = nullptr;
};
