#pragma once
// Writes small, valid DNG files for RAW tests and benchmarks: an uncompressed Bayer
// mosaic (RGGB unless asked otherwise, 16 or packed 12 bits a sample) or a demosaiced
// three-sample "linear raw" picture of a known linear scene, whose colour matrix
// makes the camera space equal to linear sRGB, so a correct development gives the
// scene's own colours back. Optionally an embedded preview (JPEG or plain 8-bit RGB)
// sits in the first directory with the sensor data in a sub-directory, as cameras
// write them.
//
// Header-only so that the benchmarks, which do not link the test-support library,
// can use it too.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>

#include "PictureFiles.h"
#include "platform/stills/StillInfo.h"

namespace kelmo::test {

using LinearRgb = std::array<double, 3>;

enum class DngPreview { none, jpeg, rgb8 };

// The colours of the top-left 2 × 2 block of the mosaic, row by row.
enum class CfaLayout { rggb, bggr, grbg, gbrg };

struct SyntheticDngOptions {
    int width = 64;
    int height = 48;
    // The TIFF orientation of the picture (1 upright, 6 turned a quarter clockwise...).
    int orientation = 1;
    std::string make = "Kelmo";
    std::string model = "Synthetic Bayer";
    // Linear scene colour at a pixel, in 0..1 of the white level.
    std::function<LinearRgb(int x, int y)> scene;
    // The camera's white balance as the file records it.
    LinearRgb asShotNeutral = {1.0, 1.0, 1.0};
    std::uint16_t blackLevel = 0;
    std::uint16_t whiteLevel = 65535;
    CfaLayout cfa = CfaLayout::rggb;
    // 16, or 12 packed without padding inside a row (set whiteLevel to 4095 at most).
    int bitsPerSample = 16;
    // Three samples a pixel (PhotometricInterpretation LinearRaw) instead of a mosaic:
    // what converters write for sensors they demosaiced themselves.
    bool linearRaw = false;
    DngPreview preview = DngPreview::none;
    int previewWidth = 32;
    int previewHeight = 24;
    // Capture dates as cameras write them: DateTime in the first directory, the six
    // EXIF dates in an EXIF directory of its own.
    StillDates dates;
};

// The default scene: an 18 % grey upper half, a red lower-left and a blue lower-right
// quarter.
inline LinearRgb patchScene(int x, int y, int width, int height) {
    if (y < height / 2) return {0.18, 0.18, 0.18};
    if (x < width / 2) return {0.50, 0.08, 0.04};
    return {0.05, 0.10, 0.45};
}

// A textured scene, so that demosaicing has edges to work on.
inline LinearRgb texturedScene(int x, int y) {
    const double r = 0.25 + 0.2 * std::sin(x * 0.013) * std::cos(y * 0.021);
    const double g = 0.20 + 0.15 * std::sin((x + y) * 0.007);
    const double b = 0.15 + 0.1 * ((x / 37 + y / 41) % 2);
    return {r, g, b};
}

// A 24-megapixel camera's file: a 6,000 x 4,000 mosaic of the textured scene with a
// 1,600-pixel JPEG preview, as the benchmarks develop it.
inline SyntheticDngOptions texturedSensor24mp() {
    SyntheticDngOptions options;
    options.width = 6000;
    options.height = 4000;
    options.scene = texturedScene;
    options.preview = DngPreview::jpeg;
    options.previewWidth = 1600;
    options.previewHeight = 1066;
    return options;
}

namespace detail {

// Colour (0 red, 1 green, 2 blue) of the mosaic at (x, y).
inline int cfaColour(CfaLayout layout, int x, int y) {
    static constexpr int patterns[4][4] = {{0, 1, 1, 2}, {2, 1, 1, 0}, {1, 0, 2, 1}, {1, 2, 0, 1}};
    return patterns[static_cast<int>(layout)][(y % 2) * 2 + x % 2];
}

// Samples of `bits` bits packed most significant bit first, as TIFF stores them.
inline std::vector<std::uint8_t> packRow(const std::vector<std::uint16_t>& samples, int bits) {
    std::vector<std::uint8_t> out((samples.size() * bits + 7) / 8, 0);
    std::size_t bit = 0;
    for (std::uint16_t v : samples)
        for (int b = bits - 1; b >= 0; --b, ++bit)
            if (v >> b & 1) out[bit / 8] |= static_cast<std::uint8_t>(0x80 >> (bit % 8));
    return out;
}

inline std::uint16_t encodeSample(double linear, const SyntheticDngOptions& o) {
    double clamped = std::fmin(std::fmax(linear, 0.0), 1.0);
    return static_cast<std::uint16_t>(std::lround(o.blackLevel + clamped * (o.whiteLevel - o.blackLevel)));
}

inline std::vector<std::uint8_t> previewPixels(const SyntheticDngOptions& o,
                                               const std::function<LinearRgb(int, int)>& scene) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(o.previewWidth) * o.previewHeight * 3);
    for (int y = 0; y < o.previewHeight; ++y)
        for (int x = 0; x < o.previewWidth; ++x) {
            LinearRgb c = scene(x * o.width / o.previewWidth, y * o.height / o.previewHeight);
            for (int k = 0; k < 3; ++k) {
                double v = std::fmin(std::fmax(c[k], 0.0), 1.0);
                double e = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
                rgb[(static_cast<std::size_t>(y) * o.previewWidth + x) * 3 + k] =
                    static_cast<std::uint8_t>(std::lround(e * 255));
            }
        }
    return rgb;
}

}  // namespace detail

