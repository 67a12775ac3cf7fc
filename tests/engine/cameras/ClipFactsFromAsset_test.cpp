/*
 * Turns movie files into clip facts with clipFacts and checks them field by field: the number of
 * video tracks, the transfer tags, the metadata items and the timing. Some clips come from the
 * corpus folder, others are written into a scratch folder first and read back. Several tests pass
 * the facts on to CameraMetadata::detect together with the clip's Url, because the profile can
 * also depend on an XML file beside the clip. A file that cannot be opened and a cancelled token
 * both have to give nullopt.
 */
#include <gtest/gtest.h>

#include "engine/cameras/CameraMetadata.h"
#include "engine/cameras/ClipFactsFromAsset.h"
#include "support/BoxWriter.h"
#include "support/FixtureFile.h"
#include "support/SyntheticClip.h"

#include <string>

namespace kelmo {
namespace {

using test::ClipOptions;
using test::ScratchFolder;

Url corpusClip(const char* name) { return Url::fromFilePath(std::string(KELMO_TEST_DATA "/video/") + name); }

// Gives a pointer into the vector passed in, so the facts have to outlive it. The first of several
// items with the same identifier wins, and nullptr means there is none, which callers assert
// against before they read the item.
const ClipMetadataItem* findItem(const std::vector<ClipMetadataItem>& items, const std::string& identifier) {
    for (const auto& item : items)
        if (item.identifier == identifier) return &item;
    return nullptr;
}

TEST(ClipFactsFromAsset, aPhoneClipsTrackFormatAndQuickTimeKeys) {
    const std::optional<ClipFacts> facts = clipFacts(corpusClip("nom-exif_meta.mov"));
    // An assertion rather than an expectation, because the lines below dereference the optional.
    ASSERT_TRUE(facts);
    // Sound and the two metadata tracks are no video tracks.
    EXPECT_EQ(facts->videoTrackCount, 1u);
    ASSERT_EQ(facts->formatDescriptions.size(), 1u);
    EXPECT_EQ(facts->formatDescriptions[0].transferFunction, "ITU_R_709_2");
    EXPECT_EQ(facts->formatDescriptions[0].logTransferFunction, std::nullopt);

    const ClipMetadataItem* make = findItem(facts->assetMetadata, "mdta/com.apple.quicktime.make");
    ASSERT_NE(make, nullptr);
    EXPECT_EQ(make->stringValue, "Apple");
    // The key is spelled out as text in the identifier, so the item carries no number and does not
    // belong to the iTunes key space.
    EXPECT_FALSE(make->iTunesKeySpace);
    EXPECT_EQ(make->numericKey, std::nullopt);
    const ClipMetadataItem* model = findItem(facts->assetMetadata, "mdta/com.apple.quicktime.model");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->stringValue, "iPhone X");

    ASSERT_TRUE(facts->timing);
    EXPECT_EQ(facts->timing->naturalWidth, 720);
    EXPECT_EQ(facts->timing->naturalHeight, 1280);
    EXPECT_NEAR(facts->timing->nominalFrameRate, 60, 1e-6);
    // Half a second at 60 frames per second comes to 30 frames, the product a sidecar's frame
    // count is compared with further down.
    EXPECT_NEAR(facts->timing->durationSeconds, 0.5, 1e-6);

