/*
 * Exports synthetic clips and reads the written movies back to check formats, frame numbers,
 * timing, sound, progress, cancellation and failure sentences. The MovieExport fixture puts
 * sources in a scratch folder and targets in its out subfolder. exportTo goes through the plain
 * driver and records progress, while exportWith hands the same driver a writer that adds test
 * options such as an observer, a clock or another way to open the file. A few tests call the
 * planning, checking, developing and loading steps directly.
 */
#include "delivery/MovieExport.h"

#include "MovieFixtures.h"
#include "engine/cameras/CameraConversion.h"
#include "engine/cubes/CubeApply.h"
#include "engine/develop/Develop.h"
#include "platform/files/AtomicFile.h"
#include "platform/media/MediaImage.h"
#include "support/BusyPool.h"
#include "support/FailureText.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <fstream>
#include <future>
#include <thread>

namespace kelmo {
namespace {

using test::ClipCodec;
using test::ClipOptions;

// GoogleTest builds a new fixture for each test, so the folder, the progress list and the token
// start fresh. Within one test they are shared: several exportTo calls append to the same reported
// list, and once cancel is cancelled it stays so for later calls.
struct MovieExport : ::testing::Test {
    test::ScratchFolder scratch;
    Engine::CubeLibrary library;
    std::vector<double> reported;
    CancellationToken cancel;

