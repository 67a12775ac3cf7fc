// The peak check against FFmpeg's own reading of the same mix: two overlapping
// sounds with fades, the music ducked under the voice, at a master of 0.7, built as
// an FFmpeg filter graph (amovie, atrim, aeval for the ducking, afade, volume, adelay,
// amix without normalising) and measured by astats. Both must agree within 0.1 dB.
#include "timeline/player/MixPeak.h"

#include "timeline/model/TimelineAudioMix.h"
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
    const Url music = test::writeFloatSound(folder, "music.wav", test::samplesOf(8, test::sine(0.6, 220)));
    const Url voice = test::writeFloatSound(folder, "voice.wav", test::samplesOf(3, test::sine(0.9, 500)));

    TimelineDraft draft = test::draftOver({clip});
    ASSERT_DOUBLE_EQ(draft.duration, 6);
    // Music 1 … 7 s of its file from 0.5 s on the timeline (cut by the movie's end at
    // 6 s), fading in over 1 s and out over 1.5 s, ducked; voice 0 … 2 s of its file
    // at 2 s, with short fades.
    TimelineSound m = test::soundAt(music, 0.5, 1, 7);
    m.level = {0.9, 1, 1.5};
    m.ducking = true;
    TimelineSound v = test::soundAt(voice, 2, 0, 2);
    v.level = {0.9, 0.2, 0.3};
    v.role = TimelineRole::voice;
    draft.sounds = {m, v};
    draft.master = 0.7;
    const TimelineMix mix = draft.mix();
    const double ours = MixPeak::measurePeak(draft.trimmedFrames(), {false}, mix.levels, mix.sounds, mix.master);

    // The ducking gain of the music in its own time (the voice at 1.5 … 3.5 s there).
    const double lead = TimelineAudioMix::kDuckLead, release = TimelineAudioMix::kDuckRelease;
    const double floor = TimelineAudioMix::kDuckFloor;
    char duck[256];
    std::snprintf(duck, sizeof duck, "if(between(t,%g,%g),%g+%g*max(0,max((%g-t)/%g,(t-%g)/%g)),1)", 1.5 - lead,
                  3.5 + release, floor, 1 - floor, 1.5, lead, 3.5, release);
    const std::string graph =
        "amovie=" + folder.pathOf("music.wav") +
        ",atrim=start=1:end=6.5,asetpts=PTS-STARTPTS"
        ",aeval=exprs='val(0)*" + duck + "|val(1)*" + duck + "'"
        ",afade=t=in:st=0:d=1:curve=tri,afade=t=out:st=4:d=1.5:curve=tri,volume=0.9,adelay=delays=500:all=1[m];"
        "amovie=" + folder.pathOf("voice.wav") +
        ",atrim=start=0:end=2,asetpts=PTS-STARTPTS"
        ",afade=t=in:st=0:d=0.2:curve=tri,afade=t=out:st=1.7:d=0.3:curve=tri,volume=0.9,adelay=delays=2000:all=1[v];"
        "[m][v]amix=inputs=2:normalize=0:duration=longest,volume=0.7,atrim=end=6,astats=metadata=1:reset=0";
    const std::optional<double> reference = astatsPeak(graph);
    ASSERT_TRUE(reference) << graph;
    EXPECT_NEAR(20 * std::log10(ours), *reference, 0.1) << "ours " << ours;
    // The ducking decides the peak: without it the voice would sit on the music at 0.54.
    EXPECT_LT(ours, 0.7 * (0.81 + 0.54) - 0.1);
}

}  // namespace
}  // namespace kelmo