// Writes the DNG to `path`; throws std::runtime_error when libtiff fails.
inline void writeSyntheticDng(const std::string& path, const SyntheticDngOptions& options = {}) {
    const SyntheticDngOptions& o = options;
    auto scene = o.scene ? o.scene : [&](int x, int y) { return patchScene(x, y, o.width, o.height); };
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) throw std::runtime_error("cannot create " + path);

    const std::uint8_t dngVersion[4] = {1, 4, 0, 0};
    // XYZ (D65) to linear sRGB: with it as the colour matrix the camera's primaries are
    // the sRGB primaries.
    const float colorMatrix[9] = {3.2404542f, -1.5371385f, -0.4985314f, -0.9692660f, 1.8760108f,
                                  0.0415560f, 0.0556434f,  -0.2040259f, 1.0572252f};
    const float neutral[3] = {static_cast<float>(o.asShotNeutral[0]), static_cast<float>(o.asShotNeutral[1]),
                              static_cast<float>(o.asShotNeutral[2])};

    auto commonTags = [&] {
        TIFFSetField(tif, TIFFTAG_MAKE, o.make.c_str());
        TIFFSetField(tif, TIFFTAG_MODEL, o.model.c_str());
        TIFFSetField(tif, TIFFTAG_ORIENTATION, static_cast<std::uint16_t>(o.orientation));
        TIFFSetField(tif, TIFFTAG_DNGVERSION, dngVersion);
        TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, (o.make + " " + o.model).c_str());
        TIFFSetField(tif, TIFFTAG_COLORMATRIX1, 9, colorMatrix);
        TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, static_cast<std::uint16_t>(21));  // D65
        TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    };

    bool ok = true;
    if (o.preview != DngPreview::none) {
        std::vector<std::uint8_t> rgb = detail::previewPixels(o, scene);
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(o.previewWidth));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(o.previewHeight));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(8));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(3));
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(o.previewHeight));
        commonTags();
        std::uint64_t subIfd = 0;
        TIFFSetField(tif, TIFFTAG_SUBIFD, 1, &subIfd);
        if (o.preview == DngPreview::jpeg) {
            // A complete JPEG stream as the one strip: what LibRaw hands out as the
            // embedded preview.
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
            std::vector<std::uint8_t> jpeg = jpegBytes(o.previewWidth, o.previewHeight, rgb, 95);
            ok = TIFFWriteRawStrip(tif, 0, jpeg.data(), static_cast<tmsize_t>(jpeg.size())) >= 0;
        } else {
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
            ok = TIFFWriteEncodedStrip(tif, 0, rgb.data(), static_cast<tmsize_t>(rgb.size())) >= 0;
        }
        ok = ok && TIFFWriteDirectory(tif);
    }

    // The sensor data: a mosaic of one sample a pixel, or three samples a pixel.
    const int samples = o.linearRaw ? 3 : 1;
    const int bits = o.linearRaw ? 16 : o.bitsPerSample;
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(o.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(o.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(bits));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(samples));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, o.linearRaw ? 34892 : 32803);  // linear raw or colour filter array
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP,
                 static_cast<std::uint32_t>(std::max(1, 65536 / (o.width * samples * bits / 8))));
    if (!o.linearRaw) {
        const std::uint16_t repeat[2] = {2, 2};
        std::uint8_t pattern[4];
        for (int i = 0; i < 4; ++i) pattern[i] = static_cast<std::uint8_t>(detail::cfaColour(o.cfa, i % 2, i / 2));
        TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, repeat);
        TIFFSetField(tif, TIFFTAG_CFAPATTERN, 4, pattern);
    }
    const float black[3] = {static_cast<float>(o.blackLevel), static_cast<float>(o.blackLevel),
                            static_cast<float>(o.blackLevel)};
    const std::uint32_t white[3] = {o.whiteLevel, o.whiteLevel, o.whiteLevel};
    TIFFSetField(tif, TIFFTAG_BLACKLEVEL, samples, black);
    TIFFSetField(tif, TIFFTAG_WHITELEVEL, samples, white);
    if (o.preview == DngPreview::none) commonTags();
    const StillDates& d = o.dates;
    const bool exifDates = d.dateTimeOriginal || d.dateTimeDigitized || d.subsecTimeOriginal ||
                           d.subsecTimeDigitized || d.offsetTimeOriginal || d.offsetTimeDigitized;
    // The dates go with the first directory: the preview's when there is one.
    const bool datesHere = o.preview == DngPreview::none;
    if (datesHere && d.dateTime) TIFFSetField(tif, TIFFTAG_DATETIME, d.dateTime->c_str());
    if (datesHere && exifDates) TIFFSetField(tif, TIFFTAG_EXIFIFD, std::uint64_t(0));

    std::vector<std::uint16_t> row(static_cast<std::size_t>(o.width) * samples);
    for (int y = 0; ok && y < o.height; ++y) {
        for (int x = 0; x < o.width; ++x) {
            const LinearRgb colour = scene(x, y);
            for (int k = 0; k < samples; ++k) {
                const int channel = o.linearRaw ? k : detail::cfaColour(o.cfa, x, y);
                // The sensor records the scene scaled by the inverse white balance.
                row[static_cast<std::size_t>(x) * samples + k] =
                    detail::encodeSample(colour[channel] * o.asShotNeutral[channel], o);
            }
        }
        if (bits == 16) {
            ok = TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y)) >= 0;
        } else {
            std::vector<std::uint8_t> packed = detail::packRow(row, bits);
            ok = TIFFWriteScanline(tif, packed.data(), static_cast<std::uint32_t>(y)) >= 0;
        }
    }
    ok = ok && TIFFWriteDirectory(tif);
    if (ok && datesHere && exifDates) {
        // The EXIF directory after the picture's, whose directory then learns its place.
        ok = TIFFCreateEXIFDirectory(tif) == 0;
        const auto text = [&](ttag_t tag, const std::optional<std::string>& value) {
            if (value) ok = ok && TIFFSetField(tif, tag, value->c_str()) == 1;
        };
        text(EXIFTAG_DATETIMEORIGINAL, d.dateTimeOriginal);
        text(EXIFTAG_DATETIMEDIGITIZED, d.dateTimeDigitized);
        text(EXIFTAG_SUBSECTIMEORIGINAL, d.subsecTimeOriginal);
        text(EXIFTAG_SUBSECTIMEDIGITIZED, d.subsecTimeDigitized);
        text(EXIFTAG_OFFSETTIMEORIGINAL, d.offsetTimeOriginal);
        text(EXIFTAG_OFFSETTIMEDIGITIZED, d.offsetTimeDigitized);
        std::uint64_t offset = 0;
        ok = ok && TIFFWriteCustomDirectory(tif, &offset) && TIFFSetDirectory(tif, 0) &&
             TIFFSetField(tif, TIFFTAG_EXIFIFD, offset) && TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    if (!ok) {
        std::remove(path.c_str());
        throw std::runtime_error("cannot write " + path);
    }
}

