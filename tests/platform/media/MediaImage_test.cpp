/*
 * Checks how decoded frames become images for the render engine: which colour space their tags
 * select, and whether pixels survive the trip into linear light and back to code values. A
 * synthetic bar picture is turned into a DecodedFrame, converted to a float buffer, wrapped as an
 * image and rendered to a bitmap for comparison. Two shorter routes, coded values and direct
 * reading of the frame's rows, are held to the result of the longer one.
 */
#include <gtest/gtest.h>

#include <cstring>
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
    // The chroma planes take their size from y, so y has to be declared first. With 4:4:4 all
    // three planes have a sample for every pixel.
    std::vector<std::uint16_t> y(width * height), cb(y.size()), cr(y.size());
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            // Integer division puts the border above the middle when the height is odd: with 9
            // rows, rows 0 to 3 hold the bars and rows 4 to 8 are black. Unequal halves make a
            // flipped picture show up.
            const auto& c = j < height / 2 ? test::bars75()[test::barAt(i, width)] : test::bars75()[7];
            const auto codes = test::yuvCodes(c[0], c[1], c[2], tags.matrix, tags.range, 10);
            y[j * width + i] = codes[0], cb[j * width + i] = codes[1], cr[j * width + i] = codes[2];
        }
    const DecodedFrame::Source planes[] = {{y.data(), 0}, {cb.data(), 0}, {cr.data(), 0}};
    return DecodedFrame::fromPlanes(FramePixelFormat::yuv444p10, width, height, planes, tags);
}

// The result is optional: tags that match a named space give that space, other supported mixtures
// give a custom one, and curves without a form give nothing.
TEST(MediaImage, ClipColourSpacesFollowTheTags) {
    using P = ColorPrimaries;
    using T = ColorTransfer;
    EXPECT_EQ(mediaColorSpace({P::bt709, T::bt709}), pixel::ColorSpace::rec709());
    // Empty tags count as Rec. 709 instead of giving no space.
    EXPECT_EQ(mediaColorSpace({}), pixel::ColorSpace::rec709());
    EXPECT_EQ(mediaColorSpace({P::bt2020, T::bt2020_10}), pixel::ColorSpace::rec2020());
    EXPECT_EQ(mediaColorSpace({P::bt709, T::srgb}), pixel::ColorSpace::sRGB());
    EXPECT_EQ(mediaColorSpace({P::displayP3, T::srgb}), pixel::ColorSpace::displayP3());
    // P3 primaries with a video curve match none of the named spaces, so the parts are checked one
    // by one; 0.265 is the x of P3's green.
    const auto phone = mediaColorSpace({P::displayP3, T::bt709});
    ASSERT_TRUE(phone);
    EXPECT_EQ(phone->id(), pixel::ColorSpace::Id::custom);
    EXPECT_EQ(phone->transfer().kind, pixel::TransferCurve::Kind::rec709);
    EXPECT_NEAR(phone->primaries().gx, 0.265, 1e-12);
    // Here PQ and HLG yield no space at all. The next test shows clipColorSpace answering Rec. 709
    // for the same tags, so callers that must notice these curves need this function.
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
        // The label is derived from the buffer's tags alone, so a tiny picture is enough and its
        // pixel values play no part.
        picture->sourceColors = c.tags;
        EXPECT_EQ(pictureImage(picture).colorSpace(), c.expected);
    }
    // This mixture has no named space to compare with, so its primaries are matched against
    // Display P3 and its curve against Rec. 709.
    const pixel::ColorSpace p3Video = clipColorSpace({P::displayP3, T::bt709});
    EXPECT_EQ(p3Video.primaries(), pixel::ColorSpace::displayP3().primaries());
    EXPECT_EQ(p3Video.transfer(), pixel::ColorSpace::rec709().transfer());
}

TEST(MediaImage, ImageShowsThePictureUprightAndEncodesBackToItsCodeValues) {
    const ColorTags tags{ColorPrimaries::bt709, ColorTransfer::bt709, ColorMatrix::bt709, ColorRange::limited};
    // Without options the conversion gives linear light, which is why the buffer can be compared
    // directly with a render into the extended linear space.
    auto picture = std::make_shared<FloatRGBABuffer>(convertFrame(barsOverBlack(tags, 64, 8)));
    const pixel::Image image = pictureImage(picture);
    ASSERT_EQ(image.colorSpace(), pixel::ColorSpace::rec709());
    EXPECT_EQ(image.extent().width, 64);
    EXPECT_EQ(image.extent().height, 8);

    const pixel::RenderContext& context = pixel::RenderContext::shared();
    const pixel::Bitmap linear =
        context.render(image, image.extent(), pixel::PixelFormat::RGBAf, pixel::ColorSpace::extendedLinearSRGB());
    // Row 0 lies in the bars and row 7 in the black, so an image drawn upside down would fail. A
    // pixel is four floats, hence the 4 * x.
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
        // Limited range at 10 bits puts luma on 64 to 940, a span of 876, and centres chroma on
        // 512 with a span of 896. A neutral level of 0.75 is coded as 64 + 657 = 721, and (721 -
        // 64) / 876 gives 0.75 back.
        const double Y = (q[0] - 64) / 876.0, Cb = (q[1] - 512) / 896.0, Cr = (q[2] - 512) / 896.0;
        const double rgb[3] = {Y + 2 * (1 - kr) * Cr, Y - 2 * kb * (1 - kb) / kg * Cb - 2 * kr * (1 - kr) / kg * Cr,
                               Y + 2 * (1 - kb) * Cb};
        // Each of the eight bars is 8 pixels wide, so bar 3 is sampled at x = 28, in the middle
        // and away from its edges. Row 1 lies in the upper half.
        const float* p = codes.row<float>(1) + 4 * (bar * 8 + 4);
        for (int c = 0; c < 3; ++c) {
            // The tight bound is against the colour the rounded codes stand for, so it measures
            // the rendering alone. The next check is against the colour before rounding and has to
            // allow a whole 10-bit step.
            EXPECT_NEAR(p[c], rgb[c], 2e-5) << bar << " " << c;
            EXPECT_NEAR(p[c], colour[c], 1.0 / 1023) << bar << " " << c;
        }
    }
}

