#include "panels/Encryption.h"

#include "model/Globals.h"

#include <QPainter>

CEncryption::CEncryption(QWidget* parent) : Dialog(IDD, parent) {}

CEncryption::~CEncryption() = default;

bool CEncryption::onInitDialog() {
    const platform::Resources& res = platform::Resources::global();
    m_bmpLockedCn = res.bitmapImage(kLockedCn, platform::Language::Chinese);
    m_bmpLockedEn = res.bitmapImage(kLockedEn, platform::Language::English);
    return true;
}

const QImage& CEncryption::CurrentPicture() const {
    return ChineseUi.load() == 1 ? m_bmpLockedCn : m_bmpLockedEn;
}

void CEncryption::paintEvent(QPaintEvent*) {
    // The picture at its own size; the language is read at each paint, so a switch shows at the
    // next repaint.
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(0, 0), CurrentPicture());
}
