/*
 * Measures the peak of small timelines with MixPeak::measurePeak and compares it with values
 * worked out by hand. The fixture puts float sounds over one silent clip, takes the mix from the
 * draft and measures on the test's own thread, so results and exceptions arrive directly. Bad
 * trims, settings, samples and files are expected as a Problem with a given sentence. Two groups
 * without the fixture cover the sample scan that finds the largest magnitude and the wording and
 * lowering rules of MixPeakText.
 */
#include "timeline/player/MixPeak.h"

#include "platform/core/Problem.h"
#include "timeline/player/MixPeakText.h"
#include "timeline/player/MixerFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <thread>

namespace kelmo {
namespace {

class Peak : public ::testing::Test {
protected:
    void SetUp() override { clip = test::writeClip(folder, "silent.mov", 2); }

    // One 2 s silent cut and the sounds, at `master`.
    double measure(const std::vector<TimelineSound>& sounds, double master = 1) {
        TimelineDraft draft = test::draftOver({clip});
        draft.sounds = sounds;
        draft.master = master;
        const TimelineMix mix = draft.mix();
        // The flags and levels run parallel to the frames, one each per cut. trimmedFrames()
        // supplies the trim that measurePeak demands of every frame.
        return MixPeak::measurePeak(draft.trimmedFrames(), {false}, mix.levels, mix.sounds, mix.master);
    }
    TimelineSound sine(const char* name, double amplitude) {
        return test::soundAt(test::writeFloatSound(folder, name, test::samplesOf(1, test::sine(amplitude))), 0, 0, 1);
    }
    // Turns a thrown Problem into its sentence. The fallback text matches none of the expected
    // sentences, so a call that should have thrown fails its comparison; an exception that is not
    // a Problem passes through and fails the test.
    std::string failure(const std::function<void()>& run) {
        try {
            run();
        } catch (const Problem& p) {
            return p.what();
        }
        return "no failure";
    }