    Url clip(const std::string& name, const ClipOptions& options) {
        test::writeSyntheticClip(scratch.pathOf(name), options);
        return scratch.urlOf(name);
    }
    std::string out(const std::string& name) {
        // Creating a folder that is already there does nothing, so out() can be called again just
        // to rebuild a path. It never creates the file itself, which lets a test check that the
        // folder stayed empty.
        std::filesystem::create_directories(scratch.pathOf("out"));
        return scratch.pathOf("out/" + name);
    }
    // Exports through the driver, as the studio does; returns the written path.
    std::string exportTo(const Frame& item, const std::string& name, LongEdge edge = std::nullopt) {
        const std::string path = out(name);
        const std::shared_ptr<Heartbeat> heartbeat = Heartbeat::make();
        Engine::exportStillOrMovie(item, Url::fromFilePath(path), library, edge, *heartbeat,
                                   [this](double p) { reported.push_back(p); }, cancel);
        return path;
    }
    // The same through writeMovie with `options`.
    std::string exportWith(const Frame& item, const std::string& name, const Engine::MovieExportOptions& options) {
        const std::string path = out(name);
        const std::shared_ptr<Heartbeat> heartbeat = Heartbeat::make();
        // The empty progress callback means these exports leave reported untouched. The writer
        // passes its arguments on as they came and only adds options, captured by reference, so
        // the options and whatever their callbacks capture must outlive the call.
        Engine::exportStillOrMovie(item, Url::fromFilePath(path), library, std::nullopt, *heartbeat, {}, cancel,
                                   [&](const Frame& f, const MediaAsset& clip, const StagedFile& file,
                                       const Engine::CubeLibrary& cubes, LongEdge edge, Heartbeat& beat,
                                       const std::function<void(double)>& progress, const CancellationToken& token) {
                                       Engine::writeMovie(f, clip, file, cubes, edge, beat, progress, token, options);
                                   });
        return path;
    }
    // Gives the text of whatever the export threw, or "(no failure)" when it threw nothing, so a
    // missing failure shows up as a mismatch.
    std::string failure(const Frame& item, const std::string& name) {
        return test::failureText([&] { exportTo(item, name); });
    }
};

// A group length of 10 puts trims in the middle of a group: a trim from frame 25 needs pictures
// decoded from before its start, which must not end up in the movie.
ClipOptions numbered(ClipCodec codec, int frames = 30) {
    ClipOptions o;
    o.codec = codec;
    o.frames = frames;
    o.gop = 10;
    return o;
}

// One row: a source codec, the target name whose extension picks the container, and what the
// written file must then report.
struct FormatCase {
    ClipCodec source;
    std::string target;
    std::string codec, tag, pixelFormat;
    int profile;
    AVColorTransferCharacteristic transfer;
    std::uint32_t movieTimescale;
    bool moovFirst;
};

TEST_F(MovieExport, EachFormatIsWrittenAsItsCodecProfileAndTags) {
    // The extension decides the format whatever its case, as d.MP4 shows: MOV gets 10-bit HEVC,
    // MP4 gets 8-bit H.264 with its moov box in front. The transfer tag follows the source
    // instead, so both targets of one source codec expect the same curve.
    const std::vector<FormatCase> cases = {
        {ClipCodec::h264, "a.mov", "hevc", "hvc1", "yuv420p10le", FF_PROFILE_HEVC_MAIN_10, AVCOL_TRC_IEC61966_2_1, 1000, false},
        {ClipCodec::hevc10, "b.mov", "hevc", "hvc1", "yuv420p10le", FF_PROFILE_HEVC_MAIN_10, AVCOL_TRC_BT709, 1000, false},
        {ClipCodec::h264, "c.mp4", "h264", "avc1", "yuv420p", FF_PROFILE_H264_HIGH, AVCOL_TRC_IEC61966_2_1, 600000, true},
        {ClipCodec::hevc10, "d.MP4", "h264", "avc1", "yuv420p", FF_PROFILE_H264_HIGH, AVCOL_TRC_BT709, 600000, true},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.target);
        ClipOptions o = numbered(c.source);
        // Sets a timescale on purpose, so that the check below can tell a track timescale taken
        // over from the source from one the exporter picked itself.
        o.timescale = 12000;
        const Url source = clip("source-" + c.target + ".mov", o);
        const std::string path = exportTo(Frame{source}, c.target);
        const test::MovieProbe probe = test::probeMovie(path);
        // Read from the source file rather than assumed, so the comparison holds whatever the clip
        // writer really stored.
        const int sourceTimescale = test::probeMovie(source.path()).videoTimescale;
        EXPECT_EQ(probe.codec, c.codec);
        EXPECT_EQ(probe.tag, c.tag);
        EXPECT_EQ(probe.pixelFormat, c.pixelFormat);
        EXPECT_EQ(probe.profile, c.profile);
        EXPECT_EQ(probe.primaries, AVCOL_PRI_BT709);
        EXPECT_EQ(probe.matrix, AVCOL_SPC_BT709);
        EXPECT_EQ(probe.transfer, c.transfer);
        EXPECT_EQ(probe.range, AVCOL_RANGE_MPEG);
        EXPECT_EQ(probe.width, 320);
        EXPECT_EQ(probe.height, 240);
        EXPECT_EQ(probe.frames, 30);
        // 30 frames at 25 per second last 1.2 s.
        EXPECT_NEAR(probe.duration, 1.2, 0.001);
        EXPECT_EQ(probe.videoTimescale, sourceTimescale);
        EXPECT_EQ(probe.audioTracks, 0);
        EXPECT_TRUE(probe.decodedCleanly);
        const test::MovieLayoutFacts layout = test::movieLayoutFacts(path);
        EXPECT_EQ(layout.movieTimescale, c.movieTimescale);
        EXPECT_EQ(layout.moovFirst, c.moovFirst);
        // Reads the number drawn into each picture. A dropped, repeated or swapped frame shows
        // here even when the frame count above is right.
        EXPECT_EQ(test::frameNumbers(path), [] {
            std::vector<int> all(30);
            for (int i = 0; i < 30; ++i) all[std::size_t(i)] = i;
            return all;
        }());
    }
    EXPECT_FALSE(reported.empty());
}

TEST_F(MovieExport, ATrimKeepsExactlyTheFramesInsideIt) {
    const Url source = clip("trim.mov", numbered(ClipCodec::h264, 75));
    Frame item{source};
    // At 25 frames per second frame 25 starts at 1.0 s and frame 50 at 2.0 s. The end is
    // exclusive, so frames 25 to 49 remain, 25 pictures lasting exactly 1 s.
    item.trim = ClipRange{1.0, 2.0};
    for (const std::string name : {"trim.mov", "trim.mp4"}) {
        SCOPED_TRACE(name);
        const std::string path = exportTo(item, name);
        std::vector<int> expected;
        for (int i = 25; i <= 49; ++i) expected.push_back(i);
        EXPECT_EQ(test::frameNumbers(path), expected);
        EXPECT_NEAR(test::probeMovie(path).duration, 1.0, 0.001);
        // A trimmed MOV is expected to carry the fine movie timescale too, unlike the untrimmed
        // ones in the format test, which have 1000.
        EXPECT_EQ(test::movieLayoutFacts(path).movieTimescale, 600000u);
    }
}

// Benchmarks time the encoder alone on the pictures an export handed it.
TEST_F(MovieExport, EachEncodedPictureIsShownAsItGoesToTheEncoder) {
    const Url source = clip("shown.mov", numbered(ClipCodec::h264, 75));
    Frame item{source};
    item.trim = ClipRange{1.0, 2.0};
    for (const auto& [name, depth] : {std::pair{"shown.mov", 10}, std::pair{"shown.mp4", 8}}) {
        SCOPED_TRACE(name);
        std::vector<std::array<int, 3>> shown;
        // Hides the fixture's list of the same name. This one takes the frame count from the final
        // report, to be compared with the pictures seen and the frames in the file.
        int reported = 0;
        Engine::MovieExportOptions options;
        options.encoding = [&](const VideoPicture& p) { shown.push_back({p.width(), p.height(), p.bitDepth()}); };
        options.done = [&](const Engine::MovieExportReport& r) { reported = r.frames; };
        const std::string path = exportWith(item, name, options);
        const test::MovieProbe facts = test::probeMovie(path);
        ASSERT_EQ(shown.size(), 25u);
        EXPECT_EQ(reported, 25);
        EXPECT_EQ(facts.frames, 25);
        // The size is compared with the written file's and the depth with the format's, so a
        // picture shown before its scaling or its reduction to 8 bits would be caught.
        for (const auto& picture : shown) EXPECT_EQ(picture, (std::array<int, 3>{facts.width, facts.height, depth}));
    }
}

TEST_F(MovieExport, AQuarterTurnedClipComesOutUprightWithItsSidesSwapped) {
    ClipOptions o = numbered(ClipCodec::h264, 10);
    // The stored picture stays 320 by 240 and only the display matrix turns it. The export has to
    // turn the pixels themselves, which gives 240 by 320.
    o.displayMatrix = TrackTransform::quarterTurns(1);
    const Url source = clip("portrait.mov", o);
    // Both roads: the developed frames, and the temporal stream's.
    for (const bool temporal : {false, true}) {
        SCOPED_TRACE(temporal ? "temporal" : "developed");
        Frame item{source};
        if (temporal) item.grade.temporalAmount = 30;
        // The two runs need different names because an existing target is refused.
        const std::string path = exportTo(item, temporal ? "portrait-t.mp4" : "portrait.mp4");
        const test::MovieProbe probe = test::probeMovie(path);
        EXPECT_EQ(probe.width, 240);
        EXPECT_EQ(probe.height, 320);
        std::vector<int> expected(10);
        for (int i = 0; i < 10; ++i) expected[std::size_t(i)] = i;
        // The grid was drawn on the stored picture: turned back, it reads again.
        EXPECT_EQ(test::frameNumbers(path, TrackTransform::quarterTurns(3)), expected);
    }
}

TEST_F(MovieExport, SizesFollowTheLongEdgeAndTheCrop) {
    ClipOptions o = numbered(ClipCodec::h264, 5);
    o.width = 640;
    o.height = 360;
    const Url source = clip("wide.mov", o);
    // The limit applies to the longer side: 640 by 360 is halved to a width of 320.
    EXPECT_EQ(test::probeMovie(exportTo(Frame{source}, "small.mov", 320)).width, 320);
    Frame cropped{source};
    cropped.grade.crop = Framing{};
    // The largest square inside 640 by 360 is 360 by 360, so the short side sets the expected
    // width.
    cropped.grade.crop->aspect = 1;
    const test::MovieProbe square = test::probeMovie(exportTo(cropped, "square.mp4"));
    EXPECT_EQ(square.width, square.height);
    EXPECT_EQ(square.width, 360);
}

TEST_F(MovieExport, VariableFrameTimesAreKept) {
    ClipOptions o = numbered(ClipCodec::h264, 6);
    // The gaps are 0.04, 0.06, 0.2, 0.04 and 0.16 s. An export that spread the six frames evenly
    // would miss these times by far more than the 2 ms allowed below.
    o.frameTimes = {0, 0.04, 0.1, 0.3, 0.34, 0.5};
    const std::string path = exportTo(Frame{clip("vfr.mov", o)}, "vfr.mov");
    const MediaAsset asset = MediaAsset::open(Url::fromFilePath(path));
    FrameReader reader(asset, *asset.firstVideoTrack());
    reader.startReading();
    std::vector<double> times;
    while (std::optional<DecodedFrame> frame = reader.nextFrame()) times.push_back(frame->seconds());
    ASSERT_EQ(times.size(), o.frameTimes.size());
    for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], o.frameTimes[i], 0.002) << i;
}

