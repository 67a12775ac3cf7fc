// TIFF through libtiff: 8- and 16-bit integer and 16/32-bit float samples, grey or
// RGB with or without alpha, in strips or tiles, contiguous or planar, are read
// directly; anything else of up to 16 bits (palettes, subsampled YCbCr, CMYK,
// bilevel) goes through libtiff's own RGBA reader at 8 bits. libtiff's messages are
// caught per file and never printed.
#include "platform/stills/StillDecoder.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace kelmo {

namespace {

// The handle libtiff passes back to the callbacks below. StillInput has no read position of its
// own, so it is kept here.
struct Stream {
    const StillInput* input = nullptr;
    std::uint64_t position = 0;
};

// The position moves by what was really read. A short count, at the end of the input or on an
// error, is left for libtiff to notice.
tmsize_t readProc(thandle_t handle, void* data, tmsize_t size) {
    auto* stream = static_cast<Stream*>(handle);
    if (size <= 0) return 0;
    const std::size_t got = stream->input->readAt(stream->position, data, static_cast<std::size_t>(size));
    stream->position += got;
    return static_cast<tmsize_t>(got);
}

tmsize_t writeProc(thandle_t, void*, tmsize_t) { return -1; }

// Offsets are unsigned, so a negative one arrives wrapped and the addition wraps it back: -8 from
// the end of 100 bytes gives 92. A position past the end is accepted, and the next read there
// returns 0.
toff_t seekProc(thandle_t handle, toff_t offset, int whence) {
    auto* stream = static_cast<Stream*>(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR) base = stream->position;
    if (whence == SEEK_END) base = stream->input->size();
    stream->position = base + offset;
    return stream->position;
}

// Nothing to close: the stream and its input belong to the decoder.
int closeProc(thandle_t) { return 0; }
toff_t sizeProc(thandle_t handle) { return static_cast<Stream*>(handle)->input->size(); }
// Returning 0 declines memory mapping, so libtiff fetches its bytes through readProc.
int mapProc(thandle_t, void**, toff_t*) { return 0; }
void unmapProc(thandle_t, void*, toff_t) {}

// A non-zero result tells libtiff that the message has been dealt with, which keeps it from the
// global handlers that would print it.
int quietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Widens a 16-bit float. Normal values get their implicit leading bit back as 1024: 0x3C00 has
// exponent 15 and mantissa 0, so 1024 * 2^-10 = 1, and 0x7BFF gives 2047 * 2^5 = 65504. Exponent 0
// has no such bit, which makes 0x0001 equal to 2^-24.
float halfToFloat(std::uint16_t half) {
    const int sign = (half >> 15) & 1;
    const int exponent = (half >> 10) & 0x1F;
    const int mantissa = half & 0x3FF;
    float value;
    if (exponent == 0)
        value = std::ldexp(static_cast<float>(mantissa), -24);
    else if (exponent == 31)
        value = mantissa ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
    else
        value = std::ldexp(static_cast<float>(mantissa + 1024), exponent - 25);
    return sign ? -value : value;
}

// Copies the text, since the pointer refers to memory libtiff owns. A value of nothing but
// trailing filler counts as absent, so that captureDate falls through to the next date.
std::optional<std::string> tagText(TIFF* tiff, ttag_t tag) {
    char* text = nullptr;
    if (!TIFFGetField(tiff, tag, &text) || !text) return std::nullopt;
    std::string value(text);
    while (!value.empty() && value.back() == ' ') value.pop_back();
    if (value.empty()) return std::nullopt;
    return value;
}

// How the samples of the first directory are laid out and what they mean.
struct Layout {
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 1, samplesPerPixel = 1, sampleFormat = SAMPLEFORMAT_UINT;
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK, planar = PLANARCONFIG_CONTIG, compression = COMPRESSION_NONE;
    int colours = 1;      // 1 grey, 3 RGB
    // With alpha this is 1 for grey and 3 for RGB, the sample right after the colours.
    int alphaIndex = -1;  // the sample holding alpha, or -1
    bool premultiplied = false;
    bool direct = false;  // read by us rather than by libtiff's RGBA reader
};

// Reads the first picture of a TIFF. One libtiff handle serves both header and pixels and has a
// single current directory: readInfo starts on the picture's own and may leave the handle on the
// EXIF one, and decode goes back before it reads pixels. Everything decode needs to choose a
// reader is kept in layout_ and header_.
class TiffDecoder final : public StillDecoder {
public:
    // A file libtiff cannot open leaves tiff_ null, and readInfo reports it. The handle keeps the
    // address of stream_, which points at input_, so the decoder must stay where it was built.
    explicit TiffDecoder(const StillInput& input) : input_(input) {
        stream_.input = &input_;
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        TIFFOpenOptionsSetErrorHandlerExtR(options, quietHandler, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options, quietHandler, nullptr);
        // The "m" in the mode turns memory mapping off.
        tiff_ = TIFFClientOpenExt("still", "rm", &stream_, readProc, writeProc, seekProc, closeProc, sizeProc,
                                  mapProc, unmapProc, options);
        // The options are needed only during the open call; libtiff keeps its own copy of the
        // handlers.
        TIFFOpenOptionsFree(options);
    }

