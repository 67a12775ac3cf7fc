/*
 * Feeds synthetic 10-bit frames to a temporal filter stream and compares the luma bytes it returns
 * with a reference built here from the same steps: filter, develop, resize, render, convert.
 * Frames go in through push, with an empty optional marking the end, and come out of later pushes,
 * the last one out of takePending. The fixture holds the movie writer whose makePicture supplies
 * the output pictures, together with the cube library and grade that both paths use. Two further
 * groups call the static neighbour choice and orientation steps directly, without a stream.
 */
#include "delivery/TemporalStream.h"

#include "engine/cubes/CubeApply.h"
#include "engine/develop/Develop.h"
#include "engine/sources/Sizing.h"
#include "platform/core/Problem.h"
#include "platform/media/FrameConversion.h"
#include "platform/media/MediaImage.h"
#include "platform/media/MovieWriter.h"
#include "platform/media/YCbCrConversion.h"
#include "support/BoxWriter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kelmo::Engine {
namespace {

constexpr int W = 64, H = 48;
constexpr double kFrame = 1.0 / 25;
const ColorTags kTags{ColorPrimaries::bt709, ColorTransfer::bt709, ColorMatrix::bt709, ColorRange::limited};

// A 10-bit 4:4:4 frame whose luma at (x, y) is `luma(x, y)`, neutral chroma, shown at `seconds`.
DecodedFrame makeFrame(int width, int height, double seconds, const std::function<int(int, int)>& luma) {
    // 512 is the middle of the 10-bit range 0 to 1023, so both chroma planes carry no colour and a
    // pixel depends on its luma code alone.
    std::vector<std::uint16_t> y(std::size_t(width) * std::size_t(height)), cb(y.size(), 512), cr(y.size(), 512);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) y[std::size_t(j) * std::size_t(width) + std::size_t(i)] = std::uint16_t(luma(i, j));
    const DecodedFrame::Source planes[] = {{y.data(), 0}, {cb.data(), 0}, {cr.data(), 0}};
    return DecodedFrame::fromPlanes(FramePixelFormat::yuv444p10, width, height, planes, kTags,
                                    MediaTime::fromSeconds(seconds));
}
DecodedFrame flat(int code, double seconds, int width = W, int height = H) {
    return makeFrame(width, height, seconds, [code](int, int) { return code; });
}

pixel::Image imageOf(const DecodedFrame& frame) {
    // No conversion options are given, so no track orientation is requested; the orientation test
    // relies on this to turn the picture itself afterwards.
    return pictureImage(std::make_shared<FloatRGBABuffer>(convertFrame(frame)));
}

struct Stream : ::testing::Test {
    // Declared first and therefore destroyed last, after the members that work with the file
    // inside it.
    test::ScratchFolder scratch;
    int fd = -1;
    std::unique_ptr<MovieWriter> writer;
    CubeLibrary library;
    Grade grade;

