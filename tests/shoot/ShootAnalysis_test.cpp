/*
 * Checks how the files of a shoot are measured, from one picture up to a whole run. readPicture()
 * meters a picture and probes its warmth, readShot() turns one file into a shot or an error
 * message, and analyzeShoot() covers a list with limited concurrency, progress reports, per-file
 * failures and cancelling. The file access, analysis and metering come in through MeasureServices,
 * so most tests pass the functions of a FakeWorld, which has to outlive them. The clip tests write
 * small movies to a temporary folder and run the real sampling on them.
 */
#include "shoot/ShootAnalysis.h"

#include "engine/cameras/CameraTransform.h"
#include "platform/core/Problem.h"
#include "support/SyntheticClip.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace kelmo;
using namespace kelmo::shoot;

namespace {

Url url(const std::string& name) { return Url::fromFilePath("/shoot/" + name); }

Frame shot(const std::string& name) {
    Frame f;
    f.url = url(name);
    return f;
}

// Services that never touch a file: a grey picture, an analysis noted with the
// grade's look, and a meter the test sets. Counts loads and tracks concurrency.
struct FakeWorld {
    std::atomic<int> loads{0};
    std::atomic<int> running{0};
    std::atomic<int> peak{0};
    // The default meter is not marked reliable, so no warmth probe follows the first reading.
    std::function<Engine::Meter(const Grade&)> meterFor = [](const Grade&) { return Engine::Meter{}; };
    std::unordered_set<std::string> failing;  // file names whose load fails
    std::chrono::milliseconds hold{0};

