// The exported soundtrack against ffmpeg's own filters on the same source: a cut's
// fade-in and its volume, read back from the MOV's 24-bit PCM.
#include "timeline/export/ExportFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace kelmo {
namespace {

using namespace test;

// Reads the whole file into memory as 32-bit floats in the machine's own byte order, matching
// ffmpeg's f32le output on a little-endian machine. The integer division drops up to three
// trailing bytes, and a file that cannot be opened gives an empty vector, which the size
// assertions then catch.
std::vector<float> rawFloats(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<float> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    return samples;
}

TEST(SoundtrackReference, AFadeInAndAVolumeMatchFfmpegsAfadeAndVolume) {
    if (commandOutput("ffmpeg -hide_banner -loglevel quiet -version >/dev/null 2>&1 && echo yes").empty())
        GTEST_SKIP() << "no ffmpeg";
    ScratchFolder folder;
    ClipOptions o;
    o.width = 64;
    o.height = 48;
    o.frames = 10;
    o.rateNum = 10;
    o.sounds = {{440, 0.4}};
    writeSyntheticClip(folder.pathOf("s.mov"), o);

    TimelineExportRequest request = requestOf({cutOf(folder.urlOf("s.mov"), 0, 1)}, folder.urlOf("out.mov"));
    // Half the volume and a fade-in of half a second, the same two values as volume=0.5 and d=0.5
    // in the reference command.
    request.mix.levels = {TimelineLevel{0.5, 0.5, 0}};
    const TimelineExportResult result = TimelineExporter::run(request, {}, CancellationToken());
    ASSERT_TRUE(result) << result.problem;

    const std::string ours = folder.pathOf("ours.f32"), reference = folder.pathOf("reference.f32");
    commandOutput("ffmpeg -v error -y -i '" + folder.pathOf("out.mov") + "' -map 0:a -f f32le '" + ours + "'");
    // Forcing 48 kHz stereo gives the reference the interleaving of the export, so index i names
    // the same sample in both.
    commandOutput("ffmpeg -v error -y -i '" + folder.pathOf("s.mov") +
                  "' -map 0:a -af afade=t=in:st=0:d=0.5,volume=0.5 -ar 48000 -ac 2 -f f32le '" + reference + "'");
    const std::vector<float> a = rawFloats(ours), b = rawFloats(reference);
    ASSERT_EQ(a.size(), 2u * 48000);
    // The reference may run longer than the cut; only the first 96,000 floats, one second of
    // stereo, are compared.
    ASSERT_GE(b.size(), a.size());
    double worst = 0, peak = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        worst = std::max(worst, std::abs(double(a[i]) - double(b[i])));
        peak = std::max(peak, std::abs(double(a[i])));
    }
    // A tone of 0.4 at half volume peaks near 0.2, so this rules out two silent files agreeing.
    EXPECT_GT(peak, 0.15);
    EXPECT_LE(worst * 8388608.0, 4) << worst * 8388608.0 << " steps of 24 bits";
}

}  // namespace
}  // namespace kelmo