    ~TiffDecoder() override {
        // The members outlive this body, so the callbacks still have their stream while libtiff
        // closes.
        if (tiff_) TIFFClose(tiff_);
    }

    StillInfo readInfo() override {
        if (!tiff_) throw StillError("unreadable TIFF header");
        // The layout comes from the current directory, so it has to be read before the EXIF
        // directory takes its place.
        readLayout();
        StillInfo info;
        info.format = StillFileType::tiff;
        info.width = static_cast<int>(layout_.width);
        info.height = static_cast<int>(layout_.height);
        info.hasAlpha = layout_.alphaIndex >= 0;
        // This describes the decoded buffer, not the file: half floats report 32 because they are
        // widened, and a bilevel picture reports 8.
        info.bitsPerSample = !layout_.direct ? 8 : layout_.sampleFormat == SAMPLEFORMAT_IEEEFP ? 32 : layout_.bits;

        std::uint16_t orientation = 1;
        if (TIFFGetFieldDefaulted(tiff_, TIFFTAG_ORIENTATION, &orientation) && isValidOrientation(orientation))
            info.orientation = orientation;

        // A CMYK picture's profile describes ink, not the RGB we hand out.
        std::uint32_t iccLength = 0;
        void* icc = nullptr;
        // The profile is copied because libtiff owns the memory and may release it when it moves
        // to another directory.
        if (layout_.photometric != PHOTOMETRIC_SEPARATED && TIFFGetField(tiff_, TIFFTAG_ICCPROFILE, &iccLength, &icc) &&
            icc && iccLength > 0)
            info.icc.assign(static_cast<std::uint8_t*>(icc), static_cast<std::uint8_t*>(icc) + iccLength);

        // Taken before the EXIF directory is read; after that, the handle answers for the EXIF
        // tags instead.
        info.dates.dateTime = tagText(tiff_, TIFFTAG_DATETIME);
        toff_t exifOffset = 0;
        if (TIFFGetField(tiff_, TIFFTAG_EXIFIFD, &exifOffset) && exifOffset > 0 &&
            TIFFReadEXIFDirectory(tiff_, exifOffset)) {
            info.dates.dateTimeOriginal = tagText(tiff_, EXIFTAG_DATETIMEORIGINAL);
            info.dates.dateTimeDigitized = tagText(tiff_, EXIFTAG_DATETIMEDIGITIZED);
            info.dates.subsecTimeOriginal = tagText(tiff_, EXIFTAG_SUBSECTIMEORIGINAL);
            info.dates.subsecTimeDigitized = tagText(tiff_, EXIFTAG_SUBSECTIMEDIGITIZED);
            info.dates.offsetTimeOriginal = tagText(tiff_, EXIFTAG_OFFSETTIMEORIGINAL);
            info.dates.offsetTimeDigitized = tagText(tiff_, EXIFTAG_OFFSETTIMEDIGITIZED);
            // Tells decode that the handle no longer stands on the picture's directory.
            exifRead_ = true;
        }
        header_ = info;
        haveHeader_ = true;
        return info;
    }

