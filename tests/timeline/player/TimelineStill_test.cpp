/*
 * Renders single stills of a timeline with TimelineStill and checks the picture, the number of
 * source reads and the failures. Each still is made from a shot of a program, a plan with layers
 * if there is one, and a time. Pictures already decoded are kept as plates between calls on the
 * same TimelineStill, so the order of calls within a test decides how many reads are counted. The
 * last test compares a composed picture with one that ffmpeg makes from the same files.
 */
#include "timeline/player/TimelineStill.h"

#include "platform/core/Problem.h"
#include "timeline/player/LayerSamples.h"
#include "timeline/player/PlayerFixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

// Has to stand outside the namespaces. Declared inside kelmo it would name a different variable
// from the one the C library defines, and the program would not link.
extern char** environ;

namespace kelmo {
namespace {

using test::cutFrame;

// Each test gets a TimelineStill of its own, with no plates and a read count of 0. The two clips
// are shared and hold the same 100 numbered frames, 4 s at 25 fps, but under two names, so a layer
// never shares a file with V1.
class TimelineStillTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new test::ScratchFolder();
        v1Clip = test::writeClip(*folder, "V1.mov", test::numberedClip(100, 25));
        layerClip = test::writeClip(*folder, "Layer.mov", test::numberedClip(100, 25));
    }
    static void TearDownTestSuite() { delete folder; }
    static inline test::ScratchFolder* folder = nullptr;
    static inline Url v1Clip, layerClip;

    TimelineProgram programOf(const Frame& cut) { return TimelineProgram::build({cut}, {}, {}); }
    // Makes a layer that appears at timeline 0 and plays 2 s of its clip from `start`. With a
    // start of 1, timeline 0.5 shows source 1.5 s, which is frame 37.
    VideoLayer layerAt(double x, double y, double scale, LayerBlend blend, double start) {
        VideoLayer layer;
        layer.source = layerClip;
        layer.offset = 0;
        layer.start = start;
        layer.end = start + 2;
        layer.motion.pose = {x, y, scale, 0, 1};
        layer.motion.blend = blend;
        return layer;
    }
    TimelinePlan planWith(std::vector<VideoLayer> layers) {
        TimelinePlan plan;
        plan.canvas.width = 320;
        plan.canvas.height = 240;
        plan.canvas.background = 0x336699;
        plan.canvas.layers = std::move(layers);
        Frame record;
        record.url = layerClip;
        // The plan has to carry a record for the clip of each layer; a still with a layer whose
        // record is missing fails, as FailuresNameTheirFile shows.
        plan.frames[layerClip] = record;
        plan.size = {320, 240};
        return plan;
    }

    Engine::CubeLibrary library;
    TimelineStill still;
};

TEST_F(TimelineStillTest, PlatesServeARepeatedRequestAndScrubbingClearsThem) {
    const TimelineProgram program = programOf(cutFrame(v1Clip, 0, 3));
    const TimelinePlan plan = planWith({layerAt(0.5, 0.5, 0.5, LayerBlend::normal, 1)});
    const auto& shot = program.shots[0];
    // Two reads: one frame of V1 and one of the layer. Both are kept as plates, and the same
    // request can then be served without decoding.
    const pixel::Bitmap first = still.render(shot, 0, library, false, plan, 0.5, CancellationToken::none());
    EXPECT_EQ(still.reads(), 2);
    EXPECT_EQ(still.plates().size(), 2u);
    const pixel::Bitmap again = still.render(shot, 0, library, false, plan, 0.5, CancellationToken::none());
    EXPECT_EQ(still.reads(), 2) << "V1 and the layer come from their plates";
    EXPECT_EQ(test::readFrameNumber(again), test::readFrameNumber(first));
    still.render(shot, 0, library, true, plan, 0.5, CancellationToken::none());
    EXPECT_EQ(still.reads(), 4) << "a scrub decodes";
    EXPECT_TRUE(still.plates().empty());
    // A grade change of the layer's clip misses its plate.
    still.render(shot, 0, library, false, plan, 0.5, CancellationToken::none());
    const int reads = still.reads();
    TimelinePlan graded = plan;
    graded.frames[layerClip].grade.exposure = 1;
    still.render(shot, 0, library, false, graded, 0.5, CancellationToken::none());
    EXPECT_EQ(still.reads(), reads + 1);
    // Without a plan: V1 alone, and no plate is kept.
    const pixel::Bitmap alone = still.render(shot, 0, library, false, std::nullopt, 0.5, CancellationToken::none());
    // 0.5 s at 25 fps is 12.5 frames, so frame 12 is on show.
    EXPECT_EQ(test::readFrameNumber(alone), 12);
    EXPECT_TRUE(still.plates().empty());
}

