// The render harness as a program: the test writes its input files, runs
// build/bin/kelmo-render (beside this test program) and reads back what it wrote.
#include "platform/stills/StillFile.h"
#include "support/BoxWriter.h"
#include "support/PictureFiles.h"
#include "support/SourceChecks.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kelmo {
namespace {

namespace fs = std::filesystem;
using test::ScratchFolder;
using test::srgbToLinear;

fs::path harness() { return fs::read_symlink("/proc/self/exe").parent_path() / "kelmo-render"; }

struct HarnessRun {
    int exitCode = -1;
    std::string out;
    std::string err;
    double peakBytes = 0;  // the largest resident set the run reached
};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the harness with `args` (no shell), its output streams captured in files.
HarnessRun runHarness(const ScratchFolder& scratch, std::vector<std::string> args) {
    const std::string outPath = scratch.pathOf("stdout.txt"), errPath = scratch.pathOf("stderr.txt");
    const std::string program = harness().string();
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    HarnessRun run;
    int status = 0;
    rusage usage{};
    if (child > 0 && wait4(child, &status, 0, &usage) == child && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    run.peakBytes = 1024.0 * double(usage.ru_maxrss);
    run.out = slurp(outPath);
    run.err = slurp(errPath);
    return run;
}

// An 8-bit RGB PNG of one colour.
void writeUniformPng(const std::string& path, int width, int height, std::uint16_t r, std::uint16_t g,
                     std::uint16_t b) {
    test::PngSpec spec;
    spec.width = width;
    spec.height = height;
    for (int i = 0; i < width * height; ++i) spec.samples.insert(spec.samples.end(), {r, g, b});
    test::writeBytes(path, test::pngBytes(spec));
}

void writeText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

class RenderHarness : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(harness())) << "build the kelmo-render tool: " << harness();
        input = scratch.pathOf("in.png");
        output = scratch.pathOf("out.tif");
        writeUniformPng(input, 400, 300, 128, 64, 200);
    }
    ScratchFolder scratch;
    std::string input, output;
};

TEST_F(RenderHarness, WritesA16BitSRGBTiffAndReportsTheTimings) {
    const HarnessRun run = runHarness(scratch, {"--in", input, "--out", output, "--long-edge", "200", "--repeat", "3"});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // One JSON line, keys in the documented order.
    ASSERT_FALSE(run.out.empty());
    EXPECT_EQ(run.out.back(), '\n');
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1);
    const auto line = nlohmann::ordered_json::parse(run.out);
    std::vector<std::string> keys;
    for (const auto& item : line.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"width", "height", "develop_ms_median", "develop_cpu_ms_median", "path",
                                              "kernels", "cube_lookup", "output_width", "output_height", "format"}));
    EXPECT_EQ(line["width"], 400);  // developed at full size
    EXPECT_EQ(line["height"], 300);
    EXPECT_EQ(line["output_width"], 200);  // exported at the long edge
    EXPECT_EQ(line["output_height"], 150);
    EXPECT_EQ(line["format"], "16-bit TIFF");
    EXPECT_GE(line["develop_ms_median"].get<double>(), 0);
    EXPECT_GE(line["develop_cpu_ms_median"].get<double>(), 0);
    EXPECT_EQ(line["path"], "steps");
    const std::string kernels = line["kernels"];
    EXPECT_TRUE(kernels == "x86-64-v2" || kernels == "x86-64-v3" || kernels == "x86-64-v4") << kernels;
    const std::string lookup = line["cube_lookup"];
    EXPECT_TRUE(lookup == "loads" || lookup == "gathers") << lookup;

    // A new grade changes nothing: the sRGB values come back at 16 bits.
    const StillPixels written = decodeStill(Url::fromFilePath(output));
    EXPECT_EQ(written.width, 200);
    EXPECT_EQ(written.height, 150);
    ASSERT_EQ(written.layout(), PixelLayout::rgba16);
    const auto& samples = written.as<std::uint16_t>();
    EXPECT_NEAR(samples[0], 128 * 257, 40);
    EXPECT_NEAR(samples[1], 64 * 257, 40);
    EXPECT_NEAR(samples[2], 200 * 257, 40);
    EXPECT_EQ(samples[3], 65535);
}

TEST_F(RenderHarness, WritesWhatAnExportWritesAndNeverReplacesAFile) {
    const std::string jpeg = scratch.pathOf("out.jpg");
    const HarnessRun run = runHarness(scratch, {"--in", input, "--out", jpeg});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto line = nlohmann::json::parse(run.out);
    EXPECT_EQ(line["format"], "JPEG");
    EXPECT_EQ(line["output_width"], 400);
    const StillInfo info = readStillInfo(Url::fromFilePath(jpeg));
    EXPECT_EQ(info.format, StillFileType::jpeg);
    EXPECT_EQ(info.width, 400);
    EXPECT_EQ(info.orientation, 1);

    // The same name again: refused, and the file stays as it was.
    const std::string before = slurp(jpeg);
    const HarnessRun again = runHarness(scratch, {"--in", input, "--out", jpeg});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.err, "A file with this name already exists.\n");
    EXPECT_EQ(slurp(jpeg), before);
    // Exports are photos: a PNG or a long edge outside the export's range is refused.
    EXPECT_EQ(runHarness(scratch, {"--in", input, "--out", scratch.pathOf("out.png")}).err,
              "Unsupported export format.\n");
    EXPECT_EQ(runHarness(scratch, {"--in", input, "--out", scratch.pathOf("small.tif"), "--long-edge", "127"}).err,
              "Choose a long edge from 128 to 16,384 pixels.\n");
    EXPECT_FALSE(fs::exists(scratch.pathOf("small.tif")));
}