    void SetUp() override {
        // O_EXCL makes the open fail if the file already exists, so a test cannot pick up a movie
        // left by another.
        fd = ::open(scratch.pathOf("m.mov").c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        writer = std::make_unique<MovieWriter>(fd, scratch.pathOf("m.mov"), MovieLayout{});
        VideoEncoding e;
        e.codec = VideoCodec::hevc;
        e.width = W;
        e.height = H;
        e.timescale = 25;
        e.bitRate = 1'000'000;
        e.preset = "ultrafast";
        // The video track has to be added before the tests ask this writer for pictures through
        // the stream's pool.
        ASSERT_TRUE(writer->addVideo(e));
        // expectedLuma dereferences this amount, so it must be set before any reference picture is
        // computed.
        grade.temporalAmount = 100;
    }
    void TearDown() override {
        // The writer was handed this descriptor, so it is destroyed before the descriptor is
        // closed. GoogleTest runs TearDown even after a failed assertion in SetUp; the writer may
        // then be null, which reset accepts.
        writer.reset();
        ::close(fd);
    }
    // `expected` is compared with a frame's size after `transform` is applied, while the output
    // size stays W × H whatever is passed. The setup points at the fixture's library and its pool
    // captures the fixture, so a stream made from it must not outlive the test.
    TemporalStream::Setup setup(MediaSize expected = {W, H}, TrackTransform transform = {}) {
        TemporalStream::Setup s;
        s.file.grade = grade;
        s.library = &library;
        s.expected = expected;
        s.transform = transform;
        s.width = W;
        s.height = H;
        s.frame = kFrame;
        s.pool = [this] { return writer->makePicture(); };
        return s;
    }
    // The luma plane the stream must give for `frame` filtered with `neighbours`.
    std::vector<std::uint8_t> expectedLuma(const DecodedFrame& frame, const std::vector<DecodedFrame>& neighbours) {
        // The caller names the neighbours, so a stream that picks the wrong ones gives different
        // bytes. The steps must stay the same as the stream's, since the results are compared for
        // exact equality.
        std::vector<pixel::Image> images;
        for (const DecodedFrame& n : neighbours) images.push_back(imageOf(n));
        const pixel::Image current = imageOf(frame);
        // The result is dereferenced unchecked, so filter has to return an image for an empty
        // neighbour list too, as in the one-frame case.
        const pixel::Image filtered = *kelmo::TemporalStream::filter(current, images, *grade.temporalAmount);
        const pixel::Image developed =
            develop(filtered, grade, library, {}, current.colorSpace(), frame.seconds());
        // The render is 16 bits per channel, which is why the data is read as uint16_t in the
        // conversion below.
        const pixel::Bitmap rendered = rasterContext().render(resizeImage(developed, W, H), pixel::Rect{0, 0, W, H},
                                                              pixel::PixelFormat::RGBA16, pixel::ColorSpace::rec709());
        VideoPicture picture = writer->makePicture();
        convertToYCbCr(reinterpret_cast<const std::uint16_t*>(rendered.data()), rendered.rowBytes(), picture);
        return luma(picture);
    }
    static std::vector<std::uint8_t> luma(const VideoPicture& picture) {
        std::vector<std::uint8_t> bytes;
        for (int y = 0; y < picture.height(); ++y) {
            const std::uint8_t* row = picture.plane(0) + std::ptrdiff_t(y) * picture.bytesPerRow(0);
            // Two bytes per sample are taken, and only the picture's width: a row may be longer
            // than its pixels, and padding bytes would make equal pictures compare unequal.
            bytes.insert(bytes.end(), row, row + picture.width() * 2);
        }
        return bytes;
    }
};

// What a push (or the final takePending) must give: nothing, or frame `frame` filtered
// with the frames `neighbours` (indices into the case's frames).
struct Out {
    // A negative index means that the call must return nothing; `neighbours` is then not looked
    // at.
    int frame = -1;
    std::vector<int> neighbours;
};

TEST_F(Stream, FramesComeOutTwoCallsLaterWithTheirNeighbours) {
    // Codes close enough to be averaged at full strength, so each neighbour shows.
    const std::vector<DecodedFrame> frames = {flat(500, 0), flat(506, 0.04), flat(512, 0.08),
                                              flat(503, 0.30) /* beyond a gap */};
    struct Case {
        std::string name;
        std::vector<int> pushes;  // frame indices; -1 is the end marker
        std::vector<Out> outputs;  // one per push
        Out pending;
    };
    // In the three-frame case the first two pushes give nothing, the third gives frame 0 with
    // neighbour 1, the end marker gives frame 1 with 0 and 2, and takePending gives frame 2 with
    // 1. A second end marker neither returns nor loses the pending frame. In the gap case frames 2
    // and 3 are 0.22 s apart, so they follow each other in the output without being filtered
    // together.
    const std::vector<Case> cases = {
        {"one frame", {0, -1}, {{}, {}}, {0, {}}},
        {"two frames", {0, 1, -1}, {{}, {}, {0, {1}}}, {1, {0}}},
        {"three frames", {0, 1, 2, -1}, {{}, {}, {0, {1}}, {1, {0, 2}}}, {2, {1}}},
        {"the end twice", {0, -1, -1}, {{}, {}, {}}, {0, {}}},
        {"a gap", {1, 2, 3, -1}, {{}, {}, {1, {2}}, {2, {1}}}, {3, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporalStream stream(setup());
        // A failed ASSERT leaves only this lambda, so the remaining pushes of the case still run.
        const auto check = [&](const std::optional<StreamFrame>& got, const Out& want) {
            ASSERT_EQ(got.has_value(), want.frame >= 0);
            if (!got) return;
            const DecodedFrame& frame = frames[std::size_t(want.frame)];
            EXPECT_EQ(got->time, frame.time());
            std::vector<DecodedFrame> neighbours;
            for (int n : want.neighbours) neighbours.push_back(frames[std::size_t(n)]);
            EXPECT_EQ(luma(got->picture), expectedLuma(frame, neighbours));
        };
        for (std::size_t i = 0; i < c.pushes.size(); ++i) {
            const std::optional<DecodedFrame> sample =
                c.pushes[i] < 0 ? std::nullopt : std::optional<DecodedFrame>(frames[std::size_t(c.pushes[i])]);
            check(stream.push(sample), c.outputs[i]);
        }
        check(stream.takePending(), c.pending);
        // takePending hands the last frame over once; a second call finds nothing.
        EXPECT_FALSE(stream.takePending());
    }
}

// The starts 0, 0.03 and 0.08 are uneven on purpose: the measured lengths 0.03 and 0.05 both
// differ from the nominal 0.04, so a stream that gave out the nominal length would fail. Only the
// last frame, which has no successor, gets the nominal length.
TEST_F(Stream, AFrameLastsUntilTheNextOneStarts) {
    TemporalStream stream(setup());
    EXPECT_FALSE(stream.push(flat(500, 0)));
    EXPECT_FALSE(stream.push(flat(500, 0.03)));
    const std::optional<StreamFrame> first = stream.push(flat(500, 0.08));
    ASSERT_TRUE(first);
    EXPECT_NEAR(first->duration.seconds(), 0.03, 1e-6);
    const std::optional<StreamFrame> second = stream.push(std::nullopt);
    ASSERT_TRUE(second);
    EXPECT_NEAR(second->duration.seconds(), 0.05, 1e-6);
    const std::optional<StreamFrame> last = stream.takePending();
    ASSERT_TRUE(last);
    EXPECT_NEAR(last->duration.seconds(), kFrame, 1e-6);  // its own length: one frame
}

TEST(TemporalNeighbours, CountWithinOnePointSixFiveFramesAndNotAtTheSameTime) {
    const auto input = [](double seconds) {
        // The picture is a plain constant because only the number of neighbours is checked.
        return TemporalStream::Input{pixel::Image::constant({0, 0, 0, 1}), MediaTime::fromSeconds(seconds), {}};
    };
    const TemporalStream::Input current = input(1.0);
    // The pairs sit just inside and just outside the limits around 1.0: a distance of 0.0659 s
    // counts and 0.0661 s does not, while 5 µs is taken as the same time and 20 µs is not. The
    // last pair, 0.04 s before and 0.2 s after, shows that each side is judged by itself.
    struct Case {
        double previous, next;
        std::size_t expected;
    };
    // At 25 frames a second the reach is 0.066 s.
    for (const Case& c : std::vector<Case>{{0.96, 1.04, 2},
                                           {0.9341, 1.0659, 2},
                                           {0.9339, 1.0661, 0},
                                           {1.000005, 0.999995, 0},
                                           {0.99998, 1.00002, 2},
                                           {0.96, 1.2, 1}}) {
        SCOPED_TRACE(std::to_string(c.previous) + " " + std::to_string(c.next));
        EXPECT_EQ(TemporalStream::neighbours(current, input(c.previous), input(c.next), kFrame).size(), c.expected);
    }
    EXPECT_TRUE(TemporalStream::neighbours(current, std::nullopt, std::nullopt, kFrame).empty());
    EXPECT_EQ(TemporalStream::neighbours(current, std::nullopt, input(1.04), kFrame).size(), 1u);
}

// The stream turns frames with (a, −b, −c, d) in picture space, y up; the frame
// conversion turns them with the track's matrix in stored pixels, y down. Both must
// show the same picture.
TEST(TemporalOrientation, MatchesTheFrameConversionForEveryQuarterTurnAndMirror) {
    // The codes run from 64 at (0, 0) to 864 at (5, 3), within the limited range of 64 to 940.
    // Columns and rows rise by different steps, so no turn or mirror gives the same picture, and
    // the unequal sides show whether width and height were swapped.
    const DecodedFrame frame = makeFrame(6, 4, 0, [](int x, int y) { return 64 + 40 * x + 200 * y; });
    const std::vector<TrackTransform> transforms = {
        TrackTransform::identity(), TrackTransform::quarterTurns(1), TrackTransform::quarterTurns(2),
        TrackTransform::quarterTurns(3), TrackTransform{-1, 0, 0, 1, 0, 0}, TrackTransform{1, 0, 0, -1, 0, 0},
        TrackTransform{0, 1, 1, 0, 0, 0}, TrackTransform{0, -1, -1, 0, 0, 0}};
    for (const TrackTransform& t : transforms) {
        SCOPED_TRACE(std::to_string(t.a) + " " + std::to_string(t.b) + " " + std::to_string(t.c) + " " +
                     std::to_string(t.d));
        ConversionOptions options;
        options.orientation = t;
        const FloatRGBABuffer reference = convertFrame(frame, options);
        const pixel::Image turned = TemporalStream::oriented(imageOf(frame), t);
        const pixel::Rect extent = turned.extent();
        // A mirror with a = −1 and no offset would place the six columns at −6 to 0, so the turned
        // image has to be moved back to the origin before its pixels can be compared by position.
        ASSERT_EQ(extent.x, 0);
        ASSERT_EQ(extent.y, 0);
        ASSERT_EQ(extent.width, reference.width());
        ASSERT_EQ(extent.height, reference.height());
        // Float output in an extended linear space avoids rounding to integer codes, which the
        // 1e-5 tolerance below would not allow. Only red is compared, as the neutral chroma makes
        // the three colours equal.
        const pixel::Bitmap got = rasterContext().render(turned, extent, pixel::PixelFormat::RGBAf, pixel::ColorSpace::extendedLinearSRGB());
        for (int y = 0; y < reference.height(); ++y)
            for (int x = 0; x < reference.width(); ++x)
                EXPECT_NEAR(got.row<float>(y)[4 * x], reference.pixel(x, y)[0], 1e-5) << x << "," << y;
    }
}

TEST_F(Stream, AQuarterTurnedFrameIsCheckedAgainstItsUprightSize) {
    // Stored 48 × 64, shown 64 × 48.
    const TrackTransform turn = TrackTransform::quarterTurns(1);
    TemporalStream upright(setup({W, H}, turn));
    // Width and height are swapped here: the frame is stored 48 wide and 64 high.
    EXPECT_FALSE(upright.push(flat(500, 0, H, W)));
    upright.push(std::nullopt);
    EXPECT_TRUE(upright.takePending());

    // The same frame and turn with the stored size as the expected one must be refused, which
    // shows that the check comes after the turn.
    TemporalStream stored(setup({H, W}, turn));
    try {
        stored.push(flat(500, 0, H, W));
        FAIL() << "the stored size passed";
    } catch (const Problem& p) {
        EXPECT_STREQ(p.what(), kTemporalDimensionsMessage);
    }
}

TEST_F(Stream, AFrameOfAnotherSizeOrWithoutPixelsFailsAndLeavesTheWindowAsItWas) {
    const std::vector<DecodedFrame> frames = {flat(500, 0), flat(506, 0.04)};
    TemporalStream stream(setup());
    EXPECT_FALSE(stream.push(frames[0]));
    struct Case {
        DecodedFrame sample;
        const char* message;
    };
    // Each wrong size differs in one dimension only, so both are checked. Had a refused sample
    // entered the window, the next good push would already return the first frame instead of
    // nothing.
    for (const Case& c : std::vector<Case>{{flat(506, 0.04, W + 2, H), kTemporalDimensionsMessage},
                                           {flat(506, 0.04, W, H - 2), kTemporalDimensionsMessage},
                                           {DecodedFrame(), kNoPixelsMessage}}) {
        try {
            stream.push(c.sample);
            // ADD_FAILURE, unlike FAIL, does not leave the test, so the other samples are still
            // tried.
            ADD_FAILURE() << "no failure for " << c.message;
        } catch (const Problem& p) {
            EXPECT_STREQ(p.what(), c.message);
        }
    }
    // As though the refused frames never came: the first frame is rendered with the
    // next good one as its neighbour.
    EXPECT_FALSE(stream.push(frames[1]));
    // The end marker releases the first frame, and its reference uses the good second frame as the
    // neighbour, not a refused sample with the same time.
    const std::optional<StreamFrame> first = stream.push(std::nullopt);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->time, frames[0].time());
    EXPECT_EQ(luma(first->picture), expectedLuma(frames[0], {frames[1]}));
    const std::optional<StreamFrame> second = stream.takePending();
    ASSERT_TRUE(second);
    EXPECT_EQ(luma(second->picture), expectedLuma(frames[1], {frames[0]}));
}

TEST_F(Stream, APictureThatCannotBeHadFailsAndTheWindowMovesOn) {
    const std::vector<DecodedFrame> frames = {flat(500, 0), flat(506, 0.04)};
    int calls = 0;
    TemporalStream::Setup s = setup();
    s.pool = [&] {
        // Only the first request fails. The exception must reach the caller as a Problem with the
        // stream's own message, not as bad_alloc.
        if (calls++ == 0) throw std::bad_alloc();
        return writer->makePicture();
    };
    TemporalStream stream(std::move(s));
    EXPECT_FALSE(stream.push(frames[0]));
    try {
        // The failure shows on the push that brings the first frame's next neighbour, one call
        // before its picture would have come out.
        stream.push(frames[1]);
        FAIL() << "no failure";
    } catch (const Problem& p) {
        EXPECT_STREQ(p.what(), kTemporalFrameMessage);
    }
    // The first frame is lost; the second is current with the first before it.
    EXPECT_FALSE(stream.push(std::nullopt));
    // The lost frame still serves as a neighbour: losing its output picture does not remove its
    // pixels from the window.
    const std::optional<StreamFrame> second = stream.takePending();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->time, frames[1].time());
    EXPECT_EQ(luma(second->picture), expectedLuma(frames[1], {frames[0]}));
}

}  // namespace
}  // namespace kelmo::Engine
