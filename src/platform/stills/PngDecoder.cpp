// PNG through libpng, 8 and 16 bits. libpng reports fatal errors through a longjmp
// to the guarded call; only plain C state lives between the setjmp and the calls.
#include "platform/stills/ExifBlock.h"
#include "platform/stills/StillDecoder.h"

#include <png.h>

#include <bit>
#include <vector>

namespace kelmo {

namespace {

class PngDecoder final : public StillDecoder {
public:
    // Throws nothing when libpng cannot create its structs; readInfo() checks both pointers and
    // reports it.
    explicit PngDecoder(const StillInput& input) : input_(input) {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, onError, onWarning);
        if (png_) info_ = png_create_info_struct(png_);
    }

    ~PngDecoder() override {
        if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
    }

    // Reads the header chunks and caches the result for decode(). Nothing is copied from libpng
    // until the guarded read has succeeded.
    StillInfo readInfo() override {
        if (!png_ || !info_ || !guardedReadInfo()) throw StillError("unreadable PNG header");
        const png_uint_32 width = png_get_image_width(png_, info_);
        const png_uint_32 height = png_get_image_height(png_, info_);
        // Checked while the sizes are still unsigned, before they are narrowed to int and before
        // decode() allocates by them.
        requireStillLimits(width, height);

        const int colourType = png_get_color_type(png_, info_);
        StillInfo info;
        info.format = StillFileType::png;
        info.width = static_cast<int>(width);
        info.height = static_cast<int>(height);
        // Depths 1, 2 and 4 are reported as 8, because guardedDecode expands them.
        info.bitsPerSample = png_get_bit_depth(png_, info_) == 16 ? 16 : 8;
        // A tRNS chunk gives transparency to a picture without an alpha channel, and decoding
        // turns it into one.
        info.hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png_, info_, PNG_INFO_tRNS);

        png_charp name = nullptr;
        int compression = 0;
        png_bytep profile = nullptr;
        png_uint_32 length = 0;
        // A grey picture may carry a grey profile; both are kept as they are.
        if (png_get_iCCP(png_, info_, &name, &compression, &profile, &length) && profile && length > 0)
            info.icc.assign(profile, profile + length);

        png_uint_32 exifLength = 0;
        png_bytep exif = nullptr;
        // The pointer belongs to libpng, so the facts are extracted here and the raw block is not
        // kept.
        if (png_get_eXIf_1(png_, info_, &exifLength, &exif) && exif && exifLength > 0) {
            const ExifFacts facts = readExifFacts({exif, exifLength});
            info.orientation = facts.orientation;
            info.dates = facts.dates;
        }
        header_ = info;
        haveHeader_ = true;
        return info;
    }

    // The argument is ignored: the picture is decoded at full size. The output has four channels
    // whatever the file's colour type.
    StillPixels decode(int) override {
        if (!haveHeader_) readInfo();
        const bool sixteen = header_.bitsPerSample == 16;
        StillPixels pixels = StillPixels::allocate(header_.width, header_.height,
                                                   sixteen ? PixelLayout::rgba16 : PixelLayout::rgba8);
        auto* base = static_cast<png_bytep>(pixels.data());
        // The row table is allocated out here, not in guardedDecode, so that a jump cannot skip
        // its destructor.
        std::vector<png_bytep> rows(static_cast<std::size_t>(pixels.height));
        for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = base + y * pixels.rowBytes();
        if (!guardedDecode(rows.data(), pixels.rowBytes())) throw StillError("broken PNG data");
        pixels.icc = header_.icc;
        return pixels;
    }

private:
    static void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
    static void onWarning(png_structp, png_const_charp) {}

    // libpng's read callback. It must deliver exactly `length` bytes, so a short read becomes a
    // png_error, which jumps to the guarded call; otherwise `offset_` moves on to the next
    // request.
    static void readBytes(png_structp png, png_bytep data, png_size_t length) {
        auto* self = static_cast<PngDecoder*>(png_get_io_ptr(png));
        if (self->input_.readAt(self->offset_, data, length) != length) png_error(png, "truncated");
        self->offset_ += length;
    }

    bool guardedReadInfo() {
        // Each guarded function sets its own jump target, because the previous one is invalid once
        // its function has returned.
        if (setjmp(png_jmpbuf(png_))) return false;
        png_set_read_fn(png_, this, readBytes);
        // Our own limits decide; libpng's smaller built-in ones would refuse first.
        png_set_user_limits(png_, 0x7FFFFFFF, 0x7FFFFFFF);
        png_read_info(png_, info_);
        return true;
    }

    // Brings every colour type to RGBA at 8 or 16 bits. A 2-bit grey picture, for instance, is
    // expanded to 8 bits, copied into three channels and given an opaque alpha of 0xFF.
    bool guardedDecode(png_bytep* rows, std::size_t rowBytes) {
        if (setjmp(png_jmpbuf(png_))) return false;
        const int colourType = png_get_color_type(png_, info_);
        const int depth = png_get_bit_depth(png_, info_);
        if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png_);
        if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png_);
        if (png_get_valid(png_, info_, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png_);
        if ((colourType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png_);
        // Skipped when there is a tRNS chunk, whose transparency already supplies the fourth
        // channel.
        if ((colourType & PNG_COLOR_MASK_ALPHA) == 0 && !png_get_valid(png_, info_, PNG_INFO_tRNS))
            png_set_add_alpha(png_, depth == 16 ? 0xFFFF : 0xFF, PNG_FILLER_AFTER);
        // PNG stores 16-bit samples high byte first.
        if (depth == 16 && std::endian::native == std::endian::little) png_set_swap(png_);
        png_set_interlace_handling(png_);
        // Applies the transformations requested above, so png_get_rowbytes now gives the output
        // size.
        png_read_update_info(png_, info_);
        // Guards the buffer: the rows are spaced for RGBA, 800 bytes for 100 pixels at 16 bits,
        // and libpng would write its own row size regardless.
        if (png_get_rowbytes(png_, info_) != rowBytes) return false;
        png_read_image(png_, rows);
        return true;
    }

    StillInput input_;
    // Position of the next sequential read, carried over from the header read to the decode.
    std::uint64_t offset_ = 0;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    bool haveHeader_ = false;
    StillInfo header_;
};

}  // namespace

std::unique_ptr<StillDecoder> makePngDecoder(const StillInput& input) {
    return std::make_unique<PngDecoder>(input);
}

}  // namespace kelmo
