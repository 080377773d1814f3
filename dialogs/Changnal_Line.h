#pragma once
// The curve-visibility bar: twelve toggle buttons (CH1-CH12, top down) with which the user chooses
// which other outputs' curves the output panel's response graph draws beside the current one.
// Button k writes entry k of CurveVisibilityFlags (the graph reads entries 0-7) and shows the
// entry as its check; a change that concerns an output other than the current one asks the owner
// (the output panel) to reload, which redraws the graph.
//
// The output panel creates it as a child from template 967 at (1220, 15), 46 by 222 pixels, and
// hides it; nothing shows it afterwards. Enter and Escape never close it.
//
// User-interface thread only.
#include "platform/Dialog.h"

#include <QPixmap>

#include <array>

class CBitButton;

// What the bar asks of its owner. The output panel sits below the dialogs in the library order,
// so whoever creates the bar hands it an owner that reaches the panel.
class CCurveBarOwner {
public:
    // Reloads the output panel from the current output (its response graph redraws).
    virtual void RefreshChannel() = 0;

protected:
    ~CCurveBarOwner() = default;
};

class CChangnal_Line : public platform::Dialog {
    Q_OBJECT

public:
    static constexpr int IDD = 967;
    static constexpr int kButtonCount = 12;
    static constexpr int kBackground = 968;
    // Where and how large the output panel places the bar, in pixels.
    static constexpr int kPanelX = 1220, kPanelY = 15, kWidth = 46, kHeight = 222;

    // The control id of row k (0-11), or 0.
    static int ButtonId(int row);
    // The row of a button id, or -1.
    static int RowOfButton(int id);
    // The normal, hover and pressed (checked) bitmaps of row k; zeros outside 0-11.
    static std::array<int, 3> RowBitmaps(int row);

    explicit CChangnal_Line(QWidget* parent = nullptr);
    ~CChangnal_Line() override;

    CCurveBarOwner* m_pOwner = nullptr;  // set by the owner after creation
    QPixmap m_bmpBack;
    std::array<CBitButton*, kButtonCount> m_btn{};

protected:
    bool onInitDialog() override;
    // Enter and Escape do nothing.
    void onOK() override {}
    void onCancel() override {}
    bool onCommand(unsigned id, unsigned code, platform::LPARAM lParam) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void OnButton(int row);
};