    // An ordinary phone clip is no log clip.
    EXPECT_EQ(CameraMetadata::detect(corpusClip("nom-exif_meta.mov"), *facts), std::nullopt);
}

TEST(ClipFactsFromAsset, realClipsSizesBeforeTurningAndTheirTransferTags) {
    struct Case {
        const char* file;
        double width, height, rate;
        // nullopt stands for a track without a transfer tag. It has to stay empty instead of
        // turning into a default such as Rec.709.
        std::optional<std::string> transfer;
    };
    // Rates are written as fractions so that the tolerance of 1e-3 means something: 23809/1587 is
    // about 15.0025, which a reader that rounds to 15 would miss, and 30000/1001 is about 29.97,
    // not 30.
    const Case cases[] = {
        // Stored 1920 × 1080 and shown turned upright: the natural size is the stored one.
        {"nom-exif_meta.mp4", 1920, 1080, 30, "ITU_R_709_2"},
        {"nom-exif_udta.auth.mp4", 886, 1920, 600.0 / 7, "IEC_sRGB"},
        {"exiv2_sample_640x360.mov", 640, 360, 30000.0 / 1001, std::nullopt},
        // The sound track comes first in this file.
        {"file-type_fixture-imovie.mp4", 640, 356, 23809.0 / 1587, "ITU_R_709_2"},
    };
    for (const Case& c : cases) {
        // Names the file in a failure message. A failed assertion ends the whole test, so the
        // files after it are then not checked.
        SCOPED_TRACE(c.file);
        const std::optional<ClipFacts> facts = clipFacts(corpusClip(c.file));
        ASSERT_TRUE(facts);
        EXPECT_EQ(facts->videoTrackCount, 1u);
        ASSERT_EQ(facts->formatDescriptions.size(), 1u);
        EXPECT_EQ(facts->formatDescriptions[0].transferFunction, c.transfer);
        ASSERT_TRUE(facts->timing);
        EXPECT_EQ(facts->timing->naturalWidth, c.width);
        EXPECT_EQ(facts->timing->naturalHeight, c.height);
        EXPECT_NEAR(facts->timing->nominalFrameRate, c.rate, 1e-3);
    }
}

TEST(ClipFactsFromAsset, fileAndTrackItemsKeepTheirPlaceAndHdrTagsAreNamed) {
    ScratchFolder folder;
    ClipOptions o;
    o.codec = test::ClipCodec::h264;
    o.frames = 2;
    o.audioTracks = 1;
    o.colors.transfer = ColorTransfer::hlg;
    // One item is written for the whole movie and two for the track, under different keys, so the
    // lookups below can tell in which list each one arrived.
    o.movieMetadata = {{"com.apple.quicktime.make", "Blackmagic Design"}};
    o.trackMetadata = {{"com.apple.proapps.customgamma", "com.blackmagic-design.camera.filmlog"},
                       {"com.blackmagic-design.camera.colorscience", "Blackmagic Design, Color Science Gen 5"}};
    test::writeSyntheticClip(folder.pathOf("hlg.mov"), o);

    const std::optional<ClipFacts> facts = clipFacts(folder.urlOf("hlg.mov"));
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->videoTrackCount, 1u);
    ASSERT_EQ(facts->formatDescriptions.size(), 1u);
    EXPECT_EQ(facts->formatDescriptions[0].transferFunction, std::string(kTransferFunctionHLG));

    const ClipMetadataItem* make = findItem(facts->assetMetadata, "mdta/com.apple.quicktime.make");
    ASSERT_NE(make, nullptr);
    EXPECT_EQ(make->stringValue, "Blackmagic Design");
    // The lookups that expect nullptr show that the two lists are not merged: each item appears in
    // its own list and is absent from the other.
    EXPECT_EQ(findItem(facts->trackMetadata, "mdta/com.apple.quicktime.make"), nullptr);
    const ClipMetadataItem* gamma = findItem(facts->trackMetadata, "mdta/com.apple.proapps.customgamma");
    ASSERT_NE(gamma, nullptr);
    EXPECT_EQ(gamma->stringValue, "com.blackmagic-design.camera.filmlog");
    EXPECT_EQ(findItem(facts->assetMetadata, "mdta/com.apple.proapps.customgamma"), nullptr);

    // The track's evidence names Blackmagic Gen 5 on an SDR clip, and nothing on an
    // HDR one.
    EXPECT_EQ(CameraMetadata::detect(folder.urlOf("hlg.mov"), *facts), std::nullopt);
    // Nothing but the transfer changes between the two clips. The metadata stays the same, so the
    // different answer from detect comes from the transfer tag alone.
    o.colors.transfer = ColorTransfer::bt709;
    test::writeSyntheticClip(folder.pathOf("sdr.mov"), o);
    const std::optional<ClipFacts> sdr = clipFacts(folder.urlOf("sdr.mov"));
    ASSERT_TRUE(sdr);
    EXPECT_EQ(sdr->formatDescriptions[0].transferFunction, "ITU_R_709_2");
    EXPECT_EQ(CameraMetadata::detect(folder.urlOf("sdr.mov"), *sdr), CameraProfile::blackmagicGen5);
}

