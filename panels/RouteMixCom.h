#pragma once
// A mixer route cell: a small child dialog (template 966, no controls) that stands for one output
// and shows whether that output is the one being edited: it paints its selected picture while its
// output is CurrentOutputIndex, else its normal picture. The input mixer page owns eight of them;
// in the program they are never created as windows, so only their three empty hooks run.
//
// User-interface thread only.
#include "platform/Dialog.h"

#include <QPixmap>
#include <QString>

class CRouteMixCom : public platform::Dialog {
    Q_OBJECT

public:
    static constexpr int IDD = 966;

    explicit CRouteMixCom(QWidget* parent = nullptr);
    ~CRouteMixCom() override;

    int m_nChannel = 0;
    QPixmap m_bmpNormal;
    QPixmap m_bmpSelected;
    // The tooltip the cell's mouse moves are passed to; it holds no text, so it never shows.
    QString m_ToolTip;
    int m_bPressed = 0;

    // Hooks of the mixer page and the view around a change of the current output and a language
    // switch: no action.
    void Refresh() {}
    void Deselect() {}
    void Select() {}

    // The two pictures by resource id, in the interface language.
    void LoadBitmaps(int normalId, int selectedId);

protected:
    bool onInitDialog() override;
    // A cell is a part of its page: Enter and Escape never close it.
    void onOK() override {}
    void onCancel() override {}
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override;
    bool preTranslateKey(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void OnLButtonDown(const QPoint& point);
};
