// The exported soundtrack of two overlapping sounds, the music ducked under the voice,
// each with fades, at a master of 0.7, against the same mix built by FFmpeg's own
// filters (atrim, aeval for the ducking gain, afade, volume, adelay, amix without
// normalising): sample for sample within a few steps of the MOV's 24 bits.
#include "support/FilterGraph.h"
#include "timeline/export/ExportFixtures.h"
#include "timeline/player/MixerFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace kelmo {
namespace {

using namespace test;

constexpr double kStep = 1.0 / 8388608;  // one step of 24-bit PCM

// The graph's output as interleaved stereo float samples at 48 kHz.
std::vector<float> samplesOfGraph(const std::string& description) {
    std::vector<float> samples;
    const bool ran = runFilterGraph(description + ",aformat=sample_fmts=flt:sample_rates=48000:channel_layouts=stereo",
                                    [&](const AVFrame& frame) {
                                        const auto* data = reinterpret_cast<const float*>(frame.data[0]);
                                        samples.insert(samples.end(), data, data + 2 * frame.nb_samples);
                                    });
    EXPECT_TRUE(ran) << description;
    return samples;
}

TEST(SoundtrackDucking, FadesAndDuckingMatchFFmpegsFiltersWithinAFewSteps) {
    ScratchFolder folder;
    ClipOptions o;
    o.width = 64;
    o.height = 48;
    o.frames = 60;
    o.rateNum = 10;
    writeSyntheticClip(folder.pathOf("silent.mov"), o);
    TimelineDraft draft = duckedPairOver(folder, folder.urlOf("silent.mov"));
    ASSERT_DOUBLE_EQ(draft.duration, 6);

    TimelineExportRequest request = requestOf(draft.trimmedFrames(), folder.urlOf("out.mov"));
    request.mix = draft.mix();
    const TimelineExportResult result = TimelineExporter::run(request, {}, CancellationToken());
    ASSERT_TRUE(result) << result.problem;

    const std::string reference = duckedPairGraph(folder);
    const std::vector<float> ours = samplesOfGraph("amovie=" + folder.pathOf("out.mov") );
    const std::vector<float> theirs = samplesOfGraph(reference);
    ASSERT_EQ(ours.size(), 2u * 6 * 48000);
    ASSERT_EQ(theirs.size(), ours.size());

    const auto worstSteps = [&](const std::vector<float>& other, std::size_t& at) {
        double worst = 0;
        for (std::size_t i = 0; i < ours.size() && i < other.size(); ++i) {
            const double difference = std::abs(double(ours[i]) - double(other[i]));
            if (difference > worst) worst = difference, at = i / 2;
        }
        return worst / kStep;
    };
    std::size_t at = 0;
    const double steps = worstSteps(theirs, at);
    EXPECT_LE(steps, 4) << steps << " steps at frame " << at;

    // The comparison covers real ducking and fades: the same graph without the ducking
    // gain, or with the music's fade-in twice as long, is far off.
    std::string undocked = reference;
    undocked.replace(undocked.find(",aeval="), undocked.find(",afade=") - undocked.find(",aeval="), "");
    EXPECT_GT(worstSteps(samplesOfGraph(undocked), at), 10000);
    std::string slowFade = reference;
    slowFade.replace(slowFade.find("st=0:d=1:"), 9, "st=0:d=2:");
    EXPECT_GT(worstSteps(samplesOfGraph(slowFade), at), 10000);
}

}  // namespace
}  // namespace kelmo