    test::ScratchFolder folder;
    Url clip;
};

TEST_F(Peak, ReadsTheSineOfASoundInDBFS) {
    struct Case {
        double amplitude;
        const char* text;
        const char* symbol;
        MixPeakText::Tone tone;
    };
    // 20 * log10(1.2) is 1.58, shown as +1.6. Exactly 1.0 already counts as a warning, so full
    // scale itself belongs to the upper range.
    for (const Case& c : {Case{0.5, "-6.0 dBFS", "waveform", MixPeakText::Tone::lightBlue},
                          Case{1.2, "+1.6 dBFS", "exclamationmark.triangle.fill", MixPeakText::Tone::warning},
                          Case{1.0, "+0.0 dBFS", "exclamationmark.triangle.fill", MixPeakText::Tone::warning}}) {
        SCOPED_TRACE(c.amplitude);
        // Each amplitude gets a file of its own, such as sine0.500000.wav. The temporary string
        // lives until the whole expression ends, so the pointer stays valid during the call.
        const double peak = measure({sine(("sine" + std::to_string(c.amplitude) + ".wav").c_str(), c.amplitude)});
        // At 48 kHz a 1 kHz sine has 48 samples a period and sample 12 falls on the crest, so the
        // measured peak is the amplitude itself and not a little less.
        EXPECT_NEAR(peak, c.amplitude, 1e-6);
        const MixPeakText::Label label = MixPeakText::label(peak, false);
        EXPECT_EQ(label.text, c.text);
        EXPECT_EQ(label.symbol, c.symbol);
        EXPECT_EQ(label.tone, c.tone);
    }
    EXPECT_EQ(MixPeakText::verdict(measure({sine("half.wav", 0.5)})), "No samples reached full scale.");
    EXPECT_EQ(MixPeakText::verdict(measure({sine("loud.wav", 1.2)})),
              "This mix could clip. Lower the master to leave room for loud sounds.");
}

TEST_F(Peak, MeasuresAtTheDraftsOwnMasterAndLevels) {
    TimelineSound s = sine("level.wav", 0.5);
    s.level.volume = 0.5;
    // Volume and master both multiply the samples: 0.5 * 0.5 * 0.8 = 0.2.
    EXPECT_NEAR(measure({s}, 0.8), 0.5 * 0.5 * 0.8, 1e-6);
    // A muted sound has no part in the mix.
    s.muted = true;
    EXPECT_EQ(measure({s}), 0);
}

TEST_F(Peak, MasterZeroIsSilentWithoutReadingAnyFile) {
    // The frame names a file that was never written, so the zero can only come from returning
    // before anything is opened.
    Frame gone;
    gone.url = folder.urlOf("never-written.mov");
    gone.trim = ClipRange{0, 1};
    EXPECT_EQ(MixPeak::measurePeak({gone}, {false}, {TimelineLevel{}}, {}, 0), 0);
    // An empty timeline is valid even at full master: no frames, no flags and no levels still
    // match in number.
    EXPECT_EQ(MixPeak::measurePeak({}, {}, {}, {}, 1), 0);
    EXPECT_EQ(MixPeakText::valueText(0), "Silent");
    EXPECT_EQ(MixPeakText::verdict(0), "The full mix is silent. Check the master, track levels and mute buttons.");
    EXPECT_FALSE(MixPeakText::offersLowering(0));
}

// The clip has no audio track at all, so a cut without sound must count as silence and not as an
// error.
TEST_F(Peak, ClipsWithoutSoundGiveZero) { EXPECT_EQ(measure({}), 0); }

TEST_F(Peak, ATrimJustPastTheFilesEndIsAcceptedAndOneFurtherIsRefused) {
    TimelineDraft draft = test::draftOver({clip});
    std::vector<Frame> frames = draft.trimmedFrames();
    const double d = draft.media.begin()->second.duration;
    // 0.05 ms past the end is tolerated, 1 ms further down is not; the limit lies somewhere
    // between.
    frames[0].trim->end = d + 0.00005;
    EXPECT_EQ(MixPeak::measurePeak(frames, {false}, {TimelineLevel{}}, {}, 1), 0);
    // In turn: past the end, before the start, an empty range and an endless one.
    for (const ClipRange range : {ClipRange{0, d + 0.001}, ClipRange{-0.1, 1}, ClipRange{1, 1},
                                  ClipRange{0, std::numeric_limits<double>::infinity()}}) {
        frames[0].trim = range;
        EXPECT_EQ(failure([&] { MixPeak::measurePeak(frames, {false}, {TimelineLevel{}}, {}, 1); }),
                  "Check the in and out points of silent.mov.");
    }
    // A missing trim is refused like a bad one and is not read as the whole clip.
    frames[0].trim.reset();
    EXPECT_EQ(failure([&] { MixPeak::measurePeak(frames, {false}, {TimelineLevel{}}, {}, 1); }),
              "Check the in and out points of silent.mov.");
}

TEST_F(Peak, RefusesSettingsThatDoNotFitTheCuts) {
    const std::vector<Frame> frames = test::draftOver({clip}).trimmedFrames();
    // One cut but no flag for it. The rest of the call is valid, so the mismatch in number alone
    // causes the refusal.
    EXPECT_EQ(failure([&] { MixPeak::measurePeak(frames, {}, {TimelineLevel{}}, {}, 1); }),
              "Check the timeline audio settings.");
    EXPECT_EQ(failure([&] { MixPeak::measurePeak(frames, {false}, {TimelineLevel{}}, {}, 1.5); }),
              "Check the timeline audio settings.");
}

TEST_F(Peak, ANonFiniteSampleIsReported) {
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        std::vector<float> samples = test::samplesOf(1, test::sine(0.25));
        // The left sample of frame 24000, half a second in: a single bad value in the middle of
        // the sound must be noticed.
        samples[2 * 24000] = bad;
        // NaN is the one value that differs from itself, so this comparison picks the file name.
        const Url url = test::writeFloatSound(folder, bad == bad ? "inf.wav" : "nan.wav", samples);
        EXPECT_EQ(failure([&] { measure({test::soundAt(url, 0, 0, 1)}); }),
                  "The timeline contains invalid audio samples.");
    }
}

TEST_F(Peak, ASoundDeletedBeforeTheCheckIsNamed) {
    TimelineSound s = sine("gone.wav", 0.5);
    // The sound was written and placed first, so the file vanishes between editing and measuring.
    std::filesystem::remove(folder.pathOf("gone.wav"));
    const std::string sentence = failure([&] { measure({s}); });
    EXPECT_NE(sentence.find("gone.wav"), std::string::npos) << sentence;
}

TEST_F(Peak, ACancelledCheckEndsAsCancelled) {
    const TimelineDraft draft = test::draftOver({clip});
    const CancellationToken token;
    // Cancelled before the call, so even this short silent timeline must look at its token and not
    // return 0.
    token.cancel();
    EXPECT_THROW(MixPeak::measurePeak(draft.trimmedFrames(), {false}, {TimelineLevel{}}, {}, 1, token), Cancelled);
}

TEST(PeakKernel, FindsTheLargestMagnitudeAndFlagsNonFiniteSamples) {
    // 1,001 samples: 62 full steps of 16 and a tail of 9; the extreme in either part.
    for (const std::size_t at : {std::size_t(3), std::size_t(500), std::size_t(997), std::size_t(1000)}) {
        SCOPED_TRACE(at);
        std::vector<float> v(1001, 0.25f);
        v[at] = -0.75f;
        // The extreme is negative and comes back as 0.75: the sign is dropped before comparing.
        EXPECT_EQ(std::bit_cast<float>(MixPeak::largestMagnitudeBits(v.data(), v.size())), 0.75f);
        for (const float bad : {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()}) {
            v[at] = bad;
            // Without the sign bit, infinity and NaN have larger bit patterns than all finite
            // floats, so one integer maximum yields the peak and also reveals a bad sample.
            EXPECT_GE(MixPeak::largestMagnitudeBits(v.data(), v.size()), MixPeak::kNonFinite);
        }
    }
    const float one = 1;
    // With a length of zero the sample is not counted, and the result is the bit pattern of 0.0.
    EXPECT_EQ(MixPeak::largestMagnitudeBits(&one, 0), 0u);
}

TEST(PeakText, TheTargetIsMinusOneDBFSAndOnlyAPeakReadingAboveItIsLowered) {
    const double target = MixPeak::kTarget;
    EXPECT_DOUBLE_EQ(target, std::pow(10.0, -1.0 / 20));
    EXPECT_FALSE(MixPeakText::offersLowering(target));
    EXPECT_EQ(MixPeakText::verdict(target), "No samples reached full scale.");
    EXPECT_EQ(MixPeakText::valueText(target), "-1.0 dBFS");
    // The comparison is at the shown tenths of a dB: what reads "-1.0 dBFS" is at the
    // target (a lowered master lands a float rounding above it), "-0.9 dBFS" is above.
    const struct {
        double dB;
        const char* text;
        bool lowered;
    } cases[] = {
        {-1.0 + 1e-7, "-1.0 dBFS", false},  // 0.8912510 after lowering in float
        {-0.951, "-1.0 dBFS", false},
        {-0.949, "-0.9 dBFS", true},
        {-0.9, "-0.9 dBFS", true},
        {-1.049, "-1.0 dBFS", false},
        {-0.04, "-0.0 dBFS", true},
    };
    for (const auto& c : cases) {
        // Back from decibels to a linear peak, which is what the text functions take: -0.949 dB
        // becomes about 0.8965.
        const double peak = std::pow(10.0, c.dB / 20);
        EXPECT_EQ(MixPeakText::valueText(peak), c.text) << c.dB;
        EXPECT_EQ(MixPeakText::offersLowering(peak), c.lowered) << c.dB;
        EXPECT_EQ(MixPeakText::verdict(peak), c.lowered ? "Close to full scale. You can leave a little extra headroom."
                                                        : "No samples reached full scale.")
            << c.dB;
    }
    // The next double above the target still reads -1.0 dBFS, so a plain comparison with the
    // target would wrongly offer to lower it.
    EXPECT_FALSE(MixPeakText::offersLowering(std::nextafter(target, 2.0)));
    EXPECT_EQ(MixPeakText::verdict(1.0), "This mix could clip. Lower the master to leave room for loud sounds.");
    EXPECT_TRUE(MixPeakText::offersLowering(1.0));

    TimelineMix mix{{TimelineLevel{0.5, 1, 1}}, {}, 0.8};
    // The peak grows in proportion to the master, so scaling the master alone reaches the target
    // and the cut levels keep their balance.
    const TimelineMix lowered = MixPeakText::loweredMix(mix, 1.2);
    EXPECT_NEAR(lowered.master, 0.594, 0.0005);
    EXPECT_EQ(lowered.levels, mix.levels);
    // This text uses the typographic minus sign U+2212, while valueText writes an ASCII hyphen.
    EXPECT_EQ(std::string(MixPeakText::kLowerMaster), "Lower master to peak at \u22121 dBFS");
}

}  // namespace
}  // namespace kelmo