// The packets of every audio track, as bytes.
std::vector<std::vector<std::vector<std::uint8_t>>> audioPackets(const std::string& path) {
    // Returns tracks, then packets, then bytes, with tracks in stream order. A file that can't be
    // opened gives an empty list; FFmpeg frees the context itself in that case, so the early
    // return has nothing to close.
    AVFormatContext* format = nullptr;
    std::vector<std::vector<std::vector<std::uint8_t>>> tracks;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return tracks;
    // Maps a stream number to its place among the audio tracks, with -1 for other streams. Video
    // followed by two sounds gives {-1, 0, 1}.
    std::vector<int> index(format->nb_streams, -1);
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            index[i] = int(tracks.size());
            tracks.emplace_back();
        }
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
        if (index[std::size_t(packet->stream_index)] >= 0)
            tracks[std::size_t(index[std::size_t(packet->stream_index)])].emplace_back(packet->data,
                                                                                         packet->data + packet->size);
        // The bytes have been copied by now. Without this the packet would keep its reference to
        // the buffer when the next one is read into it.
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    return tracks;
}

TEST_F(MovieExport, MovCopiesEverySoundPacketUnchanged) {
    ClipOptions o = numbered(ClipCodec::h264, 75);
    o.audioTracks = 2;
    const Url source = clip("sound.mov", o);
    const auto original = audioPackets(source.path());
    // Guards the comparisons below: two files that could not be read would both give empty lists
    // and count as equal.
    ASSERT_EQ(original.size(), 2u);

    const std::string whole = exportTo(Frame{source}, "whole.mov");
    EXPECT_TRUE(audioPackets(whole) == original);

    Frame trimmed{source};
    trimmed.trim = ClipRange{1.0, 2.0};
    const auto kept = audioPackets(exportTo(trimmed, "part.mov"));
    ASSERT_EQ(kept.size(), 2u);
    for (std::size_t t = 0; t < 2; ++t) {
        // A run of the original's packets: the ones that meet the trim, about 1 s of them.
        ASSERT_FALSE(kept[t].empty());
        // Finding the kept packets as one unbroken run proves three things at once: their bytes
        // are unchanged, their order is kept and none is missing in between.
        const auto at = std::search(original[t].begin(), original[t].end(), kept[t].begin(), kept[t].end());
        EXPECT_NE(at, original[t].end());
        // An AAC packet holds 1024 samples, so 1 s at 48 kHz is about 46.9 packets. The margin of
        // 2 allows for packets that straddle either end of the trim.
        EXPECT_NEAR(double(kept[t].size()), 48000.0 / 1024, 2.0);
    }
}

TEST_F(MovieExport, AClipWhoseSoundOutlastsItsPictureKeepsTheWholeSound) {
    // 2 s of picture over 3 s of sound, as screen recordings and some cameras write.
    ClipOptions o = numbered(ClipCodec::h264, 20);
    // 20 frames at 10 per second make the 2 s of picture; the tone below runs to 3.0 s.
    o.rateNum = 10;
    o.sounds = {{440, 0.4, 0, 3.0, 2}};
    const Url source = clip("longer.mov", o);
    std::vector<int> pictures(20);
    for (int i = 0; i < 20; ++i) pictures[std::size_t(i)] = i;
    for (const char* target : {"longer.mov", "longer.mp4"}) {
        SCOPED_TRACE(target);
        const std::string path = exportTo(Frame{source}, target);
        EXPECT_EQ(test::frameNumbers(path), pictures);
        EXPECT_NEAR(test::probeMovie(path).duration, 3.0, 0.03);
        // The samples are interleaved stereo, so the size is halved before dividing by the rate.
        // The tolerance of 0.03 s is a little more than one AAC packet, which lasts about 21 ms.
        EXPECT_NEAR(double(test::movieSound(path).size()) / 2 / 48000, 3.0, 0.03);
    }
    // out() only rebuilds the path here; the loop above wrote the file.
    EXPECT_TRUE(audioPackets(out("longer.mov")) == audioPackets(source.path()));

    // A trim where only the sound runs on shows the last picture throughout.
    Frame tail{source};
    // Frame 19 starts at 1.9 s, so no picture begins inside this trim. The export has to hold that
    // last picture for the whole 0.6 s rather than write a movie without video.
    tail.trim = ClipRange{2.2, 2.8};
    const std::string path = exportTo(tail, "tail.mp4");
    EXPECT_EQ(test::frameNumbers(path), std::vector<int>{19});
    EXPECT_NEAR(test::probeMovie(path).duration, 0.6, 0.03);
    EXPECT_NEAR(double(test::movieSound(path).size()) / 2 / 48000, 0.6, 0.03);
}

