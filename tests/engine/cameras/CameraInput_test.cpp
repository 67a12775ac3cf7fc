/*
 * Tests how clips get a camera conversion on their own and how a log exposure is suggested for
 * them. The first part drives prepare with detectors that answer from a table, block or cancel,
 * which makes calls, concurrency and cancellation observable without files; one test then uses
 * real clips and the default detector. The second part measures pictures, from uniform buffers to
 * decoded frames: measuredPicture shrinks, frameLevel reduces a picture to one log2 level, and
 * suggestedLogExposure turns the levels into an offset. Detectors may run on several threads, so
 * what they record is kept behind a mutex or in an atomic.
 */
#include <gtest/gtest.h>

#include "engine/cameras/CameraCurves.h"
#include "engine/cameras/CameraInput.h"
#include "engine/cameras/CameraTransform.h"
#include "platform/media/FrameConversion.h"
#include "platform/media/FrameReader.h"
#include "platform/media/MediaImage.h"
#include "support/BoxWriter.h"
#include "support/SyntheticClip.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace kelmo {
namespace {

using namespace CameraInput;
using test::ClipOptions;
using test::ScratchFolder;

// The file need not exist: the tests using these URLs rely on the name alone.
Url fileUrl(const std::string& name) { return Url::fromFilePath("/footage/" + name); }

Frame frameAt(const std::string& name) {
    Frame frame;
    frame.url = fileUrl(name);
    return frame;
}

// ---- Candidates -------------------------------------------------------------------

TEST(CameraInputCandidates, onlyClipsWithAnUntouchedGrade) {
    struct Case {
        const char* what;
        std::string file;
        // Applied to a fresh default grade, so each row shows the effect of its edit alone.
        std::function<void(Grade&)> edit;
        bool candidate;
    };
    const auto none = [](Grade&) {};
    // What counts is whether a value is stored, not whether it changes the picture: a contrast or
    // log exposure of 0 already makes a grade touched. Crop, masks and noise reduction do not.
    const Case cases[] = {
        {"new clip", "a.mov", none, true},
        {"capital extension", "A.MP4", none, true},
        {"m4v", "a.m4v", none, true},
        {"photo", "a.jpg", none, false},
        {"RAW file", "a.dng", none, false},
        {"no extension", "mov", none, false},
        {"exposure", "a.mov", [](Grade& g) { g.exposure = 0.5; }, false},
        {"look", "a.mov", [](Grade& g) { g.look = "Winter"; }, false},
        {"look strength", "a.mov", [](Grade& g) { g.mix = 0.5; }, false},
        {"warmth", "a.mov", [](Grade& g) { g.warmth = 1; }, false},
        {"tint", "a.mov", [](Grade& g) { g.tint = -1; }, false},
        {"shadows", "a.mov", [](Grade& g) { g.shadows = 1; }, false},
        {"highlights", "a.mov", [](Grade& g) { g.highlights = 1; }, false},
        {"saturation", "a.mov", [](Grade& g) { g.color = 1; }, false},
        {"stored contrast of 0", "a.mov", [](Grade& g) { g.contrastAmount = 0; }, false},
        {"any camera", "a.mov", [](Grade& g) { g.camera = "My LUT"; }, false},
        {"log exposure", "a.mov", [](Grade& g) { g.logExposure = 0; }, false},
        {"bypassed camera", "a.mov", [](Grade& g) { g.cameraBypassed = true; }, false},
        {"crop", "a.mov", [](Grade& g) { g.crop = Framing{}; }, true},
        {"masks", "a.mov", [](Grade& g) { g.masks = std::vector<LocalMask>{LocalMask{}}; }, true},
        {"noise reduction", "a.mov",
         [](Grade& g) {
             g.reduction = 20;
             g.retainedDetail = 70;
             g.temporalAmount = 0.4;
         },
         true},
    };
    for (const Case& c : cases) {
        Frame frame = frameAt(c.file);
        c.edit(frame.grade);
        EXPECT_EQ(isCandidate(frame), c.candidate) << c.what;
    }
}

// ---- Preparation with a stand-in detector ------------------------------------------

// Answers from a table by file name and records every call.
struct TableDetector {
    // A name missing here means that nothing is detected in that clip.
    std::map<std::string, CameraProfile> profiles;
    std::mutex mutex;
    // A multiset, so a clip read twice shows as two entries where a set would hide it.
    std::multiset<std::string> calls;

