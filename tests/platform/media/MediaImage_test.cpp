#include <gtest/gtest.h>

#include <vector>

#include "platform/media/ColorMath.h"
#include "platform/media/FrameConversion.h"
#include "platform/media/MediaImage.h"
#include "platform/pixel/RenderContext.h"
#include "support/SyntheticClip.h"

namespace kelmo {
namespace {

// A 10-bit 4:4:4 picture: the bars in the top half, black below.
DecodedFrame barsOverBlack(const ColorTags& tags, int width, int height) {
    std::vector<std::uint16_t> y(width * height), cb(y.size()), cr(y.size());
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            const auto& c = j < height / 2 ? test::bars75()[test::barAt(i, width)] : test::bars75()[7];
            const auto codes = test::yuvCodes(c[0], c[1], c[2], tags.matrix, tags.range, 10);
            y[j * width + i] = codes[0], cb[j * width + i] = codes[1], cr[j * width + i] = codes[2];
        }
    const DecodedFrame::Source planes[] = {{y.data(), 0}, {cb.data(), 0}, {cr.data(), 0}};
    return DecodedFrame::fromPlanes(FramePixelFormat::yuv444p10, width, height, planes, tags);
}

TEST(MediaImage, ClipColourSpacesFollowTheTags) {
    using P = ColorPrimaries;
    using T = ColorTransfer;
    EXPECT_EQ(mediaColorSpace({P::bt709, T::bt709}), pixel::ColorSpace::rec709());
    EXPECT_EQ(mediaColorSpace({}), pixel::ColorSpace::rec709());
    EXPECT_EQ(mediaColorSpace({P::bt2020, T::bt2020_10}), pixel::ColorSpace::rec2020());
    EXPECT_EQ(mediaColorSpace({P::bt709, T::srgb}), pixel::ColorSpace::sRGB());
    EXPECT_EQ(mediaColorSpace({P::displayP3, T::srgb}), pixel::ColorSpace::displayP3());
    const auto phone = mediaColorSpace({P::displayP3, T::bt709});
    ASSERT_TRUE(phone);
    EXPECT_EQ(phone->id(), pixel::ColorSpace::Id::custom);
    EXPECT_EQ(phone->transfer().kind, pixel::TransferCurve::Kind::rec709);
    EXPECT_NEAR(phone->primaries().gx, 0.265, 1e-12);
    EXPECT_FALSE(mediaColorSpace({P::bt2020, T::pq}));
    EXPECT_FALSE(mediaColorSpace({P::bt2020, T::hlg}));
}

TEST(MediaImage, EveryClipPictureIsLabelledRec709WhereTheEngineHasNoFormForItsCurve) {
    using P = ColorPrimaries;
    using T = ColorTransfer;
    struct Case {
        ColorTags tags;
        pixel::ColorSpace expected;
    } cases[] = {
        {{}, pixel::ColorSpace::rec709()},
        {{P::bt709, T::bt709}, pixel::ColorSpace::rec709()},
        {{P::bt709, T::srgb}, pixel::ColorSpace::sRGB()},
        {{P::bt2020, T::bt2020_10}, pixel::ColorSpace::rec2020()},
        {{P::displayP3, T::srgb}, pixel::ColorSpace::displayP3()},
        {{P::bt2020, T::pq}, pixel::ColorSpace::rec709()},
        {{P::bt2020, T::hlg}, pixel::ColorSpace::rec709()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clipColorSpace(c.tags), c.expected);
        // The wrapping of a converted frame carries the same label, whatever the road.
        auto picture = std::make_shared<FloatRGBABuffer>(2, 2);
        picture->sourceColors = c.tags;
        EXPECT_EQ(pictureImage(picture).colorSpace(), c.expected);
    }
    const pixel::ColorSpace p3Video = clipColorSpace({P::displayP3, T::bt709});
    EXPECT_EQ(p3Video.primaries(), pixel::ColorSpace::displayP3().primaries());
    EXPECT_EQ(p3Video.transfer(), pixel::ColorSpace::rec709().transfer());
}

TEST(MediaImage, ImageShowsThePictureUprightAndEncodesBackToItsCodeValues) {
    const ColorTags tags{ColorPrimaries::bt709, ColorTransfer::bt709, ColorMatrix::bt709, ColorRange::limited};
    auto picture = std::make_shared<FloatRGBABuffer>(convertFrame(barsOverBlack(tags, 64, 8)));
    const pixel::Image image = pictureImage(picture);
    ASSERT_EQ(image.colorSpace(), pixel::ColorSpace::rec709());
    EXPECT_EQ(image.extent().width, 64);
    EXPECT_EQ(image.extent().height, 8);

    const pixel::RenderContext& context = pixel::RenderContext::shared();
    const pixel::Bitmap linear =
        context.render(image, image.extent(), pixel::PixelFormat::RGBAf, pixel::ColorSpace::extendedLinearSRGB());
    for (int y : {0, 7})
        for (int x : {4, 20, 60}) {
            const float* got = linear.row<float>(y) + 4 * x;
            const float* want = picture->pixel(x, y);
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], want[c], 1e-6) << x << "," << y;
        }
    // Encoded into the clip's own space, each bar comes back as the R′G′B′ its
    // Y′CbCr codes stand for: the curve is the same in both directions.
    const pixel::Bitmap codes = context.render(image, image.extent(), pixel::PixelFormat::RGBAf, *image.colorSpace());
    const auto [kr, kb] = ColorMath::lumaCoefficients(ColorMatrix::bt709);
    const double kg = 1 - kr - kb;
    for (int bar = 0; bar < 8; ++bar) {
        const auto& colour = test::bars75()[bar];
        const auto q = test::yuvCodes(colour[0], colour[1], colour[2], tags.matrix, tags.range, 10);
        const double Y = (q[0] - 64) / 876.0, Cb = (q[1] - 512) / 896.0, Cr = (q[2] - 512) / 896.0;
        const double rgb[3] = {Y + 2 * (1 - kr) * Cr, Y - 2 * kb * (1 - kb) / kg * Cb - 2 * kr * (1 - kr) / kg * Cr,
                               Y + 2 * (1 - kb) * Cb};
        const float* p = codes.row<float>(1) + 4 * (bar * 8 + 4);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(p[c], rgb[c], 2e-5) << bar << " " << c;
            EXPECT_NEAR(p[c], colour[c], 1.0 / 1023) << bar << " " << c;
        }
    }
}

}  // namespace
}  // namespace kelmo