// Writes a DNG whose mosaic directory claims `width` × `height` 16-bit samples and
// whose file is extended (sparsely, nothing is written) to hold them: a file that
// opens as a huge sensor without costing disk space. Throws std::runtime_error.
inline void writeHugeDngHeader(const std::string& path, std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> b;
    auto u16 = [&](unsigned v) { b.push_back(v & 0xFF); b.push_back((v >> 8) & 0xFF); };
    auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF); };
    struct Entry { unsigned tag, type; std::uint32_t count, value; };
    const std::uint32_t dataOffset = 512;
    const Entry entries[] = {
        {254, 4, 1, 0}, {256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 1, 16}, {259, 3, 1, 1},
        {262, 3, 1, 32803}, {273, 4, 1, dataOffset}, {277, 3, 1, 1}, {278, 4, 1, height},
        {279, 4, 1, width * height * 2}, {284, 3, 1, 1},
        {33421, 3, 2, 2u | 2u << 16}, {33422, 1, 4, 0x02010100}, {50706, 1, 4, 0x00000401},
    };
    b.insert(b.end(), {'I', 'I', 42, 0});
    u32(8);
    u16(sizeof entries / sizeof entries[0]);
    for (const Entry& e : entries) { u16(e.tag); u16(e.type); u32(e.count); u32(e.value); }
    u32(0);
    b.resize(dataOffset, 0);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    const bool ok = ::write(fd, b.data(), b.size()) == static_cast<ssize_t>(b.size()) &&
                    ::ftruncate(fd, static_cast<off_t>(dataOffset) + off_t(width) * height * 2) == 0;
    ::close(fd);
    if (!ok) throw std::runtime_error("cannot write " + path);
}

}  // namespace kelmo::test
