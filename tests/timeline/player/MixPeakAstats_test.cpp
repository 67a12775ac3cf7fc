// The peak check against FFmpeg's own reading of the same mix: two overlapping
// sounds with fades, the music ducked under the voice, at a master of 0.7, built as
// an FFmpeg filter graph (amovie, atrim, aeval for the ducking, afade, volume, adelay,
// amix without normalising) and measured by astats. Both must agree within 0.1 dB.
#include "timeline/player/MixPeak.h"

#include "timeline/player/MixerFixtures.h"

#include "support/FilterGraph.h"

extern "C" {
#include <libavutil/dict.h>
}

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

namespace kelmo {
namespace {

// astats' overall peak level in dBFS from the graph's last frame.
std::optional<double> astatsPeak(const std::string& description) {
    std::optional<double> peak;
    const bool ran = test::runFilterGraph(description, [&](const AVFrame& frame) {
        if (const AVDictionaryEntry* e = av_dict_get(frame.metadata, "lavfi.astats.Overall.Peak_level", nullptr, 0))
            peak = std::strtod(e->value, nullptr);
    });
    return ran ? peak : std::nullopt;
}

TEST(PeakAgainstFFmpeg, OverlappingSoundsWithFadesAndDuckingAtMaster07) {
    test::ScratchFolder folder;
    const Url clip = test::writeClip(folder, "silent.mov", 6);
    TimelineDraft draft = test::duckedPairOver(folder, clip);
    ASSERT_DOUBLE_EQ(draft.duration, 6);
    const TimelineMix mix = draft.mix();
    const double ours = MixPeak::measurePeak(draft.trimmedFrames(), {false}, mix.levels, mix.sounds, mix.master);

    const std::string graph = test::duckedPairGraph(folder) + ",astats=metadata=1:reset=0";
    const std::optional<double> reference = astatsPeak(graph);
    ASSERT_TRUE(reference) << graph;
    EXPECT_NEAR(20 * std::log10(ours), *reference, 0.1) << "ours " << ours;
    // The ducking decides the peak: without it the voice would sit on the music at 0.54.
    EXPECT_LT(ours, 0.7 * (0.81 + 0.54) - 0.1);
}

}  // namespace
}  // namespace kelmo