// Timeline 1 is the end of the cut and stands for source 2 s, where frame 50 begins. That frame is
// no longer part of the cut, so frame 49 has to be shown.
TEST_F(TimelineStillTest, TheEndShowsTheFrameJustBeforeIt) {
    const TimelineProgram program = programOf(cutFrame(v1Clip, 1, 2));
    const pixel::Bitmap end = still.render(program.shots[0], 0, library, false, std::nullopt, 1, CancellationToken::none());
    EXPECT_EQ(test::readFrameNumber(end), 49);
}

TEST_F(TimelineStillTest, TemporalGradesReadTheNeighboursInsideTheTrim) {
    Frame cut = cutFrame(v1Clip, 1, 2);
    cut.grade.temporalAmount = 0.5;
    const TimelineProgram program = programOf(cut);
    struct Case {
        double time;  // timeline seconds
        int reads;    // the centre and the neighbours asked for
    };
    // A neighbour is read only when it lies within the trim of 1 … 2 s. At 0 the frame before
    // would be at 0.96 s and is left out; at 0.99 the frame after would be at 2.03 s and is left
    // out too. In the middle both are there, which makes three reads.
    for (const Case& c : std::vector<Case>{{0, 2}, {0.5, 3}, {0.99, 2}}) {
        // A new object for each time, because plates and the read count of an earlier round would
        // change the numbers.
        TimelineStill fresh;
        fresh.render(program.shots[0], 0, library, false, std::nullopt, c.time, CancellationToken::none());
        EXPECT_EQ(fresh.reads(), c.reads) << c.time;
        TimelineStill scrubbing;
        scrubbing.render(program.shots[0], 0, library, true, std::nullopt, c.time, CancellationToken::none());
        EXPECT_EQ(scrubbing.reads(), 1) << "no neighbours while scrubbing";
    }
}

TEST_F(TimelineStillTest, FailuresNameTheirFile) {
    const TimelineProgram program = programOf(cutFrame(v1Clip, 0, 3));
    TimelinePlan plan = planWith({layerAt(0.5, 0.5, 0.5, LayerBlend::normal, 1)});
    // Takes away the record of the layer's clip while the layer itself stays in the plan. The
    // sentence then has to get the file name from the layer's source.
    plan.frames.clear();
    try {
        still.render(program.shots[0], 0, library, false, plan, 0.5, CancellationToken::none());
        ADD_FAILURE() << "no failure";
    } catch (const Problem& problem) {
        EXPECT_EQ(problem.message(), "Reconnect Layer.mov to preview this layer.");
    }
    CancellationToken cancel;
    cancel.cancel();
    EXPECT_THROW(still.render(program.shots[0], 0, library, false, std::nullopt, 0.5, cancel), Cancelled);
}

