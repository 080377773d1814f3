#include "controls/skin/PngResourceImage.h"

bool CPngResourceImage::Load(int id, const platform::Resources& res, platform::Language lang) {
    Free();
    // An unknown id would give the resources' placeholder: that is no image of ours.
    if (id == 0 || !res.hasImage(platform::ImageType::Png, id)) return false;
    const QImage image = res.png(id, lang);
    if (image.isNull()) return false;
    m_image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return true;
}
