/*
 * Checks how a clip's track becomes upright pictures of a wanted size, with the right time, colour
 * space and alpha. The sizing rule is tried first on hand-made tracks through pictureConversion,
 * with no file involved. The other tests write a small synthetic clip to a scratch folder, open it
 * as a MediaAsset, build a ClipPictureReader from the asset, its video track and a long edge, and
 * inspect what pictureAt returns. A long edge of 0 stands for the natural size.
 */
#include "platform/media/ClipPictures.h"

#include "platform/core/Problem.h"
#include "support/BoxWriter.h"
#include "support/Pictures.h"
#include "support/SyntheticClip.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelmo {
namespace {

using test::ClipCodec;
using test::ClipOptions;
using test::ClipPattern;

// The size is worked out before the turn, so width and height follow the stored picture, not the
// shown one. 1920x1080 at 1800 scales by 0.9375 to 1800x1012.5, rounded to 1013; 1080x1920 at 260
// gives 146.25, rounded to 146.
TEST(PictureConversion, FitsTheNaturalSizeWithinTheLongEdgeThenTurnsIt) {
    struct Case {
        double width, height, longEdge;
        int expectedWidth, expectedHeight;
    };
    for (const Case& c : std::initializer_list<Case>{{1920, 1080, 1800, 1800, 1013},
                                                     {1080, 1920, 260, 146, 260},
                                                     {640, 360, 0, 640, 360},
                                                     {640, 360, -5, 640, 360},
                                                     {640, 360, 4000, 640, 360},  // never enlarged
                                                     {4000, 2, 100, 100, 1}}) {   // at least 1
        MediaTrack track;
        track.naturalSize = {c.width, c.height};
        // A quarter turn whose x offset, the stored height, brings the turned picture back to the
        // origin.
        track.preferredTransform = TrackTransform{0, 1, -1, 0, c.height, 0};
        const ConversionOptions options = pictureConversion(track, c.longEdge);
        EXPECT_EQ(options.width, c.expectedWidth) << c.width << "x" << c.height << " at " << c.longEdge;
        EXPECT_EQ(options.height, c.expectedHeight) << c.width << "x" << c.height << " at " << c.longEdge;
        // Stops the test here when no orientation is set, since the next line dereferences it.
        ASSERT_TRUE(options.orientation);
        EXPECT_EQ(*options.orientation, track.preferredTransform);
    }
    MediaTrack unknown;  // no natural size: the decoder's own size
    EXPECT_EQ(pictureConversion(unknown, 100).width, 0);
}

class ClipPicturesTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for every test, so file names need to be unique only
    // within one test.
    test::ScratchFolder folder;

    MediaAsset clip(const std::string& name, const ClipOptions& options) {
        test::writeSyntheticClip(folder.pathOf(name), options);
        return MediaAsset::open(folder.urlOf(name));
    }
};

TEST_F(ClipPicturesTest, PicturesComeAtTheAskedSizeUprightWithTheirTimeAndColourSpace) {
    ClipOptions o;
    o.width = 320;
    o.height = 240;
    o.frames = 10;
    // The stored 320x240 picture is shown as 240x320. A long edge of 160 halves that to 120x160,
    // the extent expected below.
    o.displayMatrix = TrackTransform{0, 1, -1, 0, 240, 0};  // a quarter turn
    o.colors = {ColorPrimaries::bt709, ColorTransfer::bt709, ColorMatrix::bt709, ColorRange::limited};
    const MediaAsset asset = clip("turned.mov", o);
    const MediaTrack& track = *asset.firstVideoTrack();

    ClipPictureReader pictures(asset, track, 160);
    // In a timescale of 600, 0.2 s is exactly 120 units, so the time read back can be held to
    // 1e-9.
    const ClipPicture picture = pictures.pictureAt(MediaTime::fromSeconds(0.2, 600));
    EXPECT_EQ(picture.image.extent(), (pixel::Rect{0, 0, 120, 160}));
    EXPECT_NEAR(picture.seconds, 0.2, 1e-9);
    EXPECT_EQ(picture.image.colorSpace(), pixel::ColorSpace::rec709());

    ClipPictureReader full(asset, track, 0);
    EXPECT_EQ(full.pictureAt(MediaTime::zero()).image.extent(), (pixel::Rect{0, 0, 240, 320}));
    EXPECT_THROW(full.pictureAt(MediaTime::fromSeconds(5, 600)), Problem);  // past the end, no tolerance
}

TEST_F(ClipPicturesTest, ACurveThePixelEngineCannotFormIsLabelledRec709) {
    ClipOptions o;
    o.codec = ClipCodec::hevc10;
    o.frames = 2;
    // The file is tagged PQ with BT.2020 primaries. Only the label of the resulting image is
    // checked here, not its pixel values.
    o.colors = {ColorPrimaries::bt2020, ColorTransfer::pq, ColorMatrix::bt2020, ColorRange::limited};
    const MediaAsset asset = clip("pq.mov", o);
    ClipPictureReader pictures(asset, *asset.firstVideoTrack(), 0);
    EXPECT_EQ(pictures.pictureAt(MediaTime::zero()).image.colorSpace(), pixel::ColorSpace::rec709());
}

TEST_F(ClipPicturesTest, AnAlphaPlaneIsStraightAlpha) {
    ClipOptions o{.codec = ClipCodec::ffv1,
                  .pattern = ClipPattern::bars75,
                  .pixels = FramePixelFormat::yuv444p,
                  .frames = 2,
                  .colors = {ColorPrimaries::bt709, ColorTransfer::bt709, ColorMatrix::bt709, ColorRange::limited}};
    const MediaAsset opaque = clip("opaque.mov", o);
    // Changed after the opaque clip is written, so the two clips differ in alpha alone and the
    // first serves as the reference for the second.
    o.alpha = 0.5;
    const MediaAsset translucent = clip("alpha.mov", o);

    // The reader is a temporary that is gone at the end of this statement, while the image is
    // rendered later and so has to stand without it.
    const pixel::Image solid = ClipPictureReader(opaque, *opaque.firstVideoTrack(), 0).pictureAt(MediaTime::zero()).image;
    const pixel::Image half =
        ClipPictureReader(translucent, *translucent.firstVideoTrack(), 0).pictureAt(MediaTime::zero()).image;
    const pixel::Bitmap s = test::renderLinear(solid), h = test::renderLinear(half);
    for (const int x : {10, 100, 200, 300}) {
        EXPECT_FLOAT_EQ(test::at(s, x, 120, 3), 1.0f);
        const float alpha = test::at(h, x, 120, 3);
        // Alpha is stored in 8 bits: 0.5 * 255 = 127.5 becomes 128, which reads back as about
        // 0.502, not 0.5.
        EXPECT_NEAR(alpha, 128.0 / 255, 1e-6);
        // Drawn premultiplied: the colour weighed by its alpha, not as stored.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(test::at(h, x, 120, c), test::at(s, x, 120, c) * alpha, 1e-6) << x << " channel " << c;
    }
}

}  // namespace
}  // namespace kelmo