    MeasureServices services() {
        MeasureServices s;
        s.loadPhoto = [this](const Frame& f, double, const CancellationToken&) {
            ++loads;
            const int now = ++running;
            int seen = peak.load();
            // Raises peak to now if it is higher. A failed exchange reloads seen, so the loop ends
            // when the swap succeeds or another thread has stored a value at least as high.
            while (now > seen && !peak.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::sleep_for(hold);
            // Counted down before the possible throw, so a failing load does not leave running one
            // too high.
            --running;
            if (failing.count(f.url.lastPathComponent())) throw Problem("This photo can’t be opened.");
            return pixel::Image::constant({0.18, 0.18, 0.18, 1});
        };
        s.analyze = [](const pixel::Image&, const Grade& g, const CubeLibrary&, double, const CancellationToken&) {
            VisualGrade a;
            a.grade = g;
            a.note = g.look;
            // Mono stands in for a picture with vision results, which lets a test steer
            // visionShots through the look alone.
            a.visionResults = g.look == "Mono";
            return a;
        };
        s.meterDeveloped = [this](const pixel::Image&, const Grade& g, const CubeLibrary&, double) {
            return meterFor(g);
        };
        // Hands the picture back as its own preview, so a missing preview comes from the run's
        // choice and not from the service.
        s.tilePreview = [](const pixel::Image& p) { return std::optional<pixel::Image>(p); };
        return s;
    }
};

Engine::Meter reliableWarmth(double warmth) {
    Engine::Meter m;
    m.reliable = true;
    m.warmth = warmth;
    return m;
}

}  // namespace

struct ProbeCase {
    const char* name;
    double warmth;
    std::optional<double> step;  // none: no probe
    double response;             // of the probe's second reading
    bool responds;
};

class WarmthProbe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(WarmthProbe, StepAndResponse) {
    const ProbeCase& c = GetParam();
    std::vector<double> warmthsAsked;
    MeasureServices s;
    s.meterDeveloped = [&](const pixel::Image&, const Grade& g, const CubeLibrary&, double) {
        EXPECT_EQ(g.mix, 0) << "the meter sees the look-free development";
        warmthsAsked.push_back(g.warmth);
        // The starting warmth is 0, so any other value marks the probe. At a reading of 0.6, a
        // step of −8 and a response of 0.02 the second reading is 0.44, and (0.44 − 0.6) / −8
        // gives the 0.02 back.
        return reliableWarmth(g.warmth == 0 ? c.warmth : c.warmth + g.warmth * c.response);
    };
    Grade grade;
    // A mix other than 0 lets the meter above prove that the look is taken out before metering.
    grade.mix = 0.7;
    const Reading r = readPicture(VisualGrade{}, pixel::Image::constant({0.2, 0.2, 0.2, 1}), grade, {}, 0, s);
    ASSERT_EQ(warmthsAsked.size(), c.step ? 2u : 1u) << c.name;
    if (c.step) EXPECT_EQ(warmthsAsked[1], *c.step) << c.name;
    EXPECT_EQ(r.warmthResponds, c.responds) << c.name;
    // The first reading is the one kept; the probe's own reading must not replace it.
    EXPECT_EQ(r.meter.warmth, c.warmth);
}

// The step of 8 goes against the reading, so a cool picture is warmed and a warm one cooled. A
// response counts from 0.004 to 0.031 with both ends included. Near neutral there is no probe, and
// the warmth is taken to respond.
INSTANTIATE_TEST_SUITE_P(
    Table, WarmthProbe,
    ::testing::Values(ProbeCase{"0.5 is not probed", 0.5, std::nullopt, 0, true},
                      ProbeCase{"0.55 is not probed", 0.55, std::nullopt, 0, true},
                      ProbeCase{"cool: +8", -0.6, 8, 0.02, true}, ProbeCase{"warm: −8", 0.6, -8, 0.02, true},
                      ProbeCase{"response 0.004 responds", 0.6, -8, 0.004, true},
                      ProbeCase{"response 0.031 responds", 0.6, -8, 0.031, true},
                      ProbeCase{"response 0.0039 does not", 0.6, -8, 0.0039, false},
                      ProbeCase{"response 0.0311 does not", 0.6, -8, 0.0311, false},
                      ProbeCase{"the wrong way does not", 0.6, -8, -0.02, false}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(WarmthProbe, AnUnreliableMeterIsNotProbed) {
    int calls = 0;
    MeasureServices s;
    s.meterDeveloped = [&](const pixel::Image&, const Grade&, const CubeLibrary&, double) {
        ++calls;
        Engine::Meter m;
        // A warmth of 2 would be probed if the reading were reliable, so the single call is due to
        // the missing flag alone.
        m.warmth = 2;
        return m;
    };
    EXPECT_TRUE(readPicture(VisualGrade{}, pixel::Image::clear(), Grade{}, {}, 0, s).warmthResponds);
    EXPECT_EQ(calls, 1);
}

struct LibraryCase {
    const char* look;
    std::optional<std::string> camera;
    bool winterInLibrary;
    // None means that the shot is expected to be read.
    std::optional<std::string> failure;
};

class LibraryChecks : public ::testing::TestWithParam<LibraryCase> {};

TEST_P(LibraryChecks, FailBeforeAnythingLoads) {
    const LibraryCase& c = GetParam();
    FakeWorld world;
    Frame f = shot("a.jpg");
    f.grade.look = c.look;
    f.grade.camera = c.camera;
    Engine::CubeLibrary library;
    if (c.winterInLibrary) library.emplace("Winter", Cube{});
    const ShotResult r = readShot(f, library, false, world.services(), CancellationToken());
    EXPECT_EQ(r.error, c.failure);
    EXPECT_EQ(r.shot.has_value(), !c.failure);
    // The load count proves the order: a missing LUT is reported before the file is touched.
    EXPECT_EQ(world.loads.load(), c.failure ? 0 : 1);
}

// Mono and Clean need no library entry. Where both LUTs are missing the camera one is named, so
// that check comes first.
INSTANTIATE_TEST_SUITE_P(
    Table, LibraryChecks,
    ::testing::Values(LibraryCase{"Mono", std::nullopt, false, std::nullopt},
                      LibraryCase{"Clean", std::nullopt, false, std::nullopt},
                      LibraryCase{"Winter", std::nullopt, false, "Restore the missing creative LUT."},
                      LibraryCase{"Winter", std::nullopt, true, std::nullopt},
                      LibraryCase{"My LUT", std::nullopt, true, "Restore the missing creative LUT."},
                      LibraryCase{"Mono", "Kelmo camera / slog3 / rec709", false, "Restore the missing camera LUT."},
                      LibraryCase{"Winter", "Kelmo camera / slog3 / rec709", false,
                                  "Restore the missing camera LUT."}));

TEST(ShootAnalysis, NoShotsIsRefused) {
    FakeWorld world;
    try {
        analyzeShoot({}, url("a.jpg"), {}, nullptr, world.services(), 2, CancellationToken());
        // Reached if nothing was thrown; without it, a run that accepted an empty list would pass.
        ADD_FAILURE();
    } catch (const Problem& p) {
        EXPECT_STREQ(p.what(), "Select photos or clips to grade.");
    }
}

TEST(ShootAnalysis, ADuplicateIsMeasuredAndCountedOnce) {
    FakeWorld world;
    std::vector<std::pair<int, int>> reports;
    const ShootGrade g = analyzeShoot({shot("a.jpg"), shot("b.jpg"), shot("a.jpg")}, url("a.jpg"), {},
                                      [&](int done, int total) { reports.emplace_back(done, total); },
                                      world.services(), 2, CancellationToken());
    EXPECT_EQ(world.loads.load(), 2);
    EXPECT_EQ(g.shots.size(), 2u);
    // The total is 2, not 3, because repeats are dropped before counting. The callback fills a
    // plain vector and the order is compared, so reports have to arrive one at a time even with
    // two loads in flight.
    EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
}

TEST(ShootAnalysis, AFailedShotAdvancesProgressAndTheTotalIsReachedOnce) {
    FakeWorld world;
    world.failing = {"b.jpg"};
    std::vector<int> done;
    const ShootGrade g = analyzeShoot({shot("a.jpg"), shot("b.jpg"), shot("c.jpg")}, url("a.jpg"), {},
                                      [&](int d, int total) {
                                          EXPECT_EQ(total, 3);
                                          done.push_back(d);
                                      },
                                      world.services(), 2, CancellationToken());
    // The failed file advances the count like the others, so progress reaches 3 of 3 and does not
    // stop short.
    EXPECT_EQ(done, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(g.failures.at(url("b.jpg")), "This photo can’t be opened.");
    EXPECT_FALSE(g.shots.count(url("b.jpg")));
    EXPECT_FALSE(g.previewTimes.count(url("b.jpg")));
    EXPECT_EQ(g.shots.size(), 2u);
}

TEST(ShootAnalysis, ReferenceOutsideTheShotsIsKept) {
    FakeWorld world;
    const ShootGrade g = analyzeShoot({shot("a.jpg"), shot("b.jpg")}, url("elsewhere.jpg"), {}, nullptr,
                                      world.services(), 1, CancellationToken());
    // The reference is not swapped for one of the measured shots.
    EXPECT_EQ(g.reference, url("elsewhere.jpg"));
    EXPECT_EQ(g.shots.size(), 2u);
}

TEST(ShootAnalysis, NotesCountsAndVisionShots) {
    FakeWorld world;
    Frame mono = shot("m.jpg");
    mono.grade.look = "Mono";
    const ShootGrade g =
        analyzeShoot({shot("a.jpg"), mono}, url("a.jpg"), {}, nullptr, world.services(), 2, CancellationToken());
    EXPECT_EQ(g.notes.at(url("m.jpg")), "Mono");
    EXPECT_EQ(g.readingCounts.at(url("a.jpg")), 1);
    EXPECT_EQ(g.visionShots, 1);
    // A photo has one reading and its preview lies at time 0.
    EXPECT_EQ(g.previewTimes.at(url("a.jpg")), 0);
}

struct PreviewCase {
    int reference;  // position among 300 shots
    bool has256th;
};

class PreviewChoice : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(PreviewChoice, At256Shots) {
    FakeWorld world;
    std::vector<Frame> shots;
    // Names start at 1 so that a file name equals its position in the list.
    for (int i = 1; i <= 300; ++i) shots.push_back(shot(std::to_string(i) + ".jpg"));
    const Url reference = shots[GetParam().reference - 1].url;
    const ShootGrade g = analyzeShoot(shots, reference, {}, nullptr, world.services(), 2, CancellationToken());
    EXPECT_EQ(g.previews.size(), 256u);
    EXPECT_TRUE(g.previews.count(reference));
    // At most 256 previews are kept and the reference has to be among them. Shot 290 lies beyond
    // the first 256 and takes the last place, so 256.jpg goes without; shot 10 is already inside
    // and pushes nobody out.
    EXPECT_EQ(g.previews.count(url("256.jpg")) > 0, GetParam().has256th);
    EXPECT_FALSE(g.previews.count(url("257.jpg")));
    EXPECT_EQ(g.shots.size(), 300u);
}

INSTANTIATE_TEST_SUITE_P(Table, PreviewChoice, ::testing::Values(PreviewCase{290, false}, PreviewCase{10, true}));

TEST(ShootAnalysis, NeverMoreInFlightThanAllowed) {
    for (unsigned allowed : {1u, 2u}) {
        FakeWorld world;
        // Holding each load for 15 ms makes loads overlap. Without the pause they could finish one
        // after another, and the peak might stay at 1 with two allowed.
        world.hold = std::chrono::milliseconds(15);
        std::vector<Frame> shots;
        for (int i = 0; i < 8; ++i) shots.push_back(shot(std::to_string(i) + ".jpg"));
        analyzeShoot(shots, shots[0].url, {}, nullptr, world.services(), allowed, CancellationToken());
        // Equality tests both sides: the limit is not exceeded, and the allowed places are really
        // used.
        EXPECT_EQ(world.peak.load(), static_cast<int>(allowed));
    }
}

TEST(ShootAnalysis, ConcurrencyFollowsMemory) {
    // The limit itself counts as enough, one less does not, and even 0 gives 1 so that a run can
    // go forward.
    EXPECT_EQ(shootConcurrency(12'000'000'000ull), 2u);
    EXPECT_EQ(shootConcurrency(11'999'999'999ull), 1u);
    EXPECT_EQ(shootConcurrency(0), 1u);
}

TEST(ShootAnalysis, CancelledBeforeStartMeasuresNothing) {
    FakeWorld world;
    CancellationToken cancel;
    cancel.cancel();
    // Cancelling ends the run with Cancelled; it is not recorded as a failure of the file.
    EXPECT_THROW(analyzeShoot({shot("a.jpg")}, url("a.jpg"), {}, nullptr, world.services(), 2, cancel), Cancelled);
    EXPECT_EQ(world.loads.load(), 0);
}

namespace {

struct ClipFolder {
    // The process id and test name keep tests that run at the same time in separate folders.
    // current_test_info() is null outside a running test, so the folder has to be created inside
    // one.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("kelmo-shoot-" + std::to_string(::getpid()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ClipFolder() { std::filesystem::create_directories(dir); }
    // Runs also when an ASSERT returns early, so the clips do not pile up in the temporary
    // directory.
    ~ClipFolder() { std::filesystem::remove_all(dir); }
    Frame clip(const std::string& name, const test::ClipOptions& o) {
        const auto path = dir / name;
        test::writeSyntheticClip(path.string(), o);
        Frame f;
        f.url = Url::fromFilePath(path.string());
        return f;
    }
    Frame file(const std::string& name, const std::string& bytes) {
        const auto path = dir / name;
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the Frame is handed out.
        std::ofstream(path, std::ios::binary) << bytes;
        Frame f;
        f.url = Url::fromFilePath(path.string());
        return f;
    }
};

}  // namespace

TEST(ClipReading, ATenSecondClipGivesThreeReadingsAndItsMiddlePreview) {
    ClipFolder folder;
    test::ClipOptions o;
    o.frames = 250;
    o.width = 640;
    o.height = 360;
    Frame f = folder.clip("ten.mov", o);
    f.position = 0.5;
    FakeWorld world;
    std::vector<double> analysedAt;
    MeasureServices s = world.services();
    s.analyze = [&](const pixel::Image& p, const Grade& g, const CubeLibrary&, double t, const CancellationToken&) {
        // The 640 × 360 picture has to be reduced before analysis, its longer side to 512 at most.
        EXPECT_LE(std::max(p.extent().width, p.extent().height), 512);
        analysedAt.push_back(t);
        VisualGrade a;
        a.grade = g;
        return a;
    };
    const ShotResult r = readShot(f, {}, true, s, CancellationToken());
    ASSERT_TRUE(r.shot) << r.error.value_or("");
    EXPECT_TRUE(r.shot->isClip);
    ASSERT_EQ(analysedAt.size(), 3u);
    // The readings lie at 12, 50 and 88 % of ten seconds. The tolerance leaves room for the times
    // at which frames really lie.
    EXPECT_NEAR(analysedAt[0], 1.2, 0.1);
    EXPECT_NEAR(analysedAt[1], 5.0, 0.1);
    EXPECT_NEAR(analysedAt[2], 8.8, 0.1);
    ASSERT_TRUE(r.preview);
    // Compared exactly: position 0.5 falls on the middle reading, and the preview has to report
    // the time of that same frame.
    EXPECT_EQ(r.previewTime, analysedAt[1]);
    EXPECT_FALSE(r.shot->warning);
}

TEST(ClipReading, ARotatedClipFitsTheSquare) {
    ClipFolder folder;
    test::ClipOptions o;
    o.frames = 25;
    o.width = 1280;
    o.height = 720;
    // A quarter turn, with the 720 moving the turned picture back into view. 1280 × 720 becomes
    // 720 × 1280, and a scale of 0.4 fits it into 512 as 288 × 512.
    o.displayMatrix = TrackTransform{0, 1, -1, 0, 720, 0};
    Frame f = folder.clip("turned.mov", o);
    FakeWorld world;
    MeasureServices s = world.services();
    int tall = 0;
    s.analyze = [&](const pixel::Image& p, const Grade& g, const CubeLibrary&, double, const CancellationToken&) {
        EXPECT_EQ(p.extent().width, 288);
        EXPECT_EQ(p.extent().height, 512);
        ++tall;
        VisualGrade a;
        a.grade = g;
        return a;
    };
    const ShotResult r = readShot(f, {}, false, s, CancellationToken());
    ASSERT_TRUE(r.shot) << r.error.value_or("");
    // The size checks sit inside the service, so this makes sure that they ran.
    EXPECT_GT(tall, 0);
}

TEST(ClipReading, BadFilesBecomeThatShotsFailure) {
    ClipFolder folder;
    FakeWorld world;
    // The standard services are used here because the real readers have to turn down these files.
    MeasureServices s = MeasureServices::standard();
    test::ClipOptions truncated;
    truncated.frames = 50;
    Frame cut = folder.clip("cut.mov", truncated);
    // Cutting the finished clip to its first 2000 bytes leaves a file that starts like a movie but
    // lacks most of its data.
    std::filesystem::resize_file(cut.url.path(), 2000);
    // The length of 11 is needed because the JPEG header contains zero bytes; a plain literal
    // would end after the first four. The third file is a playlist under a movie name.
    std::vector<Frame> shots = {folder.file("text.jpg", "not a picture at all\n"),
                                folder.file("half.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11)),
                                folder.file("list.mov", "#EXTM3U\n#EXTINF:10,\nclip.mp4\n"), cut};
    for (const Frame& f : shots) {
        const ShotResult r = readShot(f, {}, true, s, CancellationToken());
        EXPECT_FALSE(r.shot) << f.url.lastPathComponent();
        // A bad file has to come back as a message in the result, not as an exception, so that the
        // other files of a run can go on.
        ASSERT_TRUE(r.error) << f.url.lastPathComponent();
        EXPECT_FALSE(r.error->empty());
    }
}

TEST(ClipReading, CancelWhileSamplingStopsTheRunWithoutAResult) {
    ClipFolder folder;
    test::ClipOptions o;
    o.frames = 250;
    Frame f = folder.clip("ten.mov", o);
    FakeWorld world;
    MeasureServices s = world.services();
    CancellationToken cancel;
    std::atomic<int> tiles{0};
    s.tilePreview = [&](const pixel::Image& p) {
        ++tiles;
        cancel.cancel();  // the user cancels while the clip is sampled
        return std::optional<pixel::Image>(p);
    };
    f.position = 0.3;  // the poster comes second, so a request is still pending
    bool reported = false;
    // The cancelled clip counts neither as done nor as failed, so no progress is reported for it,
    // and the sampling stops after the one preview.
    EXPECT_THROW(analyzeShoot({f}, f.url, {}, [&](int, int) { reported = true; }, s, 2, cancel), Cancelled);
    EXPECT_FALSE(reported);
    EXPECT_EQ(tiles.load(), 1);
}

TEST(ClipReading, LogExposureIsFilledOnlyWhenMissing) {
    ClipFolder folder;
    test::ClipOptions o;
    o.frames = 50;
    const std::string title = conversionTitle(CameraProfile::sLog3);
    Engine::CubeLibrary library;
    // An empty cube is enough, since the fake services do not develop the picture and the library
    // check asks for the title.
    library.emplace(title, Cube{});
    FakeWorld world;
    const MeasureServices s = world.services();

    Frame missing = folder.clip("log.mov", o);
    missing.grade.camera = title;
    const ShotResult filled = readShot(missing, library, false, s, CancellationToken());
    ASSERT_TRUE(filled.shot) << filled.error.value_or("");
    ASSERT_TRUE(filled.shot->grade.logExposure);
    EXPECT_EQ(std::fmod(*filled.shot->grade.logExposure, 0.5), 0);  // the suggestion's half stops

    Frame kept = missing;
    // 0.25 is not a half stop, so a suggestion written over it could not go unnoticed.
    kept.grade.logExposure = 0.25;
    const ShotResult unchanged = readShot(kept, library, false, s, CancellationToken());
    ASSERT_TRUE(unchanged.shot);
    EXPECT_EQ(unchanged.shot->grade.logExposure, 0.25);

    Frame imported = missing;
    // This LUT is in the library, so the shot is read, but its title is not that of a built-in
    // conversion and no log exposure is suggested.
    imported.grade.camera = "My camera LUT";
    library.emplace("My camera LUT", Cube{});
    const ShotResult other = readShot(imported, library, false, s, CancellationToken());
    ASSERT_TRUE(other.shot);
    EXPECT_FALSE(other.shot->grade.logExposure);
}