    Detector detector() {
        // The detector refers to this table, which must therefore outlive it.
        return [this](const Url& clip, const CancellationToken&) -> std::optional<CameraProfile> {
            const std::string name = clip.lastPathComponent();
            // Several detections can run at once, and both the record and the lookup happen under
            // the lock.
            std::lock_guard lock(mutex);
            calls.insert(name);
            if (auto found = profiles.find(name); found != profiles.end()) return found->second;
            return std::nullopt;
        };
    }
};

TEST(CameraInputPrepare, convertsDetectedUntouchedClipsAndChangesNothingElse) {
    TableDetector table;
    // The table would also answer for the graded clip and the photo, so reading either by mistake
    // would show in the calls.
    table.profiles = {{"v.mov", CameraProfile::vLog}, {"s.MP4", CameraProfile::sLog3}, {"graded.mov", CameraProfile::vLog},
                      {"photo.jpg", CameraProfile::vLog}};

    std::vector<Frame> frames;
    frames.push_back(frameAt("photo.jpg"));
    frames.push_back(frameAt("v.mov"));
    frames.back().grade.crop = Framing{};  // a crop does not count as grading
    frames.back().flag = ShotFlag::pick;
    frames.push_back(frameAt("s.MP4"));
    frames.push_back(frameAt("graded.mov"));
    frames.back().grade.exposure = 0.5;
    frames.push_back(frameAt("plain.mov"));  // nothing detected
    frames.push_back(frameAt("known.m4v"));
    frames.back().detectedCamera = CameraProfile::fLog2;
    // Kept to prove that prepare works on a copy, and as the base of the expected result.
    const std::vector<Frame> original = frames;

    const Prepared prepared = prepare(frames, true, CancellationToken::none(), table.detector());

    EXPECT_EQ(frames, original);  // the caller's list is not touched
    std::vector<Frame> expected = original;
    // Clips 1 and 2 gain a profile and a title. Clip 5 already has its profile and gains only the
    // title.
    expected[1].detectedCamera = CameraProfile::vLog;
    expected[1].grade.camera = "Panasonic V-Log → SDR";
    expected[2].detectedCamera = CameraProfile::sLog3;
    expected[2].grade.camera = "Kelmo camera / sLog3 / rec709";
    expected[5].grade.camera = "Kelmo camera / fLog2 / rec709";
    EXPECT_EQ(prepared.frames, expected);
    // The log exposure stays unset; storing even 0 would count as a grading choice.
    EXPECT_FALSE(prepared.frames[1].grade.logExposure);
    EXPECT_EQ(prepared.converted, (std::unordered_set<Url>{fileUrl("v.mov"), fileUrl("s.MP4"), fileUrl("known.m4v")}));

    // The photo, the graded clip and the clip with a recorded profile are never read.
    EXPECT_EQ(table.calls, (std::multiset<std::string>{"v.mov", "s.MP4", "plain.mov"}));
}

TEST(CameraInputPrepare, aUrlHeldByTwoFramesIsConvertedOnceInTheSet) {
    TableDetector table;
    table.profiles = {{"twice.mov", CameraProfile::logC3}};
    const std::vector<Frame> frames = {frameAt("twice.mov"), frameAt("twice.mov")};
    const Prepared prepared = prepare(frames, true, CancellationToken::none(), table.detector());
    ASSERT_EQ(prepared.frames.size(), 2u);
    for (const Frame& frame : prepared.frames) {
        EXPECT_EQ(frame.detectedCamera, CameraProfile::logC3);
        EXPECT_EQ(frame.grade.camera, "Kelmo camera / logC3 / rec709");
    }
    // Both frames are converted, but the set holds URLs and so has one element. How often the file
    // was read is not checked here.
    EXPECT_EQ(prepared.converted.size(), 1u);
}

TEST(CameraInputPrepare, withoutConvertOrCandidatesNothingIsRead) {
    TableDetector table;
    table.profiles = {{"v.mov", CameraProfile::vLog}};
    const std::vector<Frame> clips = {frameAt("v.mov"), frameAt("w.mov")};
    Frame graded = frameAt("v.mov");
    graded.grade.look = "Winter";
    const std::vector<std::vector<Frame>> lists = {clips, {frameAt("a.jpg"), graded}, {}};

    // The first pair switches conversion off for clips that would be detected. The other two ask
    // for it but hold no candidate: a photo with a graded clip, and an empty list.
    for (const auto& [frames, convert] : {std::pair{clips, false}, std::pair{lists[1], true}, std::pair{lists[2], true}}) {
        const Prepared prepared = prepare(frames, convert, CancellationToken::none(), table.detector());
        EXPECT_EQ(prepared.frames, frames);
        EXPECT_TRUE(prepared.converted.empty());
    }
    EXPECT_TRUE(table.calls.empty());
}

// Holds each detection until four run at once (or every candidate has started), and
// a moment longer, so a preparation that ran them one by one, or more than four at a
// time, shows.
TEST(CameraInputPrepare, atMostFourDetectionsRunAtOnce) {
    constexpr int kClips = 10;
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0, started = 0, most = 0;
    std::multiset<std::string> calls;
    const Detector detector = [&](const Url& clip, const CancellationToken&) -> std::optional<CameraProfile> {
        std::unique_lock lock(mutex);
        calls.insert(clip.lastPathComponent());
        ++running;
        ++started;
        // Taken under the same lock as the increment, so no peak can be missed.
        most = std::max(most, running);
        changed.notify_all();
        // Waiting releases the lock, which lets the other detections enter. Ten clips run as 4 + 4
        // + 2 if they go in groups, and the last two would never see four running, hence the
        // second condition. The time limit keeps a one-by-one preparation from hanging; it would
        // leave most at 1 and fail.
        changed.wait_for(lock, std::chrono::seconds(1), [&] { return running >= 4 || started == kClips; });
        // Stay a little longer, so that a fifth detection started meanwhile would show.
        lock.unlock();
        // The lock must be free during the pause, or a fifth detection could not enter and be
        // counted.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        lock.lock();
        --running;
        changed.notify_all();
        return CameraProfile::dLog;
    };
    std::vector<Frame> frames;
    for (int i = 0; i < kClips; ++i) frames.push_back(frameAt("clip" + std::to_string(i) + ".mov"));

    const Prepared prepared = prepare(frames, true, CancellationToken::none(), detector);

    // Equality catches both too many detections at once and too few.
    EXPECT_EQ(most, 4);
    EXPECT_EQ(running, 0);
    EXPECT_EQ(calls.size(), std::size_t(kClips));
    // Ten calls and ten different names together mean that each clip was read once.
    EXPECT_EQ(std::set<std::string>(calls.begin(), calls.end()).size(), std::size_t(kClips));  // each once
    EXPECT_EQ(prepared.converted.size(), std::size_t(kClips));
    // Detections may finish in any order, but the frames keep theirs.
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(prepared.frames[i].url, frames[i].url);
}

TEST(CameraInputPrepare, cancellingStopsTheDetectionsAndThrows) {
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0, started = 0;
    std::vector<bool> sawCancellation;
    // Each detection waits for its token to be cancelled.
    const Detector detector = [&](const Url&, const CancellationToken& cancel) -> std::optional<CameraProfile> {
        int order;
        {
            // The lock covers only the bookkeeping. Held through the wait below, it would keep the
            // other three detections from starting.
            std::lock_guard lock(mutex);
            ++running;
            // Start order 0 to 3 sets the delay after cancellation: 5, 45, 85 and 125 ms.
            order = started++;
        }
        changed.notify_all();
        while (!cancel.isCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The first ends soon after, the others take longer: all must be awaited.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + 40 * order));
        std::lock_guard lock(mutex);
        sawCancellation.push_back(cancel.isCancelled());
        --running;
        changed.notify_all();
        return CameraProfile::vLog;
    };
    std::vector<Frame> frames;
    for (int i = 0; i < 6; ++i) frames.push_back(frameAt("clip" + std::to_string(i) + ".mov"));
    const std::vector<Frame> original = frames;

