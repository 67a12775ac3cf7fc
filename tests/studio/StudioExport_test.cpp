// Export runs against a scripted export driver: the writer runs on the pool as in the
// program, the heartbeat and the timers on the hand-driven main executor's clock.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "StudioFixtures.h"
#include "delivery/DeliveryFixtures.h"
#include "delivery/StillWriter.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/media/MediaAsset.h"
#include "support/SyntheticClip.h"
#include "support/FailureText.h"

namespace kelmo {
namespace {

namespace fs = std::filesystem;

// What the scripted writer of one source file does.
enum class Script {
    write,            // 0, 0.55, the file in place, 1
    fail,             // 0, then a failure
    silent,           // nothing; ends with the cancellation once stopped
    hangAfterStart,   // 0.1, then nothing; ends with the cancellation once stopped
    publishThenHang,  // 0, the file in place, 1, then waits to be stopped
    stuck,            // 0.1, then ignores being stopped until released; ends cancelled
    keepAlive,        // 0, then keepAlive on every tick until released; then writes
    oddProgress,      // 0.3, -0.2, NaN, 1.5, 0.2 on ticks, then writes
};

// Takes the place of the real file writer. Its call operator runs on a pool thread and follows the
// script for the source's name, while the test thread steers it with tick() and release(). One
// condition variable serves ticks, acknowledgements, releases and cancellations, so wake-ups use
// notify_all and each waiter checks its own condition.
struct FakeDriver {
    std::mutex lock;
    std::condition_variable changed;
    std::map<std::string, Script> scripts;  // by the source's file name; unlisted files write
    struct Call {
        std::string source;
        Url target;
        LongEdge edge;
    };
    std::vector<Call> calls;
    // The test raises `ticks`; the writer raises `acknowledged` once it has acted on a tick.
    int ticks = 0, acknowledged = 0;
    bool released = false;
    // Counts the calls still inside the operator, including stopped writers that haven't ended
    // yet.
    int running = 0;

    // Returns once the writer has handled this tick, so its heartbeat call has been made by then.
    // With no writer listening it gives up after 10 s without failing.
    void tick() {
        std::unique_lock guard(lock);
        const int wanted = ++ticks;
        changed.notify_all();
        changed.wait_for(guard, std::chrono::seconds(10), [&] { return acknowledged >= wanted; });
    }
    // Stays set for good: scripts that wait for it pass straight through from then on.
    void release() {
        std::lock_guard guard(lock);
        released = true;
        changed.notify_all();
    }
    bool idle() {
        std::lock_guard guard(lock);
        return running == 0;
    }

    void operator()(const Frame& item, const Url& target, const Engine::CubeLibrary&, LongEdge edge,
                    Heartbeat& heartbeat, const std::function<void(double)>& progress, const CancellationToken& cancel) {
        Script script = Script::write;
        {
            // The call is recorded, its script looked up and the running count raised under one
            // lock, which the block gives up before the script starts to beat or wait.
            std::lock_guard guard(lock);
            calls.push_back({item.url.lastPathComponent(), target, edge});
            if (auto found = scripts.find(item.url.lastPathComponent()); found != scripts.end()) script = found->second;
            ++running;
        }
        // Lowers the count on return and on exceptions alike, as several scripts end by throwing.
        // The destructor also wakes anyone waiting on the driver.
        struct Done {
            FakeDriver& driver;
            ~Done() {
                std::lock_guard guard(driver.lock);
                --driver.running;
                driver.changed.notify_all();
            }
        } done{*this};
        // Wakes the waiting scripts when the run stops them. Taking the lock first keeps the
        // wake-up from falling between a waiter's check and its sleep.
        cancel.onCancel([this] {
            std::lock_guard guard(lock);
            changed.notify_all();
        });
        // The order matters: the temporary stream closes at the end of its statement, so the file
        // is complete before the 1 that announces it.
        const auto place = [&] {
            std::ofstream(target.path()) << "exported";
            heartbeat.beat(1, progress);
        };
        const auto waitForStop = [&] {
            std::unique_lock guard(lock);
            changed.wait(guard, [&] { return cancel.isCancelled(); });
        };
        switch (script) {
            case Script::write:
                heartbeat.beat(0, progress);
                heartbeat.beat(0.55, progress);
                place();
                return;
            case Script::fail:
                heartbeat.beat(0, progress);
                throw Problem(Engine::kCouldNotSaveImageMessage);
            case Script::silent: waitForStop(); throw Cancelled{};
            case Script::hangAfterStart:
                heartbeat.beat(0.1, progress);
                waitForStop();
                throw Cancelled{};
            case Script::publishThenHang:
                heartbeat.beat(0, progress);
                place();
                waitForStop();
                throw Cancelled{};
            // Waits on `released` alone. A cancellation wakes it too, but the condition is still
            // false and it goes back to sleep.
            case Script::stuck: {
                heartbeat.beat(0.1, progress);
                std::unique_lock guard(lock);
                changed.wait(guard, [&] { return released; });
                throw Cancelled{};
            }
            case Script::keepAlive:
            case Script::oddProgress: {
                heartbeat.beat(0, progress);
                const double odd[] = {0.3, -0.2, std::nan(""), 1.5, 0.2};
                // `seen` counts the ticks this call has handled. On each wake-up cancellation
                // comes first, then open ticks, and release last, so ticks sent before a release
                // aren't lost.
                for (int seen = 0;;) {
                    std::unique_lock guard(lock);
                    changed.wait(guard, [&] { return ticks > seen || released || cancel.isCancelled(); });
                    if (cancel.isCancelled()) throw Cancelled{};
                    if (ticks > seen) {
                        // This is a sign of life without a progress value, so the shown progress
                        // stays where it is.
                        if (script == Script::keepAlive) heartbeat.keepAlive();
                        else if (seen < 5) {
                            // The progress callback runs without the driver's lock, which is taken
                            // again before the counters are touched.
                            guard.unlock();
                            heartbeat.beat(odd[seen], progress);
                            guard.lock();
                        }
                        // Acknowledged only after the beat, because tick() returns as soon as it
                        // sees this number.
                        acknowledged = ++seen;
                        changed.notify_all();
                        continue;
                    }
                    // Reached only when released with no tick left to handle. It leaves the loop,
                    // not the switch, so the file is still written below.
                    break;
                }
                place();
                return;
            }
        }
    }
};

// A studio whose exports go to the scripted driver and into an `out` folder under the scratch
// root. Passing true for `persist` also gives it in-memory defaults.
struct Exports : test::ScratchStudio {
    std::shared_ptr<FakeDriver> driver = std::make_shared<FakeDriver>();
    MemoryUserDefaults defaults;
    std::string folder = root.string() + "/out";
    // When left empty, each folder counts as writable.
    WritableTest writable;

