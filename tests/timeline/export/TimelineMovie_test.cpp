// Whole exports read back by our verifier and by ffprobe: the two containers, their
// codecs and sound, frame counts and durations, and the verifier's tolerances.
#include "delivery/MovieExport.h"
#include "platform/core/Problem.h"
#include "platform/files/AtomicFile.h"
#include "platform/media/MovieWriter.h"
#include "timeline/export/ExportFixtures.h"
#include "timeline/export/TimelineMovieWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <sstream>
#include <thread>

namespace kelmo {
namespace {

using namespace test;

// Both clips are two seconds at 10 frames a second with the same picture, so they differ only in
// the tone. Cuts of up to one second lie well within them.
class TimelineMovieTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClipOptions o;
        o.width = 64;
        o.height = 48;
        o.frames = 20;
        o.rateNum = 10;
        o.sounds = {{440, 0.3}};
        writeSyntheticClip(folder.pathOf("sound.mov"), o);
        o.sounds.clear();
        writeSyntheticClip(folder.pathOf("silent.mov"), o);
    }
    // Gives the exporter's sentence, empty on success, with no progress callback and a token that
    // is never cancelled.
    std::string exported(TimelineExportRequest request) {
        return TimelineExporter::run(request, {}, CancellationToken()).problem;
    }
    ScratchFolder folder;
};

TEST_F(TimelineMovieTest, MP4CarriesH264HighAndAACWithTheMovieBoxFirst) {
    const std::string out = folder.pathOf("t.mp4");
    ASSERT_EQ(exported(requestOf({cutOf(folder.urlOf("sound.mov"), 0, 1)}, Url::fromFilePath(out))), "");
    const std::string streams = ffprobe("-show_entries stream=codec_name,codec_tag_string,profile,color_primaries,"
                                        "color_transfer,color_space,sample_rate,channels,duration -of compact",
                                        out);
    // The fields follow ffprobe's own order and not the order asked for, so the profile stands
    // before the tag here although the request names it after. The same goes for the colours
    // below.
    EXPECT_NE(streams.find("codec_name=h264|profile=High|codec_tag_string=avc1"), std::string::npos) << streams;
    EXPECT_NE(streams.find("color_space=bt709|color_transfer=bt709|color_primaries=bt709"), std::string::npos)
        << streams;
    EXPECT_NE(streams.find("codec_name=aac"), std::string::npos) << streams;
    EXPECT_NE(streams.find("sample_rate=48000|channels=2"), std::string::npos) << streams;
    // moov before mdat.
    const std::vector<std::uint8_t> bytes = detail::readAll(out);
    const std::string text(bytes.begin(), bytes.end());
    // With the movie box in front a player can start before the whole file has arrived. The first
    // occurrence of each box name in the raw bytes is compared.
    EXPECT_LT(text.find("moov"), text.find("mdat"));
    // The priming of the AAC encoder is hidden: the sound starts at 0.
    const std::string start = ffprobe("-select_streams a -show_entries stream=start_time -of csv=p=0", out);
    // Even a single AAC frame of 1024 samples lasts about 21 ms at 48 kHz, so priming left visible
    // would be far outside this half millisecond.
    EXPECT_NEAR(std::stod(start), 0, 0.0005) << start;
}

TEST_F(TimelineMovieTest, MOVCarriesHEVCMain10AndTwentyFourBitPCM) {
    const std::string out = folder.pathOf("t.mov");
    ASSERT_EQ(exported(requestOf({cutOf(folder.urlOf("sound.mov"), 0, 1)}, Url::fromFilePath(out))), "");
    const std::string streams = ffprobe(
        "-show_entries stream=codec_name,codec_tag_string,profile,pix_fmt,sample_rate,channels -of compact", out);
    EXPECT_NE(streams.find("codec_name=hevc|profile=Main 10|codec_tag_string=hvc1"), std::string::npos) << streams;
    EXPECT_NE(streams.find("pix_fmt=yuv420p10le"), std::string::npos) << streams;
    // The bytes run lowest first, the order toSigned24 writes them in.
    EXPECT_NE(streams.find("codec_name=pcm_s24le|profile=unknown|codec_tag_string=in24"), std::string::npos)
        << streams;
    const std::string time = ffprobe("-show_entries format_tags=:stream=time_base -of csv=p=0", out);
    // Both the timeline and the movie count in units of 1/600000 s, so cut times reach the file
    // without another rounding.
    EXPECT_NE(time.find("1/600000"), std::string::npos) << time;
    // Every sample of the soundtrack is there: 48,000 frames of 6 bytes.
    const std::string size = ffprobe("-select_streams a -show_entries packet=size -of csv=p=0", out);
    std::istringstream lines(size);
    long total = 0;
    // How the sound is divided into packets does not matter, so their sizes are added up: 48,000
    // frames of two channels and three bytes make 288,000 bytes.
    for (std::string line; std::getline(lines, line);) total += std::stol(line);
    EXPECT_EQ(total, 48000L * 6);
    // Not laid out for network use: the movie box follows the media data, so the
    // finished file is not copied again to move it forward.
    const std::vector<std::uint8_t> bytes = detail::readAll(out);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_GT(text.find("moov"), text.find("mdat"));
}