TEST_F(MovieExport, Mp4MixesTheSoundThatMeetsTheRange) {
    ClipOptions o = numbered(ClipCodec::h264, 75);
    // Three tones at separate frequencies let the mix be taken apart again by measuring the
    // strength of each. The last one stops at 0.9 s, before the trim begins.
    o.sounds = {{440, 0.4, 0, 0, 2}, {1000, 0.4, 0, 0, 2}, {3000, 0.4, 0, 0.9, 2}};
    Frame item{clip("mix.mov", o)};
    item.trim = ClipRange{1.0, 2.9};
    const std::string path = exportTo(item, "mix.mp4");
    const test::MovieProbe probe = test::probeMovie(path);
    EXPECT_EQ(probe.audioTracks, 1);
    std::vector<float> sound = test::movieSound(path);
    // The middle of the mix, away from the coder's edges.
    ASSERT_GT(sound.size(), 2u * 48000);
    // Two floats per moment, so this runs from 0.2 s to 1.2 s. One whole second holds complete
    // periods of all three tones, which keeps one from leaking into the measurement of another.
    const std::vector<float> middle(sound.begin() + 2 * 9600, sound.begin() + 2 * 57600);
    // Each tone went in at 0.4 and comes out at 0.2, shared between the two tracks that meet the
    // trim. If the dropped third track still counted, the level would be near 0.13.
    EXPECT_NEAR(test::sineAmplitude(middle, 440), 0.2, 0.02);
    EXPECT_NEAR(test::sineAmplitude(middle, 1000), 0.2, 0.02);
    // The third track ends before the trim and is left out.
    EXPECT_LT(test::sineAmplitude(middle, 3000), 0.01);
    EXPECT_NEAR(double(sound.size()) / 2 / 48000, 1.9, 0.03);
}

TEST_F(MovieExport, Mp4LeavesOutSoundThatOnlyTouchesTheRangeAndSilentClipsGetNoTrack) {
    ClipOptions o = numbered(ClipCodec::h264, 50);
    o.sounds = {{440, 0.4, 0, 0.5, 2}};
    Frame item{clip("touch.mov", o)};
    // The trim starts where the sound's track ends.
    const MediaAsset asset = MediaAsset::open(item.url);
    // Asked of the file rather than taken as 0.5 s, because coded sound comes in whole packets and
    // need not end exactly there. The trim must start on the true end for the two to touch without
    // overlapping.
    const double soundEnd = asset.tracks(MediaKind::audio).at(0)->timeRange.end().seconds();
    item.trim = ClipRange{soundEnd, 1.9};
    EXPECT_EQ(test::probeMovie(exportTo(item, "touch.mp4")).audioTracks, 0);
    EXPECT_EQ(test::probeMovie(exportTo(Frame{clip("silent.mov", numbered(ClipCodec::h264, 5))}, "silent.mp4")).audioTracks,
              0);
}

TEST_F(MovieExport, ProgressOnlyRisesAndStaysBelowTheEnd) {
    exportTo(Frame{clip("progress.mov", numbered(ClipCodec::h264, 60))}, "progress.mov");
    // Also makes front() and back() valid and gives the loop below at least one value to check.
    ASSERT_GE(reported.size(), 3u);
    EXPECT_EQ(reported.front(), 0);
    EXPECT_EQ(reported.back(), 1);
    // Starts at 1 to have a value before it and stops short of the last, which is 1 and so above
    // the 0.98 that reports made during the work may reach.
    for (std::size_t i = 1; i + 1 < reported.size(); ++i) {
        EXPECT_GE(reported[i], reported[i - 1]);
        EXPECT_LE(reported[i], 0.98);
    }
}

TEST_F(MovieExport, ACancelledExportLeavesNothingAndSaysSo) {
    const Url source = clip("cancel.mov", numbered(ClipCodec::h264, 60));
    const std::string path = out("cancelled.mov");
    const std::shared_ptr<Heartbeat> heartbeat = Heartbeat::make();
    bool cancelled = false;
    try {
        Engine::exportStillOrMovie(Frame{source}, Url::fromFilePath(path), library, std::nullopt, *heartbeat,
                                   [this](double p) {
                                       // Cancelling from inside the progress callback lands in the
                                       // middle of the work without a second thread or any timing,
                                       // so the writer has really begun when it is told to stop.
                                       if (p > 0.2) cancel.cancel();
                                   },
                                   cancel);
    } catch (const Cancelled&) {
        cancelled = true;
    }
    EXPECT_TRUE(cancelled);
    // The folder itself remains, since out() made it. It must hold neither the target nor any
    // staged file.
    EXPECT_TRUE(test::folderEntries(scratch.pathOf("out")).empty());
}

