/*
 * Drives one LibRaw handle from opening a file to handing out its facts, its processed pixels or
 * its embedded preview. The handle, the stream it reads and the flags for the steps done so far
 * live in one State, which LibRaw also calls back into while a step runs, to report progress and
 * to pass on date tags. Opening comes first; processing must succeed before pixels can be taken,
 * and the thumbnail must be unpacked before it can be made. The codes of the main LibRaw steps
 * pass through one function that turns them into ok, failed or cancelled, with cancellation taking
 * precedence.
 */
#include "platform/raw/RawSession.h"

#include "platform/files/RegularFile.h"
#include "platform/raw/RawFileStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include <libraw/libraw.h>

namespace kelmo {

namespace {

// LibRaw's text fields are fixed arrays; the bound stops the scan at the array's end when no
// terminator is found.
std::string text(const char* chars, std::size_t capacity) {
    return std::string(chars, strnlen(chars, capacity));
}

// The settings this session wrote, so that they can be read back before the
// half-size option is written into the same block.
struct Written {
    // An empty entry means that the setter was not called, and enableHalfSize then skips the
    // comparison for it.
    std::optional<float> userMul[4];
    std::optional<float> gamma[2];
    std::optional<int> demosaic;
    std::optional<int> outputBits;
    std::optional<int> noAutoBright;
};

}  // namespace

// LibRaw holds this object's address as its callback data, so the object must stay in place for as
// long as the handle lives.
struct RawSession::State {
    CancellationToken cancel;
    std::function<void()> working;
    StillDates dates;
    // Declared before the handle: LibRaw reads the stream until the handle is gone.
    std::unique_ptr<RawFileStream> stream;
    std::unique_ptr<LibRaw> raw;
    Written written;
    bool opened = false;
    // Follows the latest process call: a rerun that fails shuts makeBitmap and linearPicture
    // again.
    bool processed = false;
    bool thumbnailUnpacked = false;
    // Stays set once a cancellation has been noticed, so later answers are cancelled too.
    bool sawCancel = false;

    ~State() {
        raw.reset();  // LibRaw first, then the stream it reads
        stream.reset();
    }

    // Runs inside LibRaw's calls. A non-zero return makes LibRaw abandon the step it is in; the
    // working callback is called before the token is looked at, so it also hears of the report
    // that cancels.
    static int progress(void* data, enum LibRaw_progress, int, int) {
        auto* self = static_cast<State*>(data);
        if (self->working) self->working();
        if (self->cancel.isCancelled()) {
            self->sawCancel = true;
            return 1;
        }
        return 0;
    }