TEST_F(TimelineMovieTest, NoSoundGivesNoAudioTrack) {
    const std::string out = folder.pathOf("quiet.mp4");
    ASSERT_EQ(exported(requestOf({cutOf(folder.urlOf("silent.mov"), 0, 1)}, Url::fromFilePath(out))), "");
    EXPECT_EQ(ffprobe("-select_streams a -show_entries stream=index -of csv=p=0", out), "");
}

TEST_F(TimelineMovieTest, FramesFollowTheCutLengthWithAShortLastFrame) {
    // 10 frames of 0.1 s, and 2.5 frames: the last one half long.
    const struct {
        // The cut's end in seconds, the number of frames expected and how long the last of them
        // lasts. For 0.25 s the frames start at 0, 0.1 and 0.2, which leaves 0.05 for the third.
        double end;
        int frames;
        double lastDuration;
    } cases[] = {{1.0, 10, 0.1}, {0.25, 3, 0.05}};
    for (const auto& c : cases) {
        const std::string out = folder.pathOf("f" + std::to_string(c.frames) + ".mov");
        ASSERT_EQ(exported(requestOf({cutOf(folder.urlOf("silent.mov"), 0, c.end)}, Url::fromFilePath(out))), "");
        const std::string frames = ffprobe("-select_streams v -show_frames -show_entries frame=pts_time -of csv=p=0", out);
        std::istringstream lines(frames);
        std::vector<double> times;
        // Only lines that begin with a digit are times; blank lines and other output would make
        // stod throw.
        for (std::string line; std::getline(lines, line);)
            if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) times.push_back(std::stod(line));
        ASSERT_EQ(int(times.size()), c.frames) << frames;
        // The last frame starts one frame duration before its predecessor's end and the
        // track ends at the cut's end, so it lasts what is left.
        EXPECT_NEAR(c.end - times.back(), c.lastDuration, 1e-6);
        const std::string duration = ffprobe("-select_streams v -show_entries stream=duration -of csv=p=0", out);
        // The track's own duration must be the cut's length and not a whole number of frames:
        // three full frames would give 0.3 s instead of 0.25.
        EXPECT_NEAR(std::stod(duration), c.end, 0.0005);
    }
}

TEST_F(TimelineMovieTest, TheVerifierHoldsDurationSizeAndSoundToTheirTolerances) {
    const std::string out = folder.pathOf("v.mov");
    ASSERT_EQ(exported(requestOf({cutOf(folder.urlOf("sound.mov"), 0, 1)}, Url::fromFilePath(out))), "");
    using timeline_export::verifyTimelineMovie;
    // The verifier reports a mismatch by throwing a Problem; this turns it into its sentence, or
    // an empty string when the movie is accepted. One exported file serves every case, and only
    // the expectation changes.
    const auto check = [&](double duration, int width, bool sound) -> std::string {
        try {
            verifyTimelineMovie(out, {false, width, 48, duration, sound});
            return "";
        } catch (const Problem& p) {
            return p.what();
        }
    };
    EXPECT_EQ(check(1.0, 64, true), "");
    EXPECT_EQ(check(1.0015, 64, true), "");  // written 1.5 ms short
    // The movie lasts 1 s, so 1.5 ms of difference passes and 2.5 ms does not. The size, by
    // contrast, has no tolerance: one pixel more in the width fails.
    EXPECT_EQ(check(1.0025, 64, true), TimelineExporter::kMovieCheckMessage);
    EXPECT_EQ(check(1.0, 65, true), TimelineExporter::kMovieCheckMessage);
    EXPECT_EQ(check(1.0, 64, false), TimelineExporter::kMovieCheckMessage);  // one audio track too many
    // The first field is true for an MP4 and false for a MOV, and it decides which video codec is
    // expected.
    EXPECT_THROW(verifyTimelineMovie(out, {true, 64, 48, 1.0, true}), Problem);  // hvc1 is not avc1
}

