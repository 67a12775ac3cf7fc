/*
 * Runs whole exports through Engine::exportStillOrMovie and looks at what comes out: the failure
 * sentence, the progress values and the entries left in the target folder. The progress values
 * serve as a trace, since 0 marks a request that passed its tests, 0.55 a still that is loaded and
 * 1 a finished file. The fixture holds the arguments of a run as members, so a test changes just
 * what it is about. Its progress hook lets a test step in halfway, to cancel or to put a file in
 * the way.
 */
#include "delivery/ExportDriver.h"
#include "delivery/MoviePlan.h"

#include "DeliveryFixtures.h"
#include "delivery/StillWriter.h"
#include "support/FailureText.h"
#include "support/SyntheticClip.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace kelmo {
namespace {

namespace fs = std::filesystem;

// Sorted, because the order in which a directory is read is unspecified. Hidden names are listed
// too, so a staging folder left behind would show.
std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct Driver : ::testing::Test {
    test::ScratchFolder scratch;
    std::shared_ptr<Heartbeat> heartbeat = Heartbeat::make();
    std::vector<double> reported;
    // Called after the value is recorded, so reported also holds the step at which a test stepped
    // in.
    std::function<void(double)> onProgress;
    Engine::CubeLibrary library;
    CancellationToken cancel;
    // Handed to each run; a test that exports a clip can put its own writer here.
    Engine::MovieExport movie;

    // Makes the folder but not the file, so the name stays free until a test takes it.
    Url out(const std::string& name) {
        fs::create_directories(scratch.pathOf("out"));
        return Url::fromFilePath(scratch.pathOf("out/" + name));
    }
    void run(const Frame& item, const Url& target, LongEdge edge = std::nullopt) {
        Engine::exportStillOrMovie(item, target, library, edge, *heartbeat,
                                   [this](double p) {
                                       reported.push_back(p);
                                       if (onProgress) onProgress(p);
                                   },
                                   cancel, movie);
    }
    // Returns the sentence of the failure. Tests of a cancellation call run directly, because
    // there the type of the exception is what counts.
    std::string failure(const Frame& item, const Url& target, LongEdge edge = std::nullopt) {
        return test::messageOf([&] { run(item, target, edge); });
    }
};

TEST_F(Driver, TheTestsRunInOrderBeforeAnythingIsOpened) {
    // The source does not exist: any test that passed would go on to open it.
    const Frame photo{scratch.urlOf("missing.jpg")};
    const Frame clip{scratch.urlOf("missing.mov")};
    Frame winter = photo;
    winter.grade.look = "Winter";
    Frame camera = photo;
    camera.grade.camera = "Some Camera";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // link to it is made.
    std::ofstream(out("taken.jpg").path()) << "x";
    fs::create_symlink(scratch.pathOf("out/taken.jpg"), scratch.pathOf("out/link.jpg"));

    struct Case {
        const char* what;
        Frame item;
        Url target;
        LongEdge edge;
        std::string message;
    };
    // Serves as the sign of success in this table: a request that gets this far has passed every
    // test and failed on opening the missing source.
    const std::string open = test::openMessage("missing.jpg");
    // Rows with two faults fix the order. An edge of 127 with a movie name reports the edge, and
    // Winter without its cube on a taken name reports the name. The limits are tried on both
    // sides: 127 and 16,385 fail, 128 and 16,384 pass.
    const Case cases[] = {
        {"127 is too small", photo, out("a.jpg"), 127, Engine::kLongEdgeRangeMessage},
        {"16,385 is too large", photo, out("a.jpg"), 16'385, Engine::kLongEdgeRangeMessage},
        {"negative", photo, out("a.jpg"), -2048, Engine::kLongEdgeRangeMessage},
        {"the edge before the format", photo, out("a.mov"), 127, Engine::kLongEdgeRangeMessage},
        {"a photo as a movie", photo, out("a.mov"), std::nullopt, Engine::kUnsupportedFormatMessage},
        {"a photo as PNG", photo, out("a.png"), std::nullopt, Engine::kUnsupportedFormatMessage},
        {"a clip as m4v", clip, out("a.m4v"), std::nullopt, Engine::kUnsupportedFormatMessage},
        {"a clip as JPEG", clip, out("a.jpg"), std::nullopt, Engine::kUnsupportedFormatMessage},
        {"the format before the name", photo, out("taken.mov"), std::nullopt, Engine::kUnsupportedFormatMessage},
        {"a file has the name", photo, out("taken.jpg"), std::nullopt, Engine::kTargetExistsMessage},
        {"a link to a file has the name", photo, out("link.jpg"), std::nullopt, Engine::kTargetExistsMessage},
        {"the name before the LUTs", winter, out("taken.jpg"), std::nullopt, Engine::kTargetExistsMessage},
        {"Winter without its cube", winter, out("a.jpg"), std::nullopt, Engine::kMissingLUTMessage},
        {"a camera cube missing", camera, out("a.jpg"), std::nullopt, Engine::kMissingLUTMessage},
        {"full size passes", photo, out("a.jpg"), std::nullopt, open},
        {"128 passes", photo, out("a.JPEG"), 128, open},
        {"16,384 passes", photo, out("a.tiff"), 16'384, open},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reported.clear();
        EXPECT_EQ(failure(c.item, c.target, c.edge), c.message);
        // Only a request that passed its tests reports its start, and nothing more.
        EXPECT_EQ(reported, c.message == open ? std::vector<double>{0} : std::vector<double>{});
        // Even a request that got as far as the source leaves nothing beside the two entries made
        // above.
        EXPECT_EQ(entries(scratch.pathOf("out")), (std::vector<std::string>{"link.jpg", "taken.jpg"}));
    }
}

TEST_F(Driver, LooksDrawnWithoutACubeNeedNoLibrary) {
    Frame mono{test::writeCameraJpeg(scratch, "shot.jpg", 40, 30)};
    mono.grade.look = "Mono";
    // The library is still empty, so a look that needed a cube would fail here with the missing
    // LUT sentence.
    run(mono, out("mono.jpg"));
    EXPECT_EQ(reported, (std::vector<double>{0, 0.55, 1}));
    EXPECT_EQ(readStillInfo(out("mono.jpg")).width, 40);
    EXPECT_EQ(entries(scratch.pathOf("out")), std::vector<std::string>{"mono.jpg"});

    Frame winter = mono;
    winter.grade.look = "Winter";
    // The entry's presence is enough to get past the test that stopped Winter in the table above.
    library.emplace("Winter", Cube{});  // an empty cube leaves the picture as it is
    reported.clear();
    run(winter, out("winter.tif"), 128);
    EXPECT_EQ(reported, (std::vector<double>{0, 0.55, 1}));
    EXPECT_EQ(readStillInfo(out("winter.tif")).width, 40);  // never enlarged
}

TEST_F(Driver, ACancellationAfterTheLoadLeavesNothing) {
    const Frame item{test::writeCameraJpeg(scratch, "shot.jpg", 40, 30)};
    onProgress = [&](double p) {
        // Cancels from inside the progress call, when the picture is loaded and no file has its
        // final name yet.
        if (p == 0.55) cancel.cancel();
    };
    EXPECT_THROW(run(item, out("a.jpg")), Cancelled);
    EXPECT_EQ(reported, (std::vector<double>{0, 0.55}));
    EXPECT_TRUE(entries(scratch.pathOf("out")).empty());

    // The old token stays cancelled, so a new one is put in its place. This one is cancelled
    // before the run, which then stops without even reporting 0.
    cancel = CancellationToken();
    cancel.cancel();
    reported.clear();
    EXPECT_THROW(run(item, out("b.jpg")), Cancelled);
    EXPECT_TRUE(reported.empty());
}

TEST_F(Driver, AFileThatFailsNeverReportsOne) {
    const Frame item{test::writeCameraJpeg(scratch, "shot.jpg", 40, 30)};
    const Url target = out("a.jpg");
    onProgress = [&](double p) {
        // The name was free when the request was tested and is taken while the export runs. That
        // gives the collision sentence, not the one for a name taken from the start, and the other
        // file keeps its content.
        if (p == 0.55) std::ofstream(target.path()) << "someone else's";
    };
    EXPECT_EQ(failure(item, target), kExportCollisionMessage);
    EXPECT_EQ(reported, (std::vector<double>{0, 0.55}));
    std::string kept;
    std::getline(std::ifstream(target.path()), kept);
    EXPECT_EQ(kept, "someone else's");
    EXPECT_EQ(entries(scratch.pathOf("out")), std::vector<std::string>{"a.jpg"});

    scratch.write("corrupt.jpg", "\xFF\xD8\xFF\xE0 broken");
    reported.clear();
    // The hook above would otherwise write to the first target again if this run ever got to 0.55.
    onProgress = nullptr;
    EXPECT_EQ(failure(Frame{scratch.urlOf("corrupt.jpg")}, out("b.jpg")), test::openMessage("corrupt.jpg"));
    // Stops at 0, since the failure comes while the source is opened and no picture is loaded.
    EXPECT_EQ(reported, std::vector<double>{0});
    EXPECT_EQ(entries(scratch.pathOf("out")), std::vector<std::string>{"a.jpg"});
}

TEST_F(Driver, ClipsGoThroughTheMovieWriter) {
    test::ClipOptions o;
    o.frames = 3;
    test::writeSyntheticClip(scratch.pathOf("clip.MOV"), o);
    const Frame clip{scratch.urlOf("clip.MOV")};
    // Stands in for the real writer and checks what the driver hands over: the opened clip, the
    // requested edge and a staged file with a fixed name. The target's own name is not used until
    // the file is moved out of staging.
    movie = [&](const Frame&, const MediaAsset& opened, const StagedFile& file, const Engine::CubeLibrary&,
                LongEdge edge, Heartbeat& heartbeat, const std::function<void(double)>& progress,
                const CancellationToken&) {
        EXPECT_EQ(opened.name(), "clip.MOV");
        EXPECT_EQ(edge, 1920);
        EXPECT_EQ(file.name, "media.mp4");
        // Passes 0.98 on through the progress function. The closing 1 comes from the driver after
        // this returns.
        heartbeat.beat(0.98, progress);
        // Plain text is enough, as the export succeeds without reading the result back as a movie.
        std::ofstream(file.path) << "movie";
    };
    run(clip, out("clip.mp4"), 1920);
    EXPECT_EQ(reported, (std::vector<double>{0, 0.98, 1}));
    EXPECT_EQ(entries(scratch.pathOf("out")), std::vector<std::string>{"clip.mp4"});
}

TEST_F(Driver, AClipThatCannotBeReadFailsBeforeAStagingFolderIsMade) {
    scratch.write("garbage.mov", "not a movie at all");
    const std::vector<Frame> unreadable = {Frame{scratch.urlOf("missing.mov")}, Frame{scratch.urlOf("garbage.mov")}};
    // A target in a folder that does not exist cannot take a staging folder: the
    // clip's own sentence shows that the clip was checked first.
    const Url nowhere = Url::fromFilePath(scratch.pathOf("out/none/clip.mov"));
    // A writer of its own runs inside the staged write, once its folder exists: it
    // must never be reached.
    bool written = false;
    const Engine::MovieExport writer = [&](const Frame&, const MediaAsset&, const StagedFile& file,
                                           const Engine::CubeLibrary&, LongEdge, Heartbeat&,
                                           const std::function<void(double)>&, const CancellationToken&) {
        // Shared by both clips and both kinds of failure, so one call at any point makes the check
        // below fail.
        written = true;
        std::ofstream(file.path) << "movie";
    };
    for (const Frame& clip : unreadable) {
        SCOPED_TRACE(clip.url.lastPathComponent());
        movie = nullptr;
        // Two things are wrong here, the clip and the target folder, and the sentence tells which
        // was noticed first.
        EXPECT_EQ(failure(clip, nowhere), Engine::kMovieUnreadableMessage);
        movie = writer;
        reported.clear();
        // Now the target folder is usable, so the clip is the one thing left that can fail.
        EXPECT_EQ(failure(clip, out("clip.mov")), Engine::kMovieUnreadableMessage);
        EXPECT_FALSE(written);
        EXPECT_EQ(reported, std::vector<double>{0});
        EXPECT_TRUE(entries(scratch.pathOf("out")).empty());
    }
}

TEST_F(Driver, AFullDiskFailsWithTheSaveSentenceAndLeavesNothing) {
    // 1,080,000 pixels against a disk of 65,536 bytes, so the encoded file cannot fit in either
    // format.
    const Frame item{test::writeCameraJpeg(scratch, "shot.jpg", 1200, 900)};
    test::ScratchMount disk(scratch.pathOf("small"), "64k");
    // Ends the test here without a failure. The mount is not possible for every account.
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs the privilege to mount";
    for (const char* name : {"full.jpg", "full.tif"}) {
        SCOPED_TRACE(name);
        reported.clear();
        // The address is put together by hand, because out() would point into the scratch folder
        // and not at the small disk.
        EXPECT_EQ(failure(item, Url::fromFilePath(disk.path() + "/" + name)), Engine::kCouldNotSaveImageMessage);
        // The value 0.55 shows that the picture was loaded, so it was the writing that failed.
        EXPECT_EQ(reported, (std::vector<double>{0, 0.55}));
        // This also matters to the second name, which needs the disk empty again.
        EXPECT_TRUE(entries(disk.path()).empty());
    }
}

}  // namespace
}  // namespace kelmo
