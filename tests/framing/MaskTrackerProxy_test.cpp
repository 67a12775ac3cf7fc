// Luma proxies: their size, their refusals, and their values against the decoded luma.
#include "framing/MaskTrackerProxy.h"
#include "platform/media/FrameReader.h"
#include "platform/media/MediaAsset.h"
#include "support/BoxWriter.h"
#include "support/FailureText.h"
#include "support/SyntheticClip.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kelmo {
namespace {

using namespace MaskTracker;
using test::failureText;

TEST(MaskTrackerProxy, SizesAndPartnerOffsets) {
    struct Case {
        // The longer side is reduced to 576 and smaller planes keep their size. The offsets dx and
        // dy agree with half the reduction ratio rounded down: 3840 / 576 is 6.67, giving 3, while
        // 640 / 576 is 1.11, giving 0.
        int W, H, w, h, dx, dy;
    } cases[] = {
        {1920, 1080, 576, 324, 1, 1}, {3840, 2160, 576, 324, 3, 3}, {1080, 1920, 324, 576, 1, 1},
        {320, 240, 320, 240, 0, 0},   {48, 48, 48, 48, 0, 0},       {640, 360, 576, 324, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.W) + " x " + std::to_string(c.H));
        const ProxyGeometry g = proxyGeometry(c.W, c.H);
        EXPECT_EQ(g.width, c.w);
        EXPECT_EQ(g.height, c.h);
        EXPECT_EQ(g.dx, c.dx);
        EXPECT_EQ(g.dy, c.dy);
    }
}

TEST(MaskTrackerProxy, PlanesTooSmallOrTooNarrowAreRefused) {
    struct Case {
        // A side of 47 is too small, whereas 48 x 48 is accepted in the size test above. The
        // narrow cases pass that check, but reducing 2000 to 576 would leave about 17 pixels on
        // the side of 60.
        int W, H;
        const char* sentence;
    } cases[] = {
        {320, 47, "This clip is too small to track."},
        {47, 320, "This clip is too small to track."},
        {40, 40, "This clip is too small to track."},
        {2000, 60, "This clip is too narrow to track."},
        {60, 2000, "This clip is too narrow to track."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.W) + " x " + std::to_string(c.H));
        EXPECT_EQ(failureText([&] { proxyGeometry(c.W, c.H); }), c.sentence);
    }
}

// The reduction written out sample by sample, as a reference.
std::vector<std::uint8_t> referenceProxy(const std::vector<int>& samples, int W, int H) {
    // The geometry comes from the code under test, so this reference checks the choice and
    // averaging of samples; the sizes and offsets have their own test.
    const ProxyGeometry g = proxyGeometry(W, H);
    std::vector<std::uint8_t> out;
    for (int i = 0; i < g.height; ++i)
        for (int j = 0; j < g.width; ++j) {
            // The first sample lies a quarter of the way into the output pixel's cell and its
            // partner dx further on. For 1920 reduced to 576, j = 1 gives 5 * 1920 / 2304 = 4, so
            // columns 4 and 5 are read. The upper bound keeps the partner column inside the plane.
            const int c = std::min((4 * j + 1) * W / (4 * g.width), W - 1 - g.dx);
            const int r = std::min((4 * i + 1) * H / (4 * g.height), H - 1 - g.dy);
            auto p = [&](int row, int col) { return samples[row * W + col]; };
            // Adding 2 before the shift rounds to nearest, halves up: 10, 10, 11, 11 gives 44 >> 2
            // = 11. With both offsets 0 the four reads hit the same sample and return it
            // unchanged.
            out.push_back(static_cast<std::uint8_t>((p(r, c) + p(r, c + g.dx) + p(r + g.dy, c) + p(r + g.dy, c + g.dx) + 2) >> 2));
        }
    return out;
}