// A MOV whose sound starts `delay` frames late.
void writeLateSound(const std::string& path, int delay) {
    // O_EXCL makes the open fail if the path exists, so each call needs a path of its own. The
    // descriptor stays with this function, which closes it only after the writer's block has
    // ended.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
    {
        MovieLayout layout;
        layout.movieTimescale = 600000;
        MovieWriter writer(fd, path, layout);
        VideoEncoding e;
        e.codec = VideoCodec::hevc;
        e.width = 64;
        e.height = 48;
        e.frameRate = 10;
        e.timescale = 600000;
        e.bitRate = 1000000;
        const int video = *writer.addVideo(e);
        const int sound = writer.addSoundPCM24(48000, 2);
        writer.start();
        std::vector<MediaPacket> packets;
        for (int i = 0; i < 10; ++i) {
            VideoPicture p = writer.makePicture();
            // The picture is 4:2:0 at 64 by 48: 48 rows of luma and 24 in each chroma plane. Rows
            // are cleared at their full stride, padding included.
            for (int plane = 0; plane < 3; ++plane)
                std::memset(p.plane(plane), 0, std::size_t(p.bytesPerRow(plane)) * (plane ? 24 : 48));
            // At 600,000 units a second each picture lasts 60,000, a tenth of a second. The
            // encoder may hold pictures back, so a call can return no packets at all, and
            // finishVideo below hands over the rest.
            for (MediaPacket& m : writer.encodeVideo(std::move(p), i * 60000, 60000)) packets.push_back(std::move(m));
        }
        for (MediaPacket& m : writer.finishVideo()) packets.push_back(std::move(m));
        // The sound starts at frame delay and is shorter by as many frames, so it still ends at
        // exactly one second and only its start is wrong.
        MediaPacket pcm = writer.pcmPacket(sound, std::size_t(48000 - delay), delay,
                                           [&](std::uint8_t* out) { std::memset(out, 0, std::size_t(48000 - delay) * 6); });
        EXPECT_TRUE(writer.tryAppend(sound, pcm));
        // Finishing the sound before the video goes in keeps the writer from refusing video
        // packets for running ahead of it.
        writer.finishInput(sound);
        for (MediaPacket& m : packets) EXPECT_TRUE(writer.tryAppend(video, m));
        writer.finishInput(video);
        writer.finish();
    }
    ::close(fd);
}

TEST_F(TimelineMovieTest, SoundThreeMillisecondsLateFailsTheSoundtrackCheck) {
    const auto check = [&](int delay) -> std::string {
        // The delay is part of the name because writeLateSound will not overwrite a file.
        const std::string path = folder.pathOf("late" + std::to_string(delay) + ".mov");
        writeLateSound(path, delay);
        try {
            timeline_export::verifyTimelineMovie(path, {false, 64, 48, 1.0, true});
            return "";
        } catch (const Problem& p) {
            return p.what();
        }
    };
    // The same file without the delay passes, so the failure below comes from the late start
    // alone.
    EXPECT_EQ(check(0), "");
    // 144 / 48000 = 0.003 s.
    EXPECT_EQ(check(144), TimelineExporter::kSoundCheckMessage);  // 3 ms
}

TEST(TimelineMovieInterleave, AnInputRunningAheadIsRefusedUntilTheOtherCatchesUpOrFinishes) {
    ScratchFolder folder;
    const std::string path = folder.pathOf("i.mov");
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
    {
        MovieWriter writer(fd, path, MovieLayout{});
        const int a = writer.addSoundPCM24(48000, 2), b = writer.addSoundPCM24(48000, 2);
        writer.start();
        // Each packet is 4800 frames, a tenth of a second of silence, placed at the given frame.
        const auto packet = [&](int input, std::int64_t at) {
            return writer.pcmPacket(input, 4800, at, [](std::uint8_t* out) { std::memset(out, 0, 4800 * 6); });
        };
        MediaPacket first = packet(a, 0), second = packet(b, 0);
        EXPECT_TRUE(writer.tryAppend(a, first));
        EXPECT_TRUE(writer.tryAppend(b, second));
        // Both inputs have reached 0.1 s here. What counts is the lead before the packet, not
        // after it, so a jump to 1 s is still taken.
        MediaPacket jump = packet(a, 48000);  // a was not ahead yet: taken, a now leads by 1 s
        EXPECT_TRUE(writer.tryAppend(a, jump));
        MediaPacket ahead = packet(a, 52800);
        // A refusal leaves the packet with the caller: the same one is offered again on the next
        // line and finally accepted after b has finished.
        EXPECT_FALSE(writer.tryAppend(a, ahead));  // more than 0.5 s ahead of b
        EXPECT_FALSE(writer.tryAppend(a, ahead));
        // This moves b only to 0.2 s, far behind a. The slowest input must never be refused, or
        // both would wait for each other.
        MediaPacket behind = packet(b, 4800);  // the slowest input is always taken
        EXPECT_TRUE(writer.tryAppend(b, behind));
        writer.finishInput(b);
        EXPECT_TRUE(writer.tryAppend(a, ahead));  // a finished input holds nobody back
        writer.finishInput(a);
        writer.finish();
    }
    ::close(fd);
}