TEST_F(RenderHarness, AnExportRunsAloneWithoutAWholePictureRenderBesideIt) {
    // Timing an export is timing the export: the harness holds no picture of its own
    // beside it. At 6 MP a decoded 8-bit picture is 24 MB; a render of the whole
    // picture beside the export would add a 16-bit picture (48 MB) and a decode of
    // its own (24 MB) to the peak of a small picture's export.
    const std::string big = scratch.pathOf("big.jpg"), small = scratch.pathOf("small.jpg");
    test::writeBytes(big, test::jpegBytes(3000, 2000, test::photoLikeRgb(3000, 2000, 5), 90));
    test::writeBytes(small, test::jpegBytes(64, 48, test::photoLikeRgb(64, 48, 5), 90));
    const std::string grade = scratch.pathOf("grade.json");
    writeText(grade, R"({"look":"Clean","mix":1,"exposure":0.3,"warmth":0,"tint":0,"shadows":0,"highlights":0,"color":0})");
    const HarnessRun base = runHarness(scratch, {"--in", small, "--out", scratch.pathOf("small-out.jpg"), "--grade", grade});
    const HarnessRun run = runHarness(scratch, {"--in", big, "--out", scratch.pathOf("big-out.jpg"), "--grade", grade,
                                                "--repeat", "2"});
    ASSERT_EQ(base.exitCode, 0) << base.err;
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const double decoded = 3000.0 * 2000 * 4;
    EXPECT_LT(run.peakBytes - base.peakBytes, 1.8 * decoded) << run.peakBytes << " " << base.peakBytes;
    EXPECT_EQ(nlohmann::json::parse(run.out)["width"], 3000);
    // The earlier timed export went into the harness's own folder, now gone.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(scratch.path())) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"big-out.jpg", "big.jpg", "grade.json", "in.png", "small-out.jpg",
                                              "small.jpg", "stderr.txt", "stdout.txt"}));
}

TEST_F(RenderHarness, AFullSizeExportHoldsAWindowOfItsSourceNotAllOfIt) {
    // A tall JPEG exported at full size: its rows are decoded into blocks that are
    // freed as the strips go down, so the export holds far less than the 30 MB of the
    // decoded picture above what a small picture's export holds.
    const std::string tall = scratch.pathOf("tall.jpg"), small = scratch.pathOf("small.jpg");
    test::writeBytes(tall, test::jpegBytes(1500, 5000, test::photoLikeRgb(1500, 5000, 9), 90));
    test::writeBytes(small, test::jpegBytes(64, 48, test::photoLikeRgb(64, 48, 9), 90));
    const HarnessRun base = runHarness(scratch, {"--in", small, "--out", scratch.pathOf("small-out.jpg")});
    const HarnessRun run = runHarness(scratch, {"--in", tall, "--out", scratch.pathOf("tall-out.jpg")});
    ASSERT_EQ(base.exitCode, 0) << base.err;
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const double decoded = 1500.0 * 5000 * 4;
    EXPECT_LT(run.peakBytes - base.peakBytes, 0.5 * decoded) << run.peakBytes << " " << base.peakBytes;
}

