#include <gtest/gtest.h>

#include "platform/core/Problem.h"
#include "platform/media/FrameConversion.h"
#include "platform/media/FrameReader.h"
#include "platform/media/MediaAsset.h"
#include "support/BoxWriter.h"
#include "support/SyntheticClip.h"

namespace kelmo {
namespace {

using test::ClipOptions;
using test::ScratchFolder;

int numberOf(const DecodedFrame& frame) { return test::readFrameNumber(convertFrame(frame)); }

TEST(FrameReader, Smoke) {
    ScratchFolder folder;
    ClipOptions o;
    test::writeSyntheticClip(folder.pathOf("a.mov"), o);
    MediaAsset asset = MediaAsset::open(folder.urlOf("a.mov"));
    ASSERT_NE(asset.firstVideoTrack(), nullptr);
    EXPECT_NEAR(asset.duration().seconds(), 1.2, 1e-6);
    FrameReader reader(asset, *asset.firstVideoTrack());
    for (int n : {0, 5, 13, 29, 2}) {
        DecodedFrame f = reader.frameAt(MediaTime::fromSeconds(n / 25.0 + 0.01));
        EXPECT_EQ(numberOf(f), n);
        EXPECT_NEAR(f.seconds(), n / 25.0, 1e-9);
    }
}

}  // namespace
}  // namespace kelmo
