// Still encoding through libtiff (see StillEncoder.h). libtiff works on the caller's
// descriptor through our own read, write and seek procedures, so closing the TIFF
// leaves the descriptor open. The capture dates sit in an EXIF directory of their
// own, which libtiff writes after the picture's directory; the picture's directory
// is then written again with the EXIF directory's place in it.
#include "platform/files/RegularFile.h"
#include "platform/stills/StillEncoder.h"

#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <vector>

namespace kelmo {

namespace {

// Quiet handlers: the writer's one failure sentence is what the user sees.
int quietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// The handle is the descriptor number itself, cast to a pointer-sized value: nothing is allocated
// behind it and it must not be dereferenced.
int descriptorOf(thandle_t handle) { return int(reinterpret_cast<std::intptr_t>(handle)); }

// A read interrupted by a signal before it got data is tried again; a short count, 0 at the end or
// -1 goes to libtiff as it is.
tmsize_t readProc(thandle_t handle, void* buffer, tmsize_t size) {
    for (;;) {
        const ssize_t done = ::read(descriptorOf(handle), buffer, std::size_t(size));
        if (done >= 0 || errno != EINTR) return done;
    }
}

// Reports the whole size or -1, so libtiff does not see a partial count.
tmsize_t writeProc(thandle_t handle, void* buffer, tmsize_t size) {
    return writeFileFully(descriptorOf(handle), buffer, std::size_t(size)) ? size : -1;
}

toff_t seekProc(thandle_t handle, toff_t offset, int whence) {
    // toff_t is unsigned, so the failure test has to come before the cast.
    const off_t at = ::lseek(descriptorOf(handle), off_t(offset), whence);
    return at < 0 ? toff_t(-1) : toff_t(at);
}

int closeProc(thandle_t) { return 0; }

toff_t sizeProc(thandle_t handle) {
    struct stat info {};
    return ::fstat(descriptorOf(handle), &info) == 0 ? toff_t(info.st_size) : 0;
}

// Returning 0 tells libtiff that the file cannot be mapped, so it reads through readProc and
// unmapProc has nothing to undo.
int mapProc(thandle_t, void**, toff_t*) { return 0; }
void unmapProc(thandle_t, void*, toff_t) {}

// Asked in start, to reserve the EXIF tag, and again in finish, to write the directory; both must
// get the same answer. dateTime is not counted because it is a tag of the picture's own directory.
bool hasExifDates(const StillDates& dates) {
    return dates.dateTimeOriginal || dates.dateTimeDigitized || dates.subsecTimeOriginal ||
           dates.subsecTimeDigitized || dates.offsetTimeOriginal || dates.offsetTimeDigitized;
}

// Owns the TIFF handle. Rows arrive top to bottom over one or more write calls, then finish
// completes the file. The first failure is remembered, and later calls fail too.
class TiffSink final : public StillSink {
public:
    TiffSink(TIFF* tiff, const StillLayout& layout, StillDates dates)
        : tiff_(tiff), layout_(layout), dates_(std::move(dates)) {}
    // TIFFClose flushes what is still buffered, so a sink dropped after a failure may still write
    // to the descriptor.
    ~TiffSink() override { TIFFClose(tiff_); }

    bool write(const void* pixels, std::ptrdiff_t rowBytes, int rows) override {
        // Too many rows are refused before any is written: with height 100 and 96 rows done, a
        // call with 8 fails. Zero rows succeed and change nothing.
        if (failed_ || rows < 0 || row_ + rows > layout_.height) return fail();
        const bool isFloat = layout_.format == pixel::PixelFormat::RGBAf;
        for (int y = 0; y < rows; ++y) {
            // rowBytes is the caller's stride, so padding after a row's pixels is stepped over.
            const auto* source = static_cast<const std::byte*>(pixels) + rowBytes * std::ptrdiff_t(y);
            const bool written = isFloat ? writeRow<float>(source) : writeRow<std::uint16_t>(source);
            if (!written) return fail();
        }
        return true;
    }

    bool finish() override {
        // A picture with missing rows counts as failed, not as a shorter picture.
        if (failed_ || row_ != layout_.height) return fail();
        if (!hasExifDates(dates_)) return TIFFFlush(tiff_) == 1 || fail();
        // This must come before the EXIF directory is created, since creating it replaces the
        // directory libtiff holds in memory.
        if (!TIFFWriteDirectory(tiff_)) return fail();
        // Unlike the calls around it, this one returns 0 for success.
        if (TIFFCreateEXIFDirectory(tiff_) != 0) return fail();
        // An absent date counts as success and leaves its tag out; a refused one ends the chain
        // below.
        const auto text = [this](ttag_t tag, const std::optional<std::string>& value) {
            return !value || TIFFSetField(tiff_, tag, value->c_str()) == 1;
        };
        if (!text(EXIFTAG_DATETIMEORIGINAL, dates_.dateTimeOriginal) ||
            !text(EXIFTAG_DATETIMEDIGITIZED, dates_.dateTimeDigitized) ||
            !text(EXIFTAG_SUBSECTIMEORIGINAL, dates_.subsecTimeOriginal) ||
            !text(EXIFTAG_SUBSECTIMEDIGITIZED, dates_.subsecTimeDigitized) ||
            !text(EXIFTAG_OFFSETTIMEORIGINAL, dates_.offsetTimeOriginal) ||
            !text(EXIFTAG_OFFSETTIMEDIGITIZED, dates_.offsetTimeDigitized))
            return fail();
        std::uint64_t exifOffset = 0;
        if (!TIFFWriteCustomDirectory(tiff_, &exifOffset)) return fail();
        // Back to the picture's directory, which learns where the dates are.
        if (!TIFFSetDirectory(tiff_, 0) || !TIFFSetField(tiff_, TIFFTAG_EXIFIFD, exifOffset) ||
            !TIFFWriteDirectory(tiff_))
            return fail();
        return TIFFFlush(tiff_) == 1 || fail();
    }

private:
    // Returns false so that callers can mark the failure and leave in one statement.
    bool fail() {
        failed_ = true;
        return false;
    }

