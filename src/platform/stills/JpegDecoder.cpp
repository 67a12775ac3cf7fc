// JPEG through libjpeg-turbo. libjpeg reports fatal errors by calling error_exit,
// which must not return: ours jumps back to the guarded call that started the work.
// Only plain C state lives between a setjmp and the library calls it guards, so the
// jump skips no destructor.
#include "platform/stills/ExifBlock.h"
#include "platform/stills/JpegHeader.h"
#include "platform/stills/StillDecoder.h"

#include <cstdio>  // jpeglib.h needs FILE

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kelmo {

namespace {

constexpr std::size_t kSourceBuffer = 64 * 1024;
// The first read is small: a header (with the metadata libjpeg skips unread) usually
// sits in its first few kilobytes. Each later read doubles, up to kSourceBuffer.
constexpr std::size_t kFirstRead = 4 * 1024;

struct Errors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

struct Source {
    jpeg_source_mgr manager;
    const StillInput* input = nullptr;
    std::uint64_t offset = 0;
    std::size_t nextRead = kFirstRead;
    // Grows with the reads (left uninitialised: only read bytes are used); libjpeg
    // holds on to the bytes of one fill only until it asks for the next.
    std::unique_ptr<JOCTET[]> buffer;
    std::size_t capacity = 0;
};

const JOCTET kFakeEnd[2] = {0xFF, JPEG_EOI};

void errorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<Errors*>(info->err)->jump, 1);
}

void emitMessage(j_common_ptr info, int level) {
    // Warnings only; nothing is printed. One is fatal: the entropy decoder met a marker
    // other than a restart marker before the scan's data was complete. That is a file
    // cut short (the end marker, ours past the end of the file or a real one) or a
    // header claiming far more picture than the data holds; libjpeg would go on filling
    // the rest with grey, at the full claimed size and, for a progressive file, once
    // for every scan. A short segment ending at a restart marker is a local fault that
    // libjpeg recovers from at that marker, so it is let through.
    if (level >= 0 || info->err->msg_code != JWRN_HIT_MARKER || !info->is_decompressor) return;
    const int marker = reinterpret_cast<j_decompress_ptr>(info)->unread_marker;
    if (marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7) return;
    std::longjmp(reinterpret_cast<Errors*>(info->err)->jump, 1);
}

void outputMessage(j_common_ptr) {}

void initSource(j_decompress_ptr) {}

boolean fillInput(j_decompress_ptr info) {
    auto* source = reinterpret_cast<Source*>(info->src);
    if (source->offset == 0) {
        // The first bytes are in memory already: libjpeg reads them where they are.
        const std::span<const std::uint8_t> head = source->input->head();
        if (!head.empty()) {
            source->offset = head.size();
            source->manager.next_input_byte = head.data();
            source->manager.bytes_in_buffer = head.size();
            return TRUE;
        }
    }
    if (source->capacity < source->nextRead) {
        source->buffer.reset(new JOCTET[source->nextRead]);
        source->capacity = source->nextRead;
    }
    const std::size_t got = source->input->readAt(source->offset, source->buffer.get(), source->nextRead);
    source->nextRead = std::min(kSourceBuffer, source->nextRead * 2);
    if (got == 0) {
        // Past the end: hand out an end marker, as libjpeg's own sources do.
        source->manager.next_input_byte = kFakeEnd;
        source->manager.bytes_in_buffer = 2;
        return TRUE;
    }
    source->offset += got;
    source->manager.next_input_byte = source->buffer.get();
    source->manager.bytes_in_buffer = got;
    return TRUE;
}

void skipInput(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    auto* source = reinterpret_cast<Source*>(info->src);
    const auto skip = static_cast<std::size_t>(count);
    if (skip <= source->manager.bytes_in_buffer) {
        source->manager.next_input_byte += skip;
        source->manager.bytes_in_buffer -= skip;
        return;
    }
    source->offset += skip - source->manager.bytes_in_buffer;
    source->manager.bytes_in_buffer = 0;
    source->manager.next_input_byte = source->buffer.get();
}

void termSource(j_decompress_ptr) {}

bool isExifMarker(const jpeg_saved_marker_ptr marker) {
    return marker->marker == JPEG_APP0 + 1 && marker->data_length >= 14 &&
           std::memcmp(marker->data, "Exif\0\0", 6) == 0;
}

