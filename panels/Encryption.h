#pragma once
// CEncryption: the locked-data page. While the preset data are locked with a lock code the main
// view shows this page in place of the output panel and the input mixer page: one picture in the
// interface language (the output page dimmed, a padlock, the notice that the data are encrypted)
// and no controls. The view creates it from template 1134 as a child of its tab control, sizes
// it like the output panel and alone decides when it is visible.
#include "platform/Dialog.h"

#include <QImage>

class CEncryption : public platform::Dialog {
    Q_OBJECT

public:
    static constexpr int IDD = 1134;
    static constexpr int kLockedCn = 1135;
    static constexpr int kLockedEn = 1136;

    explicit CEncryption(QWidget* parent = nullptr);
    ~CEncryption() override;

    // The picture of the current interface language (what a paint copies to the page).
    const QImage& CurrentPicture() const;

    QImage m_bmpLockedCn;
    QImage m_bmpLockedEn;

protected:
    bool onInitDialog() override;
    // Enter and Escape never close the page.
    void onOK() override {}
    void onCancel() override {}
    void paintEvent(QPaintEvent* event) override;
};
