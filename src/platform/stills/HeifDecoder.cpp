// HEIF and HEIC through libheif. libheif applies the file's own rotation, mirroring
// and crop while decoding, so a HEIF picture's size is its displayed size and its
// orientation is 1; an EXIF orientation beside those boxes is informational only.
#include "platform/stills/ExifBlock.h"
#include "platform/stills/StandardProfiles.h"
#include "platform/stills/StillDecoder.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace kelmo {

namespace {

// More than any real EXIF block; larger ones are skipped rather than read.
constexpr std::size_t kMaxExifBlock = 4 * 1024 * 1024;

// Runs from each decoder's constructor, before its context is allocated; the flag lets libheif's
// global setup happen once for all threads.
void initialiseHeif() {
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
}

// The stream state behind libheif's callbacks: the input it reads and the offset of the next read.
// libheif hands it back to each callback as `user`.
struct Reader {
    const StillInput* input = nullptr;
    std::int64_t position = 0;
};

std::int64_t getPosition(void* user) { return static_cast<Reader*>(user)->position; }

// All or nothing: a read that comes up short answers 1 (failure) and leaves the position where it
// was, so it moves only past bytes that were delivered in full.
int readData(void* data, size_t size, void* user) {
    auto* reader = static_cast<Reader*>(user);
    if (reader->position < 0) return 1;
    if (reader->input->readAt(static_cast<std::uint64_t>(reader->position), data, size) != size) return 1;
    reader->position += static_cast<std::int64_t>(size);
    return 0;
}

// Seeking to exactly the end is allowed, since no byte is read there; anything beyond it fails and
// keeps the old position.
int seekTo(std::int64_t position, void* user) {
    auto* reader = static_cast<Reader*>(user);
    if (position < 0 || static_cast<std::uint64_t>(position) > reader->input->size()) return 1;
    reader->position = position;
    return 0;
}

// The whole input is available from the start, so there is nothing to wait for. With 1,000 bytes,
// a target of 1,000 is reached and 1,001 lies beyond the end.
heif_reader_grow_status waitForSize(std::int64_t target, void* user) {
    const auto* reader = static_cast<Reader*>(user);
    return target >= 0 && static_cast<std::uint64_t>(target) <= reader->input->size()
               ? heif_reader_grow_status_size_reached
               : heif_reader_grow_status_size_beyond_eof;
}

const heif_reader kReader = {1, getPosition, readData, seekTo, waitForSize};

// Any transfer not listed, unspecified included, counts as sRGB. Together with sRGB primaries that
// makes profileForNclx answer with no profile.
TransferCurve curveFor(heif_transfer_characteristics transfer) {
    switch (transfer) {
        case heif_transfer_characteristic_ITU_R_BT_709_5:
        case heif_transfer_characteristic_ITU_R_BT_601_6:
        case heif_transfer_characteristic_ITU_R_BT_2020_2_10bit:
        case heif_transfer_characteristic_ITU_R_BT_2020_2_12bit: return TransferCurve::rec709;
        case heif_transfer_characteristic_linear: return TransferCurve::linear;
        case heif_transfer_characteristic_ITU_R_BT_470_6_System_M: return TransferCurve::gamma22;
        case heif_transfer_characteristic_ITU_R_BT_470_6_System_B_G: return TransferCurve::gamma28;
        default: return TransferCurve::sRGB;
    }
}

// A profile for colour given as numbers; none for plain sRGB, which is the default.
std::vector<std::uint8_t> profileForNclx(const heif_color_profile_nclx& nclx) {
    // Unspecified primaries count as sRGB, and their coordinates are then taken from our own
    // constants rather than from the file. Such a file still gets a profile when its curve
    // differs, for example a linear one.
    const bool unspecifiedPrimaries = nclx.color_primaries == heif_color_primaries_unspecified;
    const bool srgbPrimaries = nclx.color_primaries == heif_color_primaries_ITU_R_BT_709_5 || unspecifiedPrimaries;
    const TransferCurve curve = curveFor(nclx.transfer_characteristics);
    if (srgbPrimaries && curve == TransferCurve::sRGB) return {};
    const pixel::Chromaticities primaries =
        unspecifiedPrimaries ? pixel::Chromaticities::sRGB()
                             : pixel::Chromaticities{nclx.color_primary_red_x,   nclx.color_primary_red_y,
                                                     nclx.color_primary_green_x, nclx.color_primary_green_y,
                                                     nclx.color_primary_blue_x,  nclx.color_primary_blue_y,
                                                     nclx.color_primary_white_x, nclx.color_primary_white_y};
    return makeRgbProfile(primaries, curve);
}

// Decodes the primary picture of one HEIF file. readInfo parses the file, fills `handle_` and
// `header_`, and decode builds on both, calling readInfo itself when no handle exists yet. The
// libheif context reads through pointers into this object, so the object must stay at one address
// while the context lives.
class HeifDecoder final : public StillDecoder {
public:
    explicit HeifDecoder(const StillInput& input) : input_(input) {
        initialiseHeif();
        reader_.input = &input_;
        context_ = heif_context_alloc();
    }