class JpegDecoder final : public StillDecoder {
public:
    explicit JpegDecoder(const StillInput& input) : input_(input), source_(std::make_unique<Source>()) {
        info_.err = jpeg_std_error(&errors_.manager);
        errors_.manager.error_exit = errorExit;
        errors_.manager.emit_message = emitMessage;
        errors_.manager.output_message = outputMessage;
        created_ = guardedCreate();
        if (!created_) return;
        source_->input = &input_;
        source_->manager.init_source = initSource;
        source_->manager.fill_input_buffer = fillInput;
        source_->manager.skip_input_data = skipInput;
        source_->manager.resync_to_restart = jpeg_resync_to_restart;
        source_->manager.term_source = termSource;
        source_->manager.bytes_in_buffer = 0;
        source_->manager.next_input_byte = nullptr;
        info_.src = &source_->manager;
    }

    ~JpegDecoder() override {
        if (created_) jpeg_destroy_decompress(&info_);
    }

    StillInfo readInfo() override {
        if (!created_ || !guardedReadHeader()) throw StillError("unreadable JPEG header");
        requireStillLimits(info_.image_width, info_.image_height);
        if (info_.data_precision != 8) throw StillError("unsupported JPEG precision");

        StillInfo info;
        info.format = StillFileType::jpeg;
        info.width = static_cast<int>(info_.image_width);
        info.height = static_cast<int>(info_.image_height);
        info.bitsPerSample = 8;
        // A CMYK picture's profile describes ink, not the RGB we hand out.
        const bool cmyk = info_.jpeg_color_space == JCS_CMYK || info_.jpeg_color_space == JCS_YCCK;
        if (!cmyk) info.icc = readIcc();
        for (jpeg_saved_marker_ptr marker = info_.marker_list; marker; marker = marker->next) {
            if (!isExifMarker(marker)) continue;
            const ExifFacts facts = readExifFacts({marker->data + 6, marker->data_length - 6});
            info.orientation = facts.orientation;
            info.dates = facts.dates;
            break;
        }
        headerInfo_ = info;
        haveHeader_ = true;
        return info;
    }

    // The size needs no codec: the markers are walked as libjpeg would walk them.
    StillSize readSize() override {
        const std::optional<StillSize> size = readJpegHeaderSize(input_);
        if (!size) throw StillError("unreadable JPEG header");
        return *size;
    }

    StillPixels decode(int reduction) override {
        StillPixels pixels;
        decodeInto(reduction, pixels, nullptr);
        return pixels;
    }

    void decodeInto(int reduction, StillPixels& pixels, const std::function<void(int rows)>& rowsDecoded) override {
        if (!haveHeader_) readInfo();
        const bool cmyk = info_.jpeg_color_space == JCS_CMYK || info_.jpeg_color_space == JCS_YCCK;
        info_.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
        info_.scale_num = 1;
        info_.scale_denom = static_cast<unsigned>(reduction == 2 || reduction == 4 || reduction == 8 ? reduction : 1);
        if (!guardedCalcDimensions()) throw StillError("unreadable JPEG");
        requireStillLimits(info_.output_width, info_.output_height);
        if (info_.output_components != 4) throw StillError("unexpected JPEG output");

        pixels = StillPixels::allocate(static_cast<int>(info_.output_width), static_cast<int>(info_.output_height),
                                       PixelLayout::rgba8);
        pixels.icc = headerInfo_.icc;
        auto& samples = pixels.as<std::uint8_t>();
        std::vector<JSAMPROW> rows(static_cast<std::size_t>(pixels.height));
        for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = samples.data() + y * pixels.rowBytes();
        // CMYK rows become light only once all are there.
        const std::function<void(int)>* progress = rowsDecoded && !cmyk ? &rowsDecoded : nullptr;
        // A file that ends inside its picture data is refused rather than shown half grey.
        if (!guardedDecode(rows.data(), info_.output_height, progress)) throw StillError("broken or truncated JPEG data");
        if (cmyk) convertCmyk(samples, info_.saw_Adobe_marker);
        if (rowsDecoded) rowsDecoded(pixels.height);
    }

    bool decodeRows(StillRowSink& sink) override {
        if (!haveHeader_) readInfo();
        if (info_.jpeg_color_space == JCS_CMYK || info_.jpeg_color_space == JCS_YCCK) return false;
        info_.out_color_space = JCS_EXT_RGBA;
        info_.scale_num = info_.scale_denom = 1;
        if (!guardedCalcDimensions()) throw StillError("unreadable JPEG");
        requireStillLimits(info_.output_width, info_.output_height);
        if (info_.output_components != 4) throw StillError("unexpected JPEG output");
        if (!guardedDecodeRows(sink)) throw StillError("broken or truncated JPEG data");
        sink.decoded(static_cast<int>(info_.output_height));
        return true;
    }

private:
    bool guardedCreate() {
        if (setjmp(errors_.jump)) return false;
        jpeg_create_decompress(&info_);
        return true;
    }