    // The requested size is ignored and the full picture returned. The orientation is not applied
    // here; it is only reported in the header.
    StillPixels decode(int) override {
        if (!haveHeader_) readInfo();
        // Back from the EXIF directory to the picture's own.
        if (exifRead_) {
            // Loading the directory again drops the JPEG colour mode set by readLayout, so it is
            // set once more below. Without it, readDirect would take YCbCr values for RGB.
            if (!TIFFSetDirectory(tiff_, 0)) throw StillError("unreadable TIFF directory");
            if (layout_.compression == COMPRESSION_JPEG && layout_.photometric == PHOTOMETRIC_YCBCR)
                TIFFSetField(tiff_, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
            exifRead_ = false;
        }
        StillPixels pixels;
        if (!layout_.direct)
            pixels = readThroughLibtiff();
        else if (layout_.sampleFormat == SAMPLEFORMAT_IEEEFP)
            pixels = readDirect<float>(PixelLayout::rgbaFloat);
        else if (layout_.bits == 16)
            pixels = readDirect<std::uint16_t>(PixelLayout::rgba16);
        else
            pixels = readDirect<std::uint8_t>(PixelLayout::rgba8);
        pixels.icc = header_.icc;
        return pixels;
    }

private:
    // Collects the tags, works out what each sample means and decides between readDirect and
    // libtiff's RGBA reader.
    void readLayout() {
        Layout& l = layout_;
        if (!TIFFGetField(tiff_, TIFFTAG_IMAGEWIDTH, &l.width) || !TIFFGetField(tiff_, TIFFTAG_IMAGELENGTH, &l.height))
            throw StillError("TIFF without a size");
        // Comes before readInfo casts the sizes to int and decode allocates a buffer from them.
        requireStillLimits(l.width, l.height);
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_BITSPERSAMPLE, &l.bits);
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_SAMPLESPERPIXEL, &l.samplesPerPixel);
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_SAMPLEFORMAT, &l.sampleFormat);
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_PLANARCONFIG, &l.planar);
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_COMPRESSION, &l.compression);
        // Without the tag the sample count decides: three or more are taken as RGB, fewer as grey.
        if (!TIFFGetField(tiff_, TIFFTAG_PHOTOMETRIC, &l.photometric))
            l.photometric = l.samplesPerPixel >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
        if (l.samplesPerPixel < 1) throw StillError("TIFF without samples");

        std::uint16_t extraCount = 0;
        std::uint16_t* extra = nullptr;
        TIFFGetField(tiff_, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);

        bool photometricDirect = false;
        if (l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE) {
            l.colours = 1;
            photometricDirect = true;
        } else if (l.photometric == PHOTOMETRIC_RGB) {
            l.colours = 3;
            photometricDirect = true;
        } else if (l.photometric == PHOTOMETRIC_YCBCR && l.compression == COMPRESSION_JPEG) {
            // libtiff's JPEG codec converts to RGB itself when asked.
            TIFFSetField(tiff_, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
            l.colours = 3;
            // The codec needs the three components together to convert them, so planar YCbCr is
            // left to the RGBA reader.
            photometricDirect = l.planar == PLANARCONFIG_CONTIG;
        } else {
            l.colours = 3;
        }
        // With fewer samples than colours, spreadRow would leave channels of the uninitialised
        // buffer unset.
        if (photometricDirect && l.samplesPerPixel < l.colours) throw StillError("TIFF with too few samples");

        // Only the first extra sample can be alpha, and only if the file declares it so. Four RGB
        // samples without that tag decode as opaque, and the fourth is dropped.
        if (photometricDirect && extra && extraCount > 0 && l.samplesPerPixel > l.colours) {
            const std::uint16_t kind = extra[0];
            if (kind == EXTRASAMPLE_ASSOCALPHA || kind == EXTRASAMPLE_UNASSALPHA) {
                l.alphaIndex = l.colours;
                l.premultiplied = kind == EXTRASAMPLE_ASSOCALPHA;
            }
        }

        // Samples of undeclared type are treated as unsigned. Signed integers match neither test
        // and are refused below, as are 64-bit floats.
        const bool integer = l.sampleFormat == SAMPLEFORMAT_UINT || l.sampleFormat == SAMPLEFORMAT_VOID;
        const bool floating = l.sampleFormat == SAMPLEFORMAT_IEEEFP && (l.bits == 16 || l.bits == 32);
        // 16-bit RGB is read directly, for example, while 1-bit grey is not and has to satisfy
        // TIFFRGBAImageOK.
        l.direct = photometricDirect && ((integer && (l.bits == 8 || l.bits == 16)) || floating);
        if (!l.direct) {
            if (l.bits > 16 || !integer) throw StillError("unsupported TIFF samples");
            char message[1024] = {};
            if (!TIFFRGBAImageOK(tiff_, message)) throw StillError("unsupported TIFF kind");
            // libtiff's reader hands out premultiplied values whenever there is alpha.
            if (l.alphaIndex >= 0) l.premultiplied = true;
        }
    }

    // Reads strips or tiles and spreads each sample into the RGBA buffer.
    template <typename T>
    StillPixels readDirect(PixelLayout pixelLayout) {
        const Layout& l = layout_;
        // The samples start out unset, so the loops below must write all four channels of each
        // pixel: spreadRow writes the colours and any alpha, and the opaque fill covers pictures
        // without alpha.
        StillPixels pixels = StillPixels::allocate(static_cast<int>(l.width), static_cast<int>(l.height), pixelLayout);
        auto& out = pixels.as<T>();
        const T opaque = fullScale<T>();

        // Planar files keep each sample in chunks of its own. Planar RGB makes three passes with
        // one sample per pixel in the buffer; contiguous RGB makes one pass with three. With a
        // single sample the two arrangements are the same.
        const bool planar = l.planar == PLANARCONFIG_SEPARATE && l.samplesPerPixel > 1;
        const int planes = planar ? l.samplesPerPixel : 1;
        const int samplesInBuffer = planar ? 1 : l.samplesPerPixel;
        const bool tiled = TIFFIsTiled(tiff_);
        const tmsize_t chunkSize = tiled ? TIFFTileSize(tiff_) : TIFFStripSize(tiff_);
        if (chunkSize <= 0) throw StillError("TIFF without data");
        // Neither buffer is filled up front: a header that claims a huge picture over a
        // few bytes of data then costs no more than the first failed read.
        SampleBuffer<std::uint8_t> chunk(static_cast<std::size_t>(chunkSize));

        std::uint32_t chunkWidth = l.width, chunkHeight = 0;
        if (tiled) {
            TIFFGetField(tiff_, TIFFTAG_TILEWIDTH, &chunkWidth);
            TIFFGetField(tiff_, TIFFTAG_TILELENGTH, &chunkHeight);
        } else {
            TIFFGetFieldDefaulted(tiff_, TIFFTAG_ROWSPERSTRIP, &chunkHeight);
            // The default number of rows per strip is 2^32 - 1, meaning one strip for the whole
            // picture. Clamping it keeps the size arithmetic and the step of y0 from overflowing.
            chunkHeight = std::min(chunkHeight, l.height);
        }
        if (chunkWidth == 0 || chunkHeight == 0) throw StillError("TIFF without data");
        // The size comes from the file's bits, not from T: half floats take 2 bytes here although
        // T is a 4-byte float.
        const std::size_t sampleBytes = l.bits / 8;
        const std::size_t chunkRowBytes = static_cast<std::size_t>(chunkWidth) * samplesInBuffer * sampleBytes;
        // The row pointers below rely on this. A 256 x 256 tile of 8-bit RGB has rows of 768 bytes
        // and needs 196,608 in all.
        if (chunkRowBytes * chunkHeight > chunk.size()) throw StillError("inconsistent TIFF layout");

        for (int plane = 0; plane < planes; ++plane) {
            for (std::uint32_t y0 = 0; y0 < l.height; y0 += chunkHeight) {
                for (std::uint32_t x0 = 0; x0 < l.width; x0 += chunkWidth) {
                    const tmsize_t got =
                        tiled ? TIFFReadEncodedTile(tiff_, TIFFComputeTile(tiff_, x0, y0, 0, static_cast<uint16_t>(plane)),
                                                    chunk.data(), chunkSize)
                              : TIFFReadEncodedStrip(tiff_, TIFFComputeStrip(tiff_, y0, static_cast<uint16_t>(plane)),
                                                     chunk.data(), chunkSize);
                    const std::uint32_t rows = std::min(chunkHeight, l.height - y0);
                    // Tiles at the right and bottom edges are stored whole, so only their visible
                    // part is copied while the row stride stays that of a full tile. At width 1000
                    // with 256-pixel tiles, the tile at 768 gives 232 columns.
                    const std::uint32_t columns = std::min(chunkWidth, l.width - x0);
                    // A strip shorter than its rows (the last one) is fine; a failed read is not.
                    if (got < 0 || static_cast<std::size_t>(got) < chunkRowBytes * (rows - 1) +
                                                                   static_cast<std::size_t>(columns) * samplesInBuffer * sampleBytes)
                        throw StillError("broken TIFF data");
                    for (std::uint32_t row = 0; row < rows; ++row) {
                        const std::uint8_t* source = chunk.data() + row * chunkRowBytes;
                        T* target = out.data() + (static_cast<std::size_t>(y0 + row) * l.width + x0) * 4;
                        // Once is enough in planar files too, since spreadRow leaves the fourth
                        // channel alone when there is no alpha.
                        if (plane == 0 && l.alphaIndex < 0)
                            for (std::uint32_t x = 0; x < columns; ++x) target[4 * x + 3] = opaque;
                        // In planar files the plane number is the sample's index within the pixel.
                        spreadRow(source, target, columns, planar ? plane : 0, samplesInBuffer);
                    }
                }
            }
        }
        // This has to wait for the last plane, because dividing out alpha needs colour and alpha
        // together.
        finish(out);
        return pixels;
    }

    // The value of full colour or opacity: 255, 65535, or 1 for floats.
    template <typename T>
    static T fullScale() {
        if constexpr (std::is_same_v<T, float>) return 1.0f;
        else return std::numeric_limits<T>::max();
    }

    // Converts one row of file samples (the samples firstSample... of each pixel) to RGBA.
    template <typename T>
    void spreadRow(const std::uint8_t* source, T* target, std::uint32_t columns, int firstSample,
                   int samplesInBuffer) const {
        const Layout& l = layout_;
        for (std::uint32_t x = 0; x < columns; ++x) {
            for (int s = 0; s < samplesInBuffer; ++s) {
                const int sample = firstSample + s;
                const std::size_t at = (static_cast<std::size_t>(x) * samplesInBuffer + s);
                const T value = sampleAt<T>(source, at);
                T* pixel = target + static_cast<std::size_t>(x) * 4;
                // Alpha is tested first, and grey is copied to all three colours. A sample that
                // matches no case is dropped, such as a fifth one after RGB and alpha.
                if (sample == l.alphaIndex)
                    pixel[3] = value;
                else if (l.colours == 1 && sample == 0)
                    pixel[0] = pixel[1] = pixel[2] = value;
                else if (l.colours == 3 && sample < 3)
                    pixel[sample] = value;
            }
        }
    }

    // Reads one sample by its index in the row, already in native byte order thanks to libtiff.
    // memcpy is used because the bytes need not be aligned for T.
    template <typename T>
    T sampleAt(const std::uint8_t* source, std::size_t index) const {
        if constexpr (std::is_same_v<T, float>) {
            if (layout_.bits == 16) {
                std::uint16_t half;
                std::memcpy(&half, source + index * 2, 2);
                return halfToFloat(half);
            }
            float value;
            std::memcpy(&value, source + index * 4, 4);
            return value;
        } else {
            T value;
            std::memcpy(&value, source + index * sizeof(T), sizeof(T));
            return value;
        }
    }

    // White-is-zero greys inverted, premultiplied colour divided out.
    template <typename T>
    void finish(SampleBuffer<T>& out) const {
        // Inverting replaces each colour by its distance from full scale, so an 8-bit 30 becomes
        // 225; alpha is not touched.
        const T full = fullScale<T>();
        if (layout_.photometric == PHOTOMETRIC_MINISWHITE)
            for (std::size_t i = 0; i < out.size(); i += 4)
                for (int c = 0; c < 3; ++c) out[i + c] = static_cast<T>(full - out[i + c]);
        if (layout_.premultiplied) unpremultiply(out);
    }

    // Turns premultiplied colour into the straight alpha that StillPixels promises, in place.
    template <typename T>
    static void unpremultiply(SampleBuffer<T>& out) {
        const double full = static_cast<double>(fullScale<T>());
        for (std::size_t i = 0; i < out.size(); i += 4) {
            const double alpha = static_cast<double>(out[i + 3]);
            // Zero alpha would divide by zero, and full alpha has nothing to undo; both keep their
            // colours.
            if (alpha <= 0 || alpha >= full) continue;
            for (int c = 0; c < 3; ++c) {
                // In 8 bits, 64 at alpha 128 gives 127.5 and rounds to 128. A colour larger than
                // its alpha would pass full scale, so integers are capped: 200 at alpha 128 gives
                // 255. Floats may exceed 1 and are kept as they are.
                double value = static_cast<double>(out[i + c]) * full / alpha;
                if constexpr (!std::is_same_v<T, float>) value = std::min(std::round(value), full);
                out[i + c] = static_cast<T>(value);
            }
        }
    }

    StillPixels readThroughLibtiff() {
        TIFFRGBAImage image{};
        char message[1024] = {};
        // The 1 asks libtiff to stop at the first error, so damaged data fails the decode instead
        // of giving a partly filled picture.
        if (!TIFFRGBAImageBegin(&image, tiff_, 1, message)) throw StillError("unsupported TIFF kind");
        // Ask for the orientation the file already has, so nothing is flipped: turning
        // the picture upright is done once, for every format alike.
        image.req_orientation = image.orientation;
        StillPixels pixels =
            StillPixels::allocate(static_cast<int>(layout_.width), static_cast<int>(layout_.height), PixelLayout::rgba8);
        // One packed 32-bit value per pixel, held alongside the result, so this path needs 8 bytes
        // per pixel while it runs.
        SampleBuffer<std::uint32_t> raster(pixels.pixelCount());
        const int ok = TIFFRGBAImageGet(&image, raster.data(), layout_.width, layout_.height);
        // Ends before the result is checked, so a failed read releases libtiff's state as well.
        TIFFRGBAImageEnd(&image);
        if (!ok) throw StillError("broken TIFF data");
        auto& out = pixels.as<std::uint8_t>();
        for (std::size_t i = 0; i < raster.size(); ++i) {
            // The macros pick channels by shifting, which gives the same result on either byte
            // order; copying the raster's bytes would not.
            const std::uint32_t abgr = raster[i];
            out[i * 4] = static_cast<std::uint8_t>(TIFFGetR(abgr));
            out[i * 4 + 1] = static_cast<std::uint8_t>(TIFFGetG(abgr));
            out[i * 4 + 2] = static_cast<std::uint8_t>(TIFFGetB(abgr));
            out[i * 4 + 3] = static_cast<std::uint8_t>(TIFFGetA(abgr));
        }
        if (layout_.premultiplied) unpremultiply(out);
        return pixels;
    }

    StillInput input_;
    Stream stream_;
    TIFF* tiff_ = nullptr;
    Layout layout_;
    bool haveHeader_ = false;
    // True while the handle stands on the EXIF directory.
    bool exifRead_ = false;
    StillInfo header_;
};

}  // namespace

// A file libtiff cannot open still yields a decoder; the error comes from the first readInfo or
// decode.
std::unique_ptr<StillDecoder> makeTiffDecoder(const StillInput& input) {
    return std::make_unique<TiffDecoder>(input);
}

}  // namespace kelmo