    // Copies one row from four samples per pixel to three, leaving alpha out without changing the
    // colours. For pixel 1, samples 4, 5 and 6 go to places 3, 4 and 5.
    template <class T>
    bool writeRow(const std::byte* source) {
        // The size is the same for each row of a picture, so only the first call allocates: a
        // width of 4000 takes 24000 bytes at 16 bits and 48000 as float.
        line_.resize(std::size_t(layout_.width) * 3 * sizeof(T));
        auto* out = reinterpret_cast<T*>(line_.data());
        const auto* in = reinterpret_cast<const T*>(source);
        for (int x = 0; x < layout_.width; ++x)
            for (int c = 0; c < 3; ++c) out[std::size_t(x) * 3 + c] = in[std::size_t(x) * 4 + c];
        // row_ moves on even if the scanline fails; that does no harm because write then calls
        // fail().
        return TIFFWriteScanline(tiff_, line_.data(), std::uint32_t(row_++), 0) >= 0;
    }

    TIFF* tiff_;
    StillLayout layout_;
    StillDates dates_;
    std::vector<std::byte> line_;
    // The next scanline to write, which is also the number of rows taken so far.
    int row_ = 0;
    bool failed_ = false;
};

class TiffEncoder final : public StillEncoder {
public:
    bool accepts(pixel::PixelFormat format) const override {
        return format == pixel::PixelFormat::RGBA16 || format == pixel::PixelFormat::RGBAf;
    }

    // Returns nullptr for a refused layout or a failed setup; the descriptor stays open and
    // remains the caller's in each case.
    std::unique_ptr<StillSink> start(int fd, const StillLayout& layout, const StillEncoding& encoding) const override {
        if (layout.width <= 0 || layout.height <= 0 || !accepts(layout.format)) return nullptr;
        const bool isFloat = layout.format == pixel::PixelFormat::RGBAf;

        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        TIFFOpenOptionsSetErrorHandlerExtR(options, quietHandler, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options, quietHandler, nullptr);
        // "still" is only a label for messages; libtiff opens no file by that name.
        TIFF* tiff = TIFFClientOpenExt("still", "w", reinterpret_cast<thandle_t>(std::intptr_t(fd)), readProc,
                                       writeProc, seekProc, closeProc, sizeProc, mapProc, unmapProc, options);
        // libtiff has copied the handlers by now, so the options can go whether or not the open
        // succeeded.
        TIFFOpenOptionsFree(options);
        if (!tiff) return nullptr;
        // The sink takes over the handle before the tags are set, so the early return below also
        // closes it.
        auto sink = std::make_unique<TiffSink>(tiff, layout, encoding.dates);

        bool set = true;
        // After one refused tag the rest are skipped. TIFFSetField is variadic and converts
        // nothing, so each value needs the exact type its tag expects; hence the casts.
        const auto field = [&](auto... values) { set = set && TIFFSetField(tiff, values...) == 1; };
        field(TIFFTAG_IMAGEWIDTH, std::uint32_t(layout.width));
        field(TIFFTAG_IMAGELENGTH, std::uint32_t(layout.height));
        // Three samples, matching the rows that writeRow packs.
        field(TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(3));
        field(TIFFTAG_BITSPERSAMPLE, std::uint16_t(isFloat ? 32 : 16));
        field(TIFFTAG_SAMPLEFORMAT, std::uint16_t(isFloat ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT));
        field(TIFFTAG_PHOTOMETRIC, std::uint16_t(PHOTOMETRIC_RGB));
        field(TIFFTAG_PLANARCONFIG, std::uint16_t(PLANARCONFIG_CONTIG));
        field(TIFFTAG_ORIENTATION, std::uint16_t(ORIENTATION_TOPLEFT));
        field(TIFFTAG_COMPRESSION, std::uint16_t(COMPRESSION_ADOBE_DEFLATE));
        // The predictor tag is known to libtiff only once the deflate codec is chosen, so
        // compression has to be set first.
        field(TIFFTAG_PREDICTOR, std::uint16_t(isFloat ? PREDICTOR_FLOATINGPOINT : PREDICTOR_HORIZONTAL));
        // The default is worked out from the row size, so width, samples and bits must be set
        // already.
        field(TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
        if (encoding.dates.dateTime) field(TIFFTAG_DATETIME, encoding.dates.dateTime->c_str());
        // The cast matters: libtiff reads this tag's value as 64 bits, and a plain 0 would be
        // passed as an int.
        if (hasExifDates(encoding.dates)) field(TIFFTAG_EXIFIFD, std::uint64_t(0));  // its place, filled in at the end
        if (!encoding.icc.empty())
            field(TIFFTAG_ICCPROFILE, std::uint32_t(encoding.icc.size()), encoding.icc.data());
        if (!set) return nullptr;
        return sink;
    }
};

}  // namespace

std::unique_ptr<StillEncoder> makeTiffEncoder() { return std::make_unique<TiffEncoder>(); }

}  // namespace kelmo
