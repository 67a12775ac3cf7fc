/*
 * Renders compositions of sound pieces to 48 kHz stereo floats and checks them sample by sample.
 * Most tests write a sound file, place parts of it on tracks, and pull blocks from the renderer
 * through `render`, which also checks that the blocks join without gaps. A file whose samples
 * encode their own positions shows exactly which source frame landed where. Later tests open sound
 * files of several kinds, refuse input that is no sound, and measure whether encoder delay shifts
 * what is heard, the last of them through AudioReader directly.
 */
#include "platform/media/AudioMixRenderer.h"

#include "platform/core/Problem.h"
#include "platform/media/MediaErrors.h"
#include "support/BoxWriter.h"
#include "support/SyntheticSound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kelmo {
namespace {

using test::SoundFormat;

// Every sample tells its own position: frame k holds k ÷ 2^20 on the left and
// −k ÷ 2^20 on the right, exact in float.
std::vector<float> numbered(std::int64_t frames) {
    std::vector<float> s(std::size_t(frames) * 2);
    for (std::int64_t k = 0; k < frames; ++k) {
        s[std::size_t(2 * k)] = float(k) / 1048576.0f;
        s[std::size_t(2 * k + 1)] = -float(k) / 1048576.0f;
    }
    return s;
}

// Pulls blocks until none is left. Each must start where the one before it ended, and the last
// must end on the sample for `end`, so a caller can index the joined samples by frame, counted
// from `start`.
std::vector<float> render(const AudioComposition& composition, const AudioMixRamps& ramps, double start, double end) {
    // Times are in units of 1/600000 s, 12.5 of them to a sample at 48 kHz: 0.25 s is 150000 units
    // and sample 12000.
    AudioMixRenderer renderer(composition, ramps, std::llround(start * 600000), std::llround(end * 600000));
    std::vector<float> all;
    std::int64_t expected = std::llround(start * 48000);
    while (auto block = renderer.nextBlock()) {
        EXPECT_EQ(block->start, expected);
        expected += std::int64_t(block->frameCount());
        all.insert(all.end(), block->samples.begin(), block->samples.end());
    }
    EXPECT_EQ(expected, std::llround(end * 48000));
    return all;
}

// `at` is the place in the composition, the other two times lie in the file. The 0 picks the
// file's track by its index.
AudioPiece piece(const Url& file, double sourceStart, double sourceEnd, double at) {
    return {file, 0, MediaTimeRange::fromSeconds(sourceStart, sourceEnd), std::llround(at * 600000)};
}

class MixRendering : public ::testing::Test {
protected:
    void SetUp() override {
        // Three seconds, 144000 frames. The largest value is 143999 ÷ 2^20, about 0.137, so there
        // is room to scale it up without passing 1.
        test::writeSound(folder.pathOf("numbered.wav"), SoundFormat::wavFloat, {{numbered(48000 * 3), 2}});
        numberedUrl = folder.urlOf("numbered.wav");
    }
    test::ScratchFolder folder;
    Url numberedUrl;
};

TEST_F(MixRendering, PiecesLandOnTheirOwnSamplesAndSilenceLiesBetween) {
    AudioComposition c;
    // 0.5 .. 1.0 s of the file at 0.25 s, then 2.0 .. 2.25 s at 1.0 s (cuts touching
    // would sit on two tracks; here one track has a gap).
    c.tracks = {{{piece(numberedUrl, 0.5, 1.0, 0.25), piece(numberedUrl, 2.0, 2.25, 1.0)}}};
    // With no ramps given the pieces play at their own level, which lets the checks below compare
    // exact values.
    const std::vector<float> out = render(c, {}, 0, 1.5);
    ASSERT_EQ(out.size(), std::size_t(72000 * 2));
    const auto at = [&](std::int64_t n) { return out[std::size_t(2 * n)] * 1048576.0f; };
    EXPECT_EQ(at(11999), 0);
    // 0.25 s is output frame 12000 and 0.5 s is source frame 24000. The piece lasts 24000 frames,
    // so its last one is output frame 35999, holding source frame 47999; frame 36000 is already
    // silent.
    EXPECT_EQ(at(12000), 24000);  // the first sample of the first piece
    EXPECT_EQ(at(35999), 47999);  // its last
    EXPECT_EQ(at(36000), 0);
    EXPECT_EQ(at(47999), 0);
    EXPECT_EQ(at(48000), 96000);
    EXPECT_EQ(at(59999), 107999);
    EXPECT_EQ(at(60000), 0);
    // The right channel carries the negated number, so swapped or doubled channels would fail
    // here.
    EXPECT_EQ(out[2 * 20000 + 1], -out[2 * 20000]);
}

TEST_F(MixRendering, RampsScaleEverySampleAndTracksAddUp) {
    AudioComposition c;
    c.tracks = {{{piece(numberedUrl, 0, 1, 0)}}, {{piece(numberedUrl, 0, 1, 0)}}};
    AudioMixRamps ramps;
    // A ramp is start, end, gain at the start, gain at the end. The first track rises from 0 to 1
    // over the second; the second track holds 0.5 and jumps to 2 at half a second.
    ramps.tracks = {{{0, 600000, 0, 1}}, {{0, 300000, 0.5f, 0.5f}, {300000, 600000, 2, 2}}};
    const std::vector<float> out = render(c, ramps, 0, 1);
    for (std::int64_t n : {0, 1, 100, 23999, 24000, 24001, 47999}) {
        const double in = double(n) / 1048576.0;
        const double g0 = double(n) / 48000.0;
        // The jump belongs to the later ramp: frame 23999 still has 0.5 and frame 24000 has 2,
        // which with 0.5 from the first track makes 2.5 times the input.
        const double g1 = n < 24000 ? 0.5 : 2;
        EXPECT_NEAR(out[std::size_t(2 * n)], in * (g0 + g1), 1e-6) << n;
    }
}

TEST_F(MixRendering, NewRampsTakeEffectAtTheNextBlockAndNothingIsClamped) {
    AudioComposition c;
    c.tracks = {{{piece(numberedUrl, 2, 3, 0)}}};
    AudioMixRamps loud;
    loud.tracks = {{{0, 600000, 4, 4}}};
    AudioMixRenderer renderer(c, loud, 0, 600000);
    const auto first = renderer.nextBlock();
    ASSERT_TRUE(first);
    EXPECT_NEAR(first->samples[0], 4 * 96000 / 1048576.0, 1e-6);  // above 0.36: kept as it is
    AudioMixRamps quiet;
    quiet.tracks = {{{0, 600000, 0.25f, 0.25f}}};
    // The ramps are replaced between two pulls. The second block begins kBlockFrames further into
    // the source, so its first sample shows both that reading went on without a skip and that the
    // new gain, 0.25, applies from that sample.
    renderer.setRamps(quiet);
    const auto second = renderer.nextBlock();
    ASSERT_TRUE(second);
    EXPECT_NEAR(second->samples[0], 0.25 * double(96000 + AudioMixRenderer::kBlockFrames) / 1048576.0, 1e-6);
}

TEST_F(MixRendering, MonoPlaysOnBothChannelsAtFullLevel) {
    test::writeSound(folder.pathOf("mono.wav"), SoundFormat::wavFloat, {{std::vector<float>(48000, 0.5f), 1}});
    AudioComposition c;
    c.tracks = {{{piece(folder.urlOf("mono.wav"), 0, 1, 0)}}};
    const std::vector<float> out = render(c, {}, 0, 1);
    // Samples 2000 and 2001 are the left and right of frame 1000. Each keeps the full 0.5: the
    // mono sound is copied, not split between the channels.
    EXPECT_FLOAT_EQ(out[2000], 0.5f);
    EXPECT_FLOAT_EQ(out[2001], 0.5f);
}

TEST_F(MixRendering, AToneAtGainPointFourMeasuresMinusEightDecibels) {
    // Two seconds of two interleaved channels.
    std::vector<float> tone(48000 * 2 * 2);
    for (std::size_t k = 0; k < tone.size() / 2; ++k)
        tone[2 * k] = tone[2 * k + 1] = 0.5f * float(std::sin(2 * std::numbers::pi * 1000 * double(k) / 48000));
    test::writeSound(folder.pathOf("tone.wav"), SoundFormat::wav16, {{tone, 2}});
    AudioComposition c;
    c.tracks = {{{piece(folder.urlOf("tone.wav"), 0, 2, 0)}}};
    AudioMixRamps ramps;
    ramps.tracks = {{{0, 1200000, 0.4f, 0.4f}}};
    const std::vector<float> out = render(c, ramps, 0, 2);
    double sum = 0;
    // The indices count single samples, so this covers frames 4800 to 43200, or 0.1 to 0.9 s. That
    // is 800 whole periods of the 1 kHz tone, and a partial period would tilt the mean.
    for (std::size_t i = 9600; i < 86400; ++i) sum += double(out[i]) * out[i];
    const double rms = std::sqrt(sum / double(86400 - 9600));
    // A sine of amplitude 0.5 has an RMS of 0.5 ÷ √2, which serves as 0 dB here. A gain of 0.4 is
    // 20 · log10(0.4) = −7.96 dB.
    EXPECT_NEAR(20 * std::log10(rms / (0.5 / std::sqrt(2.0))), -7.96, 0.01);
}

TEST(SoundOpening, EveryKindOpensWithItsOwnDemuxer) {
    test::ScratchFolder folder;
    // One second of stereo. The constant level does not matter, since only the track count and the
    // length are checked.
    const std::vector<float> tone(48000 * 2, 0.1f);
    const std::pair<const char*, SoundFormat> kinds[] = {
        {"a.wav", SoundFormat::wavFloat}, {"b.mp3", SoundFormat::mp3}, {"c.aac", SoundFormat::adts},
        {"d.m4a", SoundFormat::m4a},      {"e.flac", SoundFormat::flac}, {"f.aiff", SoundFormat::aiff},
        {"G.WAV", SoundFormat::wav16}};
    for (auto [name, format] : kinds) {
        test::writeSound(folder.pathOf(name), format, {{tone, 2}});
        const MediaAsset asset = MediaAsset::openSound(folder.urlOf(name));
        ASSERT_EQ(asset.tracks(MediaKind::audio).size(), 1u) << name;
        // The tolerance leaves room for the padding of a compressed format's last frame, which is
        // some 20 ms long.
        EXPECT_NEAR(asset.duration().seconds(), 1.0, 0.05) << name;
    }
}

TEST(SoundOpening, BadInputIsRefusedWithTheSoundSentences) {
    test::ScratchFolder folder;
    test::writeSound(folder.pathOf("whole.wav"), SoundFormat::wav16, {{std::vector<float>(96000, 0.1f), 2}});
    std::string whole;
    {
        std::FILE* f = std::fopen(folder.pathOf("whole.wav").c_str(), "rb");
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) whole.append(buffer, n);
        std::fclose(f);
    }
    // Two of the texts are playlists that name another local file: they must be refused as
    // undecodable sound, not followed. The cut WAV keeps 30 bytes, fewer than the 44 its headers
    // take at least. The empty file alone is expected to give the "unreadable" sentence.
    const struct {
        const char* name;
        std::string contents;
        std::string (*sentence)(const std::string&);
    } files[] = {
        {"notes.mp3", "These are my notes, not a song.\n", MediaErrors::soundUndecodable},
        {"list.m4a", "#EXTM3U\n#EXTINF:10,\nfile:///etc/hostname\n", MediaErrors::soundUndecodable},
        {"concat.mp3", "ffconcat version 1.0\nfile '/etc/hostname'\n", MediaErrors::soundUndecodable},
        {"cut.wav", whole.substr(0, 30), MediaErrors::soundUndecodable},
        {"empty.wav", "", MediaErrors::soundUnreadable},
        {"plain.txt", "text", MediaErrors::soundUndecodable},
    };
    for (const auto& [name, contents, sentence] : files) {
        const Url url = folder.write(name, contents);
        try {
            MediaAsset::openSound(url);
            ADD_FAILURE() << name << " opened";
        } catch (const Problem& p) {
            // The sentence is built from the file's name, so the message has to name the very file
            // that was refused.
            EXPECT_EQ(p.what(), sentence(name)) << name;
        }
    }
}

}  // namespace
}  // namespace kelmo