    CancellationToken cancel;
    // Preparation runs on its own thread because it blocks until its detections end, while this
    // thread has to cancel it.
    auto preparing = std::async(std::launch::async, [&] { return prepare(frames, true, cancel, detector); });
    {
        std::unique_lock lock(mutex);
        // Cancelling before all four run would make the counts below depend on timing.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [&] { return started == 4; }));
    }
    cancel.cancel();
    // get() waits for the preparation and rethrows its exception here, so the counts read
    // afterwards are final.
    EXPECT_THROW(preparing.get(), Cancelled);

    // The running detections were cancelled and awaited; no further one started.
    std::lock_guard lock(mutex);
    // Zero shows that prepare did not throw until the slowest detection had ended.
    EXPECT_EQ(running, 0);
    EXPECT_EQ(started, 4);
    EXPECT_EQ(sawCancellation, std::vector<bool>(4, true));
    EXPECT_EQ(frames, original);
}

TEST(CameraInputPrepare, aCancellationDuringTheLastDetectionStillThrows) {
    // The user cancels while the detections run; these detectors do not notice and
    // still name a profile, which must not be applied.
    CancellationToken cancel;
    std::atomic<int> calls{0};
    const Detector detector = [&](const Url&, const CancellationToken&) -> std::optional<CameraProfile> {
        // Whichever clip comes second cancels. With two clips no further detection is left to
        // skip, so the token has to be looked at again after the last result.
        if (++calls == 2) cancel.cancel();
        return CameraProfile::vLog;
    };
    const std::vector<Frame> frames = {frameAt("a.mov"), frameAt("b.mov")};
    EXPECT_THROW(prepare(frames, true, cancel, detector), Cancelled);
    EXPECT_EQ(calls, 2);
}