    // The EXIF and ICC markers are kept for readInfo.
    bool guardedReadHeader() {
        if (setjmp(errors_.jump)) return false;
        jpeg_save_markers(&info_, JPEG_APP0 + 1, 0xFFFF);
        jpeg_save_markers(&info_, JPEG_APP0 + 2, 0xFFFF);
        return jpeg_read_header(&info_, TRUE) == JPEG_HEADER_OK;
    }

    bool guardedReadIcc(JOCTET** data, unsigned* length) {
        if (setjmp(errors_.jump)) return false;
        return jpeg_read_icc_profile(&info_, data, length);
    }

    bool guardedCalcDimensions() {
        if (setjmp(errors_.jump)) return false;
        jpeg_calc_output_dimensions(&info_);
        return true;
    }

    // `progress`, when given, hears of every 64 finished rows (and nothing can throw
    // out of it past libjpeg: it only publishes a count).
    bool guardedDecode(JSAMPROW* rows, JDIMENSION height, const std::function<void(int)>* progress) {
        if (setjmp(errors_.jump)) return false;
        if (!jpeg_start_decompress(&info_)) return false;
        JDIMENSION told = 0;
        while (info_.output_scanline < height) {
            const JDIMENSION done = info_.output_scanline;
            if (jpeg_read_scanlines(&info_, rows + done, height - done) == 0) return false;
            if (progress && info_.output_scanline - told >= 64) {
                told = info_.output_scanline;
                (*progress)(static_cast<int>(told));
            }
        }
        jpeg_abort_decompress(&info_);
        return true;
    }

    // The rows go where the sink says, a few at a time; it hears of every 64 finished
    // rows. Nothing can throw out of the sink past libjpeg: it only hands out memory
    // and publishes a count.
    bool guardedDecodeRows(StillRowSink& sink) {
        if (setjmp(errors_.jump)) return false;
        if (!jpeg_start_decompress(&info_)) return false;
        const JDIMENSION height = info_.output_height;
        JDIMENSION told = 0;
        JSAMPROW rows[16];
        while (info_.output_scanline < height) {
            const JDIMENSION done = info_.output_scanline;
            const JDIMENSION count = std::min<JDIMENSION>(16, height - done);
            for (JDIMENSION k = 0; k < count; ++k) {
                rows[k] = static_cast<JSAMPROW>(sink.row(static_cast<int>(done + k)));
                if (!rows[k]) return false;
            }
            if (jpeg_read_scanlines(&info_, rows, count) == 0) return false;
            if (info_.output_scanline - told >= 64) {
                told = info_.output_scanline;
                sink.decoded(static_cast<int>(told));
            }
        }
        jpeg_abort_decompress(&info_);
        return true;
    }

    std::vector<std::uint8_t> readIcc() {
        JOCTET* data = nullptr;
        unsigned length = 0;
        std::vector<std::uint8_t> icc;
        if (guardedReadIcc(&data, &length) && data) icc.assign(data, data + length);
        std::free(data);
        return icc;
    }

    // Plain ink-to-light conversion; Adobe writes its CMYK inverted.
    static void convertCmyk(SampleBuffer<std::uint8_t>& samples, bool inverted) {
        for (std::size_t i = 0; i + 3 < samples.size(); i += 4) {
            int c = samples[i], m = samples[i + 1], y = samples[i + 2], k = samples[i + 3];
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                y = 255 - y;
                k = 255 - k;
            }
            samples[i] = static_cast<std::uint8_t>((c * k + 127) / 255);
            samples[i + 1] = static_cast<std::uint8_t>((m * k + 127) / 255);
            samples[i + 2] = static_cast<std::uint8_t>((y * k + 127) / 255);
            samples[i + 3] = 255;
        }
    }

    StillInput input_;
    std::unique_ptr<Source> source_;
    jpeg_decompress_struct info_{};
    Errors errors_{};
    bool created_ = false;
    bool haveHeader_ = false;
    StillInfo headerInfo_;
};

}  // namespace

std::unique_ptr<StillDecoder> makeJpegDecoder(const StillInput& input) {
    return std::make_unique<JpegDecoder>(input);
}

}  // namespace kelmo
