// HEVC at the narrow and the small sizes an export allows: every picture is encoded
// and decodes back at its size (libx265's lookahead once corrupted its own heap on
// pictures narrower than 50 pixels).
#include "platform/media/MovieWriter.h"
#include "support/BoxWriter.h"
#include "support/MovieProbe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

namespace kelmo {
namespace {

constexpr int kFrames = 60;

// Writes kFrames moving pictures of width × height as HEVC at the exports' preset.
void writeHEVC(const std::string& path, int width, int height) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    {
        MovieWriter writer(fd, path, MovieLayout{});
        VideoEncoding e;
        e.codec = VideoCodec::hevc;
        e.width = width;
        e.height = height;
        e.frameRate = 30;
        e.timescale = 30;
        e.bitRate = 4'000'000;
        e.preset = "fast";
        const std::optional<int> video = writer.addVideo(e);
        ASSERT_TRUE(video);
        writer.start();
        std::vector<MediaPacket> packets;
        for (int i = 0; i < kFrames; ++i) {
            VideoPicture p = writer.makePicture();
            for (int plane = 0; plane < 3; ++plane) {
                const int rows = plane ? (height + 1) / 2 : height;
                for (int y = 0; y < rows; ++y) {
                    auto* row = reinterpret_cast<std::uint16_t*>(p.plane(plane) + y * p.bytesPerRow(plane));
                    for (int x = 0; x < p.bytesPerRow(plane) / 2; ++x)
                        row[x] = std::uint16_t(plane ? 512 : 64 + (x * 37 + y * 11 + i * 29) % 876);
                }
            }
            for (MediaPacket& m : writer.encodeVideo(std::move(p), i, 1)) packets.push_back(std::move(m));
        }
        for (MediaPacket& m : writer.finishVideo()) packets.push_back(std::move(m));
        for (MediaPacket& m : packets) EXPECT_TRUE(writer.tryAppend(*video, m));
        writer.finishInput(*video);
        writer.finish();
    }
    ::close(fd);
}

TEST(MovieWriterSizes, NarrowAndSmallHEVCPicturesEncodeWhole) {
    test::ScratchFolder scratch;
    // The smallest export (16), the widths libx265 used to abort at (40, 46, 48), the
    // first width it handles itself (50), and small heights at a common width.
    const struct {
        int width, height;
    } sizes[] = {{16, 16}, {16, 64}, {40, 64}, {46, 32}, {48, 64}, {48, 16}, {50, 64}, {64, 16}, {64, 18}};
    for (const auto& s : sizes) {
        const std::string path = scratch.pathOf(std::to_string(s.width) + "x" + std::to_string(s.height) + ".mov");
        writeHEVC(path, s.width, s.height);
        const test::MovieProbe d = test::probeMovie(path);
        EXPECT_TRUE(d.decodedCleanly) << s.width << "x" << s.height;
        EXPECT_EQ(d.frames, kFrames) << s.width << "x" << s.height;
        EXPECT_EQ(d.width, s.width);
        EXPECT_EQ(d.height, s.height);
    }
}

TEST(MovieWriterTiming, AnImpossibleFirstDecodeTimeShiftsEveryDecodeTimeBeforeThePendingPictures) {
    const std::int64_t span = 6'000'000;  // 10 s at 600,000
    const struct {
        std::int64_t dts, pts, pending, shift;
    } cases[] = {
        {-40000, 0, 96000, 0},                                  // a B-frame delay: kept
        {0, 0, 24000, 0},                                       // none: kept
        {-6'000'000, 0, 24000, 0},                              // exactly 10 s early: kept
        {-28992364989579367, 0, 24000, 28992364989579367 - 24000},  // libx265's unset delay
        {-6'000'001, 0, 24000, 6'000'001 - 24000},              // more than 10 s early
        {30000, 24000, 0, -6000},                               // after its own presentation
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MovieWriter::decodeShift(c.dts, c.pts, c.pending, span), c.shift) << c.dts;
        // Shifted, the first decode time is at or before its picture.
        EXPECT_LE(c.dts + MovieWriter::decodeShift(c.dts, c.pts, c.pending, span), c.pts);
    }
    // The two-frame encode that showed it: both decode times carry the same garbage.
    const std::int64_t garbage = -57703250707415245;
    const std::int64_t shift = MovieWriter::decodeShift(garbage, 0, 24000, span);
    EXPECT_EQ(garbage + shift, -24000);
    EXPECT_EQ(garbage + 24000 + shift, 0);
}

}  // namespace
}  // namespace kelmo