TEST(MaskTrackerProxy, EveryLumaLayoutGivesItsTopEightBits) {
    // Well under 576, so nothing is reduced and no averaging can hide a wrong shift or row length.
    const int W = 96, H = 64;
    std::vector<int> top(W * H);  // the expected 8-bit values
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) top[y * W + x] = (x * 7 + y * 3) % 256;
    struct Case {
        const char* name;
        FramePixelFormat format;
    } cases[] = {{"yuv420p", FramePixelFormat::yuv420p},     {"nv12", FramePixelFormat::nv12},
                 {"yuv420p10", FramePixelFormat::yuv420p10}, {"yuv444p10", FramePixelFormat::yuv444p10},
                 {"p010", FramePixelFormat::p010}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 10-bit layouts store each sample in a 16-bit word, which doubles the row length in
        // bytes.
        const bool wide = c.format != FramePixelFormat::yuv420p && c.format != FramePixelFormat::nv12;
        const bool high = c.format == FramePixelFormat::p010;
        const bool full = c.format == FramePixelFormat::yuv444p10;
        std::vector<std::uint16_t> words(W * H);
        std::vector<std::uint8_t> bytes(W * H);
        for (int k = 0; k < W * H; ++k) {
            // Two low bits that must not matter.
            const int ten = top[k] << 2 | (k % 4);
            // The p010 layout keeps its ten bits at the top of the word, the planar ones at the
            // bottom. With an expected 200 and low bits 3, ten is 803: 803 >> 2 is 200, and so is
            // the p010 word 51392 >> 8. Rounding instead of cutting off would give 201.
            words[k] = static_cast<std::uint16_t>(high ? ten << 6 : ten);
            bytes[k] = static_cast<std::uint8_t>(top[k]);
        }
        const int cw = full ? W : W / 2, ch = full ? H : H / 2;
        // Neutral chroma. A buffer of W * H values is large enough for the fullest layout,
        // yuv444p10, as well as for interleaved half-size chroma.
        std::vector<std::uint16_t> chroma16(W * H, 512);
        std::vector<std::uint8_t> chroma8(W * H, 128);
        const void* luma = wide ? static_cast<const void*>(words.data()) : bytes.data();
        const void* chroma = wide ? static_cast<const void*>(chroma16.data()) : chroma8.data();
        const int lumaRow = wide ? 2 * W : W;
        // The nv12 and p010 layouts interleave two chroma values per position, so their rows are
        // twice as long: 2 * 48 = 96 bytes for nv12 and 4 * 48 = 192 for p010, against 48 for
        // yuv420p.
        const int chromaRow = (c.format == FramePixelFormat::nv12 || high) ? (wide ? 4 : 2) * cw : (wide ? 2 : 1) * cw;
        // Three entries are filled whatever the format; for the two-plane layouts the third
        // repeats the chroma plane.
        const DecodedFrame::Source planes[3] = {{luma, lumaRow}, {chroma, chromaRow}, {chroma, chromaRow}};
        (void)ch;
        const DecodedFrame frame = DecodedFrame::fromPlanes(c.format, W, H, planes, ColorTags{}, MediaTime(3, 2));
        const Proxy proxy = lumaProxy(frame, 1.5);
        EXPECT_EQ(proxy.time, 1.5);
        EXPECT_EQ(proxy.width, W);
        EXPECT_EQ(proxy.height, H);
        EXPECT_EQ(proxy.luma, referenceProxy(top, W, H));
    }
}

TEST(MaskTrackerProxy, ValuesEqualTheDecodedLumaOfRealClips) {
    test::ScratchFolder folder;
    struct Case {
        const char* name;
        test::ClipCodec codec;
        // The first size is reduced with partner offsets of 1, so four different samples are
        // averaged. The second is reduced with offsets of 0, so single samples are picked.
        int W, H;
    } cases[] = {{"h264.mov", test::ClipCodec::h264, 1920, 1080}, {"hevc10.mov", test::ClipCodec::hevc10, 640, 360}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ClipOptions o;
        o.codec = c.codec;
        o.pattern = test::ClipPattern::texture;
        o.width = c.W;
        o.height = c.H;
        o.frames = 3;
        test::writeSyntheticClip(folder.pathOf(c.name), o);
        const MediaAsset asset = MediaAsset::open(folder.urlOf(c.name));
        FrameReader reader(asset, *asset.firstVideoTrack());
        reader.startReading();
        const std::optional<DecodedFrame> frame = reader.nextFrame();
        ASSERT_TRUE(frame);
        const FramePlane y = frame->plane(0);
        const int bits = frame->bitDepth();
        EXPECT_EQ(bits, c.codec == test::ClipCodec::hevc10 ? 10 : 8);
        std::vector<int> samples(c.W * c.H);
        for (int r = 0; r < c.H; ++r)
            for (int x = 0; x < c.W; ++x) {
                // Rows are stepped by bytesPerRow because a decoded plane may be padded beyond its
                // visible width.
                const std::uint8_t* row = y.data + r * y.bytesPerRow;
                std::uint16_t word = 0;
                // Copying the two bytes avoids reading a 16-bit value through a byte pointer,
                // which would break alignment and aliasing rules.
                if (bits > 8) std::memcpy(&word, row + 2 * x, 2);
                // For 10-bit frames the two low bits are dropped, 803 becoming 200, to match the
                // eight bits a proxy holds.
                samples[r * c.W + x] = bits > 8 ? word >> (bits - 8) : row[x];
            }
        const Proxy proxy = lumaProxy(*frame, frame->seconds());
        EXPECT_EQ(proxy.luma, referenceProxy(samples, c.W, c.H));
    }
}

}  // namespace
}  // namespace kelmo
