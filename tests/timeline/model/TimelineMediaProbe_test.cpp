/*
 * Writes small clips to a scratch folder and checks what TimelineMedia::probe reads from them,
 * then checks how probeAll handles many clips. probe takes one frame; probeAll runs a prober for
 * its frames on a thread pool, up to four at once, and gives back a table or throws. The parallel
 * tests pass in CountingProber, which opens no file and only counts, waits and fails on request.
 * failureOf turns a thrown Problem or Cancelled into text for comparison.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include "engine/develop/FramingGeometry.h"
#include "platform/core/Problem.h"
#include "platform/dispatch/ThreadPool.h"
#include "support/BoxWriter.h"
#include "support/SyntheticClip.h"
#include "timeline/model/TimelineDraft.h"

namespace kelmo {
namespace {

using test::ClipOptions;
using test::ScratchFolder;

// Half a second of AAC in an MPEG-4 file, without any picture.
void writeSoundOnly(const std::string& path) {
    AVFormatContext* format = nullptr;
    // A failed ASSERT leaves only the function it stands in, and needs that function to return
    // void, so the calling test goes on.
    ASSERT_GE(avformat_alloc_output_context2(&format, nullptr, "mp4", path.c_str()), 0);
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    ASSERT_TRUE(codec);
    AVCodecContext* enc = avcodec_alloc_context3(codec);
    enc->sample_rate = 48000;
    enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
    av_channel_layout_default(&enc->ch_layout, 1);
    enc->time_base = {1, 48000};
    // MP4 keeps the codec setup in its header rather than in the packets, and the encoder must
    // know this before it is opened.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ASSERT_GE(avcodec_open2(enc, codec, nullptr), 0);
    AVStream* stream = avformat_new_stream(format, nullptr);
    avcodec_parameters_from_context(stream->codecpar, enc);
    stream->time_base = enc->time_base;
    ASSERT_GE(avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE), 0);
    ASSERT_GE(avformat_write_header(format, nullptr), 0);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    const auto drain = [&] {
        while (avcodec_receive_packet(enc, packet) == 0) {
            // Writing the header may change the stream's time base, so packet times are converted
            // from the encoder's. The write below takes over the packet's data and leaves it
            // blank, ready for the next receive.
            av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame(format, packet);
        }
    };
    // 24000 samples at 48000 a second make half a second. The step is the frame size the encoder
    // set when it was opened, and the last frame may run past the end.
    for (int64_t pts = 0; pts < 24000; pts += enc->frame_size) {
        frame->nb_samples = enc->frame_size;
        frame->format = enc->sample_fmt;
        av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
        frame->sample_rate = 48000;
        av_frame_get_buffer(frame, 0);
        auto* samples = reinterpret_cast<float*>(frame->data[0]);
        for (int i = 0; i < frame->nb_samples; ++i) samples[i] = 0.2f * std::sin(double(pts + i) * 0.05);
        frame->pts = pts;
        avcodec_send_frame(enc, frame);
        drain();
        av_frame_unref(frame);
    }
    // A null frame tells the encoder to hand out what it still holds. This must come before the
    // trailer, or the end of the sound is lost.
    avcodec_send_frame(enc, nullptr);
    drain();
    av_write_trailer(format);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&enc);
    avio_closep(&format->pb);
    avformat_free_context(format);
}

Frame clipFrame(const Url& url) {
    Frame frame;
    frame.url = url;
    return frame;
}

// Exceptions of other types pass through and fail the test, so a plain runtime_error from a prober
// that reaches the caller unwrapped is noticed.
std::string failureOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const Problem& problem) {
        return problem.what();
    } catch (const Cancelled&) {
        return "cancelled";
    }
    return "none";
}

TEST(TimelineMediaProbe, FrameDurationRule) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A rate of zero, not-a-number or infinity falls back to 1/30. At rate 25 a frame lasts 0.04,
    // longer than the clip of 0.02, so the clip's length is used.
    const struct {
        float rate;
        double duration;
        double expected;
    } cases[] = {
        {25, 10, 1.0 / double(25.0f)},
        {30, 10, 1.0 / double(30.0f)},
        {29.97f, 10, 1.0 / double(29.97f)},  // the single-precision rate, widened
        {0, 10, 1.0 / 30},
        {float(nan), 10, 1.0 / 30},
        {std::numeric_limits<float>::infinity(), 10, 1.0 / 30},
        {25, 0.02, 0.02},  // never longer than the clip
    };
    for (const auto& c : cases) {
        MediaTrack track;
        track.nominalFrameRate = c.rate;
        EXPECT_EQ(TimelineMedia::frameDurationFor(track, c.duration), c.expected) << c.rate;
    }
}

TEST(TimelineMediaProbe, ReadsDurationRateTurnedSizeCropAndSound) {
    ScratchFolder folder;
    ClipOptions plain;
    plain.frames = 25;
    plain.audioTracks = 1;
    test::writeSyntheticClip(folder.pathOf("plain.mov"), plain);
    const TimelineMedia media = TimelineMedia::probe(clipFrame(folder.urlOf("plain.mov")));
    // 25 frames at rate 25 last one second. The tolerance is below one frame of 0.04, so a missing
    // frame would show.
    EXPECT_NEAR(media.duration, 1.0, 0.03);
    EXPECT_EQ(media.frameDuration, 1.0 / double(25.0f));
    EXPECT_EQ(media.size, (MediaSize{320, 240}));
    EXPECT_TRUE(media.hasAudio);

    ClipOptions portrait;
    portrait.width = 1920;
    portrait.height = 1080;
    portrait.frames = 3;
    portrait.rateNum = 30;
    portrait.displayMatrix = TrackTransform::quarterTurns(1);
    test::writeSyntheticClip(folder.pathOf("portrait.mov"), portrait);
    Frame frame = clipFrame(folder.urlOf("portrait.mov"));
    const TimelineMedia turned = TimelineMedia::probe(frame);
    EXPECT_EQ(turned.size, (MediaSize{1080, 1920}));
    EXPECT_FALSE(turned.hasAudio);
    EXPECT_EQ(turned.frameDuration, 1.0 / double(30.0f));

    Framing square;
    square.aspect = 1;
    // The file is unchanged; the crop comes from the frame, and probe applies it after the turn.
    frame.grade.crop = square;
    const TimelineMedia cropped = TimelineMedia::probe(frame);
    const auto expected = cropSize(square, 1080, 1920);  // cut from the turned size
    EXPECT_EQ(cropped.size, (MediaSize{expected.width, expected.height}));
    EXPECT_EQ(cropped.size.width, 1080);
    EXPECT_EQ(cropped.frame, frame);
}

TEST(TimelineMediaProbe, SoundOnlyFileAloneAndThroughProbeAll) {
    ScratchFolder folder;
    writeSoundOnly(folder.pathOf("song.m4a"));
    const Frame frame = clipFrame(folder.urlOf("song.m4a"));
    EXPECT_EQ(failureOf([&] { TimelineMedia::probe(frame); }), "No playable frames in song.m4a.");
    // probeAll puts its own message, which names the file, in place of the one from probe.
    EXPECT_EQ(failureOf([&] { TimelineMedia::probeAll({frame}, CancellationToken()); }),
              "Can’t open song.m4a. Check the original file and try again.");
}

// A prober that takes a little while and counts how many run at once.
struct CountingProber {
    // Copies of the prober share these counters, so the test can read them from its own object
    // whichever copy ran.
    std::shared_ptr<std::atomic<int>> running = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> most = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    std::string failing;  // the file name that fails
    bool cancelled = false;  // failing throws Cancelled instead

    TimelineMedia operator()(const Frame& frame, const CancellationToken& token) const {
        const int now = ++*running;
        ++*calls;
        int seen = most->load();
        // Raises the highest count seen. A failed exchange loads the current value into seen, so
        // the loop ends once another thread has stored one as high.
        while (now > seen && !most->compare_exchange_weak(seen, now)) {}
        for (int i = 0; i < 20 && !token.isCancelled(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Counted down before the throws below, so a failing call does not stay counted as
        // running.
        --*running;
        if (frame.url.lastPathComponent() == failing) {
            if (cancelled) throw Cancelled{};
            throw std::runtime_error("broken");
        }
        if (token.isCancelled()) throw Cancelled{};
        TimelineMedia media;
        media.frame = frame;
        media.duration = 1;
        media.frameDuration = 0.04;
        return media;
    }
};

std::vector<Frame> nineClips() {
    std::vector<Frame> frames;
    for (int i = 0; i < 9; ++i) frames.push_back(clipFrame(Url::fromFilePath("/clips/c" + std::to_string(i) + ".mov")));
    return frames;
}

TEST(TimelineMediaProbe, ProbeAllKeepsFourInFlightAndFailsWhole) {
    // Eight threads could run eight probes, so a highest count of four comes from probeAll and not
    // from the pool. The lower bound of two shows that probes do overlap.
    ThreadPool pool(8);
    CountingProber counting;
    const auto table = TimelineMedia::probeAll(nineClips(), CancellationToken(), counting, &pool);
    EXPECT_EQ(table.size(), 9u);
    EXPECT_LE(counting.most->load(), 4);
    EXPECT_GE(counting.most->load(), 2);

    const struct {
        std::string failing;
        bool cancelled;
        std::string message;
    } failures[] = {
        {"c5.mov", false, "Can’t open c5.mov. Check the original file and try again."},
        {"c0.mov", true, "cancelled"},  // a cancelled child passes through unchanged
    };
    for (const auto& f : failures) {
        CountingProber failing;
        failing.failing = f.failing;
        failing.cancelled = f.cancelled;
        EXPECT_EQ(failureOf([&] { TimelineMedia::probeAll(nineClips(), CancellationToken(), failing, &pool); }),
                  f.message);
        EXPECT_EQ(failing.running->load(), 0);  // every child was awaited
        EXPECT_LE(failing.most->load(), 4);
    }

    // The token is cancelled before the call, so no prober may start at all.
    CancellationToken cancel;
    cancel.cancel();
    CountingProber idle;
    EXPECT_EQ(failureOf([&] { TimelineMedia::probeAll(nineClips(), cancel, idle, &pool); }), "cancelled");
    EXPECT_EQ(idle.calls->load(), 0);
}

}  // namespace
}  // namespace kelmo
