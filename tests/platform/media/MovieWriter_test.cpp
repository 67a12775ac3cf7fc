/*
 * Drives the movie writer with small synthetic pictures and silence, and checks what it accepts,
 * converts and reports. The fixture opens one descriptor per test and keeps it open for as long as
 * any writer uses it. Inputs are added before the start; packets then come from the encoders, are
 * offered one at a time, and each input is closed once its packets are in. The colour tests stop
 * before that: they add a video input only to get pictures of the right depth, then compare codes
 * in memory. The last test runs the whole sequence against a full device.
 */
#include "platform/media/MovieWriter.h"

#include "platform/core/Problem.h"
#include "platform/files/AtomicFile.h"
#include "platform/media/YCbCrConversion.h"
#include "platform/pixel/RenderContext.h"
#include "support/BoxWriter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace kelmo {
namespace {

struct Writer : ::testing::Test {
    test::ScratchFolder scratch;
    int fd = -1;
    std::unique_ptr<MovieWriter> writer;

    void SetUp() override {
        fd = ::open(scratch.pathOf("m.mov").c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        writer = std::make_unique<MovieWriter>(fd, scratch.pathOf("m.mov"), MovieLayout{});
    }
    void TearDown() override {
        // The writer goes first because it was built on this descriptor; closing before its
        // destructor has run would leave it holding a dead number.
        writer.reset();
        ::close(fd);
    }
    VideoEncoding small(VideoCodec codec, int width = 64, int height = 48) {
        VideoEncoding e;
        e.codec = codec;
        e.width = width;
        e.height = height;
        // With the timescale equal to the frame rate one tick is one frame, so the tests can hand
        // the loop index to encodeVideo as the picture's time: picture 5 falls at 5/25 = 0.2 s.
        e.frameRate = 25;
        e.timescale = 25;
        e.bitRate = 1'000'000;
        e.preset = "ultrafast";
        return e;
    }
};

TEST_F(Writer, AnInputWaitsWhileItRunsMoreThanHalfASecondAheadOfTheSlowest) {
    const std::optional<int> video = writer->addVideo(small(VideoCodec::h264));
    const std::optional<int> sound = writer->addSoundEncoder({});
    ASSERT_TRUE(video && sound);
    writer->start();

    // A second of silence, coded: packets 1024 samples apart.
    const std::vector<float> silence(2 * 48000, 0.0f);
    // The buffer holds two interleaved channels, while the count passed is per channel: 96000
    // floats are 48000 samples, or one second. At 1024 samples a packet that is about 47 packets,
    // hence the bound of 40 below.
    std::vector<MediaPacket> packets = writer->encodeSound(*sound, silence.data(), 48000);
    ASSERT_GT(packets.size(), 40u);
    std::size_t taken = 0;
    double lastTaken = -1;
    for (; taken < packets.size(); ++taken) {
        const double at = packets[taken].seconds();
        // A refusal leaves the index on the packet that was turned down, so the same packet can be
        // offered again later. No video has been appended yet, so the lead is measured from zero;
        // with packets about 21.3 ms apart the limit falls some two dozen packets in.
        if (!writer->tryAppend(*sound, packets[taken])) break;
        lastTaken = at;
    }
    ASSERT_LT(taken, packets.size());
    EXPECT_GT(packets[taken].seconds(), MovieWriter::kLead);
    EXPECT_LE(lastTaken, MovieWriter::kLead + 1e-9);

    // The video is the slowest, so it is always taken, however far ahead its packet is.
    std::vector<MediaPacket> frames;
    // An encoder may hold back several pictures before it gives out its first packet, so up to 30
    // are fed and the loop ends at the first output.
    for (int i = 0; i < 30 && frames.empty(); ++i) {
        VideoPicture picture = writer->makePicture();
        // Rows are filled over their full stride, padding included. The chroma planes have half
        // the height, 24 rows against 48, and one byte per sample is right because this input is
        // 8-bit.
        for (int p = 0; p < 3; ++p)
            std::fill(picture.plane(p), picture.plane(p) + picture.bytesPerRow(p) * (p ? 24 : 48), std::uint8_t(128));
        frames = writer->encodeVideo(std::move(picture), i, 1);
    }
    // If all 30 pictures are still inside the encoder, ending the stream forces them out.
    if (frames.empty()) frames = writer->finishVideo();
    ASSERT_FALSE(frames.empty());
    EXPECT_TRUE(writer->tryAppend(*video, frames[0]));

    // Once the video is finished, nothing holds the sound back.
    writer->finishInput(*video);
    for (; taken < packets.size(); ++taken) EXPECT_TRUE(writer->tryAppend(*sound, packets[taken]));
}

TEST_F(Writer, RenderedColoursBecomeRec709LimitedRangeCodes) {
    for (const VideoCodec codec : {VideoCodec::hevc, VideoCodec::h264}) {
        SCOPED_TRACE(codec == VideoCodec::hevc ? "10-bit" : "8-bit");
        MovieWriter own(fd, scratch.pathOf("m.mov"), MovieLayout{});
        ASSERT_TRUE(own.addVideo(small(codec, 64, 64)));
        VideoPicture picture = own.makePicture();
        const int bits = codec == VideoCodec::hevc ? 10 : 8;
        ASSERT_EQ(picture.bitDepth(), bits);
        // The stride counts bytes, so the row is found on the byte pointer and only then read as
        // 16-bit samples; indexing a 16-bit pointer by the stride would land twice as far down.
        const auto sample = [&](int plane, int x, int y) -> int {
            const std::uint8_t* row = picture.plane(plane) + y * picture.bytesPerRow(plane);
            return bits > 8 ? reinterpret_cast<const std::uint16_t*>(row)[x] : row[x];
        };
        // Columns of one colour two pixels wide, the same on every row.
        const std::vector<std::array<double, 3>> colours = {{1, 1, 1}, {0, 0, 0}, {0.75, 0.75, 0}, {0.2, 0.4, 0.9}};
        // Only three of the four channels are written below, so alpha stays 0 throughout. The
        // colour index x / 2 % 4 gives columns 0-1 white, 2-3 black, 4-5 the third colour, 6-7 the
        // fourth, then repeats. Each 2 × 2 chroma block therefore holds a single colour, and
        // averaging it cannot mix neighbours.
        std::vector<std::uint16_t> rgba(64 * 64 * 4);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                for (int c = 0; c < 3; ++c)
                    rgba[std::size_t((y * 64 + x) * 4 + c)] =
                        std::uint16_t(std::lround(colours[std::size_t(x / 2 % 4)][std::size_t(c)] * 65535));
        convertToYCbCr(rgba.data(), 64 * 8, picture);
        for (int x = 0; x < 64; ++x) {
            const auto& colour = colours[std::size_t(x / 2 % 4)];
            int codes[3];
            ycbcrCodes(colour[0], colour[1], colour[2], bits, codes);
            for (const int y : {0, 31, 63}) EXPECT_NEAR(sample(0, x, y), codes[0], 1) << x;
            for (int p = 1; p <= 2; ++p)
                for (const int y : {0, 31}) EXPECT_NEAR(sample(p, x / 2, y), codes[p], 1) << x;
        }
        // Fixed numbers anchor ycbcrCodes itself, since the loop above only compares the
        // conversion with it. In 10 bits white is 64 + 876 = 940 and neutral chroma 512; in 8 bits
        // white is 16 + 219 = 235.
        int white[3], black[3];
        ycbcrCodes(1, 1, 1, 10, white);
        ycbcrCodes(0, 0, 0, 10, black);
        EXPECT_EQ((std::vector<int>{white[0], white[1], white[2], black[0]}), (std::vector<int>{940, 512, 512, 64}));
        ycbcrCodes(1, 1, 1, 8, white);
        EXPECT_EQ(white[0], 235);
    }
}

// Rendering straight into a picture band by band gives the very codes of a whole
// render converted afterwards: for a recipe drawn row by row (a gradient through a
// colour space) and one drawn in tiles (a blur), at a height the bands do not
// divide.
TEST_F(Writer, RenderingIntoAPictureGivesTheCodesOfARenderConverted) {
    const int width = 150, height = 86;  // bands of 8 rows: the last holds 6
    const pixel::Image gradient =
        pixel::Image::radialGradient({60, 30}, 5, 90, {0.9, 0.2, 0.1, 1}, {0.05, 0.5, 1.2, 1}).cropped({0, 0, 150, 86});
    for (const VideoCodec codec : {VideoCodec::hevc, VideoCodec::h264})
        for (const pixel::Image& image : {gradient, gradient.blurred(3).cropped({0, 0, 150, 86})}) {
            SCOPED_TRACE(codec == VideoCodec::hevc ? "10-bit" : "8-bit");
            MovieWriter own(fd, scratch.pathOf("m.mov"), MovieLayout{});
            ASSERT_TRUE(own.addVideo(small(codec, width, height)));
            const pixel::RenderContext& context = pixel::RenderContext::shared();
            const pixel::Bitmap rendered =
                context.render(image, {0, 0, double(width), double(height)}, pixel::PixelFormat::RGBA16,
                               pixel::ColorSpace::rec709());
            // Both pictures come from the same writer, so they share size and depth and can be
            // compared byte for byte.
            VideoPicture converted = own.makePicture(), direct = own.makePicture();
            convertToYCbCr(reinterpret_cast<const std::uint16_t*>(rendered.data()), rendered.rowBytes(), converted);
            renderToYCbCr(context, image, pixel::ColorSpace::rec709(), direct);
            const int bytes = codec == VideoCodec::hevc ? 2 : 1;
            // Only the visible part of each row is compared, since the padding up to the stride is
            // not part of the picture. At 10 bits that is 150 × 2 = 300 bytes for 86 luma rows and
            // 75 × 2 = 150 bytes for 43 chroma rows.
            for (int p = 0; p < 3; ++p)
                for (int y = 0; y < (p ? height / 2 : height); ++y)
                    ASSERT_EQ(std::memcmp(converted.plane(p) + y * converted.bytesPerRow(p),
                                          direct.plane(p) + y * direct.bytesPerRow(p),
                                          std::size_t((p ? width / 2 : width) * bytes)),
                              0)
                        << "plane " << p << " row " << y;
        }
}

// A movie written where every write fails for want of space (/dev/full): the writer's
// sentence names the file the layout names, and without a name says the encoding
// did not complete.
std::string fullDiskFailure(const std::string& fileName) {
    // Opening this device succeeds and every write to it fails with ENOSPC. Where it is missing,
    // the returned text matches neither expectation, so the test fails with a readable reason.
    const int fd = ::open("/dev/full", O_RDWR | O_CLOEXEC);
    if (fd < 0) return "no /dev/full";
    std::string failure = "(no failure)";
    try {
        MovieLayout layout;
        layout.fileName = fileName;
        // The writer lives inside the try block, so unwinding destroys it before a handler runs
        // and before the descriptor is closed. The block spans start to finish because buffering
        // decides which call first meets the failed write.
        MovieWriter writer(fd, "/dev/full", layout);
        VideoEncoding e;
        e.codec = VideoCodec::h264;
        e.width = 64;
        e.height = 48;
        e.frameRate = 25;
        e.timescale = 25;
        e.bitRate = 1'000'000;
        e.preset = "ultrafast";
        const int video = *writer.addVideo(e);
        writer.start();
        std::vector<MediaPacket> packets;
        // Each picture gets its own level, from 16 up to 16 + 20 × 9 = 196, which still fits a
        // byte.
        for (int i = 0; i < 10; ++i) {
            VideoPicture picture = writer.makePicture();
            for (int p = 0; p < 3; ++p)
                std::fill(picture.plane(p), picture.plane(p) + picture.bytesPerRow(p) * (p ? 24 : 48),
                          std::uint8_t(16 + 20 * i));
            for (MediaPacket& m : writer.encodeVideo(std::move(picture), i, 1)) packets.push_back(std::move(m));
        }
        for (MediaPacket& m : writer.finishVideo()) packets.push_back(std::move(m));
        for (MediaPacket& m : packets) writer.tryAppend(video, m);
        writer.finishInput(video);
        writer.finish();
    } catch (const FileError& error) {
        failure = std::string("FileError ") + std::to_string(error.code()) + ": " + error.what();
    } catch (const Problem& problem) {
        failure = std::string("Problem: ") + problem.what();
    }
    ::close(fd);
    return failure;
}

TEST(MovieWriterDisk, AFailedWriteNamesTheFileItWasWriting) {
    EXPECT_EQ(fullDiskFailure("Trip.mov"), "FileError " + std::to_string(ENOSPC) +
                                               ": The file \u201cTrip.mov\u201d couldn\u2019t be saved because the "
                                               "disk is full.");
    EXPECT_EQ(fullDiskFailure(""), "Problem: Video encoding did not complete.");
}

}  // namespace
}  // namespace kelmo
