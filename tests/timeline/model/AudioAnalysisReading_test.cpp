/*
 * Writes sound files into a scratch folder and runs the whole analysis on them, from opening a URL
 * to duration, peaks, hits and tempo. The signals are built in memory by `clicks` or as constant
 * levels, encoded by writeSound, and then read back through AudioAnalysis::analyze. One test also
 * counts decoded samples with an AudioReader to confirm the duration. The rest cover the sentence
 * given for each kind of bad file and the precedence of a cancelled token.
 */
#include "timeline/model/AudioAnalysis.h"

#include "platform/core/Problem.h"
#include "platform/media/AudioReader.h"
#include "support/BoxWriter.h"
#include "support/SyntheticClip.h"
#include "support/SyntheticSound.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace kelmo {
namespace {

using test::SoundFormat;

std::vector<float> clicks(double seconds, double step, float amplitude, int channels = 2, int rate = 48000) {
    std::vector<float> s(std::size_t(seconds * rate) * std::size_t(channels), 0.0f);
    // Stopping 0.01 s before the end leaves room for the last burst of 48 frames, about 1 ms; the
    // writes below have no bounds check of their own. For 10 s and a step of 0.5 the clicks run
    // from 0.253 to 9.753, 20 in all.
    for (double t = 0.253; t < seconds - 0.01; t += step)
        for (std::size_t k = 0; k < 48; ++k)
            for (int c = 0; c < channels; ++c)
                s[(std::size_t(std::llround(t * rate)) + k) * std::size_t(channels) + std::size_t(c)] =
                    k % 2 ? -amplitude : amplitude;
    return s;
}

// Needs at least one peak, as it reads the element that max_element points to.
float loudest(const AudioAnalysis& a) { return *std::max_element(a.peaks.begin(), a.peaks.end()); }

TEST(AudioAnalysisReading, ClickFilesGiveTheirBeatInEveryKind) {
    test::ScratchFolder folder;
    const struct {
        const char* name;
        SoundFormat format;
        int rate;
    } kinds[] = {{"beat.wav", SoundFormat::wav16, 48000},
                 {"beat44.wav", SoundFormat::wav16, 44100},  // resampled, no channel mask
                 {"beat.m4a", SoundFormat::m4a, 48000},
                 {"beat.mp3", SoundFormat::mp3, 48000}};
    for (auto [name, format, rate] : kinds) {
        // The clicks are generated at the file's own rate, so their times in seconds are the same
        // for 44,100 and 48,000.
        test::writeSound(folder.pathOf(name), format, {{clicks(10, 0.5, 0.8f, 2, rate), 2}}, rate);
        const AudioAnalysis a = AudioAnalysis::analyze(folder.urlOf(name));
        EXPECT_NEAR(a.duration, 10, 0.05) << name;
        EXPECT_EQ(a.peaks.size(), 1500u) << name;
        // Stops before the loop, which would otherwise compare hits with the wrong clicks after
        // one was missed or added.
        ASSERT_EQ(a.hits.size(), 20u) << name;
        for (std::size_t i = 0; i < a.hits.size(); ++i) EXPECT_NEAR(a.hits[i], 0.253 + 0.5 * double(i), 0.011) << name;
        ASSERT_TRUE(a.tempo) << name;
        EXPECT_DOUBLE_EQ(*a.tempo, 120.0) << name;
    }
}

TEST(AudioAnalysisReading, AnEncodersDelayAndPaddingAreNoPartOfTheSound) {
    // One click track as MP3 (LAME's delay and padding) and as AAC in MPEG-4 (its
    // priming): both last the track's 10 s and click at the same times.
    test::ScratchFolder folder;
    const std::vector<float> track = clicks(10, 0.5, 0.8f);
    test::writeSound(folder.pathOf("beat.mp3"), SoundFormat::mp3, {{track, 2}});
    test::writeSound(folder.pathOf("beat.m4a"), SoundFormat::m4a, {{track, 2}});
    const AudioAnalysis mp3 = AudioAnalysis::analyze(folder.urlOf("beat.mp3"));
    const AudioAnalysis aac = AudioAnalysis::analyze(folder.urlOf("beat.m4a"));
    // An MP3 frame of 1152 samples lasts 24 ms at 48,000 a second and an AAC frame of 1024 about
    // 21 ms. Half a millisecond therefore leaves no room for even one frame of padding.
    EXPECT_NEAR(mp3.duration, 10, 0.0005);
    EXPECT_NEAR(aac.duration, 10, 0.0005);
    ASSERT_EQ(mp3.hits.size(), 20u);
    ASSERT_EQ(aac.hits.size(), 20u);
    // The two formats are compared with each other, so a delay left in just one of them would show
    // as a shift of all its hits.
    for (std::size_t i = 0; i < mp3.hits.size(); ++i) EXPECT_NEAR(mp3.hits[i], aac.hits[i], 0.01) << i;

    // The duration is what the decoder gives: 48,000 samples a second, none more.
    const MediaAsset asset = MediaAsset::openSound(folder.urlOf("beat.mp3"));
    AudioReader reader(asset, *asset.tracks(MediaKind::audio).front());
    std::int64_t decoded = 0;
    while (const std::optional<AudioBlock> block = reader.nextBlock()) decoded += std::int64_t(block->frameCount());
    // 10 s make 480,000 samples per channel, and the count may be off by two for rounding.
    EXPECT_NEAR(double(decoded), asset.duration().seconds() * 48000, 2);
}

TEST(AudioAnalysisReading, TwoTracksAreReadAtHalfVolumeEachAndMonoAtFull) {
    test::ScratchFolder folder;
    // 2 s of stereo: 48,000 frames × 2 s × 2 channels. The mono file below needs half as many
    // values for the same length.
    const std::vector<float> loud(48000 * 2 * 2, 0.8f);
    const std::vector<float> silent(48000 * 2 * 2, 0.0f);
    test::writeSound(folder.pathOf("one.wav"), SoundFormat::wavFloat, {{loud, 2}});
    test::writeSound(folder.pathOf("mono.wav"), SoundFormat::wavFloat, {{std::vector<float>(48000 * 2, 0.8f), 1}});
    test::writeSound(folder.pathOf("two.m4a"), SoundFormat::m4a, {{loud, 2}, {silent, 2}});
    EXPECT_NEAR(loudest(AudioAnalysis::analyze(folder.urlOf("one.wav"))), 0.8f, 1e-6);
    EXPECT_NEAR(loudest(AudioAnalysis::analyze(folder.urlOf("mono.wav"))), 0.8f, 1e-6);
    // AAC rings a little at the edges of a constant; the level is what counts.
    const AudioAnalysis two = AudioAnalysis::analyze(folder.urlOf("two.m4a"));
    // Each track counts half: 0.8 / 2 + 0 / 2 = 0.4. Bin 750 of 1500 is the middle of the 2 s, far
    // from both edges.
    EXPECT_NEAR(two.peaks[750], 0.4f, 0.02);
}

TEST(AudioAnalysisReading, BadFilesGiveTheSoundReadersSentence) {
    test::ScratchFolder folder;
    folder.write("locked.wav", "RIFF");
    ::chmod(folder.pathOf("locked.wav").c_str(), 0);
    ::mkdir(folder.pathOf("folder.wav").c_str(), 0700);
    // A clip with pictures and no sound track, stored under a sound file's name: it opens, but
    // there is nothing to analyse.
    test::ClipOptions picture;
    picture.frames = 3;
    picture.audioTracks = 0;
    test::writeSyntheticClip(folder.pathOf("picture.m4a"), picture);
    test::writeDamagedM4A(folder.pathOf("damaged.m4a"));
    struct Case {
        const char* name;
        std::optional<std::string> contents;  // none: made above, or missing
        std::string sentence;
    };
    // Three sentences are told apart: the file cannot be read, its bytes cannot be decoded as
    // sound, or it has no audio track. The playlist must end in the decode sentence and not lead
    // to the file it names. cut.wav gives its length of 16 because the zero bytes would otherwise
    // end the string early.
    const Case cases[] = {
        {"gone.wav", std::nullopt, "Cannot read gone.wav. Check the original audio file."},
        {"locked.wav", std::nullopt, "Cannot read locked.wav. Check the original audio file."},
        {"folder.wav", std::nullopt, "Cannot read folder.wav. Check the original audio file."},
        {"empty.wav", "", "Cannot read empty.wav. Check the original audio file."},
        {"notes.mp3", "These are my notes.\n", "Cannot decode audio in notes.mp3."},
        {"list.m4a", "#EXTM3U\nfile:///etc/hostname\n", "Cannot decode audio in list.m4a."},
        {"cut.wav", std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16), "Cannot decode audio in cut.wav."},
        {"damaged.m4a", std::nullopt, "Cannot decode audio in damaged.m4a."},
        {"picture.m4a", std::nullopt, "No audio track in picture.m4a."},
    };
    for (const Case& c : cases) {
        if (c.contents) folder.write(c.name, *c.contents);
        // Root reads any file: the locked one is asked for as nobody.
        const bool asNobody = std::string(c.name) == "locked.wav" && ::geteuid() == 0;
        // Only the effective user changes, so the process can become root again afterwards.
        if (asNobody) ASSERT_EQ(::seteuid(65534), 0);
        // Stays as it is if no Problem is thrown, so a file that was wrongly accepted shows up by
        // this word in the failure.
        std::string said = "analysed";
        try {
            AudioAnalysis::analyze(folder.urlOf(c.name));
        } catch (const Problem& p) {
            said = p.what();
        }
        // Back to root before anything else is written to the folder.
        if (asNobody) ASSERT_EQ(::seteuid(0), 0);
        EXPECT_EQ(said, c.sentence) << c.name;
    }
}

TEST(AudioAnalysisReading, CancellationWinsOverAReadError) {
    test::ScratchFolder folder;
    const Url broken = folder.write("notes.mp3", "not a song");
    CancellationToken token;
    token.cancel();
    // Without the token this file would end in the decode sentence; with it, Cancelled must come
    // instead of a Problem.
    EXPECT_THROW(AudioAnalysis::analyze(broken, token), Cancelled);
    test::writeSound(folder.pathOf("fine.wav"), SoundFormat::wav16, {{clicks(3, 0.5, 0.5f), 2}});
    // A sound file with nothing wrong in it is given up in the same way.
    EXPECT_THROW(AudioAnalysis::analyze(folder.urlOf("fine.wav"), token), Cancelled);
}

}  // namespace
}  // namespace kelmo