// The system clock, except that every wait counts ten times its length: a pump that
// waits for nothing fails within nine seconds instead of ninety, while the waits of a
// healthy export on a loaded machine stay far from the limit.
class HurriedClock final : public Engine::PumpClock {
public:
    // Real time plus the extra that the sleeps have added, so time still moves when nobody sleeps
    // and never runs backwards.
    Clock::TimePoint now() const override { return std::chrono::steady_clock::now() + Clock::Duration(extra_.load()); }
    void sleepFor(Clock::Duration duration) const override {
        std::this_thread::sleep_for(duration);
        // Adds nine more lengths to the one really slept. A sleep of 10 ms moves this clock on by
        // 100 ms.
        extra_ += (9 * duration).count();
    }

private:
    // Mutable because sleepFor() is const in the interface, and atomic so that one thread may read
    // the time while another is sleeping.
    mutable std::atomic<Clock::Duration::rep> extra_{0};
};

TEST_F(MovieExport, SoundMovesBesideTheVideoWhileEveryPoolWorkerIsBusy) {
    ClipOptions o = numbered(ClipCodec::h264, 50);
    o.audioTracks = 2;
    const Url source = clip("busy.mov", o);
    const HurriedClock clock;
    Engine::MovieExportOptions options;
    // Only a pointer is handed over, so the clock is declared before the options and outlives both
    // exports.
    options.clock = &clock;
    const auto exportWhileBusy = [&](const std::string& name) {
        // Holds the pool's workers for the length of the export and lets them go on return, so the
        // probes below run with a free pool. An export that needed a worker to move its sound
        // would stall here.
        test::BusyPool busy;
        std::string path;
        EXPECT_EQ(test::failureText([&] { path = exportWith(Frame{source}, name, options); }), "(no failure)") << name;
        return path;
    };
    // MOV copies both tracks, MP4 mixes them into one.
    EXPECT_EQ(test::probeMovie(exportWhileBusy("busy.mov")).audioTracks, 2);
    EXPECT_EQ(test::probeMovie(exportWhileBusy("busy.mp4")).audioTracks, 1);
}

// Frames go to the idle-class pool while the encoder is fed; when its workers get no
// processor, the export still moves and writes the same pictures.
TEST_F(MovieExport, FramesStillComeWhenTheIdleClassPoolNeverRuns) {
    const Url source = clip("starved.mov", numbered(ClipCodec::h264, 30));
    // The reference is exported while the pool is still free, and before the scope below occupies
    // it.
    const std::vector<int> expected = test::frameNumbers(exportTo(Frame{source}, "free.mov"));
    std::string path;
    {
        // The inner scope gives the workers back before the frame numbers are read.
        test::BusyPool spare(ThreadPool::spare());
        EXPECT_EQ(test::failureText([&] { path = exportTo(Frame{source}, "starved.mov"); }), "(no failure)");
    }
    EXPECT_EQ(test::frameNumbers(path), expected);
    // Makes sure the reference is complete. Otherwise two movies lacking the same frames would
    // pass as equal.
    EXPECT_EQ(expected.size(), 30u);
}

TEST_F(MovieExport, AFileThatCannotBeWrittenIsNamedInTheSentence) {
    ClipOptions o = numbered(ClipCodec::h264, 50);
    o.audioTracks = 1;
    const Url source = clip("full.mov", o);
    Engine::MovieExportOptions options;
    // Every write fails for want of space.
    options.open = [](const StagedFile&) { return ::open("/dev/full", O_RDWR | O_CLOEXEC); };
    for (const std::string name : {"Trip.mov", "Trip.mp4"}) {
        // Start values that no expected failure has: if the export threw nothing, both comparisons
        // below would fail.
        int code = 0;
        std::string sentence;
        try {
            exportWith(Frame{source}, name, options);
        } catch (const FileError& error) {
            code = error.code();
            sentence = error.what();
        }
        EXPECT_EQ(code, ENOSPC) << name;
        // The sentence has to carry the name the user chose, not that of the staged file or of the
        // device behind it.
        EXPECT_EQ(sentence, "The file \u201c" + name + "\u201d couldn\u2019t be saved because the disk is full.");
        EXPECT_TRUE(test::folderEntries(scratch.pathOf("out")).empty()) << name;
    }
}

