#include "platform/raw/PreviewJpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>

namespace kelmo {

namespace {

constexpr std::uint64_t maxPreviewPixels = 256'000'000;

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void onError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void onMessage(j_common_ptr) {}

unsigned read16(const std::uint8_t* p, bool little) {
    return little ? (p[0] | p[1] << 8) : (p[0] << 8 | p[1]);
}

std::uint32_t read32(const std::uint8_t* p, bool little) {
    return little ? (std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                     std::uint32_t(p[3]) << 24)
                  : (std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
                     std::uint32_t(p[3]));
}

// Decodes into `rgb` (3 bytes a pixel) at the smallest DCT scale that still gives at
// least `maxPixelSize` on the longer side. Kept free of C++ objects with destructors
// between setjmp and longjmp.
bool decode(const std::uint8_t* data, std::size_t size, int maxPixelSize, std::vector<std::uint8_t>& rgb,
            int& width, int& height, int& orientation) {
    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.output_message = onMessage;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK ||
        static_cast<std::uint64_t>(cinfo.image_width) * cinfo.image_height > maxPreviewPixels ||
        cinfo.image_width == 0 || cinfo.image_height == 0) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    orientation = 1;
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
        if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
            orientation = previewExifOrientation(m->data, m->data_length);
            break;
        }
    }
    const unsigned longSide = std::max(cinfo.image_width, cinfo.image_height);
    unsigned denom = 8;
    while (denom > 1 && (longSide + denom - 1) / denom < static_cast<unsigned>(maxPixelSize)) denom /= 2;
    cinfo.scale_num = 1;
    cinfo.scale_denom = denom;
    cinfo.out_color_space = JCS_RGB;
    jpeg_calc_output_dimensions(&cinfo);
    if (cinfo.output_components != 3) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    width = static_cast<int>(cinfo.output_width);
    height = static_cast<int>(cinfo.output_height);
    try {
        rgb.resize(static_cast<std::size_t>(width) * height * 3);
    } catch (const std::bad_alloc&) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = rgb.data() + static_cast<std::size_t>(cinfo.output_scanline) * width * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

}  // namespace

int previewExifOrientation(const std::uint8_t* app1, std::size_t size) {
    if (size < 6 + 8 || std::memcmp(app1, "Exif\0\0", 6) != 0) return 1;
    const std::uint8_t* tiff = app1 + 6;
    const std::size_t length = size - 6;
    bool little;
    if (tiff[0] == 'I' && tiff[1] == 'I') little = true;
    else if (tiff[0] == 'M' && tiff[1] == 'M') little = false;
    else return 1;
    if (read16(tiff + 2, little) != 42) return 1;
    const std::uint32_t ifd = read32(tiff + 4, little);
    if (ifd > length || length - ifd < 2) return 1;
    const unsigned count = read16(tiff + ifd, little);
    for (unsigned i = 0; i < count; ++i) {
        const std::uint64_t entry = std::uint64_t(ifd) + 2 + std::uint64_t(i) * 12;
        if (entry + 12 > length) break;
        const std::uint8_t* e = tiff + entry;
        if (read16(e, little) != 0x0112) continue;
        if (read16(e + 2, little) != 3 || read32(e + 4, little) != 1) return 1;  // one SHORT
        const unsigned value = read16(e + 8, little);
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
    return 1;
}

std::optional<RawBitmap8> decodePreviewJpeg(const std::uint8_t* data, std::size_t size, int maxPixelSize) {
    if (!data || size == 0 || maxPixelSize <= 0) return std::nullopt;
    std::vector<std::uint8_t> rgb;
    int width = 0, height = 0, orientation = 1;
    if (!decode(data, size, maxPixelSize, rgb, width, height, orientation)) return std::nullopt;
    RawBitmap8 picture;
    picture.width = width;
    picture.height = height;
    picture.samples.resize(picture.pixelCount() * 4);
    for (std::size_t i = 0, n = picture.pixelCount(); i < n; ++i) {
        std::memcpy(&picture.samples[i * 4], &rgb[i * 3], 3);
        picture.samples[i * 4 + 3] = 255;
    }
    rgb = {};
    return orientedByFlip(fittedWithin(picture, maxPixelSize), flipForExifOrientation(orientation));
}

}  // namespace kelmo