namespace kelmo {
namespace {

TEST(SoundTiming, AClickAtOneSecondReadsAtOneSecondInEveryKind) {
    test::ScratchFolder folder;
    std::vector<float> click(48000 * 3 * 2, 0.0f);
    // The click is 24 frames long, half a millisecond, starting at frame 48000. Wherever in it the
    // loudest sample falls after lossy coding, it stays within the 1 ms allowed below.
    for (std::size_t k = 0; k < 24; ++k) click[2 * (48000 + k)] = click[2 * (48000 + k) + 1] = k % 2 ? -0.9f : 0.9f;
    struct Kind {
        const char* name;
        SoundFormat format;
        double at;
    };
    // The MPEG-4 edit list and the MP3's LAME tag state their encoder delay; a bare
    // ADTS stream states none, and its one frame of priming is left out all the same.
    const Kind kinds[] = {{"click.wav", SoundFormat::wav16, 1}, {"click.m4a", SoundFormat::m4a, 1},
                          {"click.aac", SoundFormat::adts, 1},  {"click.mp3", SoundFormat::mp3, 1},
                          {"click.flac", SoundFormat::flac, 1}};
    for (auto [name, format, expected] : kinds) {
        test::writeSound(folder.pathOf(name), format, {{click, 2}});
        AudioComposition c;
        // The track index is taken from the opened file rather than assumed to be 0.
        c.tracks = {{{AudioPiece{folder.urlOf(name), MediaAsset::openSound(folder.urlOf(name)).tracks().front().index,
                                 MediaTimeRange::fromSeconds(0, 2.5), 0}}}};
        const std::vector<float> out = render(c, {}, 0, 2.5);
        std::size_t loudest = 0;
        // Steps over the left channel only, so `loudest` stays even and half of it is the frame
        // number.
        for (std::size_t i = 0; i < out.size(); i += 2)
            if (std::abs(out[i]) > std::abs(out[loudest])) loudest = i;
        EXPECT_NEAR(double(loudest / 2) / 48000, expected, 0.001) << name;
    }
}

}  // namespace
}  // namespace kelmo

