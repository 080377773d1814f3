#pragma once
// CPngResourceImage: one PNG resource decoded once and kept in memory, transparency included.
// The PNG button holds one per face image.
#include "platform/Resources.h"

#include <QImage>

class CPngResourceImage {
public:
    CPngResourceImage() = default;
    ~CPngResourceImage() { Free(); }
    CPngResourceImage(const CPngResourceImage&) = delete;
    CPngResourceImage& operator=(const CPngResourceImage&) = delete;

    // Frees what the object held, then decodes PNG resource id in the language's variant.
    // False, holding nothing, when the resources have no such PNG or it cannot be read.
    bool Load(int id, const platform::Resources& res, platform::Language lang);
    void Free() { m_image = QImage(); }

    bool IsLoaded() const { return !m_image.isNull(); }
    const QImage& Image() const { return m_image; }
    QSize Size() const { return m_image.size(); }

private:
    QImage m_image;
};