// Frames of a clip with a camera conversion are developed from their code values,
// without decoding them to light first; the frames must come out as from light.
TEST(MovieFrames, ACameraConversionDevelopsCodeValuesAsItDevelopsLight) {
    const Engine::CubeLibrary cubes(builtInCameraCubes().begin(), builtInCameraCubes().end());
    Grade grade;
    grade.camera = "Panasonic V-Log \u2192 SDR";
    grade.exposure = 0.3;
    grade.contrastAmount = 20;
    // Stops here if the library lacks this conversion, as the comparison below means something
    // only when the conversion is really applied to both images.
    ASSERT_TRUE(cubes.count(*grade.camera));
    const ColorTags tags{ColorPrimaries::bt709, ColorTransfer::bt709, ColorMatrix::bt709, ColorRange::limited};
    // A ramp of codes across the whole range, and the bars below it.
    const int width = 128, height = 8;
    // 512 is neutral chroma in 10 bits, so the ramp rows, which set only luma, are grey.
    std::vector<std::uint16_t> y(width * height), cb(y.size(), 512), cr(y.size(), 512);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            if (j < 4) {
                // Runs over the limited 10-bit range, from 64 in the first column to 940 in the
                // last. Column 64 gets 64 + 56064 / 127 = 505 in whole numbers.
                y[std::size_t(j * width + i)] = std::uint16_t(64 + i * 876 / (width - 1));
                continue;
            }
            // The lower four rows hold coloured bars, so the comparison covers chroma as well as
            // the grey ramp.
            const auto& c = test::bars75()[test::barAt(i, width)];
            const auto codes = test::yuvCodes(c[0], c[1], c[2], tags.matrix, tags.range, 10);
            y[std::size_t(j * width + i)] = codes[0], cb[std::size_t(j * width + i)] = codes[1],
                                      cr[std::size_t(j * width + i)] = codes[2];
        }
    const DecodedFrame::Source planes[] = {{y.data(), 0}, {cb.data(), 0}, {cr.data(), 0}};
    const DecodedFrame frame = DecodedFrame::fromPlanes(FramePixelFormat::yuv444p10, width, height, planes, tags);
    ConversionOptions codeValues;
    codeValues.codeValues = true;
    const std::optional<pixel::Image> coded =
        codedPictureImage(std::make_shared<FloatRGBABuffer>(convertFrame(frame, codeValues)));
    ASSERT_TRUE(coded);
    const pixel::Image light = pictureImage(std::make_shared<FloatRGBABuffer>(convertFrame(frame)));
    // Both images pass through the same develop and render steps, so a difference can come only
    // from how the frame was brought in. The grade is captured by reference, and a later change to
    // it takes effect in the next call.
    const auto render = [&](const pixel::Image& image) {
        return Engine::rasterContext().render(Engine::develop(image, grade, cubes, {}, std::nullopt, 0),
                                              pixel::Rect{0, 0, double(width), double(height)},
                                              pixel::PixelFormat::RGBA16, pixel::ColorSpace::rec709());
    };
    const pixel::Bitmap a = render(*coded), b = render(light);
    // Keeps the largest difference over every channel of every pixel, four to a pixel, so one bad
    // spot can't hide in an average.
    int worst = 0;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < 4 * width; ++i)
            worst = std::max(worst, std::abs(int(a.row<std::uint16_t>(j)[i]) - int(b.row<std::uint16_t>(j)[i])));
    EXPECT_LE(worst, 64) << "16-bit codes apart";  // a tenth of a ten-bit code
    // And the conversion did run: without it the frame looks otherwise.
    grade.camera.reset();
    const pixel::Bitmap plain = render(light);
    // Looks at the red value of column 32 in a ramp row, luma code 284. The gap must be over 1000,
    // far beyond the 64 allowed above, so the two routes can't agree merely because neither
    // applied the conversion.
    EXPECT_GT(std::abs(int(plain.row<std::uint16_t>(1)[4 * 32]) - int(a.row<std::uint16_t>(1)[4 * 32])), 1000);
}