TEST(MediaImage, ACodedPictureKeepsTheCodeValuesAndShowsTheSameLight) {
    using P = ColorPrimaries;
    using T = ColorTransfer;
    const pixel::RenderContext& context = pixel::RenderContext::shared();
    for (const ColorTags& tags : {ColorTags{P::bt709, T::bt709, ColorMatrix::bt709, ColorRange::limited},
                                  ColorTags{P::bt2020, T::bt2020_10, ColorMatrix::bt2020, ColorRange::limited},
                                  ColorTags{P::displayP3, T::srgb, ColorMatrix::bt709, ColorRange::full}}) {
        SCOPED_TRACE(int(tags.primaries));
        const DecodedFrame frame = barsOverBlack(tags, 64, 8);
        ConversionOptions codeValues;
        // Keeps the values encoded with the clip's curve. The engine then has to undo the curve
        // when it draws, whereas the light buffer had that done during conversion.
        codeValues.codeValues = true;
        auto coded = std::make_shared<FloatRGBABuffer>(convertFrame(frame, codeValues));
        auto light = std::make_shared<FloatRGBABuffer>(convertFrame(frame));
        // The code values are the R′G′B′ the Y′CbCr stands for: the bars, within the
        // rounding of their 10-bit codes.
        for (int bar = 0; bar < 8; ++bar)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(coded->pixel(bar * 8 + 4, 1)[c], test::bars75()[bar][c], 1.5 / 1023) << bar << " " << c;
        const std::optional<pixel::Image> image = codedPictureImage(coded);
        ASSERT_TRUE(image);
        // Both routes must carry the same label, or the drawn results below would differ for a
        // reason other than the pixels.
        EXPECT_EQ(image->colorSpace(), pictureImage(light).colorSpace());
        const pixel::Bitmap drawn =
            context.render(*image, image->extent(), pixel::PixelFormat::RGBAf, pixel::ColorSpace::extendedLinearSRGB());
        // One row from each half. The bound is looser than for the code values further down,
        // because here two separate ways of decoding the curve are compared.
        for (int y : {1, 6})
            for (int x = 0; x < 64; x += 3)
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(drawn.row<float>(y)[4 * x + c], light->pixel(x, y)[c], 2e-4) << x << "," << y;
        // Encoded back into the clip's space, the code values return as they were.
        const pixel::Bitmap codes = context.render(*image, image->extent(), pixel::PixelFormat::RGBAf, *image->colorSpace());
        for (int x = 0; x < 64; x += 5)
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(codes.row<float>(1)[4 * x + c], coded->pixel(x, 1)[c], 1e-6) << x;
    }
    // A curve the engine has no form for has no coded picture.
    auto pq = std::make_shared<FloatRGBABuffer>(2, 2);
    // Only the tags matter here: the refusal comes from the curve, whatever the pixels hold.
    pq->sourceColors = {P::bt2020, T::pq};
    EXPECT_FALSE(codedPictureImage(pq));
}

// A frame drawn straight from its rows draws exactly as the coded picture of the
// converted frame: through the colour chain into light and back into its codes, over
// the whole picture and over a part starting at an odd column.
TEST(MediaImage, AFrameDrawnFromItsRowsDrawsAsItsConvertedPicture) {
    using P = ColorPrimaries;
    const pixel::RenderContext& context = pixel::RenderContext::shared();
    // The height is odd and the width isn't a power of two, so full rows and leftovers are both
    // covered when the frame is read directly.
    const ColorTags tags{P::bt2020, ColorTransfer::bt2020_10, ColorMatrix::bt2020, ColorRange::limited};
    const DecodedFrame frame = barsOverBlack(tags, 600, 9);
    ConversionOptions codeValues;
    codeValues.codeValues = true;
    const std::optional<pixel::Image> converted =
        codedPictureImage(std::make_shared<FloatRGBABuffer>(convertFrame(frame, codeValues)));
    const std::optional<pixel::Image> rows = codedFrameImage(frame, {});
    ASSERT_TRUE(converted && rows);
    EXPECT_EQ(rows->colorSpace(), converted->colorSpace());
    EXPECT_EQ(rows->extent(), converted->extent());
    // The smaller part covers rows 2 to 6 and so takes in both bars and black. Each part is drawn
    // in light and in the clip's own codes, making four comparisons.
    for (const pixel::Rect& part : {converted->extent(), pixel::Rect{3, 2, 531, 5}})
        for (const pixel::ColorSpace& space : {pixel::ColorSpace::extendedLinearSRGB(), *converted->colorSpace()}) {
            const pixel::Bitmap a = context.render(*converted, part, pixel::PixelFormat::RGBAf, space);
            const pixel::Bitmap b = context.render(*rows, part, pixel::PixelFormat::RGBAf, space);
            // Bits are compared, not values within a bound, so the two routes may not differ even
            // in the last digit. The 16 is four floats of four bytes, and going row by row leaves
            // any padding out.
            for (int y = 0; y < a.height(); ++y)
                ASSERT_EQ(std::memcmp(a.row<float>(y), b.row<float>(y), std::size_t(a.width()) * 16), 0) << "row " << y;
        }
    // A frame the rows cannot be read from directly has none.
    EXPECT_FALSE(codedFrameImage(frame, ConversionOptions{300, 4}));
}

}  // namespace
}  // namespace kelmo
