// Still encoding through libtiff (see StillEncoder.h).
#include "platform/stills/StillEncoder.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstring>
#include <vector>

namespace kelmo {

namespace {

// Quiet handlers: the one failure sentence of writeStill is what the user sees.
int quietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

template <class T>
bool isOpaque(const pixel::Bitmap& bitmap, T full) {
    for (int y = 0; y < bitmap.height(); ++y) {
        const T* row = bitmap.row<T>(y);
        for (int x = 0; x < bitmap.width(); ++x)
            if (row[4 * x + 3] != full) return false;
    }
    return true;
}

template <class T>
bool writeRows(TIFF* tiff, const pixel::Bitmap& bitmap, int samples) {
    std::vector<T> line(std::size_t(bitmap.width()) * samples);
    for (int y = 0; y < bitmap.height(); ++y) {
        const T* row = bitmap.row<T>(y);
        if (samples == 4) {
            std::memcpy(line.data(), row, line.size() * sizeof(T));
        } else {
            for (int x = 0; x < bitmap.width(); ++x)
                for (int c = 0; c < 3; ++c) line[std::size_t(x) * 3 + c] = row[4 * x + c];
        }
        if (TIFFWriteScanline(tiff, line.data(), std::uint32_t(y), 0) < 0) return false;
    }
    return true;
}

class TiffEncoder final : public StillEncoder {
public:
    bool accepts(pixel::PixelFormat format) const override {
        return format == pixel::PixelFormat::RGBA16 || format == pixel::PixelFormat::RGBAf;
    }

    bool write(const pixel::Bitmap& bitmap, const StillEncoding& encoding, const std::string& path) const override {
        const bool isFloat = bitmap.format() == pixel::PixelFormat::RGBAf;
        const bool opaque = isFloat ? isOpaque<float>(bitmap, 1.0f) : isOpaque<std::uint16_t>(bitmap, 65535);
        const int samples = opaque ? 3 : 4;

        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        TIFFOpenOptionsSetErrorHandlerExtR(options, quietHandler, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options, quietHandler, nullptr);
        TIFF* tiff = TIFFOpenExt(path.c_str(), "w", options);
        TIFFOpenOptionsFree(options);
        if (!tiff) return false;

        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, std::uint32_t(bitmap.width()));
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, std::uint32_t(bitmap.height()));
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(samples));
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, std::uint16_t(isFloat ? 32 : 16));
        TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, std::uint16_t(isFloat ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT));
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, std::uint16_t(PHOTOMETRIC_RGB));
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, std::uint16_t(PLANARCONFIG_CONTIG));
        TIFFSetField(tiff, TIFFTAG_ORIENTATION, std::uint16_t(ORIENTATION_TOPLEFT));
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, std::uint16_t(COMPRESSION_ADOBE_DEFLATE));
        TIFFSetField(tiff, TIFFTAG_PREDICTOR, std::uint16_t(isFloat ? PREDICTOR_FLOATINGPOINT : PREDICTOR_HORIZONTAL));
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
        if (!opaque) {
            const std::uint16_t extra[] = {EXTRASAMPLE_ASSOCALPHA};
            TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, std::uint16_t(1), extra);
        }
        if (!encoding.icc.empty())
            TIFFSetField(tiff, TIFFTAG_ICCPROFILE, std::uint32_t(encoding.icc.size()), encoding.icc.data());

        const bool written =
            isFloat ? writeRows<float>(tiff, bitmap, samples) : writeRows<std::uint16_t>(tiff, bitmap, samples);
        const bool flushed = written && TIFFFlush(tiff) == 1;
        TIFFClose(tiff);
        return flushed;
    }
};

}  // namespace

std::unique_ptr<StillEncoder> makeTiffEncoder() { return std::make_unique<TiffEncoder>(); }

}  // namespace kelmo