    explicit Exports(bool persist = false) {
        fs::create_directories(folder);
        StudioEnvironment environment{&main, persist, persist ? &defaults : nullptr, 8'000'000'000ull};
        environment.loader = test::greySource;
        // The callback holds its own shared pointer, so the driver lives as long as the callback
        // does.
        environment.exportFile = [driver = driver](auto&&... args) { (*driver)(args...); };
        // Looks at `writable` at the time of the call, so a test can set it after the studio
        // exists.
        environment.writable = [this](const std::string& path) { return !writable || writable(path); };
        studio = std::make_unique<Studio>(environment);
    }
    // Release frees writers that ignore being stopped, and cancelling ends the others. The wait
    // then keeps the members alive until no writer is using them, for at most 10 s.
    ~Exports() {
        driver->release();
        studio->cancelOperation();
        settle([&] { return driver->idle(); });
    }

    // Runs the main thread until `done`, also for conditions that background threads
    // change without posting anything; false after 10 s.
    template <class Done>
    bool settle(Done done) {
        // Measured on the real clock. The loop runs pending work but doesn't advance the
        // executor's clock itself, so a condition met here didn't need the test to move time on.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            main.runPending();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Builds frames from paths alone. The scripted driver uses just the file name, so the sources
    // needn't exist.
    static std::vector<Frame> items(std::initializer_list<const char*> names) {
        std::vector<Frame> frames;
        for (const char* name : names) frames.push_back(Frame{Url::fromFilePath(std::string("/shots/") + name)});
        return frames;
    }
    void start(std::vector<Frame> frames, StillFormat format = StillFormat::jpeg, ExportSizing sizing = {},
               std::vector<Url> previous = {}) {
        studio->startExport(std::move(frames), Url::fromFilePath(folder), format, sizing, std::move(previous));
    }
    // Needs both the report and an idle studio. A retry removes the old report when it starts, so
    // this can't be satisfied by the previous run.
    bool finished(Clock::Duration timeout = seconds(10)) {
        return main.runUntil([&] { return studio->receipt().has_value() && !studio->busy(); }, timeout);
    }
    // Runs the main thread until the driver has been called `count` times.
    bool called(std::size_t count) {
        // The calls are recorded on a pool thread, so the count is read under the driver's lock.
        return settle([&] {
            std::lock_guard guard(driver->lock);
            return driver->calls.size() >= count;
        });
    }
    std::vector<std::string> names(const std::vector<Url>& urls) {
        std::vector<std::string> out;
        for (const Url& url : urls) out.push_back(url.lastPathComponent());
        return out;
    }
    std::vector<std::string> names(const std::vector<Frame>& frames) {
        std::vector<std::string> out;
        for (const Frame& frame : frames) out.push_back(frame.url.lastPathComponent());
        return out;
    }
};

// Goes between the source's stem and the extension. If the name is taken, a number follows the
// suffix: "IMG_0001 – Kelmo 2.jpg".
const std::string kSuffix = " \u2013 Kelmo";

TEST(StudioExport, ARunWritesEveryFileAndReports) {
    Exports f;
    // Occupies the first photo's target name, which forces the numbered one.
    std::ofstream(f.folder + "/IMG_0001" + kSuffix + ".jpg") << "already here";
    f.start(Exports::items({"IMG_0001.CR3", "clip.MOV", "IMG_0002.tif"}), StillFormat::jpeg,
            {std::nullopt, 2400, MovieDeliveryFormat::mp4});
    // Nothing has run on the main executor since the start, so the first status is still showing.
    EXPECT_EQ(f.studio->busy(), "Preparing\u2026");
    EXPECT_EQ(f.studio->fileProgress(), 0.0);
    ASSERT_TRUE(f.finished());
    const DeliveryResult& report = *f.studio->receipt();
    EXPECT_EQ(f.names(report.saved), (std::vector<std::string>{"IMG_0001" + kSuffix + " 2.jpg", "clip" + kSuffix + ".mp4",
                                                                "IMG_0002" + kSuffix + ".jpg"}));
    ASSERT_EQ(f.driver->calls.size(), 3u);
    EXPECT_EQ(f.driver->calls[0].edge, std::nullopt);  // photos at full size
    EXPECT_EQ(f.driver->calls[1].edge, 1920);           // Share MP4 at most 1,920
    EXPECT_EQ(report.total, 3u);
    EXPECT_TRUE(report.messages.empty());
    EXPECT_FALSE(report.cancelled);
    EXPECT_TRUE(report.failed.empty());
    EXPECT_TRUE(report.unfinished.empty());
    EXPECT_EQ(report.folder.path(), f.folder);
    // The report keeps the size as requested, 2400, although the clip was written at 1920.
    EXPECT_EQ(report.sizing.videoLongEdge, 2400);
    EXPECT_EQ(report.project, std::nullopt);
    EXPECT_FALSE(f.studio->busy());
    EXPECT_FALSE(f.studio->fileProgress());
    EXPECT_EQ(f.studio->activeName(), "");
    EXPECT_FALSE(f.studio->hasOperation());
}

// MP4 limits the long edge to 1920 and uses that when none is given, so 2400 becomes 1920 and 1280
// stays. MOV passes the request through, including none at all.
TEST(StudioExport, ClipLongEdgesFollowTheirFormat) {
    struct Case {
        LongEdge edge;
        MovieDeliveryFormat format;
        LongEdge used;
        const char* extension;
    };
    for (const Case& c : {Case{std::nullopt, MovieDeliveryFormat::mp4, 1920, "mp4"},
                          Case{2400, MovieDeliveryFormat::mp4, 1920, "mp4"}, Case{1280, MovieDeliveryFormat::mp4, 1280, "mp4"},
                          Case{3840, MovieDeliveryFormat::mov, 3840, "mov"},
                          Case{std::nullopt, MovieDeliveryFormat::mov, std::nullopt, "mov"}}) {
        Exports f;
        f.start(Exports::items({"clip.MOV", "photo.HEIC"}), StillFormat::tiff16, {2048, c.edge, c.format});
        ASSERT_TRUE(f.finished());
        EXPECT_EQ(f.driver->calls.at(0).edge, c.used);
        EXPECT_EQ(f.driver->calls.at(0).target.lastPathComponent(), "clip" + kSuffix + "." + c.extension);
        // The photo follows its own setting of 2048, whatever the clip's edge and format are.
        EXPECT_EQ(f.driver->calls.at(1).edge, 2048);
        EXPECT_EQ(f.driver->calls.at(1).target.lastPathComponent(), "photo" + kSuffix + ".tif");
    }
}

// Overall progress is the files done plus the fraction of the current one, divided by the total.
// With A done and B at 0.3 of four files that is 1.3 / 4 = 0.325.
TEST(StudioExport, StatusNamesTheFileInHandAndProgressOnlyRises) {
    Exports f;
    f.driver->scripts = {{"B.jpg", Script::oddProgress}};
    f.start(Exports::items({"A.jpg", "B.jpg", "C.jpg", "D.jpg"}));
    ASSERT_TRUE(f.called(2));
    // Waits for A's full share and B's opening 0 to arrive, so the ticks start from a known value
    // of 1/4.
    ASSERT_TRUE(f.main.runUntil([&] { return f.studio->fileProgress() == 0.25; }));
    EXPECT_EQ(f.studio->busy(), "Exporting 2 of 4");
    EXPECT_EQ(f.studio->activeName(), "B.jpg");
    // 0.3, then −0.2 (applied as 0, lower, so kept), NaN (ignored), 1.5 (as 1), 0.2 (lower).
    const double expected[] = {(0.3 + 1) / 4, (0.3 + 1) / 4, (0.3 + 1) / 4, (1.0 + 1) / 4, (1.0 + 1) / 4};
    for (double want : expected) {
        f.driver->tick();
        // The tick only guarantees that the writer has sent its beat; the studio applies it when
        // the main executor runs.
        f.main.runPending();
        ASSERT_TRUE(f.studio->fileProgress());
        EXPECT_DOUBLE_EQ(*f.studio->fileProgress(), want);
    }
    f.driver->release();
    ASSERT_TRUE(f.finished());
    // 1.5 is no publication: only the exact 1 after the rename counts, and B was written.
    EXPECT_EQ(f.studio->receipt()->saved.size(), 4u);
}

TEST(StudioExport, AFailedFileIsReportedAndRetriedAlone) {
    Exports f;
    f.driver->scripts = {{"B.jpg", Script::fail}};
    f.start(Exports::items({"A.jpg", "B.jpg", "C.jpg"}));
    ASSERT_TRUE(f.finished());
    // Copied, because the retry below removes the studio's report while the saved list is still
    // needed for comparison.
    DeliveryResult report = *f.studio->receipt();
    EXPECT_EQ(report.saved.size(), 2u);
    EXPECT_EQ(f.names(report.failed), std::vector<std::string>{"B.jpg"});
    EXPECT_EQ(report.messages, std::vector<std::string>{"B.jpg \u2014 " + std::string(Engine::kCouldNotSaveImageMessage)});
    EXPECT_FALSE(report.cancelled);
    EXPECT_TRUE(report.unfinished.empty());

    // Without a script, B is written normally this time.
    f.driver->scripts.clear();
    f.studio->exportAgain();
    EXPECT_FALSE(f.studio->receipt());  // the run started: the report goes
    ASSERT_TRUE(f.finished());
    const DeliveryResult& retry = *f.studio->receipt();
    EXPECT_EQ(retry.total, 1u);
    EXPECT_EQ(f.names(retry.saved), std::vector<std::string>{"B" + kSuffix + ".jpg"});
    // The retry's own list holds just the new file; those from the first run are carried
    // separately.
    EXPECT_EQ(retry.savedBefore, report.saved);
    EXPECT_EQ(f.driver->calls.back().source, "B.jpg");

    // Nothing left to retry: nothing happens.
    f.studio->exportAgain();
    EXPECT_TRUE(f.studio->receipt());
    EXPECT_FALSE(f.studio->busy());
}

// With five files, A is saved and B is in hand when the run is cancelled. B counts as unfinished
// and not as failed, so it leaves no message, and C to E are never handed to the driver.
TEST(StudioExport, CancellingLeavesTheRestUnfinished) {
    Exports f;
    f.driver->scripts = {{"B.jpg", Script::hangAfterStart}};
    f.start(Exports::items({"A.jpg", "B.jpg", "C.jpg", "D.jpg", "E.jpg"}));
    // The second call means that A has ended and B has begun.
    ASSERT_TRUE(f.called(2));
    f.studio->cancelOperation();
    EXPECT_TRUE(f.studio->cancelling());
    ASSERT_TRUE(f.finished());
    const DeliveryResult& report = *f.studio->receipt();
    EXPECT_EQ(report.saved.size(), 1u);
    EXPECT_TRUE(report.failed.empty());
    EXPECT_TRUE(report.messages.empty());
    EXPECT_TRUE(report.cancelled);
    EXPECT_EQ(f.names(report.unfinished), (std::vector<std::string>{"B.jpg", "C.jpg", "D.jpg", "E.jpg"}));
    EXPECT_FALSE(f.studio->cancelling());
    EXPECT_EQ(f.driver->calls.size(), 2u);

    f.driver->scripts.clear();
    f.studio->exportAgain();
    ASSERT_TRUE(f.finished());
    // The two calls of the first run plus one for each of the four unfinished files.
    EXPECT_EQ(f.driver->calls.size(), 6u);
    EXPECT_EQ(f.studio->receipt()->saved.size(), 4u);
}

TEST(StudioExport, AFileInPlaceCountsAsSavedWhateverFollows) {
    Exports f;
    f.driver->scripts = {{"B.jpg", Script::publishThenHang}};
    f.start(Exports::items({"A.jpg", "B.jpg", "C.jpg"}));
    ASSERT_TRUE(f.called(2));
    // Two of three shares are in, so B's final 1 has reached the studio before the cancellation. B
    // is then saved even though its writer ends with Cancelled; only C is left.
    ASSERT_TRUE(f.main.runUntil([&] { return f.studio->fileProgress() == 2.0 / 3; }));
    f.studio->cancelOperation();
    ASSERT_TRUE(f.finished());
    const DeliveryResult& report = *f.studio->receipt();
    EXPECT_EQ(f.names(report.saved), (std::vector<std::string>{"A" + kSuffix + ".jpg", "B" + kSuffix + ".jpg"}));
    EXPECT_EQ(f.names(report.unfinished), std::vector<std::string>{"C.jpg"});
    EXPECT_TRUE(report.cancelled);
}

// A writer has one limit until its first beat and another after it. Both cases go through the same
// steps: silent up to the limit, then just past it.
TEST(StudioExport, ASilentWriterIsStoppedAndTheRunGoesOn) {
    struct Case {
        Script script;
        double silence;  // seconds the writer may stay silent
    };
    for (const Case& c : {Case{Script::silent, Heartbeat::kStartLimit}, Case{Script::hangAfterStart, Heartbeat::kRunningLimit}}) {
        Exports f;
        f.driver->scripts = {{"A.jpg", c.script}};
        f.start(Exports::items({"A.jpg", "B.jpg"}));
        ASSERT_TRUE(f.called(1));
        if (c.script == Script::hangAfterStart) {
            // A's 0.1 is half of a two-file run's progress, hence 0.05. Waiting for it makes sure
            // the running limit applies and no longer the start limit.
            ASSERT_TRUE(f.settle([&] { return f.studio->fileProgress() == 0.05; }));  // its 0.1 arrived
        }
        // At exactly the limit the writer must still be left alone; the 1.5 s added below takes it
        // past.
        f.main.advance(seconds(c.silence));
        f.main.runPending();
        EXPECT_EQ(f.driver->calls.size(), 1u) << "still waiting at the limit";
        f.main.advance(seconds(1.5));
        ASSERT_TRUE(f.finished());
        const DeliveryResult& report = *f.studio->receipt();
        EXPECT_EQ(f.names(report.failed), std::vector<std::string>{"A.jpg"});
        // The watchdog's sentence, although the writer it stopped ended with its cancellation.
        EXPECT_EQ(report.messages, std::vector<std::string>{"A.jpg \u2014 " + std::string(Heartbeat::kStalledMessage)});
        // A stall costs only the file concerned, and the run isn't marked as cancelled.
        EXPECT_EQ(f.names(report.saved), std::vector<std::string>{"B" + kSuffix + ".jpg"});
        EXPECT_FALSE(report.cancelled);
    }
}

// Silence is what stops a writer, not a lack of progress: 60 rounds of 10 s pass with the file
// still at 0.
TEST(StudioExport, AWriterThatKeepsAliveIsNeverStopped) {
    Exports f;
    f.driver->scripts = {{"A.jpg", Script::keepAlive}};
    f.start(Exports::items({"A.jpg"}));
    ASSERT_TRUE(f.called(1));
    for (int i = 0; i < 60; ++i) {  // ten minutes at 0, alive every 10 s
        f.main.advance(seconds(10));
        // Comes back once the writer has sent its sign of life, so no two clock steps pass without
        // one.
        f.driver->tick();
    }
    f.main.runPending();
    EXPECT_EQ(f.studio->busy(), "Exporting 1 of 1");
    f.driver->release();
    ASSERT_TRUE(f.finished());
    EXPECT_EQ(f.studio->receipt()->saved.size(), 1u);
    EXPECT_TRUE(f.studio->receipt()->messages.empty());
}

TEST(StudioExport, AStoppedWriterIsJudgedAtOnceAndEndsInTheBackground) {
    // A writer that does not wind down when stopped (a stalled read, a slow encoder)
    // holds up neither a cancelled run nor one whose watchdog fired.
    struct Case {
        const char* what;
        bool cancel;
    };
    // The two cases differ in what follows: a cancelled run leaves both files unfinished, while a
    // stalled one fails A and goes on to write B with A's writer still running.
    for (const Case& c : {Case{"cancelled", true}, Case{"stalled", false}}) {
        SCOPED_TRACE(c.what);
        Exports f;
        f.driver->scripts = {{"A.jpg", Script::stuck}};
        f.start(Exports::items({"A.jpg", "B.jpg"}));
        ASSERT_TRUE(f.called(1));
        ASSERT_TRUE(f.settle([&] { return f.studio->fileProgress() == 0.05; }));  // its 0.1 arrived
        if (c.cancel) f.studio->cancelOperation();
        else {
            f.main.advance(seconds(Heartbeat::kRunningLimit));
            f.main.runPending();
            f.main.advance(seconds(1.5));
        }
        // The report comes without any more time passing, the writer still running.
        ASSERT_TRUE(f.settle([&] { return f.studio->receipt().has_value() && !f.studio->busy(); }));
        // The stuck writer is still inside its call, so the report can't have waited for it.
        EXPECT_FALSE(f.driver->idle());
        const DeliveryResult& report = *f.studio->receipt();
        if (c.cancel) {
            EXPECT_EQ(f.names(report.unfinished), (std::vector<std::string>{"A.jpg", "B.jpg"}));
            EXPECT_TRUE(report.messages.empty());
        } else {
            EXPECT_EQ(f.names(report.failed), std::vector<std::string>{"A.jpg"});
            EXPECT_EQ(report.messages, std::vector<std::string>{"A.jpg \u2014 " + std::string(Heartbeat::kStalledMessage)});
            EXPECT_EQ(f.names(report.saved), std::vector<std::string>{"B" + kSuffix + ".jpg"});
        }
        // The writer ends later, changing nothing.
        const DeliveryResult shown = report;
        f.driver->release();
        ASSERT_TRUE(f.settle([&] { return f.driver->idle(); }));
        // Lets anything the late writer may have posted arrive before the comparison.
        f.main.runPending();
        EXPECT_EQ(f.studio->receipt(), shown);
    }
}

// Some refusals are silent and others set an issue, but none reaches the driver.
TEST(StudioExport, StartsAreRefusedForTheirReasons) {
    Exports f;
    // Silently: nothing to export, a long task, a LUT import.
    f.start({});
    EXPECT_FALSE(f.studio->busy());
    f.studio->setBusy("Matching\u2026");
    f.start(Exports::items({"A.jpg"}));
    // The refused start must leave the other task's status text alone.
    EXPECT_EQ(f.studio->busy(), "Matching\u2026");
    f.studio->setBusy(std::nullopt);
    f.studio->setImportingLooks(true);
    f.start(Exports::items({"A.jpg"}));
    EXPECT_FALSE(f.studio->busy());
    f.studio->setImportingLooks(false);
    EXPECT_FALSE(f.studio->issue());

    struct Case {
        const char* what;
        std::function<std::vector<Frame>()> items;
        std::string issue;
    };
    const Case cases[] = {
        {"a RAW photo still loading",
         [] {
             auto frames = Exports::items({"A.jpg", "B.CR3"});
             // Marked as waiting and with no failure recorded, so it counts as still loading and
             // refuses the whole run. With a recorded failure the run starts without it, as a
             // later test shows.
             frames[1].needsBalance = true;
             return frames;
         },
         "Some RAW photos are still loading."},
        {"a missing LUT",
         [] {
             auto frames = Exports::items({"A.jpg"});
             frames[0].grade.look = "Winter";  // the library holds no Winter here
             return frames;
         },
         Engine::kMissingLUTMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the last case's issue, so that each case is judged by the one it raises.
        f.studio->setIssue(std::nullopt);
        f.start(c.items());
        EXPECT_EQ(f.studio->issue(), c.issue);
        EXPECT_FALSE(f.studio->busy());
    }
    EXPECT_TRUE(f.driver->calls.empty());
}

// A report remembers its project, and this studio has none, so a report from Other.kelmo doesn't
// fit. Both a new start and a retry are refused with the same sentence.
TEST(StudioExport, AReportOfAnotherProjectBlocksNewRuns) {
    Exports f;
    DeliveryResult other;
    other.project = Url::fromFilePath("/elsewhere/Other.kelmo");
    other.failed = Exports::items({"A.jpg"});
    other.folder = Url::fromFilePath(f.folder);
    f.studio->setReceipt(other);
    f.start(Exports::items({"A.jpg"}));
    EXPECT_EQ(f.studio->issue(), "The project changed. Start a new export to choose its destination.");
    f.studio->setIssue(std::nullopt);
    f.studio->exportAgain();
    EXPECT_EQ(f.studio->issue(), "The project changed. Start a new export to choose its destination.");
    EXPECT_EQ(f.studio->receipt(), other);  // a refused retry keeps the report
    EXPECT_TRUE(f.driver->calls.empty());

    // Two runs without a project file pass.
    other.project.reset();
    f.studio->setReceipt(other);
    f.studio->setIssue(std::nullopt);
    f.studio->exportAgain();
    ASSERT_TRUE(f.finished());
    EXPECT_FALSE(f.studio->issue());
    EXPECT_EQ(f.studio->receipt()->saved.size(), 1u);
}

// The run goes ahead without the failed RAW. B gets a message and is counted as unavailable, but
// it's in neither the failed nor the unfinished list, which are what a retry draws on.
TEST(StudioExport, AnUnpreparedRawIsUnavailableAndNeverRetried) {
    Exports f;
    auto frames = Exports::items({"A.jpg", "B.CR3", "C.jpg"});
    frames[1].needsBalance = true;
    f.studio->setFailures({{frames[1].url, "Couldn\u2019t develop B.CR3."}});
    f.start(frames);
    ASSERT_TRUE(f.finished());
    const DeliveryResult& report = *f.studio->receipt();
    EXPECT_EQ(report.unavailable, 1u);
    EXPECT_EQ(report.messages,
              std::vector<std::string>{"B.CR3 \u2014 This RAW could not be prepared. Use Add to reopen it, then export again."});
    EXPECT_EQ(report.saved.size(), 2u);
    EXPECT_TRUE(report.failed.empty());
    EXPECT_TRUE(report.unfinished.empty());
    EXPECT_FALSE(report.cancelled);
    EXPECT_EQ(f.driver->calls.size(), 2u);
}

// The folder is found unwritable before any writer is called, yet each file gets its own line and
// stays available for a retry.
TEST(StudioExport, AnUnwritableFolderFailsEveryFile) {
    Exports f;
    f.writable = [](const std::string&) { return false; };
    f.start(Exports::items({"A.jpg", "B.mov"}));
    ASSERT_TRUE(f.finished());
    const std::string sentence = " \u2014 " + std::string(kUnwritableFolderMessage);
    EXPECT_EQ(f.studio->receipt()->messages, (std::vector<std::string>{"A.jpg" + sentence, "B.mov" + sentence}));
    EXPECT_EQ(f.names(f.studio->receipt()->failed), (std::vector<std::string>{"A.jpg", "B.mov"}));
    EXPECT_TRUE(f.driver->calls.empty());
}

// With defaults present a short pause comes before the report. It is still missing after 0.2 s and
// there 0.03 s later, while the busy text covers the gap.
TEST(StudioExport, WithDefaultsTheReportComesAMomentLater) {
    Exports f(true);
    f.start(Exports::items({"A.jpg"}));
    ASSERT_TRUE(f.main.runUntil([&] { return f.studio->busy() == std::optional<std::string>("Preparing report\u2026"); }));
    EXPECT_FALSE(f.studio->receipt());
    f.main.advance(seconds(0.2));
    EXPECT_FALSE(f.studio->receipt());
    f.main.advance(seconds(0.03));
    ASSERT_TRUE(f.studio->receipt());
    EXPECT_FALSE(f.studio->busy());
}

TEST(StudioExport, TheScopeChoosesTheItems) {
    Exports f;
    f.openSet(4);
    const auto urls = [&](const std::vector<Frame>& frames) {
        std::vector<std::string> out;
        for (const Frame& frame : frames) out.push_back(frame.url.lastPathComponent());
        return out;
    };
    f.studio->setShotFlag(ShotFlag::pick, f.studio->album().items[2].url);
    f.studio->view().setScope(ExportScope::entireSet);
    EXPECT_EQ(urls(f.studio->exportItems()), (std::vector<std::string>{"IMG_0.jpg", "IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg"}));
    f.studio->view().setScope(ExportScope::picks);
    EXPECT_EQ(urls(f.studio->exportItems()), std::vector<std::string>{"IMG_2.jpg"});
    f.studio->view().setScope(ExportScope::current);
    EXPECT_EQ(f.studio->exportItems().size(), 1u);
    f.studio->view().setScope(ExportScope::selection);
    EXPECT_TRUE(f.studio->exportItems().empty());  // not choosing
    f.studio->view().setChoosing(true);
    // The marks are given as 3, then 1, but the items come out in document order.
    f.studio->view().setMarked({f.studio->album().items[3].url, f.studio->album().items[1].url});
    EXPECT_EQ(urls(f.studio->exportItems()), (std::vector<std::string>{"IMG_1.jpg", "IMG_3.jpg"}));
}

// The program's own driver: real files in, real files out.
struct RealExports : test::ScratchStudio {
    std::string folder = root.string() + "/out";
    RealExports() {
        fs::create_directories(folder);
        StudioEnvironment environment{&main, false, nullptr, 8'000'000'000ull};
        environment.loader = test::greySource;
        studio = std::make_unique<Studio>(environment);
    }
    // Maps each file name in the folder to its bytes, so that two states of the folder can be
    // compared as a whole.
    std::map<std::string, std::string> contents(const std::string& where) {
        std::map<std::string, std::string> out;
        for (const auto& entry : fs::directory_iterator(where)) {
            std::ifstream in(entry.path(), std::ios::binary);
            out[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return out;
    }
};

TEST(StudioExport, BadSourcesFailWithTheirSentenceAndTheFolderKeepsItsFiles) {
    RealExports f;
    const Url good = test::writeCameraJpeg(f.scratch, "good.jpg", 64, 48);
    const Url corrupt = f.scratch.write("corrupt.jpg", "\xFF\xD8\xFF\xE0 not really");
    std::ofstream(f.folder + "/notes.txt") << "mine";
    // An older export under the name the new one would get. It must keep its bytes, so the new
    // file takes the number 2.
    std::ofstream(f.folder + "/good" + kSuffix + ".jpg") << "an older export";
    const auto before = f.contents(f.folder);
    // The corrupt file comes first, so the good one is saved only if the run continues after a
    // failure.
    f.studio->startExport({Frame{corrupt}, Frame{good}}, Url::fromFilePath(f.folder), StillFormat::jpeg, {}, {});
    ASSERT_TRUE(f.main.runUntil([&] { return f.studio->receipt().has_value(); }, seconds(30)));
    const DeliveryResult& report = *f.studio->receipt();
    EXPECT_EQ(report.messages, std::vector<std::string>{"corrupt.jpg \u2014 " + test::openMessage("corrupt.jpg")});
    ASSERT_EQ(report.saved.size(), 1u);
    EXPECT_EQ(report.saved[0].lastPathComponent(), "good" + kSuffix + " 2.jpg");
    EXPECT_EQ(readStillInfo(report.saved[0]).width, 64);
    auto after = f.contents(f.folder);
    // Removes the one file that is expected to be new; whatever else differs then fails the
    // comparison.
    after.erase("good" + kSuffix + " 2.jpg");
    EXPECT_EQ(after, before);  // nothing else came or changed, no staging folder stayed
}

TEST(StudioExport, ClipsAreExportedAsVerifiedMovies) {
    RealExports f;
    test::ClipOptions o;
    o.codec = test::ClipCodec::h264;
    o.frames = 50;
    o.audioTracks = 2;
    o.displayMatrix = TrackTransform::quarterTurns(1);
    test::writeSyntheticClip(f.scratch.pathOf("clip.mov"), o);
    Frame trimmed{f.scratch.urlOf("clip.mov")};
    // Keeps 1.6 - 0.4 = 1.2 s, the duration checked below with 0.05 s to spare.
    trimmed.trim = ClipRange{0.4, 1.6};
    for (const MovieDeliveryFormat format : {MovieDeliveryFormat::mp4, MovieDeliveryFormat::mov}) {
        SCOPED_TRACE(std::string(rawValue(format)));
        f.studio->startExport({trimmed}, Url::fromFilePath(f.folder), StillFormat::jpeg, {std::nullopt, std::nullopt, format},
                              {});
        ASSERT_TRUE(f.main.runUntil([&] { return f.studio->receipt().has_value() && !f.studio->busy(); }, seconds(60)));
        const DeliveryResult& report = *f.studio->receipt();
        EXPECT_TRUE(report.messages.empty()) << (report.messages.empty() ? "" : report.messages[0]);
        ASSERT_EQ(report.saved.size(), 1u);
        EXPECT_EQ(report.saved[0].lastPathComponent(), "clip" + kSuffix + "." + std::string(rawValue(format)));
        const MediaAsset movie = MediaAsset::open(report.saved[0]);
        // The source carries a quarter turn, and the exported picture is expected to be upright,
        // 240 wide and 320 high.
        EXPECT_EQ(movie.firstVideoTrack()->naturalSize, (MediaSize{240, 320}));
        EXPECT_NEAR(movie.duration().seconds(), 1.2, 0.05);
        // Of the two audio tracks MP4 keeps one and MOV both.
        EXPECT_EQ(movie.tracks(MediaKind::audio).size(), format == MovieDeliveryFormat::mp4 ? 1u : 2u);
        // Removes the report so that the wait in the next round can be met only by that round's
        // own.
        f.studio->setReceipt(std::nullopt);
    }
}

TEST(StudioExport, AReadOnlyFolderFailsEveryFile) {
    RealExports f;
    const Url good = test::writeCameraJpeg(f.scratch, "good.jpg", 64, 48);
    // A read-only mount refuses writes even to root, whom permission bits wouldn't stop.
    test::ScratchMount readOnly(f.root.string() + "/readonly", "1m", true);
    if (!readOnly.mounted()) GTEST_SKIP() << "mounting a tmpfs needs the privilege to mount";
    // The same photo is passed twice, and each entry gets its own line in the report.
    f.studio->startExport({Frame{good}, Frame{good}}, Url::fromFilePath(readOnly.path()), StillFormat::tiff16, {}, {});
    ASSERT_TRUE(f.main.runUntil([&] { return f.studio->receipt().has_value(); }, seconds(30)));
    const std::string line = "good.jpg \u2014 " + std::string(kUnwritableFolderMessage);
    EXPECT_EQ(f.studio->receipt()->messages, (std::vector<std::string>{line, line}));
    EXPECT_TRUE(f.studio->receipt()->saved.empty());
}

// A shown report keeps the sheet closed for narrow and wide requests alike. Once the report is
// cleared, the same narrow request opens it.
TEST(StudioExport, TheSheetStaysClosedWhileAReportIsShown) {
    Exports f;
    f.openSet(2);
    f.start({f.studio->album().items[0]});
    ASSERT_TRUE(f.finished());
    for (bool wide : {false, true}) {
        f.studio->presentExport(wide, false, false);
        EXPECT_FALSE(f.studio->view().presentExport());
    }
    f.studio->setReceipt(std::nullopt);  // the report is dismissed
    f.studio->presentExport(false, false, false);
    EXPECT_TRUE(f.studio->view().presentExport());
}

}  // namespace
}  // namespace kelmo
