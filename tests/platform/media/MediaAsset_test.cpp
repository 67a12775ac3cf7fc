/*
 * Exercises MediaAsset::open against two kinds of input: clips written on the spot from a
 * ClipOptions, and sample files under KELMO_TEST_DATA. Most tests follow one path: fill the
 * options, write the clip into a ScratchFolder, open it by URL, then compare the probed tracks,
 * colours, times or metadata. The refusal tests hand open a path or file it must reject and check
 * the resulting text through a shared helper. Tests share no state, since each one that writes
 * files makes its own folder, and a clip has to be written, and patched where needed, before it is
 * opened.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <iterator>
#include <string>

#include "platform/core/Problem.h"
#include "platform/media/MediaAsset.h"
#include "support/BoxWriter.h"
#include "support/SyntheticClip.h"

namespace kelmo {
namespace {

using test::ClipOptions;
using test::ScratchFolder;

// Returns the first match as a pointer into the given vector, so the result is usable only while
// that vector lives unchanged. A missing identifier gives null, which the tests use both to
// require an item and to prove its absence.
const MetadataItem* findItem(const std::vector<MetadataItem>& items, const std::string& identifier) {
    for (const auto& item : items)
        if (item.identifier() == identifier) return &item;
    return nullptr;
}

// Folds the outcome of an open into one string, so a test can compare the exact message or just
// check that it isn't "opened". The opened asset is dropped at once. An exception that isn't a
// Problem passes through and fails the calling test.
std::string refusal(const Url& url) {
    try {
        MediaAsset::open(url);
    } catch (const Problem& problem) {
        return problem.what();
    }
    // Reached only when open returned normally, so this word must never equal a real Problem
    // message.
    return "opened";
}

TEST(MediaAsset, ProbesDurationRateSizeAndTracks) {
    ScratchFolder folder;
    ClipOptions o;
    o.width = 320;
    o.height = 180;
    o.frames = 50;
    // 50 frames at 25 a second make exactly 2 s, the figure behind both the duration and the track
    // range expected below.
    o.rateNum = 25;
    o.audioTracks = 2;
    test::writeSyntheticClip(folder.pathOf("clip.mov"), o);

    const MediaAsset asset = MediaAsset::open(folder.urlOf("clip.mov"));
    EXPECT_NEAR(asset.duration().seconds(), 2.0, 0.03);  // the audio may run a packet longer
    EXPECT_EQ(asset.name(), "clip.mov");
    ASSERT_EQ(asset.tracks(MediaKind::video).size(), 1u);
    const MediaTrack& video = *asset.firstVideoTrack();
    EXPECT_FLOAT_EQ(video.nominalFrameRate, 25.0f);
    EXPECT_EQ(video.naturalSize, (MediaSize{320, 180}));
    EXPECT_EQ(video.pixelWidth, 320);
    EXPECT_EQ(video.sampleCount, 50);
    // Compared exactly, unlike the asset's duration: 1200/600 is 2 s for the video alone, while
    // the asset's length can also include the audio's last packet.
    EXPECT_EQ(video.timeRange.duration, MediaTime(1200, 600));
    EXPECT_TRUE(video.preferredTransform.isIdentity());
    EXPECT_EQ(video.codec, "mpeg4");
    EXPECT_EQ(video.bitDepth, 8);

    // Two audio tracks were asked for; the first must probe as stereo and the second as mono,
    // which shows that each track keeps its own format and its place in the order.
    const auto audio = asset.tracks(MediaKind::audio);
    ASSERT_EQ(audio.size(), 2u);
    EXPECT_EQ(audio[0]->sampleRate, 48000);
    EXPECT_EQ(audio[0]->channels, 2);
    EXPECT_EQ(audio[1]->channels, 1);
    EXPECT_EQ(audio[0]->codec, "aac");
    EXPECT_NE(audio[0]->trackID, audio[1]->trackID);
}

TEST(MediaAsset, VariableFrameRateReportsTheAverageRate) {
    ScratchFolder folder;
    ClipOptions o;
    o.frames = 6;
    o.frameTimes = {0.0, 0.1, 0.15, 0.5, 0.55, 0.9};  // the last frame lasts 1/25 s
    test::writeSyntheticClip(folder.pathOf("vfr.mov"), o);
    const MediaAsset asset = MediaAsset::open(folder.urlOf("vfr.mov"));
    const MediaTrack& video = *asset.firstVideoTrack();
    // The last frame starts at 0.9 s and lasts 0.04 s, so the track runs 0.94 s. The rate is
    // frames over that length, 6 / 0.94 or about 6.38, not the 25 that a single frame's length
    // would suggest.
    EXPECT_NEAR(video.timeRange.duration.seconds(), 0.94, 1e-9);
    EXPECT_NEAR(video.nominalFrameRate, 6 / 0.94, 1e-4);
}

TEST(MediaAsset, PreferredTransformComesFromTheDisplayMatrix) {
    struct Case {
        TrackTransform matrix;
        MediaSize display;
    };
    // The fourth matrix sends (x, y) to (180 - y, x), so the 320 by 180 picture lands on 0 to 180
    // across and 0 to 320 down. The plain quarter turn has the same display size without the
    // offset, which shows that size ignores translation.
    const Case cases[] = {
        {TrackTransform::quarterTurns(1), {180, 320}},
        {TrackTransform::quarterTurns(2), {320, 180}},
        {TrackTransform::quarterTurns(3), {180, 320}},
        {TrackTransform{0, 1, -1, 0, 180, 0}, {180, 320}},  // a phone's upright clip, moved into place
        {TrackTransform{-1, 0, 0, 1, 320, 0}, {320, 180}},  // mirrored
    };
    ScratchFolder folder;
    // Each pass writes over the same file, so the asset has to be opened after the write and
    // belongs to that pass alone.
    for (const Case& c : cases) {
        ClipOptions o;
        o.width = 320;
        o.height = 180;
        o.frames = 2;
        o.displayMatrix = c.matrix;
        test::writeSyntheticClip(folder.pathOf("turned.mov"), o);
        const MediaAsset asset = MediaAsset::open(folder.urlOf("turned.mov"));
        const MediaTrack& video = *asset.firstVideoTrack();
        EXPECT_EQ(video.preferredTransform, c.matrix);
        // The natural size stays the stored 320 by 180 whatever the matrix says; only
        // displaySize() applies the turn. Code that lays out a picture has to choose between the
        // two.
        EXPECT_EQ(video.naturalSize, (MediaSize{320, 180}));
        EXPECT_EQ(video.displaySize(), c.display);
    }
}

TEST(MediaAsset, ColourTagsReadBackAsPlatformIdentifiers) {
    struct Case {
        ColorTags tags;
        const char* primaries;
        const char* transfer;
        const char* matrix;
    };
    // Each row pairs the tags written to the clip with the identifier strings expected back. The
    // second row mixes three standards on purpose, so a reader that derived one tag from another
    // would fail there.
    const Case cases[] = {
        {{ColorPrimaries::bt709, ColorTransfer::bt709, ColorMatrix::bt709, ColorRange::limited}, "ITU_R_709_2",
         "ITU_R_709_2", "ITU_R_709_2"},
        {{ColorPrimaries::displayP3, ColorTransfer::srgb, ColorMatrix::bt601, ColorRange::full}, "P3_D65", "IEC_sRGB",
         "ITU_R_601_4"},
        {{ColorPrimaries::bt2020, ColorTransfer::pq, ColorMatrix::bt2020, ColorRange::limited}, "ITU_R_2020",
         "SMPTE_ST_2084_PQ", "ITU_R_2020"},
        {{ColorPrimaries::bt2020, ColorTransfer::hlg, ColorMatrix::bt2020, ColorRange::limited}, "ITU_R_2020",
         "ITU_R_2100_HLG", "ITU_R_2020"},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        ClipOptions o;
        o.codec = test::ClipCodec::h264;
        o.frames = 2;
        o.colors = c.tags;
        test::writeSyntheticClip(folder.pathOf("tagged.mov"), o);
        const MediaAsset asset = MediaAsset::open(folder.urlOf("tagged.mov"));
        const MediaTrack& video = *asset.firstVideoTrack();
        // The tags are compared as a whole first, which also covers the range; the three
        // identifiers have no string for it.
        EXPECT_EQ(video.colors, c.tags);
        EXPECT_EQ(video.colors.primariesIdentifier(), c.primaries);
        EXPECT_EQ(video.colors.transferIdentifier(), c.transfer);
        EXPECT_EQ(video.colors.matrixIdentifier(), c.matrix);
    }
}

TEST(MediaAsset, UntaggedClipHasNoIdentifiersButDecodesAsRec709) {
    ScratchFolder folder;
    ClipOptions o;
    o.frames = 2;
    test::writeSyntheticClip(folder.pathOf("plain.mov"), o);
    const MediaAsset asset = MediaAsset::open(folder.urlOf("plain.mov"));
    const MediaTrack& video = *asset.firstVideoTrack();
    EXPECT_FALSE(video.colors.primariesIdentifier());
    EXPECT_FALSE(video.colors.transferIdentifier());
    // The same empty tags resolve differently by picture size: 320 by 240 takes the BT.601 matrix
    // and 1920 by 1080 the BT.709 one. The gaps are filled on request, so the track itself still
    // reports no identifiers.
    const ColorTags sd = video.colors.resolved(320, 240), hd = video.colors.resolved(1920, 1080);
    EXPECT_EQ(sd.matrix, ColorMatrix::bt601);
    EXPECT_EQ(hd.matrix, ColorMatrix::bt709);
    EXPECT_EQ(hd.transfer, ColorTransfer::bt709);
    EXPECT_EQ(hd.range, ColorRange::limited);
}

TEST(MediaAsset, MovieAndTrackMetadataKeepTheirKeySpace) {
    ScratchFolder folder;
    ClipOptions o;
    o.frames = 2;
    // One set of keys goes to the movie and another to the track, so that the lookups below can
    // tell the two levels apart.
    o.movieMetadata = {{"com.apple.proapps.customgamma", "com.blackmagic-design.camera.filmlog"},
                       {"capturegamma", "S-Log3"}};
    o.trackMetadata = {{"com.blackmagic-design.camera.colorscience", "Blackmagic Design, Color Science Gen 5"}};
    test::writeSyntheticClip(folder.pathOf("meta.mov"), o);
    const MediaAsset asset = MediaAsset::open(folder.urlOf("meta.mov"));

    // An identifier is the key space, a slash and the key, so "mdta" and "capturegamma" join to
    // "mdta/capturegamma".
    const MetadataItem* gamma = findItem(asset.metadata(), "mdta/com.apple.proapps.customgamma");
    ASSERT_NE(gamma, nullptr);
    EXPECT_EQ(gamma->keySpace, "mdta");
    EXPECT_EQ(gamma->stringValue, "com.blackmagic-design.camera.filmlog");
    const MetadataItem* capture = findItem(asset.metadata(), "mdta/capturegamma");
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->stringValue, "S-Log3");
    // The track's key must not turn up at movie level, and the check at the end covers the
    // opposite leak. Merging the two lists would break both.
    EXPECT_EQ(findItem(asset.metadata(), "mdta/com.blackmagic-design.camera.colorscience"), nullptr);

    const MediaTrack& video = *asset.firstVideoTrack();
    const MetadataItem* science = findItem(video.metadata, "mdta/com.blackmagic-design.camera.colorscience");
    ASSERT_NE(science, nullptr);
    EXPECT_EQ(science->stringValue, "Blackmagic Design, Color Science Gen 5");
    EXPECT_EQ(findItem(video.metadata, "mdta/capturegamma"), nullptr);
}

TEST(MediaAsset, TextFilesNamedLikeMoviesAreRefused) {
    ScratchFolder folder;
    // The playlists and lists are valid text formats that name other files. Opening one as a movie
    // would mean following those names, so the content has to decide, not the ending.
    const std::pair<const char*, const char*> cases[] = {
        {"playlist.mov", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nfile:///etc/hostname\n#EXT-X-ENDLIST\n"},
        {"concat.mov", "file 'other.mov'\nfile '/etc/hostname'\n"},
        {"list.mp4", "ffconcat version 1.0\nfile other.mov\nduration 5\n"},
        {"page.m4v", "<html><body>not a movie</body></html>\n"},
        {"empty.mov", ""},
    };
    ClipOptions o;
    o.frames = 2;
    // The file that two of the lists name really exists and is a good clip, so their refusal can't
    // be put down to a missing target.
    test::writeSyntheticClip(folder.pathOf("other.mov"), o);
    for (const auto& [name, text] : cases) {
        const Url url = folder.write(name, std::string_view(text));
        EXPECT_EQ(refusal(url), "“" + std::string(name) + "” isn’t a movie that can be read. Choose a local MOV, MP4 or M4V file.")
            << name;
    }
}

TEST(MediaAsset, OnlyLocalRegularFilesAreOpened) {
    ScratchFolder folder;
    ClipOptions o;
    o.frames = 2;
    test::writeSyntheticClip(folder.pathOf("real.mov"), o);
    // The link points at the very clip that opens without error below, so the refusal can come
    // only from its being a link.
    ASSERT_EQ(::symlink(folder.pathOf("real.mov").c_str(), folder.pathOf("link.mov").c_str()), 0);
    ASSERT_EQ(::mkdir(folder.pathOf("folder.mov").c_str(), 0700), 0);

    EXPECT_NO_THROW(MediaAsset::open(folder.urlOf("real.mov")));
    EXPECT_NE(refusal(folder.urlOf("link.mov")), "opened");
    EXPECT_NE(refusal(folder.urlOf("folder.mov")), "opened");
    EXPECT_NE(refusal(folder.urlOf("missing.mov")), "opened");
    EXPECT_NE(refusal(*Url::parse("http://example.com/clip.mov")), "opened");
    EXPECT_NE(refusal(*Url::parse("file:///tmp/../etc/clip.mov")), "opened");
}

TEST(MediaAsset, FIFOIsRefusedWithoutBlocking) {
    ScratchFolder folder;
    const std::string path = folder.pathOf("pipe.mov");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // Opening a FIFO for reading normally waits until a writer appears, so the attempt runs on its
    // own thread where the test can time it. The lambda borrows the folder, which is declared
    // earlier and so outlives the future.
    auto opening = std::async(std::launch::async, [&] { return refusal(folder.urlOf("pipe.mov")); });
    const auto status = opening.wait_for(std::chrono::seconds(5));
    if (status != std::future_status::ready) {
        // Unblock the stuck open so the test can end, then fail.
        const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        // A non-blocking open for writing fails when nobody is reading, hence the check. If it
        // succeeds, a reader stuck in open is released, and closing gives it end of file. Without
        // this the future's destructor would wait forever after FAIL returns.
        if (writer >= 0) ::close(writer);
        FAIL() << "opening a FIFO blocked";
    }
    EXPECT_NE(opening.get(), "opened");
}

TEST(MediaAsset, PicturesAboveTheLimitAreRefusedBeforeDecoding) {
    ScratchFolder folder;
    ClipOptions o;
    o.codec = test::ClipCodec::h264;  // its sample description's size reaches the demuxer
    o.frames = 2;
    test::writeSyntheticClip(folder.pathOf("huge.mov"), o);
    // Only the size in the sample description is changed; the coded frames stay as written. Both
    // sides are below 65,535, so it is the area that triggers the refusal.
    test::patchSampleDescriptionSize(folder.pathOf("huge.mov"), 20000, 20000);  // 400 megapixels
    EXPECT_EQ(refusal(folder.urlOf("huge.mov")),
              "The picture of “huge.mov” is too large to decode. Choose a clip of at most 65,535 pixels a side and 256 "
              "megapixels.");
    // 16000 × 16000 is exactly 256,000,000, which shows that the limit is inclusive. The second
    // patch replaces the first in the same file.
    test::patchSampleDescriptionSize(folder.pathOf("huge.mov"), 16000, 16000);  // 256 megapixels: allowed
    EXPECT_NO_THROW(MediaAsset::open(folder.urlOf("huge.mov")));
}

TEST(MediaAsset, CancelledTokenStopsOpening) {
    ScratchFolder folder;
    ClipOptions o;
    o.frames = 2;
    test::writeSyntheticClip(folder.pathOf("clip.mov"), o);
    MediaReadOptions options;
    // Cancelled before the open starts, so the request must be noticed without another thread
    // having to race against it.
    options.cancellation.cancel();
    EXPECT_THROW(MediaAsset::open(folder.urlOf("clip.mov"), options), Cancelled);
    ManualClock clock;
    MediaReadOptions late;
    late.clock = &clock;
    // A deadline equal to the current time already counts as reached, so the test needs no
    // waiting. Running out of time throws a Problem, while cancelling throws Cancelled.
    late.deadline = clock.now();
    EXPECT_THROW(MediaAsset::open(folder.urlOf("clip.mov"), late), Problem);
}

// Real clips probe to what ffprobe reports for them.
TEST(MediaAsset, RealClipsProbeLikeFFprobe) {
    struct Case {
        const char* file;
        double duration;
        double rate;
        int width, height;
        TrackTransform transform;
        const char* codec;
        int audioTracks;
    };
    // Rates are written as fractions where they aren't whole: 30000/1001 is about 29.97,
    // 23809/1587 about 15.003 and 600/7 about 85.71. They must agree to 0.001, so rounding to a
    // familiar rate would fail.
    const Case cases[] = {
        {"exiv2_sample_640x360.mov", 13.347, 30000.0 / 1001, 640, 360, {}, "h264", 0},
        {"exiv2_small_video.mp4", 0.672, 30, 216, 384, {}, "hevc", 1},
        {"file-type_fixture-imovie.mp4", 0.066655, 23809.0 / 1587, 640, 356, {}, "h264", 1},
        {"file-type_fixture-mjpeg.mov", 1.5, 10, 640, 480, {}, "mjpeg", 1},
        {"nom-exif_meta.mov", 0.5, 60, 720, 1280, {}, "h264", 1},
        {"nom-exif_meta.mp4", 1.0632, 30, 1920, 1080, TrackTransform::quarterTurns(1), "h264", 1},
        {"nom-exif_udta.auth.mp4", 0.011678, 600.0 / 7, 886, 1920, {}, "hevc", 1},
    };
    for (const Case& c : cases) {
        // Adds the file name to every failure in this pass. The ASSERT below leaves the whole
        // test, so a clip that fails there keeps the later ones from being checked.
        SCOPED_TRACE(c.file);
        const MediaAsset asset = MediaAsset::open(Url::fromFilePath(std::string(KELMO_TEST_DATA "/video/") + c.file));
        EXPECT_NEAR(asset.duration().seconds(), c.duration, 1e-6);
        ASSERT_EQ(asset.tracks(MediaKind::video).size(), 1u);
        const MediaTrack& video = *asset.firstVideoTrack();
        EXPECT_NEAR(video.nominalFrameRate, c.rate, 1e-3);
        // The casts are required, because braces don't allow an int variable to narrow to double.
        EXPECT_EQ(video.naturalSize, (MediaSize{double(c.width), double(c.height)}));
        EXPECT_EQ(video.preferredTransform, c.transform);
        EXPECT_EQ(video.codec, c.codec);
        EXPECT_EQ(static_cast<int>(asset.tracks(MediaKind::audio).size()), c.audioTracks);
    }
}

TEST(MediaAsset, RealClipsCarryTheirColourTagsAndMetadata) {
    const MediaAsset phone = MediaAsset::open(Url::fromFilePath(KELMO_TEST_DATA "/video/nom-exif_meta.mov"));
    const MediaTrack& video = *phone.firstVideoTrack();
    // A mixture found in a real clip: P3 primaries, the BT.709 curve, the BT.601 matrix and full
    // range. Each tag has to be read by itself.
    EXPECT_EQ(video.colors.primariesIdentifier(), "P3_D65");
    EXPECT_EQ(video.colors.transferIdentifier(), "ITU_R_709_2");
    EXPECT_EQ(video.colors.matrixIdentifier(), "ITU_R_601_4");
    EXPECT_EQ(video.colors.range, ColorRange::full);
    EXPECT_EQ(phone.tracks(MediaKind::metadata).size(), 2u);
    const MetadataItem* make = findItem(phone.metadata(), "mdta/com.apple.quicktime.make");
    ASSERT_NE(make, nullptr);
    EXPECT_EQ(make->stringValue, "Apple");
    // The date is kept as the text in the file, including its offset from UTC, rather than
    // converted.
    const MetadataItem* date = findItem(phone.metadata(), "mdta/com.apple.quicktime.creationdate");
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->stringValue, "2019-02-12T15:27:12+08:00");

    const MediaAsset portrait = MediaAsset::open(Url::fromFilePath(KELMO_TEST_DATA "/video/nom-exif_meta.mp4"));
    // The clip is stored as 1920 by 1080 with a quarter turn, so its display size swaps the sides.
    EXPECT_EQ(portrait.firstVideoTrack()->displaySize(), (MediaSize{1080, 1920}));
    // This key begins with the byte A9, which isn't ASCII, so the identifier carries it
    // percent-encoded.
    const MetadataItem* location = findItem(portrait.metadata(), "udta/%A9xyz");
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location->stringValue, "+27.2939+112.6932/");

    const MediaAsset srgb = MediaAsset::open(Url::fromFilePath(KELMO_TEST_DATA "/video/nom-exif_udta.auth.mp4"));
    EXPECT_EQ(srgb.firstVideoTrack()->colors.transferIdentifier(), "IEC_sRGB");
}

TEST(MediaAsset, MediaInAnotherFileIsRefused) {
    ScratchFolder folder;
    ClipOptions o;
    o.frames = 2;
    const std::string path = folder.pathOf("reference.mov");
    test::writeSyntheticClip(path, o);
    // Opening the untouched clip first proves that the single byte changed below is what causes
    // the refusal.
    EXPECT_NO_THROW(MediaAsset::open(folder.urlOf("reference.mov")));
    // Clear the self-contained flag of the video track's data reference.
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Offsets count from the box type. Type, version and flags, entry count and entry size take
    // four bytes each, so the entry's own type sits at 16. Its version is at 20 and its flags at
    // 21 to 23, with the self-contained bit lowest in the last byte.
    const std::size_t dref = bytes.find("dref");
    ASSERT_NE(dref, std::string::npos);
    ASSERT_EQ(bytes.substr(dref + 16, 4), "url ");
    // Checks the byte before it is changed, so a different layout stops the test here instead of
    // damaging some other field.
    ASSERT_EQ(bytes[dref + 23], '\x01');
    bytes[dref + 23] = 0;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is opened again.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_EQ(refusal(folder.urlOf("reference.mov")),
              "“reference.mov” isn’t a movie that can be read. Choose a local MOV, MP4 or M4V file.");
}

// The message is the same as for text files and for media kept elsewhere, so callers can't tell
// these causes apart by its words.
TEST(MediaAsset, HeaderWithoutMediaDataIsRefused) {
    EXPECT_EQ(refusal(Url::fromFilePath(KELMO_TEST_DATA "/video/nom-exif_sony-a7-xavc.MP4")),
              "“nom-exif_sony-a7-xavc.MP4” isn’t a movie that can be read. Choose a local MOV, MP4 or M4V file.");
}

}  // namespace
}  // namespace kelmo