// Runs a program without a shell; true when it exited with 0.
bool run(const std::vector<std::string>& argv) {
    // The pointers in `args` borrow from the strings in `argv`, which live until the call is over.
    // posix_spawnp wants pointers that are not const and a null pointer at the end of the list.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // Only standard output is silenced. Standard error stays open, so a complaint from ffmpeg
    // appears in the test's output.
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&pid, args[0], &quiet, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    // The call returns an error number and does not set a usable pid, so there is no child to wait
    // for. The file actions are already released by then on both paths.
    if (spawned != 0) return false;
    int status = 0;
    // Waiting also clears away the finished child. One that was ended by a signal has no exit code
    // and counts as failed.
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// V1 with a screened layer in the middle and a multiplied one at the top left, and
// bars: the same picture as ffmpeg's overlay of the same three inputs with its blend
// filter. The pictures are black and white cells, on which blending in linear light
// and in coded values agree, so only the resampling at cell edges may differ.
TEST_F(TimelineStillTest, AComposedStillMatchesFfmpegsBlendOfTheSameInputs) {
    // Serves as the check that ffmpeg can be found and started; on a machine without it the test
    // is skipped and does not fail.
    if (!run({"ffmpeg", "-hide_banner", "-loglevel", "quiet", "-version"})) GTEST_SKIP() << "no ffmpeg";
    const TimelineProgram program = programOf(cutFrame(v1Clip, 0, 3));
    TimelinePlan plan = planWith({layerAt(0.5, 0.5, 0.5, LayerBlend::screen, 1.0),
                                  layerAt(0.25, 0.25, 0.5, LayerBlend::multiply, 2.0)});
    plan.canvas.bars = 0.1;
    const pixel::Bitmap ours = still.render(program.shots[0], 0, library, false, plan, 0.5, CancellationToken::none());
    ASSERT_EQ(ours.width(), 320);
    ASSERT_EQ(ours.height(), 240);

    const std::string out = folder->pathOf("reference.rgb");
    const std::string v1 = folder->pathOf("V1.mov"), layer = folder->pathOf("Layer.mov");
    // The trims pick the frames our still shows at 0.5 s: 12 of V1, 37 for the layer that starts
    // at 1 s and 62 for the one at 2 s. Half size is 160 × 120; centred it begins at 80, 60, and
    // around the point 0.25, 0.25 it begins at 0, 0. The padding is black for screen and white for
    // multiply, since these leave the picture below unchanged. Planar RGB makes the blend work on
    // colour values.
    const std::string graph =
        "[0]trim=start_frame=12:end_frame=13,setpts=PTS-STARTPTS,format=gbrp[v1];"
        "[1]trim=start_frame=37:end_frame=38,setpts=PTS-STARTPTS,scale=160:120:flags=neighbor,format=gbrp,"
        "pad=320:240:80:60:color=black[screen];"
        "[2]trim=start_frame=62:end_frame=63,setpts=PTS-STARTPTS,scale=160:120:flags=neighbor,format=gbrp,"
        "pad=320:240:0:0:color=white[multiply];"
        "[v1][screen]blend=all_mode=screen[a];[a][multiply]blend=all_mode=multiply,"
        "drawbox=x=0:y=0:w=320:h=24:color=black:t=fill,drawbox=x=0:y=216:w=320:h=24:color=black:t=fill,"
        "format=rgb24";
    // The layer's clip is given twice, as the graph takes inputs 1 and 2 as separate streams. The
    // graph is one argument and needs no quoting, because no shell reads it.
    ASSERT_TRUE(run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", v1, "-i", layer, "-i", layer,
                     "-filter_complex", graph, "-frames:v", "1", "-f", "rawvideo", out}));
    std::ifstream file(out, std::ios::binary);
    const std::vector<unsigned char> reference((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Raw rgb24 has no header and three bytes per pixel. The size check comes before the loop,
    // which would otherwise read past the end of a short file.
    ASSERT_EQ(reference.size(), 320u * 240u * 3u);

    int close = 0;
    double total = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            for (int c = 0; c < 3; ++c) {
                // Our rows hold four bytes per pixel and the reference three, so the two indexes
                // differ and alpha is left out.
                const int d = std::abs(int(ours.row<std::uint8_t>(y)[4 * x + c]) - int(reference[(y * 320 + x) * 3 + c]));
                total += d;
                close += d <= 3;
            }
    const double pixels = 320.0 * 240.0 * 3.0;
    RecordProperty("withinThreeCodes", std::to_string(close / pixels));
    RecordProperty("meanDifference", std::to_string(total / pixels));
    // Of 230,400 values fewer than 3 %, about 6,900, may be off by more than 3 codes, which leaves
    // room for the cell edges. The mean catches a small shift across the whole picture, or a few
    // values that are far out.
    EXPECT_GT(close / pixels, 0.97) << "share of values within 3 codes";
    EXPECT_LT(total / pixels, 3.0) << "mean difference in codes";
}

}  // namespace
}  // namespace kelmo
