// Keyframe presentation times of the asset's index, and reads that start on them.
#include "platform/media/FrameReader.h"
#include "platform/media/MediaAsset.h"
#include "support/BoxWriter.h"
#include "support/SyntheticClip.h"

#include <gtest/gtest.h>

namespace kelmo {
namespace {

using test::ClipCodec;
using test::ClipOptions;
using test::ScratchFolder;

TEST(KeyframeTimes, AreTheTimesTheKeyframesAreShownAt) {
    struct Case {
        const char* name;
        ClipCodec codec;
        int gop;
        int bFrames;
        // Step used to build the expected list; it equals the gop in each row.
        int every;  // frames between keyframes
    } cases[] = {
        // Reordered frames: each keyframe is decoded two frames before it is shown.
        {"h264 with B-frames", ClipCodec::h264, 12, 2, 12},
        {"h264", ClipCodec::h264, 10, 0, 10},
        {"mpeg4", ClipCodec::mpeg4, 8, 0, 8},
        {"ffv1", ClipCodec::ffv1, 12, 0, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        ClipOptions o;
        o.codec = c.codec;
        o.frames = 40;
        // At 25 fps frame i is shown at i * 24 / 600 s.
        o.rateNum = 25;
        o.gop = c.gop;
        o.bFrames = c.bFrames;
        // Gives the asset a track without video keyframes, for the empty result checked below.
        o.audioTracks = 1;
        test::writeSyntheticClip(folder.pathOf("clip.mov"), o);
        const MediaAsset asset = MediaAsset::open(folder.urlOf("clip.mov"));
        const MediaTrack& video = *asset.firstVideoTrack();

        std::vector<MediaTime> expected;
        // With a step of 12 this gives frames 0, 12, 24 and 36, that is 0, 288, 576 and 864 over
        // 600. These are shown times, so listing decode times would fail for the clip with
        // B-frames.
        for (int i = 0; i < o.frames; i += c.every) expected.push_back(MediaTime(i * 24, 600));
        const std::vector<MediaTime>& times = asset.keyframeTimes(video);
        EXPECT_EQ(times, expected);
        // Compares addresses, not contents: the second call must return the very same stored
        // vector.
        EXPECT_EQ(&asset.keyframeTimes(video), &times);  // found once
        EXPECT_TRUE(asset.keyframeTimes(*asset.tracks(MediaKind::audio).front()).empty());

        // A read from a keyframe's time starts with that keyframe.
        FrameReader reader(asset, video);
        for (const MediaTime& key : times) {
            // Here the second value is a length: the range covers just the one frame that starts
            // at the key.
            reader.startReading(MediaTimeRange(key, MediaTime(24, 600)));
            const std::optional<DecodedFrame> first = reader.nextFrame();
            ASSERT_TRUE(first);
            EXPECT_EQ(first->time(), key);
        }
    }
}

TEST(KeyframeTimes, EveryFrameOfAnIntraOnlyClipIsOne) {
    const MediaAsset asset = MediaAsset::open(Url::fromFilePath(KELMO_TEST_DATA "/video/file-type_fixture-mjpeg.mov"));
    const MediaTrack& video = *asset.firstVideoTrack();
    FrameReader reader(asset, video);
    reader.startReading();
    std::vector<MediaTime> shown;
    while (std::optional<DecodedFrame> f = reader.nextFrame()) shown.push_back(f->time());
    // Makes sure the comparison below covers more than a single frame.
    ASSERT_GT(shown.size(), 1u);
    // Each frame decodes on its own, so the index must list all shown times in the same order as
    // sequential reading.
    EXPECT_EQ(asset.keyframeTimes(video), shown);
}

TEST(KeyframeTimes, ACancelledTokenStopsTheScan) {
    ScratchFolder folder;
    ClipOptions o;
    o.codec = ClipCodec::h264;
    o.bFrames = 2;
    test::writeSyntheticClip(folder.pathOf("clip.mov"), o);
    const MediaAsset asset = MediaAsset::open(folder.urlOf("clip.mov"));
    CancellationToken token;
    // Cancelled before the call, so the outcome does not depend on timing.
    token.cancel();
    MediaReadOptions options;
    options.cancellation = token;
    EXPECT_THROW(asset.keyframeTimes(*asset.firstVideoTrack(), options), Cancelled);
    // The stopped scan must not leave an empty list behind as the stored answer.
    EXPECT_FALSE(asset.keyframeTimes(*asset.firstVideoTrack()).empty());  // a later ask finds them
}

}  // namespace
}  // namespace kelmo