TEST(CameraInputPrepare, aCancelledTaskReadsNothing) {
    TableDetector table;
    CancellationToken cancel;
    cancel.cancel();
    const std::vector<Frame> frames = {frameAt("a.mov"), frameAt("b.mov")};
    EXPECT_THROW(prepare(frames, true, cancel, table.detector()), Cancelled);
    // A token cancelled beforehand must stop the work before the first detector call.
    EXPECT_TRUE(table.calls.empty());
    // Without conversion there is nothing to cancel.
    EXPECT_EQ(prepare(frames, false, cancel, table.detector()).frames, frames);
}

// ---- Preparation of real clip files --------------------------------------------------

TEST(CameraInputPrepare, detectsTheProfilesThatClipFilesCarry) {
    ScratchFolder folder;
    // The options are taken by value, so setting the frame count does not alter the caller's set,
    // which is used for several clips.
    const auto write = [&](const std::string& name, ClipOptions o) {
        o.frames = 2;
        test::writeSyntheticClip(folder.pathOf(name), o);
        Frame frame;
        frame.url = folder.urlOf(name);
        return frame;
    };
    ClipOptions appleLog;
    appleLog.movieMetadata = {{"com.apple.proapps.customgamma", "com.apple.log"}};
    ClipOptions panasonic;
    panasonic.movieMetadata = {
        {"com.panasonic.semi-pro.metadata.xml",
         "<ClipMain><CameraUnitMetadata><CaptureGamma>V-Log</CaptureGamma><CaptureGamut>V-Gamut</CaptureGamut>"
         "</CameraUnitMetadata></ClipMain>"}};
    ClipOptions sony;
    sony.container = "mp4";
    // The gamut matters as much as the gamma: S-Log3 with S-Gamut3.Cine gives sLog3Cine, not
    // sLog3.
    sony.trackMetadata = {{"capturegamma", "Sony S-Log3"}, {"capturegamut", "S-Gamut3.Cine"}};
    // Carries the same Apple Log entry as the first clip but is tagged PQ, and is expected to
    // yield no profile. The transfer tag outweighs the metadata.
    ClipOptions hdr = appleLog;
    hdr.codec = test::ClipCodec::h264;
    hdr.colors.transfer = ColorTransfer::pq;

    std::vector<Frame> frames = {write("apple.mov", appleLog), write("panasonic.MOV", panasonic),
                                 write("sony.mp4", sony),       write("plain.mov", {}),
                                 write("hdr.mov", hdr),         write("graded.mov", panasonic),
                                 write("bypassed.mov", panasonic)};
    // These two clips hold the V-Log metadata that is detected in clip 1, so only their grades
    // keep them from being converted.
    frames[5].grade.shadows = 10;
    frames[6].grade.cameraBypassed = true;
    // A photo beside them, whose file preparation never opens.
    Frame photo;
    photo.url = folder.write("photo.jpg", std::string_view("not a picture"));
    frames.push_back(photo);
    // A clip that cannot be read yields none.
    Frame broken;
    broken.url = folder.write("broken.mov", std::string_view("not a movie"));
    frames.push_back(broken);

    // No token or detector is passed, so the default one reads the files.
    const Prepared prepared = prepare(frames, true);
    const auto camera = [&](std::size_t i) { return prepared.frames[i].grade.camera; };
    EXPECT_EQ(camera(0), "Kelmo camera / appleLog / rec709");
    EXPECT_EQ(prepared.frames[0].detectedCamera, CameraProfile::appleLog);
    EXPECT_EQ(camera(1), "Panasonic V-Log → SDR");
    EXPECT_EQ(camera(2), "Kelmo camera / sLog3Cine / rec709");
    EXPECT_EQ(prepared.frames[2].detectedCamera, CameraProfile::sLog3Cine);
    // Whole frames are compared: plain, HDR, graded, bypassed, photo and broken ones get neither a
    // title nor a recorded profile.
    for (std::size_t i = 3; i < frames.size(); ++i) EXPECT_EQ(prepared.frames[i], frames[i]) << i;
    EXPECT_EQ(prepared.converted, (std::unordered_set<Url>{frames[0].url, frames[1].url, frames[2].url}));
}

