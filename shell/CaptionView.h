#pragma once
// The start form (template 227): a picture at the top left and two skinned buttons; the first
// sends command 8000 and the second command 8001 to the main window, which choose the view mode.
// Nothing in the program creates the form: the main view is shown from the start.
//
// User-interface thread only.
#include "platform/Dialog.h"

#include <QPixmap>

class CxSkinButton;

class CCaptionView : public platform::Dialog {
    Q_OBJECT

public:
    static constexpr int IDD = 227;
    static constexpr int IdFirstMode = 1781;
    static constexpr int IdSecondMode = 1837;
    static constexpr int CommandFirstMode = 8000;
    static constexpr int CommandSecondMode = 8001;

    explicit CCaptionView(QWidget* parent = nullptr);
    ~CCaptionView() override;

    CxSkinButton* ModeButton(int which) const;

protected:
    bool onInitDialog() override;
    bool onCommand(unsigned id, unsigned code, platform::LPARAM lParam) override;
    void paintEvent(QPaintEvent* event) override;

private:
    CxSkinButton* m_btnFirst = nullptr;
    CxSkinButton* m_btnSecond = nullptr;
    // The form's picture; no picture is ever given to it, so an empty one is drawn.
    QPixmap m_bmpPicture;
};
