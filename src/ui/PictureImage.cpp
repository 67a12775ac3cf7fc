#include "ui/PictureImage.h"

#include <memory>

namespace kelmo {

namespace {
void release(void* keep) { delete static_cast<std::shared_ptr<std::byte[]>*>(keep); }
}  // namespace

QImage pictureImage(const Picture& picture) {
    if (picture.empty() || picture.format() != pixel::PixelFormat::RGBA8) return {};
    // The image holds a reference to the picture's storage for as long as it lives.
    auto* keep = new std::shared_ptr<std::byte[]>(picture.storage());
    return QImage(reinterpret_cast<const uchar*>(picture.data()), picture.width(), picture.height(),
                  qsizetype(picture.rowBytes()), QImage::Format_RGBA8888_Premultiplied, release, keep);
}

}  // namespace kelmo