TEST_F(RenderHarness, DevelopsTheGradeIntoALinearFloatTiff) {
    const std::string grade = scratch.pathOf("grade.json");
    writeText(grade, R"({"look":"Clean","mix":1,"exposure":1,"warmth":0,"tint":0,"shadows":0,
                         "highlights":0,"color":0,"crop":{"aspect":1,"zoom":1,"angle":0,"centerX":0.5,"centerY":0.5}})");
    const HarnessRun run = runHarness(scratch, {"--in", input, "--out", output, "--grade", grade, "--linear"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto line = nlohmann::json::parse(run.out);
    EXPECT_EQ(line["width"], 300);  // the square crop of 400 × 300
    EXPECT_EQ(line["height"], 300);
    EXPECT_EQ(line["format"], "32-bit float TIFF");

    const StillPixels written = decodeStill(Url::fromFilePath(output));
    ASSERT_EQ(written.layout(), PixelLayout::rgbaFloat);
    EXPECT_EQ(written.width, 300);
    const auto& samples = written.as<float>();
    EXPECT_NEAR(samples[0], 2 * srgbToLinear(128 / 255.0), 1e-4);  // one stop up, in linear light
    EXPECT_NEAR(samples[1], 2 * srgbToLinear(64 / 255.0), 1e-4);
    EXPECT_NEAR(samples[2], 2 * srgbToLinear(200 / 255.0), 1e-4);  // above 1, kept
}

TEST_F(RenderHarness, FoldDevelopsTheConversionAndTheStepsAfterItAsOneLattice) {
    const std::string grade = scratch.pathOf("grade.json");
    writeText(grade, R"({"look":"Clean","mix":1,"exposure":0.5,"warmth":10,"tint":0,"shadows":0,"highlights":0,
                         "color":15,"camera":"Panasonic V-Log → SDR"})");
    const std::string folded = scratch.pathOf("folded.tif");
    const HarnessRun steps = runHarness(scratch, {"--in", input, "--out", output, "--grade", grade});
    const HarnessRun fold = runHarness(scratch, {"--in", input, "--out", folded, "--grade", grade, "--fold"});
    ASSERT_EQ(steps.exitCode, 0) << steps.err;
    ASSERT_EQ(fold.exitCode, 0) << fold.err;
    EXPECT_EQ(nlohmann::json::parse(steps.out)["path"], "steps");
    EXPECT_EQ(nlohmann::json::parse(fold.out)["path"], "folded");
    // The same picture either way, to the fold's own accuracy.
    const auto a = decodeStill(Url::fromFilePath(output)).as<std::uint16_t>();
    const auto b = decodeStill(Url::fromFilePath(folded)).as<std::uint16_t>();
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 300) << i;
    EXPECT_NE(a[0], 128 * 257);  // the conversion ran

    // A grade with nothing to fold develops step by step even when asked to fold.
    const HarnessRun plain = runHarness(scratch, {"--in", input, "--out", scratch.pathOf("plain.tif"), "--fold"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(nlohmann::json::parse(plain.out)["path"], "steps");
}

TEST_F(RenderHarness, NamedCubesJoinTheTable) {
    // A 2-point cube that swaps red and blue, used as the look.
    const std::string cube = scratch.pathOf("swap.cube");
    writeText(cube, "LUT_3D_SIZE 2\n0 0 0\n0 0 1\n0 1 0\n0 1 1\n1 0 0\n1 0 1\n1 1 0\n1 1 1\n");
    const std::string grade = scratch.pathOf("grade.json");
    writeText(grade, R"({"look":"Swap","mix":1,"exposure":0,"warmth":0,"tint":0,"shadows":0,"highlights":0,"color":0})");
    const HarnessRun run = runHarness(scratch, {"--in", input, "--out", output, "--grade", grade, "--cube", "Swap=" + cube});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const StillPixels written = decodeStill(Url::fromFilePath(output));
    const auto& samples = written.as<std::uint16_t>();
    EXPECT_NEAR(samples[0], 200 * 257, 300);
    EXPECT_NEAR(samples[2], 128 * 257, 300);
}

TEST_F(RenderHarness, FailuresPrintTheirSentenceAndExitWith1) {
    const std::string badGrade = scratch.pathOf("bad.json");
    writeText(badGrade, R"({"look":"Clean","mix":null})");
    const std::string badCube = scratch.pathOf("bad.cube");
    writeText(badCube, "LUT_3D_SIZE 2\n0 0 0\n");
    struct Case {
        std::vector<std::string> args;
        std::string sentence;
    };
    const std::vector<Case> cases = {
        {{"--in", scratch.pathOf("missing.png"), "--out", output},
         "Couldn’t open missing.png. Check the file and your computer’s camera or codec support."},
        {{"--in", input, "--out", output, "--grade", badGrade}, "The grade file doesn’t hold a grade. Check its JSON."},
        {{"--in", input, "--out", output, "--cube", "Bad=" + badCube},
         "Use a unit-range 1D .cube or a 3D .cube with 2–65 points per side."},
        {{"--in", input, "--out", scratch.pathOf("no folder/out.tif")},
         "The file “out.tif” couldn’t be saved because the folder doesn’t exist."},
        {{"--in", input}, ""},                                      // no output
        {{"--in", input, "--out", output, "--repeat", "0"}, ""},    // no runs
        {{"--in", input, "--out", output, "--long-edge", "1.5"}, ""},
        {{"--in", input, "--out", output, "--cube", "NoFile"}, ""},
        {{"--in", input, "--out", output, "--frobnicate", "1"}, ""},
    };
    for (const Case& c : cases) {
        const HarnessRun run = runHarness(scratch, c.args);
        EXPECT_EQ(run.exitCode, 1) << c.args.back();
        EXPECT_TRUE(run.out.empty()) << run.out;
        if (c.sentence.empty())
            EXPECT_EQ(run.err.rfind("Usage: kelmo-render", 0), 0u) << run.err;
        else
            EXPECT_EQ(run.err, c.sentence + "\n");
        EXPECT_FALSE(fs::exists(output)) << c.args.back();
    }
}

}  // namespace
}  // namespace kelmo