// ---- Log exposure suggestion ----------------------------------------------------

TEST(CameraInputExposure, levelsGiveTheMedianMovedIntoTheBand) {
    struct Case {
        std::vector<double> levels;
        double suggestion;
    };
    // The band runs from −3.2 to −1.75. The distance from the median to the nearer edge is
    // doubled, rounded and halved, which gives steps of 0.5, and then held within −5.5 to 2. Level
    // 5 is −6.75 away and gives −5.5; level −8 is 4.8 away and gives 2. The last row is unsorted
    // on purpose: its median is −8, not the middle element −1.
    const Case cases[] = {
        {{-2.5}, 0},
        {{-1.0}, -1.0},  // −0.75 → −1.5 → −2 (away from zero) → −1
        {{-4.0}, 1.0},   // 0.8 → 1.6 → 2 → 1
        {{-8.0}, 2},     // clamped
        {{5}, -5.5},     // clamped
        {{}, 0},
        {{-1.75}, 0},  // the band's edges need no change
        {{-3.2}, 0},
        {{-1.5}, -0.5},    // −0.25 → −0.5 → −1 → −0.5: a half goes away from zero
        {{-3.45}, 0.5},    // 0.25 → 0.5 → 1 → 0.5
        {{-3.3}, 0},       // 0.1 → 0.2 → 0
        {{-4, -1, -2.5, -8}, 0},  // the upper median of an even count: −2.5, not −4
        {{-9, -1, -8}, 2},
    };
    for (const Case& c : cases) {
        const double suggestion = logExposureForLevels(c.levels);
        EXPECT_EQ(suggestion, c.suggestion) << ::testing::PrintToString(c.levels);
        // −0.0 equals 0.0 in a comparison, so only the sign bit can tell them apart.
        EXPECT_FALSE(std::signbit(suggestion) && suggestion == 0) << "no negative zero";
    }
    EXPECT_FALSE(std::signbit(logExposureForLevels({-1.7})));  // −0.05 rounds to 0, not −0
}

// A uniform picture whose code values are `code` in `space` (or linear working-space
// values of those codes read in `codesIn` when `space` is none).
pixel::Image uniform(int width, int height, double code, const std::optional<pixel::ColorSpace>& space,
                     const pixel::ColorSpace& codesIn = pixel::ColorSpace::rec709(), double alpha = 1) {
    auto pixels = std::make_shared<std::vector<float>>(static_cast<std::size_t>(width) * height * 4);
    // With a space the codes are stored as they are, to be read in that space. Without one they
    // are decoded first, because working-space pixels are linear.
    const double value = space ? code : codesIn.transfer().decode(code);
    for (std::size_t i = 0; i < pixels->size(); i += 4) {
        (*pixels)[i] = (*pixels)[i + 1] = (*pixels)[i + 2] = static_cast<float>(value);
        (*pixels)[i + 3] = static_cast<float>(alpha);
    }
    // A row is width × 4 floats × 4 bytes long. Alpha is straight, so an alpha of 0.5 leaves the
    // colour values as written.
    return pixel::Image::fromBuffer(pixels, pixels->data(), width, height, width * 16, pixel::PixelFormat::RGBAf, space,
                                    pixel::Alpha::straight);
}