TEST(TimelineMovieStall, ASampleNeverTakenFailsAfterNinetySecondsOnTheInjectedClock) {
    // Time on this clock moves only when the waiting code asks to sleep, so the ninety seconds
    // pass without any real delay.
    ManualPumpClock clock;
    Engine::PumpActivity activity(clock, nullptr);
    int offers = 0;
    try {
        // The counter starts at 0 and only grows, so the condition is never true and every offer
        // is refused.
        Engine::offerUntilTaken([&] { return ++offers < 0; }, activity, CancellationToken());
        FAIL() << "taken";
    } catch (const Problem& p) {
        EXPECT_STREQ(p.what(), Engine::kEncoderStoppedMessage);
    }
    // The limit is reached with less than a second to spare, so the waits between offers must stay
    // short even late in the stall.
    EXPECT_GE(clock.now().time_since_epoch(), std::chrono::seconds(90));
    EXPECT_LT(clock.now().time_since_epoch(), std::chrono::seconds(91));
    // Ready after a few refusals: taken, and the clock barely moved.
    ManualPumpClock second;
    Engine::PumpActivity quick(second, nullptr);
    offers = 0;
    // Refused at counts 1, 2 and 3 and taken at 4. The waits between them double from 125
    // microseconds: 125 + 250 + 500 = 875 in all.
    Engine::offerUntilTaken([&] { return ++offers > 3; }, quick, CancellationToken());
    EXPECT_EQ(offers, 4);
    EXPECT_EQ(second.now().time_since_epoch(), std::chrono::microseconds(125 + 250 + 500));
}

TEST_F(TimelineMovieTest, CancellationWinsOverTheErrorsItCauses) {
    CancellationToken cancel;
    TimelineExportRequest request = requestOf({cutOf(folder.urlOf("sound.mov"), 0, 1)}, folder.urlOf("x.mov"));
    // Cancels from another thread while the export is running. Whatever error the interrupted work
    // raises, the result must say cancelled and carry no sentence.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        cancel.cancel();
    });
    const TimelineExportResult result = TimelineExporter::run(request, {}, cancel);
    // Joined before the token goes out of scope, since the thread holds a reference to it.
    stopper.join();
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.problem, "");
    // Only the two clips made in SetUp are left.
    EXPECT_EQ(folderEntries(folder.path()).size(), 2u);
}

// The writer's own sentence for an encoding that stopped becomes the timeline's; a
// write naming the file, another sentence and a cancellation pass unchanged.
TEST(TimelineMovieFailure, TheWritersIncompleteEncodingIsReportedAsTheTimelines) {
    // timelineWriteFailure returns an exception pointer instead of throwing, so it is rethrown
    // here to see what it holds. Cancelled is caught first to tell it apart from a failure with a
    // sentence.
    const auto reported = [](std::exception_ptr failure) -> std::string {
        try {
            std::rethrow_exception(timeline_export::timelineWriteFailure(failure));
        } catch (const Cancelled&) {
            return "cancelled";
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(nothing)";
    };
    // This is the one sentence that is exchanged. The checks after it show that the others come
    // back as they went in.
    EXPECT_EQ(reported(std::make_exception_ptr(Problem(Engine::kEncodingIncompleteMessage))),
              "Timeline encoding did not complete.");
    EXPECT_EQ(reported(std::make_exception_ptr(Problem(TimelineExporter::kMovieCheckMessage))),
              TimelineExporter::kMovieCheckMessage);
    // The expected text is taken from an equal error, so the test holds whatever the wording for a
    // full disk is.
    const std::string disk = FileError::saving(ENOSPC, "Trip.mov").what();
    EXPECT_EQ(reported(std::make_exception_ptr(FileError::saving(ENOSPC, "Trip.mov"))), disk);
    EXPECT_EQ(reported(std::make_exception_ptr(Cancelled{})), "cancelled");
}

}  // namespace
}  // namespace kelmo
