/*
 * Verifies the conversion of decoded Y′CbCr frames into float RGBA pictures in linear light with
 * sRGB primaries. Most tests build a frame in memory: makeFrame turns a colour function into plane
 * data for one of the layouts, convertFrame converts it, and expectBars or a formula written out
 * in the test judges the result. Others hold two routes to the same picture against each other,
 * such as FrameRows against whole frames, or turning while converting against orientPicture
 * afterwards. The last tests start from files and go through MediaAsset and FrameReader before
 * converting.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "platform/media/ColorMath.h"
#include "platform/media/FrameConversion.h"
#include "platform/media/FrameReader.h"
#include "platform/media/MediaAsset.h"
#include "support/BoxWriter.h"
#include "support/SyntheticClip.h"

namespace kelmo {
namespace {

using test::bars75;

// How makeFrame has to pack its samples for one pixel format. The fields must agree with the
// format, because they alone decide the size and byte order of the planes handed over.
struct Layout {
    FramePixelFormat format;
    int bits;
    // Chroma subsampling as powers of two: 1, 1 is 4:2:0, 1, 0 is 4:2:2 and 0, 0 is 4:4:4.
    int shiftX, shiftY;
    bool interleaved;  // Cb and Cr in one plane
    bool highBits;     // samples in the high bits of 16-bit words
    const char* name;
};

// The order matters, since tests pick entries by index: 0, 2, 3, 5 and 6 are used directly, and
// the run-by-run test takes the first six as the layouts with separate Cb and Cr planes.
const Layout kLayouts[] = {
    {FramePixelFormat::yuv420p, 8, 1, 1, false, false, "yuv420p"},
    {FramePixelFormat::yuv422p, 8, 1, 0, false, false, "yuv422p"},
    {FramePixelFormat::yuv444p, 8, 0, 0, false, false, "yuv444p"},
    {FramePixelFormat::yuv420p10, 10, 1, 1, false, false, "yuv420p10"},
    {FramePixelFormat::yuv422p10, 10, 1, 0, false, false, "yuv422p10"},
    {FramePixelFormat::yuv444p10, 10, 0, 0, false, false, "yuv444p10"},
    {FramePixelFormat::nv12, 8, 1, 1, true, false, "nv12"},
    {FramePixelFormat::p010, 10, 1, 1, true, true, "p010"},
};

// A picture in `layout` whose Y′CbCr codes come from `colour(x, y)` (non-linear R′G′B′).
template <typename Colour>
DecodedFrame makeFrame(const Layout& layout, int width, int height, const ColorTags& tags, Colour colour) {
    // Chroma sizes round up, so an odd edge still has a chroma sample: a width of 1101 at shift 1
    // gives 551 columns. The last of them, 550, reads its colour at x = 1100, still inside the
    // picture.
    const int cw = (width + (1 << layout.shiftX) - 1) >> layout.shiftX;
    const int ch = (height + (1 << layout.shiftY) - 1) >> layout.shiftY;
    const bool wide = layout.bits > 8;
    const int bytes = wide ? 2 : 1;
    std::vector<std::uint8_t> y(static_cast<std::size_t>(width) * height * bytes);
    std::vector<std::uint8_t> cb(static_cast<std::size_t>(cw) * ch * bytes), cr(cb.size());
    std::vector<std::uint8_t> cbcr(cb.size() * 2);
    // Takes an index in samples, not bytes. Wide samples are written low byte first; with highBits
    // the 10-bit code 940 becomes 60160, stored as the bytes 0x00 and 0xEB.
    auto put = [&](std::vector<std::uint8_t>& plane, std::size_t index, int value) {
        if (layout.highBits) value <<= 6;
        if (wide) {
            plane[2 * index] = static_cast<std::uint8_t>(value & 0xFF);
            plane[2 * index + 1] = static_cast<std::uint8_t>(value >> 8);
        } else {
            plane[index] = static_cast<std::uint8_t>(value);
        }
    };
    // Encodes with the matrix and range of the frame's own tags, so a conversion that ignored
    // either tag would not get the colours back.
    auto codes = [&](int x, int yy) {
        const auto c = colour(x, yy);
        return test::yuvCodes(c[0], c[1], c[2], tags.matrix, tags.range, layout.bits);
    };
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) put(y, static_cast<std::size_t>(j) * width + i, codes(i, j)[0]);
    for (int j = 0; j < ch; ++j)
        for (int i = 0; i < cw; ++i) {
            // A chroma sample takes the colour of the top-left pixel of its block instead of an
            // average. Colours that change within a block therefore do not survive subsampling,
            // which is why bars are judged at their centres.
            const auto c = codes(i << layout.shiftX, j << layout.shiftY);
            const std::size_t at = static_cast<std::size_t>(j) * cw + i;
            // Both chroma arrangements are filled whatever the layout; the branch below picks the
            // one the format needs.
            put(cb, at, c[1]);
            put(cr, at, c[2]);
            put(cbcr, 2 * at, c[1]);
            put(cbcr, 2 * at + 1, c[2]);
        }
    if (layout.interleaved) {
        const DecodedFrame::Source planes[] = {{y.data(), 0}, {cbcr.data(), 0}};
        return DecodedFrame::fromPlanes(layout.format, width, height, planes, tags);
    }
    const DecodedFrame::Source planes[] = {{y.data(), 0}, {cb.data(), 0}, {cr.data(), 0}};
    return DecodedFrame::fromPlanes(layout.format, width, height, planes, tags);
}

// The bars are vertical, so y is ignored. The width is captured by value, which lets the function
// outlive this call; it must equal the width of the frame being made.
auto barColour(int width) {
    return [width](int x, int) { return bars75()[test::barAt(x, width)]; };
}

// Each bar's centre, encoded back with the Rec. 709 curve, is the bar's colour.
void expectBars(const FloatRGBABuffer& picture, double tolerance, const std::string& what) {
    const int y = picture.height() / 2;
    for (int bar = 0; bar < 8; ++bar) {
        // At a width of 128 the centres are 8, 24 and so on up to 120. Staying at the centre keeps
        // chroma subsampling and scaling, which blend neighbouring bars at their edges, out of the
        // result.
        const int x = (2 * bar + 1) * picture.width() / 16;
        const float* p = picture.pixel(x, y);
        // The picture holds linear light while the bars are given as non-linear values, so the
        // tolerance applies after encoding, in steps of the signal. This works for frames tagged
        // with BT.709 primaries, where no change of primaries alters the bars.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(ColorMath::encode(ColorTransfer::bt709, p[c]), bars75()[bar][c], tolerance)
                << what << " bar " << bar << " channel " << c;
        // These frames carry no alpha plane, so alpha has to be exactly 1, with no rounding
        // allowed.
        EXPECT_EQ(p[3], 1.0f);
    }
}

// Runs 8 layouts by 3 matrices by 2 ranges, 48 frames in all. Primaries and transfer stay at
// BT.709 so that one set of expected colours fits every combination.
TEST(FrameConversion, BarsMatchForEveryLayoutMatrixAndRange) {
    const ColorMatrix matrices[] = {ColorMatrix::bt601, ColorMatrix::bt709, ColorMatrix::bt2020};
    const ColorRange ranges[] = {ColorRange::limited, ColorRange::full};
    for (const Layout& layout : kLayouts)
        for (ColorMatrix matrix : matrices)
            for (ColorRange range : ranges) {
                const ColorTags tags{ColorPrimaries::bt709, ColorTransfer::bt709, matrix, range};
                const DecodedFrame frame = makeFrame(layout, 128, 16, tags, barColour(128));
                const FloatRGBABuffer picture = convertFrame(frame);
                ASSERT_EQ(picture.width(), 128);
                ASSERT_EQ(picture.height(), 16);
                EXPECT_EQ(picture.sourceColors, tags);
                // 10-bit codes hold the bars to well within 1/255; 8-bit codes are
                // themselves rounded by up to half a step of Y′, Cb and Cr at once.
                expectBars(picture, (layout.bits > 8 ? 1.0 : 1.5) / 255,
                           std::string(layout.name) + " matrix " + std::to_string(int(matrix)) + " range " +
                               std::to_string(int(range)));
            }
}

TEST(FrameConversion, DecodesTheTransferToLinearLight) {
    const ColorTags tags{ColorPrimaries::bt709, ColorTransfer::bt709, ColorMatrix::bt709, ColorRange::limited};
    // The 10-bit 4:4:4 layout keeps rounding small. With 128 columns, x = 8 is the centre of the
    // white bar and x = 120 that of the black one.
    const FloatRGBABuffer picture = convertFrame(makeFrame(kLayouts[5], 128, 4, tags, barColour(128)));
    // 75 % white: ((0.75 + 0.099) / 1.099)^(1 / 0.45).
    EXPECT_NEAR(picture.pixel(8, 2)[1], 0.5635, 1e-3);
    EXPECT_NEAR(picture.pixel(120, 2)[1], 0.0, 1e-6);

    const ColorTags srgb{ColorPrimaries::bt709, ColorTransfer::srgb, ColorMatrix::bt709, ColorRange::full};
    const FloatRGBABuffer grey =
        convertFrame(makeFrame(kLayouts[2], 8, 2, srgb, [](int, int) { return std::array<double, 3>{.5, .5, .5}; }));
    // sRGB decodes 0.5 to 0.2140. In 8 bits full range 0.5 falls between the codes 127 and 128,
    // which decode to about 0.2122 and 0.2159, so the tolerance has to admit either.
    EXPECT_NEAR(grey.pixel(3, 1)[0], 0.2140, 2e-3);
}

TEST(FrameConversion, KeepsValuesOutsideTheNominalRange) {
    // Limited-range codes below black and above white.
    const ColorTags tags{ColorPrimaries::bt709, ColorTransfer::bt709, ColorMatrix::bt709, ColorRange::limited};
    // Chroma at 128 is neutral, which makes R, G and B all equal to the scaled luma.
    std::vector<std::uint8_t> y(16 * 2), cb(16 * 2, 128), cr(16 * 2, 128);
    // Fills both rows alike: code 4 in the left half, 250 in the right.
    for (int i = 0; i < 16; ++i) y[i] = y[16 + i] = i < 8 ? 4 : 250;
    const DecodedFrame::Source planes[] = {{y.data(), 0}, {cb.data(), 0}, {cr.data(), 0}};
    const FloatRGBABuffer picture =
        convertFrame(DecodedFrame::fromPlanes(FramePixelFormat::yuv444p, 16, 2, planes, tags));
    // Limited range maps 16 to 0 and 235 to 1, so 4 becomes about -0.055 and 250 about 1.068.
    // Clamping anywhere in the conversion would fail the checks on the sign and on exceeding 1.
    const double below = (4 - 16) / 219.0, above = (250 - 16) / 219.0;
    EXPECT_NEAR(picture.pixel(2, 0)[0], ColorMath::decode(ColorTransfer::bt709, below), 1e-5);
    EXPECT_LT(picture.pixel(2, 0)[0], 0.0f);
    EXPECT_NEAR(picture.pixel(12, 1)[2], ColorMath::decode(ColorTransfer::bt709, above), 1e-4);
    EXPECT_GT(picture.pixel(12, 1)[2], 1.0f);
}

TEST(FrameConversion, ConvertsWidePrimariesToTheWorkingPrimaries) {
    // With a linear transfer the codes are light already, so pure red shows the change of
    // primaries by itself.
    const ColorTags p3{ColorPrimaries::displayP3, ColorTransfer::linear, ColorMatrix::bt709, ColorRange::full};
    const FloatRGBABuffer red =
        convertFrame(makeFrame(kLayouts[5], 8, 2, p3, [](int, int) { return std::array<double, 3>{1, 0, 0}; }));
    // The first column of the P3-D65 to sRGB matrix: out of gamut, kept.
    EXPECT_NEAR(red.pixel(4, 1)[0], 1.2249, 2e-3);
    EXPECT_NEAR(red.pixel(4, 1)[1], -0.0420, 2e-3);
    EXPECT_NEAR(red.pixel(4, 1)[2], -0.0197, 2e-3);

    // The matrix is stored row by row: m[1] is what BT.2020 green adds to sRGB red, and m[4] what
    // it adds to sRGB green. A row that sums to 1 keeps equal inputs equal, which is the check on
    // white.
    const ColorMatrix3 m = ColorMath::toLinearSRGB(ColorPrimaries::bt2020);
    EXPECT_NEAR(m[0], 1.6605, 1e-3);
    EXPECT_NEAR(m[1], -0.5876, 1e-3);
    EXPECT_NEAR(m[4], 1.1329, 1e-3);
    // White stays white.
    for (int row = 0; row < 3; ++row) EXPECT_NEAR(m[3 * row] + m[3 * row + 1] + m[3 * row + 2], 1.0, 1e-4);
}

// The vectorised table path agrees with the exact curves on arbitrary codes, for
// every curve and row lengths that are not a multiple of the vector width.
TEST(FrameConversion, AgreesWithExactArithmeticOnRandomCodes) {
    const ColorTransfer transfers[] = {ColorTransfer::bt709, ColorTransfer::srgb, ColorTransfer::pq,
                                       ColorTransfer::hlg,   ColorTransfer::linear, ColorTransfer::gamma22};
    // A fixed seed gives the same codes on each run with the same standard library, so a failure
    // can be repeated.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> code(0, 1023);
    // 37 pixels leave a remainder of 1 after groups of 4 and of 5 after groups of 8 or 16, so the
    // end of a row is covered too.
    const int width = 37, height = 5;
    for (ColorTransfer transfer : transfers) {
        std::vector<std::uint16_t> y(width * height), cb(y.size()), cr(y.size());
        // Codes span all 10 bits, beyond the nominal limits, and the three planes are independent.
        // Many pixels thus have R′G′B′ values below 0 or above 1, where the curves must still
        // agree.
        for (std::size_t i = 0; i < y.size(); ++i) y[i] = code(random), cb[i] = code(random), cr[i] = code(random);
        const ColorTags tags{ColorPrimaries::bt2020, transfer, ColorMatrix::bt2020, ColorRange::limited};
        const DecodedFrame::Source planes[] = {{y.data(), 0}, {cb.data(), 0}, {cr.data(), 0}};
        const FloatRGBABuffer picture =
            convertFrame(DecodedFrame::fromPlanes(FramePixelFormat::yuv444p10, width, height, planes, tags));
        const ColorMatrix3 toSRGB = ColorMath::toLinearSRGB(ColorPrimaries::bt2020);
        // Kr and Kb are the shares of red and blue in luma; green has the rest, as the three sum
        // to 1.
        const auto [kr, kb] = ColorMath::lumaCoefficients(ColorMatrix::bt2020);
        const double kg = 1 - kr - kb;
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i) {
                const std::size_t at = static_cast<std::size_t>(j) * width + i;
                // In 10-bit limited range luma runs from 64 to 940, a span of 876, and chroma
                // spans 896 around 512, which gives -0.5 to 0.5.
                const double Y = (y[at] - 64) / 876.0, Cb = (cb[at] - 512) / 896.0, Cr = (cr[at] - 512) / 896.0;
                // Solves the luma equation for R′, G′ and B′: Cr restores red, Cb restores blue,
                // and green is what remains of Y. With Cb = Cr = 0 all three equal Y.
                const double rgb[3] = {Y + 2 * (1 - kr) * Cr, Y - 2 * kb * (1 - kb) / kg * Cb - 2 * kr * (1 - kr) / kg * Cr,
                                       Y + 2 * (1 - kb) * Cb};
                double lin[3];
                // The curve is undone before the change of primaries, because the 3x3 matrix is
                // valid only for linear light.
                for (int c = 0; c < 3; ++c) lin[c] = ColorMath::decode(transfer, rgb[c]);
                for (int c = 0; c < 3; ++c) {
                    const double expected = toSRGB[3 * c] * lin[0] + toSRGB[3 * c + 1] * lin[1] + toSRGB[3 * c + 2] * lin[2];
                    const double got = picture.pixel(i, j)[c];
                    // The tolerance is absolute up to 1 and relative above it. PQ reaches about 49
                    // at full code, where a fixed 2e-5 would ask for more than float arithmetic
                    // can be expected to hold.
                    EXPECT_NEAR(got, expected, 2e-5 * std::max(1.0, std::fabs(expected)))
                        << "transfer " << int(transfer) << " at " << i << "," << j << " channel " << c;
                }
            }
    }
}

TEST(FrameConversion, TransferCurvesInvertEachOther) {
    const ColorTransfer transfers[] = {ColorTransfer::bt709, ColorTransfer::srgb,    ColorTransfer::pq,
                                       ColorTransfer::hlg,   ColorTransfer::gamma22, ColorTransfer::gamma28,
                                       ColorTransfer::smpte240m, ColorTransfer::linear, ColorTransfer::st428};
    // Starts below 0 and goes past 1, so the curves have to be invertible outside the nominal
    // range as well.
    for (ColorTransfer t : transfers)
        for (double v = -0.25; v <= 1.25; v += 0.01)
            // PQ's code for zero light is c1^m2 (7.3e-7), not zero.
            EXPECT_NEAR(ColorMath::encode(t, ColorMath::decode(t, v)), v, 1e-6) << int(t) << " at " << v;
    // Reference white of the HDR curves is 1.0.
    EXPECT_NEAR(ColorMath::decode(ColorTransfer::hlg, 0.75), 1.0, 1e-12);
    // PQ is absolute, so its reference white is reached by encoding 1.0 first and decoding the
    // result.
    EXPECT_NEAR(ColorMath::decode(ColorTransfer::pq, ColorMath::encode(ColorTransfer::pq, 1.0)), 1.0, 1e-12);
    EXPECT_NEAR(ColorMath::encode(ColorTransfer::pq, 1.0), 0.5806, 1e-3);  // 203 cd/m²
    // Full code stands for 10000 cd/m². With 203 cd/m² as 1.0, that is about 49.26.
    EXPECT_NEAR(ColorMath::decode(ColorTransfer::pq, 1.0), 10000.0 / 203, 1e-6);
}

// Converted a run at a time, every pixel of a frame gets the very value convertFrame
// gives it, whatever the run: rows in the renderer's runs, short runs at odd places,
// runs ending at the row's end; for 8- and 10-bit 4:2:0, 4:2:2 and 4:4:4, with the
// clip's code values kept or decoded to light, and a width no vector length divides.
TEST(FrameConversion, RowsConvertedRunByRunGiveTheWholeFramesValues) {
    // BT.2020 primaries differ from the working ones, so the comparison in light also covers the
    // step between primaries.
    const ColorTags tags{ColorPrimaries::bt2020, ColorTransfer::bt709, ColorMatrix::bt709, ColorRange::limited};
    // Both sizes are odd, so with 4:2:0 the last chroma column and the last chroma row serve a
    // single pixel column and row.
    const int width = 1101, height = 5;
    const auto colour = [](int x, int y) {
        // Swings from -0.05 to 1.05, slightly outside the nominal range. The three frequencies
        // make red change slowly, green about every 20 pixels and blue about every 3, so a sample
        // taken from the wrong column shows up.
        const auto wave = [&](double f) { return 0.5 + 0.55 * std::sin(f * x + 1.7 * y); };
        return std::array<double, 3>{wave(0.013), wave(0.31), wave(2.1)};
    };
    struct Run {
        int x, n;
    };
    // The first three runs cover the row: 512 + 512 + 77 = 1101. Of the others, {3, 5} starts in
    // the middle of a chroma pair, {509, 7} crosses 512, {1090, 11} ends at the row's end, {17, 1}
    // is a single pixel and the last is a whole row.
    const Run runs[] = {{0, 512}, {512, 512}, {1024, 77}, {3, 5}, {509, 7}, {1090, 11}, {17, 1}, {0, width}};
    for (int l = 0; l < 6; ++l)
        for (const bool codes : {false, true}) {
            SCOPED_TRACE(std::string(kLayouts[l].name) + (codes ? " codes" : " light"));
            const DecodedFrame frame = makeFrame(kLayouts[l], width, height, tags, colour);
            ConversionOptions options;
            options.codeValues = codes;
            const FloatRGBABuffer whole = convertFrame(frame, options);
            const std::shared_ptr<const FrameRows> rows = FrameRows::make(frame, options);
            ASSERT_TRUE(rows);
            ASSERT_EQ(rows->width(), width);
            ASSERT_EQ(rows->height(), height);
            // Sized for the longest run, the whole row. The results of a run start at index 0 of
            // these buffers, not at the run's x.
            std::vector<float> r(width), g(width), b(width);
            for (int y = 0; y < height; ++y)
                for (const Run& run : runs) {
                    rows->convert(run.x, y, run.n, r.data(), g.data(), b.data());
                    for (int i = 0; i < run.n; ++i) {
                        const float* p = whole.pixel(run.x + i, y);
                        // Equality is exact on purpose: the same frame may be converted by either
                        // route, and a tolerance would hide a difference between them. ASSERT ends
                        // the test at the first mismatch instead of reporting thousands of pixels.
                        ASSERT_EQ(r[i], p[0]) << run.x + i << "," << y;
                        ASSERT_EQ(g[i], p[1]) << run.x + i << "," << y;
                        ASSERT_EQ(b[i], p[2]) << run.x + i << "," << y;
                    }
                }
        }
    // Frames that need scaling, turning or a layout read otherwise have no rows.
    const DecodedFrame frame = makeFrame(kLayouts[3], 64, 8, tags, colour);
    // This layout did get rows above, so the refusals here and for the turned options come from
    // the options alone. The last check is the opposite: default options with interleaved chroma.
    EXPECT_FALSE(FrameRows::make(frame, ConversionOptions{32, 4}));
    ConversionOptions turned;
    turned.orientation = TrackTransform::quarterTurns(1);
    EXPECT_FALSE(FrameRows::make(frame, turned));
    EXPECT_FALSE(FrameRows::make(makeFrame(kLayouts[6], 64, 8, tags, colour)));
}

TEST(FrameConversion, ScalesToTheRequestedSize) {
    const ColorTags tags{ColorPrimaries::bt709, ColorTransfer::bt709, ColorMatrix::bt709, ColorRange::limited};
    const DecodedFrame frame = makeFrame(kLayouts[3], 256, 32, tags, barColour(256));
    struct Case {
        // The first two values are an exact size and the next two upper bounds; 0 leaves a value
        // open. For 256x32, a bound of 128x128 scales by the smaller of 0.5 and 4, giving 128x16.
        ConversionOptions options;
        int width, height;
    };
    const Case cases[] = {
        {{0, 0, 128, 128}, 128, 16},  // fits the bound, aspect kept
        {{0, 0, 0, 16}, 128, 16},
        {{0, 0, 1000, 1000}, 256, 32},  // never enlarged
        {{96, 20}, 96, 20},            // an exact size
    };
    for (const Case& c : cases) {
        const FloatRGBABuffer picture = convertFrame(frame, c.options);
        EXPECT_EQ(picture.width(), c.width);
        EXPECT_EQ(picture.height(), c.height);
        // Scaling blends pixels, so the tolerance is a little wider. At a width of 96 a bar is
        // still 12 pixels wide and is read at its centre, at 6, 18 and so on.
        expectBars(picture, 2.0 / 255, "scaled to " + std::to_string(c.width));
    }
}

TEST(FrameConversion, OrientationTurnsAndMirrorsThePicture) {
    // Every pixel stores its own x and y, so wherever it lands it tells where it came from. The
    // sides differ, so a turn that failed to swap them would be noticed.
    FloatRGBABuffer picture(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            float* p = picture.row(y) + 4 * x;
            p[0] = float(x), p[1] = float(y), p[2] = 0, p[3] = 1;
        }
    const TrackTransform mirror{-1, 0, 0, 1, 0, 0};
    for (int turns = 0; turns < 4; ++turns)
        for (bool mirrored : {false, true}) {
            // Four turns, with and without the mirror, make all eight ways to lay a rectangle on
            // the pixel grid.
            const TrackTransform t =
                mirrored ? mirror.then(TrackTransform::quarterTurns(turns)) : TrackTransform::quarterTurns(turns);
            const FloatRGBABuffer out = orientPicture(picture, t);
            // These transforms have no offset, so the result may lie at negative coordinates; its
            // bounds give the size and the origin to subtract.
            const MediaRect bounds = t.apply(MediaRect{0, 0, 3, 2});
            ASSERT_EQ(out.width(), int(bounds.width));
            ASSERT_EQ(out.height(), int(bounds.height));
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x) {
                    double X, Y;
                    // Maps the centre of a pixel, as a corner would fall on the border between
                    // two. For the plain mirror, x = 0 goes from 0.5 to -0.5; less the bounds' x
                    // of -3 that is 2.5, hence column 2.
                    t.apply(x + 0.5, y + 0.5, X, Y);
                    const float* p = out.pixel(int(std::floor(X - bounds.x)), int(std::floor(Y - bounds.y)));
                    EXPECT_EQ(p[0], float(x)) << turns << mirrored;
                    EXPECT_EQ(p[1], float(y)) << turns << mirrored;
                }
        }
    // The conversion applies it after decoding.
    const ColorTags tags{ColorPrimaries::bt709, ColorTransfer::bt709, ColorMatrix::bt709, ColorRange::limited};
    const DecodedFrame frame = makeFrame(kLayouts[0], 128, 16, tags, barColour(128));
    ConversionOptions turned;
    turned.orientation = TrackTransform::quarterTurns(1);
    // The 16-column bars become bands 16 rows high, so row 4 lies in bar 0 and row 124 in bar 7.
    const FloatRGBABuffer upright = convertFrame(frame, turned);
    EXPECT_EQ(upright.width(), 16);
    EXPECT_EQ(upright.height(), 128);
    // White (bar 0) is now at the top, black (bar 7) at the bottom.
    EXPECT_NEAR(upright.pixel(8, 4)[1], ColorMath::decode(ColorTransfer::bt709, 0.75), 4e-3);
    EXPECT_NEAR(upright.pixel(8, 124)[1], 0.0, 1e-6);
}

// Turned while converting, the picture is the upright conversion turned afterwards,
// value for value, and it is written into the caller's storage again and again.
TEST(FrameConversion, TurnsWhileConvertingIntoTheCallersStorage) {
    const ColorTags tags{ColorPrimaries::bt709, ColorTransfer::bt709, ColorMatrix::bt709, ColorRange::limited};
    // Wide enough for rows to be converted in several bands, the last one short.
    const int width = 1030, height = 71;
    // Red grows with x, green with y, and blue repeats a pattern of eleven levels, so pixels put
    // in the wrong place or order change the values.
    const DecodedFrame frame = makeFrame(kLayouts[3], width, height, tags, [&](int x, int y) {
        return std::array<double, 3>{double(x) / (width - 1), double(y) / (height - 1), double((x * 7 + y * 3) % 11) / 10};
    });
    const FloatRGBABuffer upright = convertFrame(frame);
    const TrackTransform mirror{-1, 0, 0, 1, 0, 0};
    std::vector<TrackTransform> transforms;
    for (int turns = 0; turns < 4; ++turns) {
        transforms.push_back(TrackTransform::quarterTurns(turns));
        transforms.push_back(mirror.then(TrackTransform::quarterTurns(turns)));
    }
    transforms.push_back({0, 1, -1, 0, double(height), 0});  // as a phone stores it, moved into view
    // One buffer serves all transforms, so it is reused while the result switches between 1030x71
    // and 71x1030 and still holds the previous picture.
    FloatRGBABuffer into;
    for (const TrackTransform& t : transforms) {
        const std::string what = std::to_string(t.a) + " " + std::to_string(t.b) + " " + std::to_string(t.c) + " " +
                                 std::to_string(t.d) + " " + std::to_string(t.tx);
        ConversionOptions options;
        options.orientation = t;
        convertFrame(frame, into, options);
        // The next frame of the clip goes where this one went.
        const float* storage = into.data();
        convertFrame(frame, into, options);
        EXPECT_EQ(into.data(), storage) << what;
        const FloatRGBABuffer expected = orientPicture(upright, t);
        ASSERT_EQ(into.width(), expected.width()) << what;
        ASSERT_EQ(into.height(), expected.height()) << what;
        int differing = 0;
        // Compares rows bit for bit, 16 bytes for the four floats of a pixel, and counts the rows
        // that differ. Going row by row leaves any padding between rows out of it.
        for (int y = 0; y < into.height(); ++y)
            differing += std::memcmp(into.row(y), expected.row(y), std::size_t(into.width()) * 16) != 0;
        EXPECT_EQ(differing, 0) << what;
        // The frame's time has to arrive with the pixels, also when the buffer is reused.
        EXPECT_EQ(into.time, frame.time()) << what;
    }
}

// Lossless clips through the whole reading path: demuxing, decoding, conversion.
TEST(FrameConversion, LosslessClipsDecodeToExactBars) {
    struct Case {
        FramePixelFormat pixels;
        ColorTags tags;
    };
    const Case cases[] = {
        {FramePixelFormat::yuv420p, {ColorPrimaries::bt709, ColorTransfer::bt709, ColorMatrix::bt709, ColorRange::limited}},
        {FramePixelFormat::yuv444p10, {ColorPrimaries::bt709, ColorTransfer::bt709, ColorMatrix::bt709, ColorRange::limited}},
        {FramePixelFormat::yuv422p10, {ColorPrimaries::bt709, ColorTransfer::bt709, ColorMatrix::bt2020, ColorRange::limited}},
        {FramePixelFormat::yuv444p, {ColorPrimaries::bt709, ColorTransfer::bt709, ColorMatrix::bt601, ColorRange::full}},
    };
    test::ScratchFolder folder;
    for (const Case& c : cases) {
        test::ClipOptions o;
        // A lossless codec adds no error of its own, so the tolerances used for frames built in
        // memory apply here too.
        o.codec = test::ClipCodec::h264Lossless;
        o.pattern = test::ClipPattern::bars75;
        o.pixels = c.pixels;
        o.colors = c.tags;
        o.width = 256;
        o.height = 64;
        o.frames = 3;
        // Each case writes the same file name again. The asset and reader of the previous case are
        // local to the loop body, so they are gone by then.
        test::writeSyntheticClip(folder.pathOf("bars.mov"), o);
        const MediaAsset asset = MediaAsset::open(folder.urlOf("bars.mov"));
        // The tags are checked twice, on the track and below on the decoded frame, because the
        // conversion relies on those of the frame.
        EXPECT_EQ(asset.firstVideoTrack()->colors, c.tags);
        FrameReader reader(asset, *asset.firstVideoTrack());
        const DecodedFrame frame = reader.frameAt(MediaTime::fromSeconds(0.05));
        EXPECT_EQ(frame.colors(), c.tags);
        expectBars(convertFrame(frame), (frame.bitDepth() > 8 ? 1.0 : 1.5) / 255, "clip " + std::to_string(int(c.pixels)));
    }
}

// There is no reference picture for these files, so only broad limits are checked: values must be
// finite and near the nominal range, with room for colours outside the gamut.
TEST(FrameConversion, RealClipsConvertToPlausibleLinearLight) {
    for (const char* file : {"file-type_fixture-mjpeg.mov", "nom-exif_meta.mov", "exiv2_small_video.mp4"}) {
        SCOPED_TRACE(file);
        const MediaAsset asset = MediaAsset::open(Url::fromFilePath(std::string(KELMO_TEST_DATA "/video/") + file));
        FrameReader reader(asset, *asset.firstVideoTrack());
        const FloatRGBABuffer picture = convertFrame(reader.frameAt(MediaTime::zero()));
        double sum = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                for (int c = 0; c < 3; ++c) {
                    const float v = picture.pixel(x, y)[c];
                    ASSERT_TRUE(std::isfinite(v));
                    ASSERT_GT(v, -0.5f);
                    ASSERT_LT(v, 2.0f);
                    sum += v;
                }
        // Averages the three colour channels and leaves alpha out. The limits rule out a picture
        // that is practically all black or all white, which the checks per pixel would let
        // through.
        const double mean = sum / (3.0 * picture.width() * picture.height());
        EXPECT_GT(mean, 0.005);
        EXPECT_LT(mean, 0.9);
    }
}

}  // namespace
}  // namespace kelmo
