#include "delivery/TemporalStream.h"

#include "engine/cubes/CubeApply.h"
#include "engine/develop/Develop.h"
#include "engine/sources/Sizing.h"
#include "platform/core/Problem.h"
#include "platform/media/FrameConversion.h"
#include "platform/media/MediaImage.h"
#include "platform/media/YCbCrConversion.h"

#include <cmath>
#include <memory>

namespace kelmo::Engine {

TemporalStream::TemporalStream(Setup setup) : setup_(std::move(setup)) {}

TemporalStream::~TemporalStream() = default;

pixel::Image TemporalStream::oriented(const pixel::Image& image, const TrackTransform& t) {
    // The track's matrix maps stored pixels to shown ones with y pointing down; in
    // picture space y points up, which flips the signs of b and c.
    const pixel::Affine turn{t.a, -t.b, -t.c, t.d, 0, 0};
    if (turn.isIdentity()) return image;
    pixel::Image upright = image.transformed(turn, pixel::Sampling::nearest);
    const pixel::Rect extent = upright.extent();
    if (extent.x != 0 || extent.y != 0) upright = upright.translated(-extent.x, -extent.y);
    return upright;
}

std::vector<pixel::Image> TemporalStream::neighbours(const Input& current, const std::optional<Input>& previous,
                                                     const std::optional<Input>& next, double frame) {
    std::vector<pixel::Image> found;
    const double at = current.time.seconds();
    for (const std::optional<Input>* candidate : {&previous, &next}) {
        if (!*candidate) continue;
        const double distance = std::abs((*candidate)->time.seconds() - at);
        if (distance > kTemporalSameTime && distance <= kTemporalReach * frame) found.push_back((*candidate)->image);
    }
    return found;
}

std::optional<StreamFrame> TemporalStream::push(const std::optional<DecodedFrame>& sample) {
    std::optional<Input> next;
    if (sample) {
        if (sample->empty()) throw Problem(kNoPixelsMessage);
        // Converted at the size it was decoded at, so a frame of another size than the
        // track's is caught below rather than scaled to fit.
        const pixel::Image image =
            oriented(pictureImage(std::make_shared<FloatRGBABuffer>(convertFrame(*sample))), setup_.transform);
        const pixel::Rect extent = image.extent();
        if (extent.width != setup_.expected.width || extent.height != setup_.expected.height)
            throw Problem(kTemporalDimensionsMessage);
        const MediaTime duration = sample->duration().isNumeric() && sample->duration() > MediaTime::zero()
                                       ? sample->duration()
                                       : MediaTime::fromSeconds(setup_.frame);
        next = Input{image, sample->time(), duration};
    }
    if (!current_) {
        previous_.reset();
        current_ = std::move(next);
        return std::nullopt;
    }

    // However this call ends from here, the window moves on.
    struct MoveOn {
        TemporalStream& stream;
        std::optional<Input>& next;
        ~MoveOn() {
            stream.previous_ = std::move(stream.current_);
            stream.current_ = std::move(next);
        }
    } moveOn{*this, next};

    const Input& current = *current_;
    const double strength = setup_.file.grade.temporalAmount.value_or(0);
    const std::optional<pixel::Image> filtered =
        filter(current.image, neighbours(current, previous_, next, setup_.frame), strength);
    if (!filtered) throw Problem(kTemporalFilterMessage);
    const pixel::Image developed =
        develop(*filtered, setup_.file.grade, *setup_.library, {}, current.image.colorSpace(), current.time.seconds());
    const pixel::Image sized = resizeImage(developed, setup_.width, setup_.height);

    VideoPicture picture;
    try {
        picture = setup_.pool();
    } catch (const std::bad_alloc&) {
        throw Problem(kTemporalFrameMessage);
    }
    if (picture.empty()) throw Problem(kTemporalFrameMessage);

    // A frame lasts until the next one starts, so uneven frame times stay gap-free;
    // the last one keeps its own duration.
    const MediaTime duration = next && next->time > current.time ? next->time - current.time : current.duration;
    PoolJob<StreamFrame> render = PoolJob<StreamFrame>::start(
        [sized, space = setup_.transfer, frame = StreamFrame{std::move(picture), current.time, duration}]() mutable {
            renderToYCbCr(rasterContext(), sized, space, frame.picture);
            return std::move(frame);
        });

    std::optional<StreamFrame> output;
    try {
        output = takePending();
    } catch (...) {
        render.drop();  // given up with its frame
        throw;
    }
    pending_ = std::move(render);
    return output;
}

std::optional<StreamFrame> TemporalStream::takePending() {
    if (!pending_.valid()) return std::nullopt;
    PoolJob<StreamFrame> job = std::move(pending_);
    pending_ = {};
    return job.get();
}

}  // namespace kelmo::Engine