// The code value at which `profile` decodes to 2^level of linear light.
double codeForLevel(CameraProfile profile, double level) { return encode(profile, std::exp2(level)); }

TEST(CameraInputExposure, aGreyPictureMetersItsOwnLevel) {
    const pixel::ColorSpace& rec709 = pixel::ColorSpace::rec709();
    // Level −4.3 is 2^−4.3 ≈ 0.051 in linear light, 1.1 below the lower edge of the band.
    const double code = codeForLevel(CameraProfile::vLog, -4.3);
    const pixel::Image grey = uniform(64, 48, code, rec709);
    const auto level = frameLevel(grey, CameraProfile::vLog);
    ASSERT_TRUE(level);
    EXPECT_NEAR(*level, -4.3, 1e-3);
    EXPECT_EQ(suggestedLogExposure({grey}, CameraProfile::vLog), 1.0);  // 1.1 → 2.2 → 2 → 1
    // The same code values read as S-Log3 footage decode brighter (about −4.0).
    EXPECT_NEAR(*frameLevel(grey, CameraProfile::sLog3), std::log2(decode(CameraProfile::sLog3, code)), 1e-3);
    // The margin proves that the profile passed in decides how the codes are decoded.
    EXPECT_GT(*frameLevel(grey, CameraProfile::sLog3), *level + 0.2);
}