namespace kelmo {
namespace {

// `length` seconds of a file's first track from `from` on, as the reader gives them;
// with `again`, by a reader that has read elsewhere first and has to find its way back.
std::vector<float> readAll(const Url& url, double from, double length, bool again = false) {
    const MediaAsset asset = MediaAsset::openSound(url);
    AudioReader reader(asset, asset.tracks().front());
    if (again) {
        // One block is taken and the rest of the range left unread, so the next startReading() has
        // to abandon a read in progress.
        reader.startReading(MediaTimeRange::fromSeconds(2, 2.4));
        EXPECT_TRUE(reader.nextBlock());
    }
    reader.startReading(MediaTimeRange::fromSeconds(from, from + length));
    std::vector<float> all;
    std::int64_t expected = std::llround(from * 48000);
    while (auto block = reader.nextBlock()) {
        EXPECT_EQ(block->start, expected);
        expected += std::int64_t(block->frameCount());
        all.insert(all.end(), block->samples.begin(), block->samples.end());
    }
    return all;
}

TEST(SoundTiming, ABareAacStreamLinesUpWithTheSameSoundInMpeg4) {
    test::ScratchFolder folder;
    // A gliding tone with a burst every 0.3 s: any shift between the two shows.
    std::vector<float> sound(std::size_t(48000 * 2.5) * 2);
    for (std::size_t k = 0; k < sound.size() / 2; ++k) {
        const double t = double(k) / 48000;
        const double burst = std::fmod(t, 0.3) < 0.02 ? 0.5 : 0.1;
        // The phase (300 + 200t)·t makes the pitch climb from 300 Hz at the start to 1300 Hz at
        // 2.5 s, so no stretch of the sound matches a shifted copy of itself for long.
        sound[2 * k] = float(burst * std::sin(2 * std::numbers::pi * (300 + 200 * t) * t));
        sound[2 * k + 1] = float(0.3 * std::sin(2 * std::numbers::pi * 700 * t));
    }
    test::writeSound(folder.pathOf("s.aac"), SoundFormat::adts, {{sound, 2}});
    test::writeSound(folder.pathOf("s.m4a"), SoundFormat::m4a, {{sound, 2}});
    // The same packets from the same encoder: both decode to the same samples from the
    // file's start; from a point inside it, and after reading elsewhere, up to the
    // decoders' warm-up (a shift by the priming frame would differ by about 0.7).
    struct Read {
        double from;
        bool again;
        double tolerance;
    };
    for (auto [from, again, tolerance] : {Read{0, false, 1e-4}, Read{0, true, 0.02}, Read{0.77, false, 0.02},
                                          Read{0.77, true, 0.02}, Read{1.5, true, 0.02}}) {
        SCOPED_TRACE(again ? "read again" : "read once");
        const std::vector<float> adts = readAll(folder.urlOf("s.aac"), from, 0.9, again);
        // The MPEG-4 side is read by a fresh reader in each case, so it stays the reference for
        // both ways of reading the ADTS file.
        const std::vector<float> mpeg4 = readAll(folder.urlOf("s.m4a"), from, 0.9);
        ASSERT_EQ(adts.size(), std::size_t(0.9 * 48000) * 2) << from;
        ASSERT_EQ(mpeg4.size(), adts.size()) << from;
        double worst = 0, level = 0;
        for (std::size_t i = 0; i < adts.size(); ++i) {
            worst = std::max(worst, std::abs(double(adts[i]) - mpeg4[i]));
            level = std::max(level, std::abs(double(adts[i])));
        }
        // Two silent results would agree perfectly; this makes sure there was sound to compare.
        EXPECT_GT(level, 0.2) << from;
        EXPECT_LT(worst, tolerance) << from;
    }
    // The priming is no part of the length either: both last the 2.5 s they were
    // given, ADTS up to the padding of its last frame.
    const double adtsLength = MediaAsset::openSound(folder.urlOf("s.aac")).duration().seconds();
    const double mpeg4Length = MediaAsset::openSound(folder.urlOf("s.m4a")).duration().seconds();
    EXPECT_NEAR(mpeg4Length, 2.5, 1e-6);
    EXPECT_GE(adtsLength, 2.5);
    // 2.5 s is 120000 samples, or 117.2 AAC frames of 1024. Rounded up to 118 frames it lasts
    // 2.517 s, below this bound of 2.521 s; a priming frame counted on top would go over it.
    EXPECT_LT(adtsLength, 2.5 + 1024.0 / 48000);
}

}  // namespace
}  // namespace kelmo