// A Sony sidecar is checked against the track's natural size and its frame count
// (duration × rate), so those facts must be the track's own.
TEST(ClipFactsFromAsset, trackTimingIsWhatASidecarIsCheckedAgainst) {
    ScratchFolder folder;
    ClipOptions o;
    o.container = "mp4";
    o.frames = 25;  // one second at 25 frames per second, 320 × 240
    test::writeSyntheticClip(folder.pathOf("C0001.MP4"), o);
    // The base name C0001 ties the clip to the C0001M01.XML written below.
    const Url clip = folder.urlOf("C0001.MP4");
    const std::optional<ClipFacts> facts = clipFacts(clip);
    ASSERT_TRUE(facts);
    ASSERT_TRUE(facts->timing);
    EXPECT_NEAR(facts->timing->durationSeconds, 1.0, 1e-6);
    EXPECT_NEAR(facts->timing->nominalFrameRate, 25, 1e-6);

    // Builds a sidecar that names a log gamma and its primaries, with the frame count and the
    // pixel width left open. The line count stays at 240, the clip's height, so each mismatch
    // below concerns a single value.
    const auto sidecar = [](int frames, int pixel) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<NonRealTimeMeta xmlns=\"urn:schemas-professionalDisc:nonRealTimeMeta:ver.2.00\">"
               "<Duration value=\"" +
               std::to_string(frames) +
               "\"/>"
               "<VideoFormat><VideoLayout pixel=\"" +
               std::to_string(pixel) +
               "\" numOfVerticalLine=\"240\" aspectRatio=\"4:3\"/></VideoFormat>"
               "<AcquisitionRecord><Group name=\"CameraUnitMetadataSet\">"
               "<Item name=\"CaptureGammaEquation\" value=\"s-log3-cine\"/>"
               "<Item name=\"CaptureColorPrimaries\" value=\"S-Gamut3.Cine\"/>"
               "</Group></AcquisitionRecord></NonRealTimeMeta>";
    };
    // 1.0 s × 25 frames per second gives 25 frames, and the width is 320, so both values agree and
    // the profile is accepted.
    folder.write("C0001M01.XML", sidecar(25, 320));
    EXPECT_EQ(CameraMetadata::detect(clip, *facts), CameraProfile::sLog3Cine);
    // Replaces the sidecar under the same name. 30 frames do not match 25, and the same clip with
    // the same facts now gives nothing, so an answer remembered from the previous call would fail
    // here.
    folder.write("C0001M01.XML", sidecar(30, 320));
    EXPECT_EQ(CameraMetadata::detect(clip, *facts), std::nullopt);
    // The frame count agrees again, but 640 is not the natural width of 320. One mismatch is
    // enough to drop the profile.
    folder.write("C0001M01.XML", sidecar(25, 640));
    EXPECT_EQ(CameraMetadata::detect(clip, *facts), std::nullopt);
}

TEST(ClipFactsFromAsset, clipsThatCannotBeOpenedGiveNoFacts) {
    ScratchFolder folder;
    EXPECT_EQ(clipFacts(folder.write("notes.mov", std::string_view("not a movie at all"))), std::nullopt);
    EXPECT_EQ(clipFacts(folder.urlOf("missing.mov")), std::nullopt);
    // A camera header whose media data was stripped is refused by the media layer.
    ASSERT_TRUE(test::isFixtureFile(corpusClip("nom-exif_sony-a7-xavc.MP4").path()));
    // The assertion above proves that the fixture is present, so nullopt here comes from its
    // content and not from a wrong path.
    EXPECT_EQ(clipFacts(corpusClip("nom-exif_sony-a7-xavc.MP4")), std::nullopt);

    ClipOptions o;
    o.frames = 2;
    test::writeSyntheticClip(folder.pathOf("clip.mov"), o);
    // The same file opens with the default token, which leaves the cancellation as the sole reason
    // for the nullopt below.
    EXPECT_TRUE(clipFacts(folder.urlOf("clip.mov")));
    CancellationToken cancelled;
    cancelled.cancel();
    EXPECT_EQ(clipFacts(folder.urlOf("clip.mov"), cancelled), std::nullopt);
}

}  // namespace
}  // namespace kelmo
