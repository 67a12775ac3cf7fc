/*
 * Shrinks through OpenCV matrix headers laid over the bitmaps' own memory, so no pixels are copied
 * in or out.
 */
#include "platform/pixel/AreaShrink.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace kelmo::pixel {

Bitmap areaShrunk(const Bitmap& bitmap, int width, int height) {
    if (bitmap.empty() || bitmap.format() != PixelFormat::RGBA8) return {};
    // Neither side can grow: 200 × 0 asked of a 100 × 50 source gives 100 × 1.
    width = std::clamp(width, 1, bitmap.width());
    height = std::clamp(height, 1, bitmap.height());
    if (width == bitmap.width() && height == bitmap.height()) return bitmap.clone();
    const cv::Mat source(bitmap.height(), bitmap.width(), CV_8UC4, const_cast<std::byte*>(bitmap.data()),
                         std::size_t(bitmap.rowBytes()));
    Bitmap result(width, height, PixelFormat::RGBA8);
    // Already of the size and type resize needs, so it writes into `result` instead of allocating.
    cv::Mat target(height, width, CV_8UC4, result.data(), std::size_t(result.rowBytes()));
    cv::resize(source, target, target.size(), 0, 0, cv::INTER_AREA);
    return result;
}

}  // namespace kelmo::pixel