TEST(MovieLoading, ItsCancellationIsQueuedAndRunsOffTheCancellingThread) {
    const CancellationToken loading;
    // The callback keeps its thread's id here. A promise takes a value only once, so running the
    // callback twice would throw.
    std::promise<std::thread::id> ran;
    loading.onCancel([&] { ran.set_value(std::this_thread::get_id()); });
    std::future<std::thread::id> ranOn = ran.get_future();
    {
        // With the workers held, the queued cancellation can't have run when the token is checked
        // below, which makes that check certain rather than a race. The end of the scope frees
        // them to take it.
        test::BusyPool busy;
        Engine::cancelMovieLoading(loading);  // returns while no worker can take it
        EXPECT_FALSE(loading.isCancelled());
    }
    // A bounded wait: a cancellation that never runs fails the test after 10 s instead of hanging
    // it. Once this holds, get() below returns at once.
    ASSERT_EQ(ranOn.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(loading.isCancelled());
    EXPECT_NE(ranOn.get(), std::this_thread::get_id());
}

TEST_F(MovieExport, TheReadabilityCheckStopsForACancelledExport) {
    const Url source = clip("check.mov", numbered(ClipCodec::h264, 5));
    EXPECT_NO_THROW(Engine::checkMovieReadable(source, cancel));
    cancel.cancel();
    EXPECT_THROW(Engine::checkMovieReadable(source, cancel), Cancelled);
    scratch.write("empty.mov", "");
    // The file is unreadable as well, yet with a cancelled token the cancellation wins. The same
    // file without a token gives the unreadable message below.
    EXPECT_THROW(Engine::checkMovieReadable(scratch.urlOf("empty.mov"), cancel), Cancelled);
    EXPECT_EQ(test::failureText([&] { Engine::checkMovieReadable(scratch.urlOf("empty.mov")); }),
              Engine::kMovieUnreadableMessage);
}

TEST_F(MovieExport, BadSourcesFailWithTheirSentenceAndLeaveTheFolderAlone) {
    // FFmpeg can recognise a playlist by its content and open the entries it lists. Such text
    // under a .mov name has to end as an unreadable movie.
    scratch.write("playlist.mov", "#EXTM3U\n#EXTINF:10,\nhttp://example.com/a.ts\n");
    EXPECT_EQ(failure(Frame{scratch.urlOf("playlist.mov")}, "p.mov"), Engine::kMovieUnreadableMessage);

    ClipOptions o = numbered(ClipCodec::h264, 75);
    // Puts the index ahead of the media data, so the cut below keeps the index and loses pictures
    // at the end. The file still opens, and the damage shows only when the data is read.
    o.faststart = true;
    const Url whole = clip("whole.mov", o);
    std::vector<std::uint8_t> bytes = test::detail::readAll(whole.path());
    // Keeps six tenths of the bytes, in whole numbers: 1000 become 600.
    bytes.resize(bytes.size() * 6 / 10);
    test::detail::writeAll(scratch.pathOf("truncated.mov"), bytes);
    const std::string text = failure(Frame{scratch.urlOf("truncated.mov")}, "t.mov");
    // Either text is accepted, because the missing data may be noticed as an incomplete source or
    // first as a picture that fails to decode.
    EXPECT_TRUE(text == Engine::kIncompleteSourceMessage || text.find("decode") != std::string::npos) << text;
    // Covers both failed exports above, as they share this folder.
    EXPECT_TRUE(test::folderEntries(scratch.pathOf("out")).empty());
}

TEST_F(MovieExport, TheReadBackCheckRefusesAMovieThatDisagreesWithItsPlan) {
    // A 320 × 240 movie of 30 frames at 25 fps with one sound track, planned as it
    // is; each row changes the plan in one way. Durations are off the movie's own.
    ClipOptions o = numbered(ClipCodec::h264, 30);
    o.audioTracks = 1;
    const Url written = clip("written.mov", o);
    const MediaAsset asset = MediaAsset::open(written);
    // Nothing is exported in this test. The source clip plays the part of the written movie, and
    // the plan made from it is the one it should match.
    const Engine::MoviePlan plan = Engine::planMovie(Frame{written}, asset, "mov", std::nullopt);
    ASSERT_EQ(plan.width, 320);
    ASSERT_EQ(plan.height, 240);
    // Measured rather than taken as 1.2 s, because the sound track can make the file slightly
    // longer and the offsets in the table are small.
    const double duration = asset.duration().seconds();
    ASSERT_NEAR(duration, 1.2, 0.05);
    const std::string kPasses = "(no failure)";
    // Each row holds planned values while the movie stays the same, so the names read from the
    // movie's side: a plan of 322 makes the 320 movie narrower than planned, and an offset of
    // -0.09 makes it longer. The rows at 0.07 and 0.09 s put the tolerance between those two.
    const struct {
        const char* what;
        int width, height;
        double offset;
        std::size_t sound;
        bool mp4;
        std::string failure;
    } cases[] = {
        {"as planned", 320, 240, 0, 1, false, kPasses},
        {"0.07 s off: within the tolerance", 320, 240, 0.07, 1, false, kPasses},
        {"0.09 s longer than planned", 320, 240, -0.09, 1, false, Engine::kMovieCheckMessage},
        {"0.09 s shorter than planned", 320, 240, 0.09, 1, false, Engine::kMovieCheckMessage},
        {"narrower than planned", 322, 240, 0, 1, false, Engine::kMovieCheckMessage},
        {"lower than planned", 320, 242, 0, 1, false, Engine::kMovieCheckMessage},
        {"sound where none was planned", 320, 240, 0, 0, false, Engine::kMovieCheckMessage},
        {"one sound track of two planned", 320, 240, 0, 2, false, Engine::kMovieCheckMessage},
        {"as an MP4: H.264 and stereo AAC", 320, 240, 0, 1, true, kPasses},
    };
    for (const auto& c : cases) {
        // A new copy for each row, so that one row's change doesn't carry over into the next.
        Engine::MoviePlan changed = plan;
        changed.width = c.width;
        changed.height = c.height;
        changed.range = MediaTimeRange::fromSeconds(0, duration + c.offset);
        changed.mp4 = c.mp4;
        EXPECT_EQ(test::messageOf([&] { Engine::verifyWrittenMovie(written.path(), changed, c.sound); }), c.failure)
            << c.what;
    }
}

TEST_F(MovieExport, AnExistingFileIsNeverReplaced) {
    const Url source = clip("keep.mov", numbered(ClipCodec::h264, 5));
    const std::string taken = out("taken.mov");
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // export starts.
    std::ofstream(taken) << "mine";
    EXPECT_EQ(failure(Frame{source}, "taken.mov"), Engine::kTargetExistsMessage);
    std::string kept;
    std::getline(std::ifstream(taken), kept);
    // The refusal message alone would not show that the file was left as it was, so its content is
    // read back too.
    EXPECT_EQ(kept, "mine");
}

TEST_F(MovieExport, BarsKeepTheirCodesThroughANeutralExport) {
    ClipOptions o;
    o.codec = ClipCodec::hevc10;
    o.pattern = test::ClipPattern::bars75;
    o.pixels = FramePixelFormat::yuv420p10;
    o.width = 320;
    o.height = 64;
    o.frames = 3;
    o.colors = {ColorPrimaries::bt709, ColorTransfer::bt709, ColorMatrix::bt709, ColorRange::limited};
    const std::string path = exportTo(Frame{clip("bars.mov", o)}, "bars.mov");
    const MediaAsset asset = MediaAsset::open(Url::fromFilePath(path));
    FrameReader reader(asset, *asset.firstVideoTrack());
    const DecodedFrame frame = reader.frameAt(MediaTime::zero());
    ASSERT_EQ(frame.bitDepth(), 10);
    const FramePlane luma = frame.plane(0), cb = frame.plane(1), cr = frame.plane(2);
    for (int bar = 0; bar < 8; ++bar) {
        SCOPED_TRACE(bar);
        const auto& rgb = test::bars75()[std::size_t(bar)];
        const std::array<int, 3> expected = test::yuvCodes(rgb[0], rgb[1], rgb[2], ColorMatrix::bt709, ColorRange::limited, 10);
        // The middle of the bar, away from the edges the chroma blurs.
        const int x0 = bar * 40 + 12, x1 = bar * 40 + 28;
        double y = 0, u = 0, v = 0;
        int n = 0, m = 0;
        // Rows 16 to 47 of 16 pixels give 512 luma samples. Averaging them evens out the coder's
        // small errors. Rows are a stride in bytes apart, so the row offset is added before the
        // cast to 16-bit samples.
        for (int row = 16; row < 48; ++row)
            for (int x = x0; x < x1; ++x, ++n)
                y += reinterpret_cast<const std::uint16_t*>(luma.data + row * luma.bytesPerRow)[x];
        // 4:2:0 chroma has half the width and half the height, so halved bounds cover the same
        // area: 16 rows of 8, or 128 samples.
        for (int row = 8; row < 24; ++row)
            for (int x = x0 / 2; x < x1 / 2; ++x, ++m) {
                u += reinterpret_cast<const std::uint16_t*>(cb.data + row * cb.bytesPerRow)[x];
                v += reinterpret_cast<const std::uint16_t*>(cr.data + row * cr.bytesPerRow)[x];
            }
        // Decoding to light and coding again round to within a few codes of 1,023.
        EXPECT_NEAR(y / n, expected[0], 3.0);
        EXPECT_NEAR(u / m, expected[1], 3.0);
        EXPECT_NEAR(v / m, expected[2], 3.0);
    }
}

// The PSNR of the luma of frame `index` of a movie against the clean clip's, in dB
// of the 8-bit range, inside the bars (away from the edges, where resampled chroma
// moves the luma of any conversion).
double lumaPSNR(const std::string& movie, const std::string& clean, int index) {
    // Reads forward to the wanted frame and returns its luma as numbers on the 8-bit scale. A
    // movie with too few frames gives an empty list.
    const auto luma = [index](const std::string& path) {
        const MediaAsset asset = MediaAsset::open(Url::fromFilePath(path));
        FrameReader reader(asset, *asset.firstVideoTrack());
        reader.startReading();
        for (int i = 0;; ++i) {
            std::optional<DecodedFrame> frame = reader.nextFrame();
            if (!frame) return std::vector<double>{};
            if (i < index) continue;
            const FramePlane plane = frame->plane(0);
            // Brings deeper pictures down to the 8-bit scale: for 10 bits the unit is 4, so code
            // 940 becomes 235. Movies of different depth can then be compared.
            const double unit = std::ldexp(1.0, frame->bitDepth() - 8);
            std::vector<double> values;
            // The column times 8, modulo the width, tells how far into its bar a pixel lies, and
            // only the span between one fifth and four fifths is kept. At a width of 320 that is
            // columns 9 to 31 of each 40-pixel bar.
            for (int y = 0; y < plane.height; ++y)
                for (int x = 0; x < plane.width; ++x)
                    if (x * 8 % plane.width > plane.width / 5 && x * 8 % plane.width < plane.width * 4 / 5)
                    values.push_back(frame->bitDepth() > 8
                                         ? reinterpret_cast<const std::uint16_t*>(plane.data + y * plane.bytesPerRow)[x] / unit
                                         : plane.data[y * plane.bytesPerRow + x]);
            return values;
        }
    };
    const std::vector<double> a = luma(movie), b = luma(clean);
    // A missing frame or a different size counts as 0 dB, which fails any lower bound a test sets,
    // instead of comparing pixels that don't belong together.
    if (a.empty() || a.size() != b.size()) return 0;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
    // A mean squared error of 9, an error of 3 codes, gives 10 * log10(65025 / 9), about 38.6 dB.
    // Identical pictures divide by zero and give infinity.
    return 10 * std::log10(255.0 * 255.0 / (sum / double(a.size())));
}

TEST_F(MovieExport, TemporalDenoiseBringsANoisyClipCloserToItsCleanSource) {
    ClipOptions o;
    // A lossless source keeps coding errors out of the input, so the noise added below is what
    // sets the two clips apart.
    o.codec = ClipCodec::h264Lossless;
    o.pattern = test::ClipPattern::bars75;
    o.frames = 7;
    o.colors = {ColorPrimaries::bt709, ColorTransfer::bt709, ColorMatrix::bt709, ColorRange::limited};
    const Url clean = clip("clean.mov", o);
    // The same options are used again with only the noise added, which keeps the two clips alike
    // in size, pattern and timing.
    o.lumaNoise = 3;
    const Url noisy = clip("noisy.mov", o);
    Frame plain{noisy}, denoised{noisy};
    denoised.grade.temporalAmount = 50;
    // Against the clean clip exported the same way, so both sit in the export's codes.
    const std::string reference = exportTo(Frame{clean}, "clean.mov");
    // Frame 3 is the middle one of seven, with three neighbours on either side for the temporal
    // filter to draw on.
    const double before = lumaPSNR(exportTo(plain, "plain.mov"), reference, 3);
    const double after = lumaPSNR(exportTo(denoised, "denoised.mov"), reference, 3);
    EXPECT_GT(before, 30);
    // The gain must be more than 0.5 dB, which means a mean squared error at least about 11 %
    // lower than without the filter.
    EXPECT_GT(after, before + 0.5) << before;
}

TEST_F(MovieExport, ATemporalMp4IsEightBitHigh) {
    ClipOptions o;
    o.codec = ClipCodec::h264Lossless;
    o.pattern = test::ClipPattern::texture;
    o.frames = 12;
    const Url source = clip("noisy.mov", o);
    Frame denoised{source};
    denoised.grade.temporalAmount = 50;
    // The temporal stream has its own way to the encoder, so the MP4 format is checked for it
    // separately. The count of 12 also shows that no frames are lost at the start or end, where
    // the filter has fewer neighbours.
    const test::MovieProbe probe = test::probeMovie(exportTo(denoised, "denoised.mp4"));
    EXPECT_EQ(probe.pixelFormat, "yuv420p");
    EXPECT_EQ(probe.profile, FF_PROFILE_H264_HIGH);
    EXPECT_EQ(probe.frames, 12);
}

}  // namespace
}  // namespace kelmo
