// JPEG through libjpeg-turbo (see StillEncoder.h). libjpeg reports fatal errors by
// calling error_exit, which must not return: ours jumps back to the guarded call
// that was running. Only plain C state lives between a setjmp and the library calls
// it guards, so the jump skips no destructor.
//
// Chroma is kept at full resolution (4:4:4): at quality 95 a finished photograph is
// meant to keep its colour edges (red type, fine coloured texture), which halving
// the chroma would blur; libvips and ImageMagick make the same choice from quality 90.
#include "platform/files/RegularFile.h"
#include "platform/stills/ExifBlock.h"
#include "platform/stills/StillEncoder.h"

#include <cstdio>  // jpeglib.h needs FILE

#include <jerror.h>
#include <jpeglib.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace kelmo {

namespace {

// In bytes, 262,144: the size of each full write to the file descriptor.
constexpr std::size_t kOutputBuffer = 256 * 1024;
// An APP1 segment holds at most 65,533 bytes after its length.
constexpr std::size_t kMaxExifBlock = 65'533 - 6;

// `manager` has to stay the first member: libjpeg only knows `info->err`, and errorExit casts that
// pointer back to reach `jump`.
struct Errors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// As in Errors, `manager` comes first so that `info->dest` can be cast back. At over 256 KiB the
// object is kept on the heap, through JpegSink's unique_ptr.
struct Destination {
    jpeg_destination_mgr manager;
    int fd = -1;
    JOCTET buffer[kOutputBuffer];
};

void errorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<Errors*>(info->err)->jump, 1); }
void outputMessage(j_common_ptr) {}
void emitMessage(j_common_ptr, int) {}

// libjpeg calls this from jpeg_start_compress, before the first byte of output.
void initDestination(j_compress_ptr info) {
    auto* destination = reinterpret_cast<Destination*>(info->dest);
    destination->manager.next_output_byte = destination->buffer;
    destination->manager.free_in_buffer = kOutputBuffer;
}

// Called when the buffer is full. The whole buffer is written whatever `free_in_buffer` says, as
// libjpeg's contract asks, and TRUE tells it that space is available again. A failed write leaves
// through errorExit.
boolean emptyOutput(j_compress_ptr info) {
    auto* destination = reinterpret_cast<Destination*>(info->dest);
    if (!writeFileFully(destination->fd, destination->buffer, kOutputBuffer)) ERREXIT(info, JERR_FILE_WRITE);
    destination->manager.next_output_byte = destination->buffer;
    destination->manager.free_in_buffer = kOutputBuffer;
    return TRUE;
}

// Called by jpeg_finish_compress to write the remainder: with 262,000 bytes still free, 144 go
// out.
void termDestination(j_compress_ptr info) {
    auto* destination = reinterpret_cast<Destination*>(info->dest);
    const std::size_t used = kOutputBuffer - destination->manager.free_in_buffer;
    if (!writeFileFully(destination->fd, destination->buffer, used)) ERREXIT(info, JERR_FILE_WRITE);
}

// JCS_UNKNOWN doubles as the refusal: JpegEncoder::accepts tests for it, so a format added here is
// accepted at once, but begin() must also be given its component count.
J_COLOR_SPACE inputSpace(pixel::PixelFormat format) {
    switch (format) {
        case pixel::PixelFormat::RGBA8: return JCS_EXT_RGBA;
        case pixel::PixelFormat::BGRA8: return JCS_EXT_BGRA;
        case pixel::PixelFormat::RGB8: return JCS_EXT_RGB;
        default: return JCS_UNKNOWN;
    }
}

class JpegSink final : public StillSink {
public:
    // The error manager is attached first because jpeg_create_compress can already fail, and it
    // keeps the `err` pointer while clearing the rest of the struct.
    JpegSink() : destination_(std::make_unique<Destination>()) {
        info_.err = jpeg_std_error(&errors_.manager);
        errors_.manager.error_exit = errorExit;
        errors_.manager.output_message = outputMessage;
        errors_.manager.emit_message = emitMessage;
    }
    ~JpegSink() override {
        if (created_) jpeg_destroy_compress(&info_);
    }

