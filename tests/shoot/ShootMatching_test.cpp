// The sheet's real work end to end on photos the test writes: the frame analysis,
// the meters, the prompt read by the rules, and the proposals that match a stray
// exposure and a colour cast to the reference.
#include "shoot/ShootStudio.h"

#include "support/PictureFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>

using namespace kelmo;
using namespace kelmo::shoot;

namespace {

// Grey light falling off across the frame with fine grain, each channel scaled by its
// factor (an exposure or a colour cast) in 8-bit codes.
std::vector<std::uint8_t> greyScene(int width, int height, double r, double g, double b) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> grain(-6, 6);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double level = 60 + 140 * (0.5 + 0.5 * std::sin(3.0 * x / width + 2.0 * y / height));
            const double factors[3] = {r, g, b};
            for (int c = 0; c < 3; ++c)
                rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c] =
                    static_cast<std::uint8_t>(std::clamp(level * factors[c] + grain(random), 0.0, 255.0));
        }
    return rgb;
}

struct Folder {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("kelmo-matching-" + std::to_string(::getpid()));
    Folder() { std::filesystem::create_directories(dir); }
    ~Folder() { std::filesystem::remove_all(dir); }
    Frame photo(const std::string& name, double r, double g, double b) {
        const std::string path = (dir / name).string();
        test::writeBytes(path, test::jpegBytes(640, 480, greyScene(640, 480, r, g, b)));
        return Frame{Url::fromFilePath(path)};
    }
};

}  // namespace

TEST(ShootMatching, StrayExposureAndCastComeCloserToTheReference) {
    Folder folder;
    const std::vector<Frame> shots = {folder.photo("reference.jpg", 1, 1, 1), folder.photo("twin.jpg", 1, 1, 1),
                                      folder.photo("dark.jpg", 0.4, 0.4, 0.4),
                                      folder.photo("cool.jpg", 0.85, 1, 1.2)};
    ShootWork work = ShootWork::standard(16'000'000'000ull, Clock::system(), nullptr);
    const CameraInput::Prepared prepared = work.prepare(shots, true, CancellationToken::none());
    const ShootGrade measured =
        work.analyze(prepared.frames, shots[0].url, {}, nullptr, CancellationToken::none());
    ASSERT_TRUE(measured.failures.empty()) << measured.failures.begin()->second;
    const LookPromptResult parsed = work.parse("Natural light", false, seconds(9), CancellationToken::none());
    EXPECT_EQ(parsed.intent.style, GradeIntent::Style::natural);
    EXPECT_FALSE(parsed.usedModel);

    const auto proposals = measured.propose(parsed.intent, 1, 0.8);
    const Url reference = shots[0].url, dark = shots[2].url, cool = shots[3].url;
    const Shot& r = measured.shots.at(reference);
    const Shot& d = measured.shots.at(dark);
    ASSERT_LT(d.exposure, r.exposure - 1.5) << "the dark copy measures darker";
    // Where each lands: its measured exposure plus the proposal's change.
    const double referenceAfter = r.exposure + proposals.at(reference).exposure;
    const double darkAfter = d.exposure + proposals.at(dark).exposure;
    EXPECT_GT(proposals.at(dark).exposure, proposals.at(reference).exposure + 0.5);
    EXPECT_LT(std::abs(referenceAfter - darkAfter), 0.6 * std::abs(r.exposure - d.exposure));

    // The cool copy is warmed more than the neutral reference.
    EXPECT_GT(proposals.at(cool).warmth, proposals.at(reference).warmth + 5);
    for (const auto& [url, grade] : proposals) {
        EXPECT_EQ(grade.look, "Clean") << url.lastPathComponent();
        EXPECT_LT(grade.exposure, 2.5) << url.lastPathComponent() << ": nothing is pushed to wash out";
    }
}