    // Either pointer may still be null: the context when its allocation failed, the handle when
    // readInfo did not get that far.
    ~HeifDecoder() override {
        if (handle_) heif_image_handle_release(handle_);
        if (context_) heif_context_free(context_);
    }

    StillInfo readInfo() override {
        if (!context_) throw StillError("no HEIF context");
        // Our limits decide; libheif's own default is smaller.
        heif_context_set_maximum_image_size_limit(context_, static_cast<int>(kMaxStillSide));
        if (heif_context_read_from_reader(context_, &kReader, &reader_, nullptr).code != heif_error_Ok)
            throw StillError("unreadable HEIF");
        if (heif_context_get_primary_image_handle(context_, &handle_).code != heif_error_Ok || !handle_)
            throw StillError("HEIF without a picture");

        StillInfo info;
        info.format = StillFileType::heif;
        info.width = heif_image_handle_get_width(handle_);
        info.height = heif_image_handle_get_height(handle_);
        requireStillLimits(info.width, info.height);
        // Only two depths are reported: a 10-bit file becomes 16, an 8-bit one stays 8. decode
        // picks its pixel layout from this value.
        info.bitsPerSample = heif_image_handle_get_luma_bits_per_pixel(handle_) > 8 ? 16 : 8;
        info.hasAlpha = heif_image_handle_has_alpha_channel(handle_) != 0;

        const size_t iccSize = heif_image_handle_get_raw_color_profile_size(handle_);
        if (iccSize > 0) {
            info.icc.resize(iccSize);
            // A failed read empties the vector again, so the numeric colour description below gets
            // its turn instead of a half-filled profile being used.
            if (heif_image_handle_get_raw_color_profile(handle_, info.icc.data()).code != heif_error_Ok)
                info.icc.clear();
        }
        if (info.icc.empty()) {
            heif_color_profile_nclx* nclx = nullptr;
            if (heif_image_handle_get_nclx_color_profile(handle_, &nclx).code == heif_error_Ok && nclx)
                info.icc = profileForNclx(*nclx);
            heif_nclx_color_profile_free(nclx);
        }

        heif_item_id exifId = 0;
        // Asks for one ID at most, so only the first EXIF block is considered.
        if (heif_image_handle_get_list_of_metadata_block_IDs(handle_, "Exif", &exifId, 1) == 1) {
            const size_t size = heif_image_handle_get_metadata_size(handle_, exifId);
            if (size > 4 && size <= kMaxExifBlock) {
                std::vector<std::uint8_t> block(size);
                if (heif_image_handle_get_metadata(handle_, exifId, block.data()).code == heif_error_Ok) {
                    // The block starts with the offset of the TIFF header after these four bytes.
                    const std::uint32_t offset = (std::uint32_t{block[0]} << 24) | (std::uint32_t{block[1]} << 16) |
                                                 (std::uint32_t{block[2]} << 8) | std::uint32_t{block[3]};
                    // With a block of 100 bytes and an offset of 6, the TIFF data starts at byte
                    // 10 and is 90 bytes long. An offset of 96 or more would leave nothing to
                    // read, so the dates stay unset. Only the dates are taken over, because the
                    // rotation is already in the pixels.
                    if (offset < size - 4) info.dates = readExifFacts({block.data() + 4 + offset, size - 4 - offset}).dates;
                }
            }
        }
        header_ = info;
        return info;
    }