    // LibRaw hands every tag it parses to this callback, the stream at the tag's
    // value (and puts the stream back afterwards). Tags of a file's directories come
    // with the directory's number + 1 above bit 20, those of the EXIF directory bare.
    static void exifTag(void* data, int tag, int type, int length, unsigned, void* stream, INT64) {
        constexpr int kAscii = 2;
        constexpr int kFirstDirectory = 1 << 20;
        auto* self = static_cast<State*>(data);
        std::optional<std::string>* field = nullptr;
        switch (tag) {
            // The number for directory 0 is 1, so its tag arrives as 0x100132; the same tag from
            // directory 1 would be 0x200132 and is ignored.
            case kFirstDirectory | 0x0132: field = &self->dates.dateTime; break;
            case 0x9003: field = &self->dates.dateTimeOriginal; break;
            case 0x9004: field = &self->dates.dateTimeDigitized; break;
            case 0x9011: field = &self->dates.offsetTimeOriginal; break;
            case 0x9012: field = &self->dates.offsetTimeDigitized; break;
            case 0x9291: field = &self->dates.subsecTimeOriginal; break;
            case 0x9292: field = &self->dates.subsecTimeDigitized; break;
            default: return;
        }
        // The first usable value wins, because a filled field is not written again. A value longer
        // than the 64-byte buffer is skipped whole rather than cut.
        if (type != kAscii || length <= 0 || length > 64 || *field) return;
        char value[64] = {};
        const int got = static_cast<LibRaw_abstract_datastream*>(stream)->read(value, 1, std::size_t(length));
        std::string text(value, std::size_t(std::max(got, 0)));
        // The stored length usually counts the terminator: a 20-byte date becomes 19 characters.
        if (const auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        // A value of nothing but blanks leaves the field empty, so a later tag can still fill it.
        if (!text.empty()) *field = std::move(text);
    }

    // Cancellation outranks the code: even a step that LibRaw finished counts as cancelled when
    // the token is set by then, and its caller does not mark the step as done.
    RawStep answer(int code) {
        if (code == LIBRAW_CANCELLED_BY_CALLBACK || sawCancel || cancel.isCancelled()) {
            sawCancel = true;
            return RawStep::cancelled;
        }
        return code == LIBRAW_SUCCESS ? RawStep::ok : RawStep::failed;
    }
};

RawSession::RawSession(CancellationToken cancel, std::function<void()> working) : state_(std::make_unique<State>()) {
    state_->cancel = std::move(cancel);
    state_->working = std::move(working);
    // A failed allocation leaves the handle null instead of throwing; hasHandle reports that, and
    // the other methods test for it before they use LibRaw.
    state_->raw.reset(new (std::nothrow) LibRaw(LIBRAW_OPTIONS_NONE));
    if (state_->raw) {
        // Both handlers must be in place before open, since LibRaw parses the tags while it opens
        // the stream.
        state_->raw->set_progress_handler(&State::progress, state_.get());
        state_->raw->set_exifparser_handler(&State::exifTag, state_.get());
        // LibRaw would print its data and memory complaints to stderr; the step's
        // result already tells what happened.
        state_->raw->set_dataerror_handler([](void*, const char*, const int) {}, nullptr);
        state_->raw->set_memerror_handler([](void*, const char*, const char*) {}, nullptr);
    }
}

// Defined here because State must be a complete type where it is destroyed.
RawSession::~RawSession() = default;

bool RawSession::hasHandle() const { return state_->raw != nullptr; }

// Asks the token as well, so a cancellation shows even before a LibRaw step has run into it.
bool RawSession::cancelled() const { return state_->sawCancel || state_->cancel.isCancelled(); }

// A session takes one file: after a successful open, a second call fails and leaves the first file
// in place.
RawStep RawSession::open(const std::string& path) {
    State& s = *state_;
    if (!s.raw || s.opened) return RawStep::failed;
    std::optional<RegularFile> file = RegularFile::open(path);
    if (!file) return RawStep::failed;
    const std::int64_t size = file->size();
    FileDescriptor fd = std::move(*file).release();
    s.stream.reset(new (std::nothrow) RawFileStream(fd.get(), size));
    if (!s.stream) return RawStep::failed;
    fd.release();  // the stream owns it now
    // LibRaw parses the metadata in this call, so exifTag fills the dates before it returns.
    const RawStep step = s.answer(s.raw->open_datastream(s.stream.get()));
    s.opened = step == RawStep::ok;
    return step;
}

RawFileFacts RawSession::facts() const {
    RawFileFacts f;
    // The dates are copied even when the open did not succeed, as some tags may have been parsed
    // by then; the other facts keep their defaults in that case.
    f.dates = state_->dates;
    const LibRaw* raw = state_->raw.get();
    if (!raw || !state_->opened) return f;
    const libraw_data_t& d = raw->imgdata;
    // The raw size covers the whole sensor frame with its margins, width and height only the
    // visible part.
    f.rawWidth = d.sizes.raw_width;
    f.rawHeight = d.sizes.raw_height;
    f.width = d.sizes.width;
    f.height = d.sizes.height;
    f.flip = d.sizes.flip;
    f.colors = d.idata.colors;
    f.filters = d.idata.filters;
    f.isDng = d.idata.dng_version != 0;
    f.make = text(d.idata.make, sizeof d.idata.make);
    f.model = text(d.idata.model, sizeof d.idata.model);
    f.software = text(d.idata.software, sizeof d.idata.software);
    f.iso = d.other.iso_speed;
    f.shutter = d.other.shutter;
    f.aperture = d.other.aperture;
    f.focalLength = d.other.focal_len;
    f.timestamp = static_cast<std::int64_t>(d.other.timestamp);
    f.lens = text(d.lens.Lens, sizeof d.lens.Lens);
    // Falls back to the name from the maker notes when the standard lens field is empty.
    if (f.lens.empty()) f.lens = text(d.lens.makernotes.Lens, sizeof d.lens.makernotes.Lens);
    f.lensMake = text(d.lens.LensMake, sizeof d.lens.LensMake);
    f.minFocal = d.lens.MinFocal;
    f.maxFocal = d.lens.MaxFocal;
    f.maxApertureAtMinFocal = d.lens.MaxAp4MinFocal;
    f.maxApertureAtMaxFocal = d.lens.MaxAp4MaxFocal;
    for (int i = 0; i < 4; ++i) f.cameraMultipliers[static_cast<std::size_t>(i)] = d.color.cam_mul[i];
    return f;
}

RawStep RawSession::unpack() {
    State& s = *state_;
    if (!s.raw || !s.opened) return RawStep::failed;
    return s.answer(s.raw->unpack());
}

// Tells a decoded picture from one whose samples are all zero. False means that no file is open or
// that a sample buffer was found and held nothing but zeros.
bool RawSession::hasSensorData() const {
    const LibRaw* raw = state_->raw.get();
    if (!raw || !state_->opened) return false;
    const libraw_rawdata_t& data = raw->imgdata.rawdata;
    // LibRaw keeps the unpacked samples in one of several forms; the first pointer that is set is
    // the one scanned.
    const void* samples = data.raw_image ? static_cast<const void*>(data.raw_image)
                          : data.color4_image ? static_cast<const void*>(data.color4_image)
                          : data.color3_image ? static_cast<const void*>(data.color3_image)
                          : data.float_image  ? static_cast<const void*>(data.float_image)
                          : data.float3_image ? static_cast<const void*>(data.float3_image)
                          : data.float4_image ? static_cast<const void*>(data.float4_image)
                                              : nullptr;
    // With no buffer there is nothing to judge by, so the answer is true rather than a claim that
    // the data is blank.
    if (!samples) return true;
    // The pitch is in bytes per row, so the product is a byte count whatever the sample form.
    const std::size_t bytes = static_cast<std::size_t>(raw->imgdata.sizes.raw_pitch) * raw->imgdata.sizes.raw_height;
    const auto* p = static_cast<const unsigned char*>(samples);
    // A zero sample is all zero bytes in every one of these forms (0.0f included).
    std::size_t i = 0;
    // Stops at the first non-zero word, so only a blank or nearly blank picture is scanned far.
    // The copy into a word avoids reading through a pointer of another type.
    for (; i + 8 <= bytes; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word) return true;
    }
    // Covers the last bytes that do not fill a word: of 20 bytes, two words take 16 and this loop
    // takes 4.
    for (; i < bytes; ++i)
        if (p[i]) return true;
    return false;
}

// Like the other setters, writes the value to LibRaw and keeps a copy that enableHalfSize compares
// with; a parameter changed without its copy would make that check fail. An index outside 0 to 3
// is ignored.
void RawSession::setUserMultiplier(int index, float value) {
    if (!state_->raw || index < 0 || index > 3) return;
    state_->raw->imgdata.params.user_mul[index] = value;
    state_->written.userMul[index] = value;
}

// LibRaw holds these as doubles. A float widens without loss, so the later comparison can be exact
// as long as it widens the kept float in the same way.
void RawSession::setGamma(float power, float toeSlope) {
    if (!state_->raw) return;
    state_->raw->imgdata.params.gamm[0] = power;
    state_->raw->imgdata.params.gamm[1] = toeSlope;
    state_->written.gamma[0] = power;
    state_->written.gamma[1] = toeSlope;
}

void RawSession::setDemosaic(int quality) {
    if (!state_->raw) return;
    state_->raw->imgdata.params.user_qual = quality;
    state_->written.demosaic = quality;
}

// makeBitmap and linearPicture accept only 16-bit output, so with 8 set here both refuse the
// picture.
void RawSession::setOutputBits(int bits) {
    if (!state_->raw) return;
    state_->raw->imgdata.params.output_bps = bits;
    state_->written.outputBits = bits;
}

void RawSession::setNoAutoBright(bool on) {
    if (!state_->raw) return;
    state_->raw->imgdata.params.no_auto_bright = on ? 1 : 0;
    state_->written.noAutoBright = on ? 1 : 0;
}

// Asks LibRaw for a picture of about half the width and height, for example 3000 × 2000 from 6000
// × 4000. Call it after the setters, whose values it reads back, and before process, which uses
// the option. On false the option has not been written.
bool RawSession::enableHalfSize() {
    State& s = *state_;
    if (!s.raw || !s.opened) return false;
    // The parameter block's layout is the one of the header this file was built with;
    // write into it only when the running library is that same version and the
    // accessor calls point into the block where this build expects them.
    if (LibRaw::versionNumber() != LIBRAW_VERSION) return false;
    libraw_data_t* d = &s.raw->imgdata;
    if (libraw_get_iparams(d) != &d->idata || libraw_get_lensinfo(d) != &d->lens ||
        libraw_get_imgother(d) != &d->other)
        return false;
    // Only values that were set are compared; without any, the version and address checks decide
    // alone.
    const libraw_output_params_t& p = d->params;
    const Written& w = s.written;
    for (int i = 0; i < 4; ++i)
        if (w.userMul[i] && p.user_mul[i] != *w.userMul[i]) return false;
    for (int i = 0; i < 2; ++i)
        if (w.gamma[i] && p.gamm[i] != static_cast<double>(*w.gamma[i])) return false;
    if (w.demosaic && p.user_qual != *w.demosaic) return false;
    if (w.outputBits && p.output_bps != *w.outputBits) return false;
    if (w.noAutoBright && p.no_auto_bright != *w.noAutoBright) return false;
    // Written last, once every check above has passed.
    d->params.half_size = 1;
    return true;
}

// The parameters must be set by now, as LibRaw reads them during this call. The result stays in
// the handle for makeBitmap or linearPicture to fetch.
RawStep RawSession::process() {
    State& s = *state_;
    if (!s.raw || !s.opened) return RawStep::failed;
    const RawStep step = s.answer(s.raw->dcraw_process());
    s.processed = step == RawStep::ok;
    return step;
}

RawStep RawSession::makeBitmap(RawBitmap16& out, std::uint64_t maxPixels) {
    State& s = *state_;
    if (!s.raw || !s.processed) return RawStep::failed;
    // Goes through answer so that the cancellation is also recorded in sawCancel.
    if (s.cancel.isCancelled()) return s.answer(LIBRAW_CANCELLED_BY_CALLBACK);
    int width = 0, height = 0, colors = 0, bits = 0;
    s.raw->get_mem_image_format(&width, &height, &colors, &bits);
    if (width <= 0 || height <= 0 || colors != 3 || bits != 16) return RawStep::failed;
    // Multiplied in 64 bits: 50,000 × 50,000 is 2,500,000,000, too large for a 32-bit int. The
    // limit is tested before any memory is asked for.
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    if (pixels > maxPixels) return RawStep::failed;

    // LibRaw writes its 3-sample pixels straight into rows of the final 4-sample
    // stride; each row is then spread out from its end, so the only picture
    // allocated is the final one.
    RawBitmap16 bitmap;
    try {
        bitmap.samples.resize(pixels * 4);
    } catch (const std::bad_alloc&) {
        return RawStep::failed;
    }
    bitmap.width = width;
    bitmap.height = height;
    // At a width of 4,000 LibRaw fills 24,000 bytes of each 32,000-byte row, which leaves room for
    // the alpha samples.
    const int rowBytes = width * 8;
    if (s.raw->copy_mem_image(bitmap.samples.data(), rowBytes, 0) != LIBRAW_SUCCESS) return RawStep::failed;
    for (int y = 0; y < height; ++y) {
        std::uint16_t* row = bitmap.samples.data() + static_cast<std::size_t>(y) * width * 4;
        // Right to left, because pixel x lands on samples 4x to 4x + 3 while the pixels still to
        // be moved end at 3x − 1. From the left, the alpha of pixel 0 would overwrite sample 3,
        // the red of pixel 1.
        for (int x = width - 1; x >= 0; --x) {
            // All three are read before any is written, since the places overlap: pixel 1 moves
            // from samples 3 to 5 to samples 4 to 7, and its red would replace its own green.
            const std::uint16_t r = row[x * 3], g = row[x * 3 + 1], b = row[x * 3 + 2];
            row[x * 4] = r;
            row[x * 4 + 1] = g;
            row[x * 4 + 2] = b;
            row[x * 4 + 3] = 65535;
        }
    }
    // The caller's bitmap is replaced only here, so a failure leaves it as it was.
    out = std::move(bitmap);
    return RawStep::ok;
}

// Lends the processed samples without copying them. The pointer leads into LibRaw's own memory, so
// it must not be used after the session is gone or has processed again.
std::optional<RawLinearPicture> RawSession::linearPicture(std::uint64_t maxPixels) const {
    const State& s = *state_;
    if (!s.raw || !s.processed) return std::nullopt;
    int width = 0, height = 0, colors = 0, bits = 0;
    s.raw->get_mem_image_format(&width, &height, &colors, &bits);
    if (width <= 0 || height <= 0 || colors != 3 || bits != 16) return std::nullopt;
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > maxPixels) return std::nullopt;
    // The processed pixels are imgdata.image, sizes.width × sizes.height before the
    // orientation (the size above is after it), as the memory image is made from.
    const libraw_data_t& d = s.raw->imgdata;
    if (!d.image) return std::nullopt;
    RawLinearPicture picture;
    // Each pixel of image is an array of four 16-bit samples, so the picture is read four samples
    // at a time.
    picture.samples = &d.image[0][0];
    picture.width = d.sizes.width;
    picture.height = d.sizes.height;
    picture.flip = d.sizes.flip & 7;
    // Checks that turning the stored size gives the size LibRaw reports: 6000 × 4000 with flip 6
    // must come out as 4000 × 6000. Any other result means the samples can't be described this
    // way.
    if (picture.orientedWidth() != width || picture.orientedHeight() != height) return std::nullopt;
    return picture;
}

