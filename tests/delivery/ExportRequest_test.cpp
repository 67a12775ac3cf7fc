/*
 * Checks the values an export request is made of, without touching a file. A size choice is turned
 * into a long edge, the edge is tested or capped by the limits of the format, and the pixel size
 * of the result is predicted from it. The cases are mostly tables that try both sides of a limit.
 */
#include "delivery/ExportRequest.h"
#include "delivery/ExportScope.h"

#include <gtest/gtest.h>

namespace kelmo {
namespace {

TEST(ExportRequest, RawTextsNameEveryCaseAndNothingElse) {
    // Goes there and back for every scope: the label shown is also the raw text that is read.
    for (ExportScope scope : kAllExportScopes) EXPECT_EQ(exportScopeFromRaw(label(scope)), scope);
    EXPECT_EQ(label(ExportScope::entireSet), "Entire set");
    // Matching is exact, so a change of case alone gives nothing. The formats below behave the
    // same way.
    EXPECT_FALSE(exportScopeFromRaw("entire set"));
    EXPECT_EQ(stillFormatFromRaw("16-bit TIFF"), StillFormat::tiff16);
    EXPECT_EQ(stillFormatFromRaw("JPEG"), StillFormat::jpeg);
    EXPECT_FALSE(stillFormatFromRaw("jpeg"));
    EXPECT_EQ(fileExtension(StillFormat::tiff16), "tif");
    EXPECT_EQ(fileExtension(StillFormat::jpeg), "jpg");
    EXPECT_EQ(movieDeliveryFormatFromRaw("mp4"), MovieDeliveryFormat::mp4);
    EXPECT_FALSE(movieDeliveryFormatFromRaw("MP4"));
    EXPECT_EQ(title(MovieDeliveryFormat::mov), "High quality MOV");
    EXPECT_EQ(subtitle(MovieDeliveryFormat::mp4), "H.264 · Stereo AAC");
}

TEST(ExportRequest, CustomTextIsAWholeDecimalNumberOrNothing) {
    struct Case {
        std::string text;
        LongEdge edge;
    };
    // One sign is allowed if digits follow it. Spaces, separators, units and digits of other
    // scripts are not. The largest 64-bit number is read, and one more gives nothing instead of
    // wrapping round.
    const Case cases[] = {
        {"2048", 2048},          {"+2048", 2048},        {" 2048", std::nullopt}, {"2,048", std::nullopt},
        {"2048px", std::nullopt}, {"", std::nullopt},    {"+", std::nullopt},     {"-", std::nullopt},
        {"+-5", std::nullopt},   {"-300", -300},         {"0", 0},                {"2048 ", std::nullopt},
        {"9223372036854775807", INT64_MAX},              {"9223372036854775808", std::nullopt},
        {"12.5", std::nullopt},  {"١٢٨", std::nullopt},
    };
    for (const Case& c : cases) {
        const SizeChoice choice{SizeChoice::kCustom, c.text};
        EXPECT_EQ(choice.longEdge(), c.edge) << '"' << c.text << '"';
        // No edge is also how full size is expressed. Junk in the custom field therefore has to be
        // refused here, or it would pass for a request at full size.
        if (!c.edge) {
            EXPECT_FALSE(isExportableLongEdge(choice, kMaximumLongEdge)) << c.text;
        }
    }
    // The text counts for a custom choice alone. With any other tag it stays behind unread, and a
    // tag such as 3840 is the edge itself.
    EXPECT_EQ((SizeChoice{SizeChoice::kFullSize, "junk"}.longEdge()), std::nullopt);
    EXPECT_EQ((SizeChoice{3840, "junk"}.longEdge()), 3840);
}

TEST(ExportRequest, ClipSizesAreCheckedAgainstTheirFormatsLimit) {
    struct Case {
        MovieDeliveryFormat format;
        std::string text;
        bool valid;
    };
    // The same 2000 is refused for one format and accepted for the other, whose range runs from
    // 128 to 16,384.
    const Case cases[] = {
        {MovieDeliveryFormat::mp4, "2000", false}, {MovieDeliveryFormat::mov, "2000", true},
        {MovieDeliveryFormat::mov, "127", false},  {MovieDeliveryFormat::mov, "128", true},
        {MovieDeliveryFormat::mov, "16384", true}, {MovieDeliveryFormat::mov, "16385", false},
        {MovieDeliveryFormat::mp4, "1920", true},  {MovieDeliveryFormat::mp4, "1921", false},
        {MovieDeliveryFormat::mp4, "-1920", false},
    };
    for (const Case& c : cases) {
        MovieDeliverySettings settings;
        settings.format = c.format;
        // Writes into the size that belongs to the current format, so the format has to be set
        // first.
        settings.activeSize() = {SizeChoice::kCustom, c.text};
        EXPECT_EQ(settings.isValid(), c.valid) << rawValue(c.format) << ' ' << c.text;
    }
    for (MovieDeliveryFormat format : kAllMovieDeliveryFormats) {
        MovieDeliverySettings settings;
        settings.format = format;
        settings.activeSize() = {SizeChoice::kFullSize, "junk"};
        EXPECT_TRUE(settings.isValid());
    }
}

TEST(ExportRequest, EachClipFormatKeepsItsOwnSize) {
    MovieDeliverySettings settings;
    EXPECT_EQ(settings.activeSize(), (SizeChoice{0, "1920"}));
    // Still the starting format, so this goes to the MOV size. Switching to MP4 and back finds it
    // unchanged.
    settings.activeSize() = {1280, "1920"};
    settings.format = MovieDeliveryFormat::mp4;
    EXPECT_EQ(settings.activeSize(), (SizeChoice{1920, "1080"}));
    // Changes the tag through the returned reference, which mp4Size shows further down.
    settings.activeSize().tag = 720;
    settings.format = MovieDeliveryFormat::mov;
    EXPECT_EQ(settings.activeSize(), (SizeChoice{1280, "1920"}));
    EXPECT_EQ(settings.mp4Size.tag, 720);
    EXPECT_EQ(initialPhotoSize(), (SizeChoice{0, "2048"}));
}

TEST(ExportRequest, ShareMP4AlwaysHasALongEdgeOfAtMost1920) {
    struct Case {
        LongEdge in;
        MovieDeliveryFormat format;
        LongEdge out;
    };
    // For MP4 a missing edge becomes 1920, as full size could exceed the limit. The value is
    // capped but not raised: 100 passes through, although it is below the smallest edge a request
    // may have.
    const Case cases[] = {
        {std::nullopt, MovieDeliveryFormat::mp4, 1920}, {3840, MovieDeliveryFormat::mp4, 1920},
        {1920, MovieDeliveryFormat::mp4, 1920},         {1280, MovieDeliveryFormat::mp4, 1280},
        {100, MovieDeliveryFormat::mp4, 100},           {std::nullopt, MovieDeliveryFormat::mov, std::nullopt},
        {3840, MovieDeliveryFormat::mov, 3840},
    };
    for (const Case& c : cases) EXPECT_EQ(clampLongEdge(c.in, c.format), c.out);
}

TEST(ExportRequest, PhotoSizesRoundHalvesAwayFromZeroAndNeverEnlarge) {
    struct Case {
        double width, height;
        LongEdge edge;
        double outWidth, outHeight;
    };
    // The long side takes the edge and the other follows in proportion: 4000 × 2048 / 6000 =
    // 1365.33. Sides of 2.5 would round to 3, which is more than the source has, so they stay at
    // 2. A side that is zero, negative or not finite makes both results 0.
    const Case cases[] = {
        {6000, 4000, 2048, 2048, 1365},  // 1365.33 goes down
        {6000, 4000, 8000, 6000, 4000},
        {6000, 4000, std::nullopt, 6000, 4000},
        {3000, 2000, 1000, 1000, 667},   // 666.67 goes up
        {1, 10000, 128, 1, 128},         // a side never drops below 1
        {4000, 3000, 2048, 2048, 1536},
        {3, 1, 2, 2, 1},                 // 0.667 rounds to 1
        {4, 1, 2, 2, 1},                 // 0.5 rounds away from zero
        {2.5, 2.5, std::nullopt, 2, 2},  // never more than the side rounded down
        {0, 100, 128, 0, 0},
        {100, -1, 128, 0, 0},
        {INFINITY, 100, 128, 0, 0},
        {NAN, 100, 128, 0, 0},
    };
    for (const Case& c : cases) {
        const Engine::PixelSize size = stillOutputSize(c.width, c.height, c.edge);
        EXPECT_EQ(size.width, c.outWidth) << c.width << "×" << c.height;
        EXPECT_EQ(size.height, c.outHeight) << c.width << "×" << c.height;
    }
}

TEST(ExportRequest, OutputSizePredictsFromTheCropAndTheKind) {
    Frame photo{Url::fromFilePath("/shots/IMG_1.CR3")};
    // A photo's edge, then a clip's, then the clip format. The photo below takes 2048 and the clip
    // 1280.
    const ExportSizing sizing{2048, 1280, MovieDeliveryFormat::mp4};
    EXPECT_EQ(outputSize(photo, sizing, 6000, 4000), (Engine::PixelSize{2048, 1365}));

    Framing square;
    // A square crop of 6000 × 4000 is 4000 × 4000, which the edge then brings down to 2048.
    square.aspect = 1;
    photo.grade.crop = square;
    EXPECT_EQ(outputSize(photo, sizing, 6000, 4000), (Engine::PixelSize{2048, 2048}));
    // The zoom divides the crop's side: 4000 / 4 = 1000, already below 2048.
    photo.grade.crop->zoom = 4;  // a 1000 × 1000 crop is not enlarged
    EXPECT_EQ(outputSize(photo, sizing, 6000, 4000), (Engine::PixelSize{1000, 1000}));

    const Frame clip{Url::fromFilePath("/shots/clip.MOV")};
    // The prediction has to agree with the size the movie code works out for itself, or a person
    // would be shown one size and get another.
    EXPECT_EQ(outputSize(clip, sizing, 3840, 2160), Engine::movieSize(1280, true, 3840, 2160));
    EXPECT_EQ(outputSize(clip, {std::nullopt, std::nullopt, MovieDeliveryFormat::mov}, 3840, 2160),
              (Engine::PixelSize{3840, 2160}));
}

}  // namespace
}  // namespace kelmo