    // The reduction is ignored: the picture comes out at full size, as interleaved RGBA with 8 or
    // 16 bits a sample.
    StillPixels decode(int) override {
        if (!handle_) readInfo();
        const bool deep = header_.bitsPerSample == 16;
        heif_decoding_options* options = heif_decoding_options_alloc();
        heif_image* image = nullptr;
        const heif_error error =
            heif_decode_image(handle_, &image, heif_colorspace_RGB,
                              deep ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RGBA, options);
        heif_decoding_options_free(options);
        if (error.code != heif_error_Ok || !image) {
            if (image) heif_image_release(image);
            throw StillError("broken HEIF data");
        }
        // copyOut can throw on limits, missing pixels or short rows, so the libheif image is
        // released on both paths before control leaves.
        try {
            StillPixels pixels = copyOut(image, deep);
            heif_image_release(image);
            pixels.icc = header_.icc;
            return pixels;
        } catch (...) {
            heif_image_release(image);
            throw;
        }
    }

private:
    // Copies libheif's plane into our own tightly packed buffer. The size is checked again here,
    // since it comes from the decoded image and not from the header.
    static StillPixels copyOut(const heif_image* image, bool deep) {
        const int width = heif_image_get_width(image, heif_channel_interleaved);
        const int height = heif_image_get_height(image, heif_channel_interleaved);
        requireStillLimits(width, height);
        int stride = 0;
        const std::uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
        if (!plane || stride <= 0) throw StillError("HEIF without pixels");
        StillPixels pixels = StillPixels::allocate(width, height, deep ? PixelLayout::rgba16 : PixelLayout::rgba8);
        const std::size_t rowBytes = pixels.rowBytes();
        // libheif may pad its rows, so a longer stride is fine and the padding is dropped by
        // copying row by row. A shorter one would make the copy read past the row.
        if (static_cast<std::size_t>(stride) < rowBytes) throw StillError("HEIF rows too short");
        auto* out = static_cast<std::uint8_t*>(pixels.data());
        for (int y = 0; y < height; ++y)
            std::memcpy(out + static_cast<std::size_t>(y) * rowBytes, plane + static_cast<std::size_t>(y) * stride, rowBytes);
        if (deep) {
            // 10- or 12-bit values stretched to the full 16-bit range.
            const int bits = heif_image_get_bits_per_pixel_range(image, heif_channel_interleaved);
            if (bits > 0 && bits < 16) {
                const int top = (1 << bits) - 1;
                std::vector<std::uint16_t> stretch(static_cast<std::size_t>(top) + 1);
                // Rounded scaling through a table with one entry per possible value: for 10 bits,
                // `top` is 1,023, so 0 stays 0, 512 becomes 32,800 and 1,023 becomes 65,535. Even
                // at 15 bits the product still fits a 32-bit int.
                for (int v = 0; v <= top; ++v) stretch[v] = static_cast<std::uint16_t>((v * 65535 + top / 2) / top);
                // A sample above the declared range is clamped to `top`; without that it would
                // index past the table.
                for (auto& value : pixels.as<std::uint16_t>()) value = stretch[std::min<int>(value, top)];
            }
        }
        return pixels;
    }

    // The decoder's own StillInput, which `reader_` points to, so the callbacks do not depend on
    // the caller's object.
    StillInput input_;
    Reader reader_;
    heif_context* context_ = nullptr;
    heif_image_handle* handle_ = nullptr;
    // What readInfo found, kept for decode, which needs the depth and the colour profile.
    StillInfo header_;
};

}  // namespace

std::unique_ptr<StillDecoder> makeHeifDecoder(const StillInput& input) {
    return std::make_unique<HeifDecoder>(input);
}

}  // namespace kelmo