// Needs only an open file; the sensor data need not be unpacked or processed for it.
RawStep RawSession::unpackThumbnail() {
    State& s = *state_;
    if (!s.raw || !s.opened) return RawStep::failed;
    const RawStep step = s.answer(s.raw->unpack_thumb());
    s.thumbnailUnpacked = step == RawStep::ok;
    return step;
}

std::optional<RawEmbeddedPreview> RawSession::makeThumbnail(std::size_t maxBytes) {
    State& s = *state_;
    if (!s.raw || !s.thumbnailUnpacked) return std::nullopt;
    int error = 0;
    // LibRaw allocates this block, so every path from here on must reach dcraw_clear_mem below.
    libraw_processed_image_t* image = s.raw->dcraw_make_mem_thumb(&error);
    if (!image) return std::nullopt;
    std::optional<RawEmbeddedPreview> result;
    const std::size_t size = image->data_size;
    if (error == LIBRAW_SUCCESS && size >= 1 && size <= maxBytes) {
        RawEmbeddedPreview preview;
        // JPEG bytes are passed on still encoded, without filling in width, height, colours or
        // bits.
        if (image->type == LIBRAW_IMAGE_JPEG) {
            preview.kind = RawEmbeddedPreview::Kind::jpeg;
            result = std::move(preview);
        } else if (image->type == LIBRAW_IMAGE_BITMAP && image->width > 0 && image->height > 0 &&
                   (image->colors == 1 || image->colors == 3) && (image->bits == 8 || image->bits == 16) &&
                   size == static_cast<std::size_t>(image->width) * image->height * image->colors *
                               (image->bits / 8)) {
            // The byte count matched the dimensions exactly: 160 × 120 with 3 colours at 8 bits
            // must be 57,600 bytes, so a reader can index the pixels without running past the end.
            preview.kind = RawEmbeddedPreview::Kind::bitmap;
            preview.width = image->width;
            preview.height = image->height;
            preview.colors = image->colors;
            preview.bits = image->bits;
            result = std::move(preview);
        }
        // Caught here so that running out of memory still leads to the release of LibRaw's block,
        // and the caller gets no preview.
        try {
            if (result) result->bytes.assign(image->data, image->data + size);
        } catch (const std::bad_alloc&) {
            result.reset();
        }
    }
    LibRaw::dcraw_clear_mem(image);
    return result;
}

}  // namespace kelmo