TEST(CameraInputExposure, codeValuesAreReadInTheFramesOwnSpaceOrTheProfilesFallback) {
    const double level = -2.0;
    struct Case {
        const char* what;
        CameraProfile profile;
        std::optional<pixel::ColorSpace> tagged;  // none: working-space values
        pixel::ColorSpace expectedSpace;
    };
    // Untagged pixels do not tell which space their codes came from, so the profile decides: sRGB
    // for the two Apple profiles, Rec.709 for V-Log. Another tag wins even for Apple Log, while a
    // tag naming the working space counts as none.
    const Case cases[] = {
        {"working space, V-Log: Rec.709", CameraProfile::vLog, std::nullopt, pixel::ColorSpace::rec709()},
        {"working space, Apple Log: sRGB", CameraProfile::appleLog, std::nullopt, pixel::ColorSpace::sRGB()},
        {"working space, Apple Log 2: sRGB", CameraProfile::appleLog2, std::nullopt, pixel::ColorSpace::sRGB()},
        {"tagged Display P3", CameraProfile::vLog, pixel::ColorSpace::displayP3(), pixel::ColorSpace::displayP3()},
        {"tagged Rec.2020, Apple Log", CameraProfile::appleLog, pixel::ColorSpace::rec2020(), pixel::ColorSpace::rec2020()},
        {"tagged working space", CameraProfile::vLog, pixel::ColorSpace::extendedLinearSRGB(), pixel::ColorSpace::rec709()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double code = codeForLevel(c.profile, level);
        // Working-space values are made from the codes in the space the measurement
        // should read them in, so only the right space gives the codes back.
        const bool tagged = c.tagged && !c.tagged->isWorkingSpace();
        const pixel::Image picture =
            tagged ? uniform(32, 32, code, c.tagged) : uniform(32, 32, code, std::nullopt, c.expectedSpace);
        // The working-space tag is added only now. Handed to uniform, it would make that function
        // store the codes without decoding them, and the row would test something else.
        const pixel::Image labelled = c.tagged && !tagged ? picture.withColorSpace(c.tagged) : picture;
        EXPECT_EQ(measurementSpace(labelled, c.profile), c.expectedSpace);
        const auto measured = frameLevel(labelled, c.profile);
        ASSERT_TRUE(measured);
        EXPECT_NEAR(*measured, level, 2e-3);
    }
}

TEST(CameraInputExposure, percentilesOfOpaquePixels) {
    // 100 opaque pixels, sorted: 55 at level −6 (indices 0..54), 23 at −3.5 (55..77)
    // and 22 at −2 (78..99), so p55 is −3.5 and p78 is −2; a third row, half
    // transparent and very bright, is skipped.
    const CameraProfile profile = CameraProfile::logC3;
    auto pixels = std::make_shared<std::vector<float>>(50 * 3 * 4);
    for (int i = 0; i < 150; ++i) {
        float* p = pixels->data() + i * 4;
        // The group sizes put both percentiles on the first pixel of their group. A rank one lower
        // would read −6 instead of −3.5, or −3.5 instead of −2, and miss the expected level by
        // far.
        const double level = i < 55 ? -6 : i < 78 ? -3.5 : -2;
        p[0] = p[1] = p[2] = static_cast<float>(codeForLevel(profile, level));
        p[3] = 1;
        // Counted in, these 50 pixels would push both percentiles into brighter groups.
        if (i >= 100) p[0] = p[1] = p[2] = 1, p[3] = 0.4f;
    }
    const pixel::Image picture = pixel::Image::fromBuffer(pixels, pixels->data(), 50, 3, 50 * 16,
                                                          pixel::PixelFormat::RGBAf, pixel::ColorSpace::rec709(),
                                                          pixel::Alpha::straight);
    const auto level = frameLevel(picture, profile);
    ASSERT_TRUE(level);
    EXPECT_NEAR(*level, 0.62 * -3.5 + 0.38 * -2, 2e-3);  // −2.93
    // −2.93 lies inside the band, so no change is suggested.
    EXPECT_EQ(suggestedLogExposure({picture}, profile), 0);
}

TEST(CameraInputExposure, unmeasurablePicturesAddNoLevel) {
    const double code = codeForLevel(CameraProfile::vLog, -4.3);
    const pixel::Image grey = uniform(16, 16, code, pixel::ColorSpace::rec709());
    // Half transparent throughout, so no opaque pixel is left to measure.
    const pixel::Image transparent = uniform(16, 16, code, pixel::ColorSpace::rec709(), pixel::ColorSpace::rec709(), 0.5);
    const pixel::Image sliver = uniform(1000, 5, code, pixel::ColorSpace::rec709());  // 96 × 0.48 after fitting
    const std::vector<pixel::Image> unusable = {pixel::Image(), pixel::Image::constant({0.5, 0.5, 0.5, 1}), transparent,
                                                sliver};
    for (const auto& picture : unusable) EXPECT_EQ(frameLevel(picture, CameraProfile::vLog), std::nullopt);
    // Having nothing to measure is not an error. The answer is 0, the same as for footage that is
    // already well exposed.
    EXPECT_EQ(suggestedLogExposure(unusable, CameraProfile::vLog), 0);
    EXPECT_EQ(suggestedLogExposure({}, CameraProfile::vLog), 0);

    // Beside a measurable frame they change nothing: one level, −4.3, gives +1.
    std::vector<pixel::Image> mixed = unusable;
    mixed.push_back(grey);
    EXPECT_EQ(suggestedLogExposure(mixed, CameraProfile::vLog), 1.0);
}

TEST(CameraInputExposure, framesAreMeasuredAtMost96PixelsLong) {
    const pixel::Image wide = uniform(1920, 1080, 0.5, pixel::ColorSpace::rec709());
    const auto fitted = measuredPicture(wide);
    ASSERT_TRUE(fitted);
    // The longer side sets the scale: 96 / 1920 = 0.05, and 1080 × 0.05 = 54.
    EXPECT_EQ(fitted->extent(), (pixel::Rect{0, 0, 96, 54}));
    const pixel::Image small = uniform(64, 48, 0.5, pixel::ColorSpace::rec709());
    const auto unscaled = measuredPicture(small);
    ASSERT_TRUE(unscaled);
    // A picture that already fits is neither enlarged nor resampled.
    EXPECT_TRUE(unscaled->isSameRecipe(small));
    EXPECT_EQ(unscaled->extent(), (pixel::Rect{0, 0, 64, 48}));
}

// ---- Frames decoded from clips -------------------------------------------------------

// A decoded frame converted to working-space pixels, labelled with the clip's colour
// space: what the callers of the suggestion measure.
pixel::Image pictureOf(const DecodedFrame& frame) {
    return pictureImage(std::make_shared<const FloatRGBABuffer>(convertFrame(frame)));
}

TEST(CameraInputExposure, aGreyVideoFrameThroughTheWorkingSpaceConversion) {
    // 10-bit limited-range grey at the V-Log code of 2^-4.3, untagged (read as Rec.709).
    const int width = 64, height = 36;
    const double code = codeForLevel(CameraProfile::vLog, -4.3);
    // In 10-bit limited range code 0 is 64 and code 1 is 940. The code here is about 0.302, which
    // gives 328.8 and is rounded to 329; that rounding is why the level below is allowed 0.02
    // instead of 0.001.
    const auto y = static_cast<std::uint16_t>(std::lround((16 + 219 * code) * 4));
    // The chroma planes have half the width and half the height, 32 × 18, and 512 is their neutral
    // middle, so the frame is grey.
    std::vector<std::uint16_t> luma(width * height, y), chroma(width / 2 * height / 2, 512);
    const DecodedFrame::Source planes[] = {{luma.data(), 0}, {chroma.data(), 0}, {chroma.data(), 0}};
    const DecodedFrame frame = DecodedFrame::fromPlanes(FramePixelFormat::yuv420p10, width, height, planes, {});

    const pixel::Image picture = pictureOf(frame);
    const auto level = frameLevel(picture, CameraProfile::vLog);
    ASSERT_TRUE(level);
    EXPECT_NEAR(*level, -4.3, 0.02);
    // Three equal levels have the same median as one, so the suggestion matches that of the single
    // grey picture.
    EXPECT_EQ(suggestedLogExposure({picture, picture, picture}, CameraProfile::vLog), 1.0);
}

TEST(CameraInputExposure, framesReadFromAClipFile) {
    // Frame n shows its number as 16 black or white cells: frame 0 is black, frame 31
    // has 5 white cells of 16. Lossless, so black is code 0 and white code 1.
    ScratchFolder folder;
    ClipOptions o;
    // Lossy coding would blur the cell edges and shift the codes, and the percentiles would no
    // longer rest on pure black and white.
    o.codec = test::ClipCodec::h264Lossless;
    o.frames = 32;
    o.width = 320;
    o.height = 240;
    test::writeSyntheticClip(folder.pathOf("cells.mov"), o);
    const MediaAsset asset = MediaAsset::open(folder.urlOf("cells.mov"));
    FrameReader reader(asset, *asset.firstVideoTrack());
    const auto frameNumbered = [&](int n) {
        // Frame n starts at n / 25 s. The extra millisecond lands inside it, so a time rounded
        // down cannot select the frame before; frame 31 is asked for at 1.241 s.
        return pictureOf(reader.frameAt(MediaTime::fromSeconds(n / 25.0 + 0.001)));
    };
    const pixel::Image black = frameNumbered(0);
    const pixel::Image cells = frameNumbered(31);

    // V-Log black decodes below zero (floored at 0.001); white to about 46.
    const double floor = std::log2(0.001), white = std::log2(decode(CameraProfile::vLog, 1.0));
    ASSERT_TRUE(frameLevel(black, CameraProfile::vLog));
    // Without the floor, black would have no finite logarithm. The floor puts it at log2(0.001) ≈
    // −9.97.
    EXPECT_NEAR(*frameLevel(black, CameraProfile::vLog), floor, 1e-6);
    // Measured at 96 × 72: 11 black cells hold the 55th percentile, the 5 white ones
    // the 78th.
    ASSERT_TRUE(frameLevel(cells, CameraProfile::vLog));
    // Black fills 11 / 16 = 68.75 % of the sorted pixels, which lies between the two percentiles.
    // The sum is 0.62 × −9.97 + 0.38 × 5.53, or −6.18 + 2.10.
    EXPECT_NEAR(*frameLevel(cells, CameraProfile::vLog), 0.62 * floor + 0.38 * white, 0.02);  // about −4.08

    EXPECT_EQ(suggestedLogExposure({black}, CameraProfile::vLog), 2);       // clamped
    EXPECT_EQ(suggestedLogExposure({cells}, CameraProfile::vLog), 1.0);     // 0.88 → 1.76 → 2 → 1
    // The median of the levels decides, not their mean: one black frame among three changes
    // nothing, while two of them take over the suggestion.
    EXPECT_EQ(suggestedLogExposure({black, cells, cells}, CameraProfile::vLog), 1.0);
    EXPECT_EQ(suggestedLogExposure({black, black, cells}, CameraProfile::vLog), 2);
}

}  // namespace
}  // namespace kelmo