    // Everything up to the APP1 segment: the vectors are built before guarded() so that a jump out
    // of the library calls cannot pass over their destructors. No usable EXIF block means no
    // picture.
    bool begin(int fd, const StillLayout& layout, const StillEncoding& encoding) {
        height_ = layout.height;
        destination_->fd = fd;
        destination_->manager.init_destination = initDestination;
        destination_->manager.empty_output_buffer = emptyOutput;
        destination_->manager.term_destination = termDestination;
        const std::vector<std::uint8_t> exif = exportExifBlock(encoding.dates);
        if (exif.empty() || exif.size() > kMaxExifBlock) return false;
        // The six identifier bytes are "Exif" and two zeros. With the largest block, 6 + 65,527 =
        // 65,533 bytes, which with the two length bytes reaches the segment limit of 65,535.
        std::vector<JOCTET> segment(6 + exif.size());
        std::memcpy(segment.data(), "Exif\0\0", 6);
        std::memcpy(segment.data() + 6, exif.data(), exif.size());
        return guarded([&] {
            jpeg_create_compress(&info_);
            created_ = true;
            info_.dest = &destination_->manager;
            info_.image_width = JDIMENSION(layout.width);
            info_.image_height = JDIMENSION(layout.height);
            info_.input_components = layout.format == pixel::PixelFormat::RGB8 ? 3 : 4;
            info_.in_color_space = inputSpace(layout.format);
            // The defaults depend on `in_color_space` and reset quality and sampling, so they come
            // after the former and before the latter.
            jpeg_set_defaults(&info_);
            jpeg_set_quality(&info_, encoding.quality, TRUE);
            // The defaults give luma factors of 2 x 2; all ones means one chroma sample per pixel.
            for (int c = 0; c < 3; ++c) info_.comp_info[c].h_samp_factor = info_.comp_info[c].v_samp_factor = 1;
            info_.optimize_coding = FALSE;
            info_.dct_method = JDCT_ISLOW;
            jpeg_start_compress(&info_, TRUE);
            // Markers can only be written between jpeg_start_compress and the first scanline.
            jpeg_write_marker(&info_, JPEG_APP0 + 1, segment.data(), unsigned(segment.size()));
            if (!encoding.icc.empty())
                jpeg_write_icc_profile(&info_, encoding.icc.data(), unsigned(encoding.icc.size()));
        });
    }

    // Appends `rows` rows below those already written. More rows than the picture has left is a
    // failure, and it sticks: with a height of 100 and 96 written, a call with 8 is refused and so
    // is every later call.
    bool write(const void* pixels, std::ptrdiff_t rowBytes, int rows) override {
        if (failed_ || rows < 0 || int(info_.next_scanline) + rows > height_) return fail();
        rowPointers_.resize(std::size_t(rows));
        for (int y = 0; y < rows; ++y)
            rowPointers_[std::size_t(y)] =
                const_cast<JSAMPROW>(static_cast<const JSAMPLE*>(pixels) + rowBytes * std::ptrdiff_t(y));
        return guarded([&] {
            // jpeg_write_scanlines may take fewer rows than it is offered, so the loop continues
            // from the count it returns.
            JDIMENSION done = 0;
            while (done < JDIMENSION(rows))
                done += jpeg_write_scanlines(&info_, rowPointers_.data() + done, JDIMENSION(rows) - done);
        });
    }

    // Succeeds only when exactly `height_` rows were written. The descriptor is left open for the
    // caller.
    bool finish() override {
        if (failed_ || int(info_.next_scanline) != height_) return fail();
        return guarded([&] { jpeg_finish_compress(&info_); });
    }

private:
    bool fail() {
        failed_ = true;
        return false;
    }

    // Runs `step` with the error jump armed: false when libjpeg gave up in it.
    template <class Step>
    bool guarded(Step&& step) {
        if (failed_) return false;
        // setjmp returns 0 when arming and 1 after errorExit's jump. It is armed anew on each
        // call, since a jump buffer is dead once the function that set it has returned.
        if (setjmp(errors_.jump)) return fail();
        step();
        return true;
    }

    // Holds pointers into `errors_` and `*destination_`, so a sink must stay at one address.
    jpeg_compress_struct info_{};
    Errors errors_{};
    std::unique_ptr<Destination> destination_;
    std::vector<JSAMPROW> rowPointers_;
    int height_ = 0;
    bool created_ = false;
    bool failed_ = false;
};

class JpegEncoder final : public StillEncoder {
public:
    bool accepts(pixel::PixelFormat format) const override { return inputSpace(format) != JCS_UNKNOWN; }

    // Returns null for a size, format or quality outside the ranges, or when the header cannot be
    // written; the sink's destructor then releases libjpeg's state.
    std::unique_ptr<StillSink> start(int fd, const StillLayout& layout, const StillEncoding& encoding) const override {
        if (layout.width <= 0 || layout.height <= 0 || layout.width > JPEG_MAX_DIMENSION ||
            layout.height > JPEG_MAX_DIMENSION || !accepts(layout.format) || encoding.quality < 1 ||
            encoding.quality > 100)
            return nullptr;
        auto sink = std::make_unique<JpegSink>();
        if (!sink->begin(fd, layout, encoding)) return nullptr;
        return sink;
    }
};

}  // namespace

std::unique_ptr<StillEncoder> makeJpegEncoder() { return std::make_unique<JpegEncoder>(); }

}  // namespace kelmo
