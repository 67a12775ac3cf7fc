#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/dispatch/ManualMainExecutor.h"
#include "studio/Studio.h"
#include "support/HeldPicture.h"

namespace kelmo {
namespace {

// Decodes nothing: every item is a flat grey picture of the asked-for size, so the
// tests exercise the studio's scheduling with the real develop chain and renderer.
// Each item's grey level tells its pictures apart: IMG_0 is darkest.
double levelOf(const Frame& item) {
    auto name = item.url.lastPathComponent();
    int number = std::atoi(name.c_str() + 4);
    return 0.18 + 0.1 * (number % 5);
}

struct FakeDecoder {
    std::atomic<int> loads{0};
    std::mutex mutex;
    std::multiset<double> longEdges;
    std::function<void(const Frame&)> beforeLoad = [](const Frame&) {};
    std::set<std::string> broken;
    pixel::Image picture;  // when set, what every item decodes to in place of the grey

    Source operator()(const Frame& item, double longEdge, double position) {
        beforeLoad(item);
        loads++;
        {
            std::lock_guard lock(mutex);
            longEdges.insert(longEdge);
        }
        if (broken.contains(item.url.lastPathComponent())) throw Problem("This photo could not be opened.");
        double w = std::min(longEdge > 0 ? longEdge : 3000.0, 300.0), h = w * 2 / 3;
        Source source;
        double level = levelOf(item);
        source.image = pixel::Image::constant({level, level, level, 1}).cropped({0, 0, w, h});
        source.size = {3000, 2000};
        if (!picture.isEmpty()) {
            source.image = picture;
            source.size = {picture.extent().width, picture.extent().height};
        }
        source.time = position;
        return source;
    }
};

struct PreviewFixture {
    ManualMainExecutor main;
    std::shared_ptr<FakeDecoder> decoder = std::make_shared<FakeDecoder>();
    std::unique_ptr<Studio> studio;

    explicit PreviewFixture(std::uint64_t memory = 8'000'000'000ull, unsigned cores = 4) {
        StudioEnvironment environment{&main, false, nullptr, memory};
        environment.activeProcessors = cores;
        environment.loader = [d = decoder](const Frame& f, double e, double p) { return (*d)(f, e, p); };
        environment.rawPreview = [](const Url&, int size) -> std::optional<pixel::Bitmap> {
            return pixel::Bitmap(size, size * 2 / 3, pixel::PixelFormat::RGBA8);
        };
        studio = std::make_unique<Studio>(environment);
    }
    void open(std::size_t count, const std::string& extension = "jpg", bool needsBalance = false) {
        Session session;
        for (std::size_t i = 0; i < count; ++i) {
            Frame frame{Url::fromFilePath("/set/IMG_" + std::to_string(i) + "." + extension)};
            frame.needsBalance = needsBalance;
            session.items.push_back(frame);
        }
        studio->replaceSession(session);
        studio->reconcilePreviews();
    }
    // The limit only keeps a hang from blocking the run: the race checker's build on a
    // busy machine takes several times the 7 s that 300 strip samples take it alone.
    bool settle(std::function<bool()> done) { return main.runUntil(std::move(done), seconds(120)); }
    const Url& url(std::size_t i) const { return studio->album().items[i].url; }
};

TEST(StudioPreviews, ASelectedShotGetsPreviewBeforeAnalysisAndSixTiles) {
    PreviewFixture f;
    f.open(3);
    ASSERT_TRUE(f.settle([&] { return f.studio->preview() && f.studio->styles().size() == 6; }));
    EXPECT_TRUE(f.studio->source());
    EXPECT_TRUE(f.studio->before());
    EXPECT_FALSE(f.studio->loading());
    EXPECT_FALSE(f.studio->analysis());  // measured 0.045 s after the preview, not before
    f.main.advance(seconds(0.044));
    f.main.runPending();
    EXPECT_FALSE(f.studio->analysis());
    f.main.advance(seconds(0.001));
    ASSERT_TRUE(f.settle([&] { return f.studio->analysis().has_value(); }));
    for (const char* look : {"Clean", "Winter", "Honey", "Chrome", "Mist", "Mono"})
        EXPECT_TRUE(f.studio->styles().contains(look)) << look;
    EXPECT_TRUE(f.settle([&] { return f.studio->filmstrip().thumbs().contains(f.url(0)); }));
}

TEST(StudioPreviews, AStaleReadIsDroppedWhenTheSelectionMoves) {
    PreviewFixture f;
    std::atomic<bool> release{false}, started{false};
    f.decoder->beforeLoad = [&](const Frame& item) {
        if (item.url.lastPathComponent() != "IMG_0.jpg") return;
        started = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    f.open(3);
    while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    f.studio->selectItem(f.url(2));  // the first read is running: its result must not win
    EXPECT_TRUE(f.studio->loading());
    EXPECT_FALSE(f.studio->source());
    release = true;  // the first item's read finishes now, under an old counter
    ASSERT_TRUE(f.settle([&] { return f.studio->preview().has_value() && !f.studio->loading(); }));
    f.main.advance(seconds(0.2));
    f.main.runUntil([] { return false; }, seconds(0.3));
    // Grey 0.38 (the third item) shows as about 166 in sRGB, grey 0.18 (the first) as 118.
    EXPECT_GT(int(f.studio->preview()->row<std::uint8_t>(0)[0]), 150);
    EXPECT_EQ(f.studio->currentFrame()->url, f.url(2));
    EXPECT_FALSE(f.studio->loading());
}

TEST(StudioPreviews, ARenderThatComesBackAfterANewerOneIsDropped) {
    PreviewFixture f;
    f.open(2);
    ASSERT_TRUE(f.settle([&] { return f.studio->preview().has_value(); }));
    Session edited = f.studio->album();
    edited.items.update(0, [](Frame& shot) { shot.grade.exposure = 2; });
    f.studio->replaceSession(edited);
    f.studio->renderCurrent();
    auto first = f.studio->revision();
    edited.items.update(0, [](Frame& shot) { shot.grade.exposure = -2; });
    f.studio->replaceSession(edited);
    f.studio->renderCurrent();
    EXPECT_GT(f.studio->revision(), first);
    // Only the darker second render is shown, and only it is measured.
    auto dark = [&] { return f.studio->preview() && f.studio->preview()->row<std::uint8_t>(0)[0] < 80; };
    ASSERT_TRUE(f.settle(dark));
    f.main.advance(seconds(0.05));
    ASSERT_TRUE(f.settle([&] { return f.studio->analysis().has_value(); }));
    f.main.advance(seconds(0.5));
    f.main.runPending();
    EXPECT_TRUE(dark());
    const auto* shown = f.studio->preview()->row<std::uint8_t>(0);
    unsigned luma = (54u * shown[0] + 183u * shown[1] + 19u * shown[2]) >> 8;
    EXPECT_EQ(f.studio->analysis()->histogram[(luma * 96) >> 8], 1);  // the measured picture is the shown one
}

// The studio going mid-render stops the current shot's render at its next strip or
// tile, not after the whole picture, and nothing reports back.
TEST(StudioPreviews, ClosingTheStudioStopsTheRenderUnderWay) {
    PreviewFixture f;
    test::HeldPicture held(512, 4096);
    f.decoder->picture = held.image();
    f.open(1);
    ASSERT_TRUE(f.settle([&] { return f.studio->preview() && f.studio->styles().size() == 6; }));
    // Fresh look tiles come after the sample the read asked for, on the same queue:
    // once they are shown, nothing else draws the picture.
    const std::byte* tile = f.studio->styles().at("Clean").data();
    f.studio->refreshLookTiles();
    ASSERT_TRUE(f.settle([&] { return f.studio->styles().size() == 6 && f.studio->styles().at("Clean").data() != tile; }));
    held.forgetDrawn();
    held.hold();
    f.studio->renderCurrent();
    ASSERT_TRUE(held.waitUntilHeld());
    // The render is let go once the studio has begun to go.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        held.release();
    });
    f.studio.reset();
    release.join();
    EXPECT_LT(held.rowsDrawn(), held.height() / 2);
    EXPECT_EQ(f.main.runPending(), 0u) << "nothing reports back";
}

TEST(StudioPreviews, AFailedReadRecordsItsMessage) {
    PreviewFixture f;
    f.decoder->broken = {"IMG_0.jpg"};
    f.open(2);
    ASSERT_TRUE(f.settle([&] { return f.studio->failures().contains(f.url(0)); }));
    EXPECT_EQ(f.studio->failures().at(f.url(0)), "This photo could not be opened.");
    EXPECT_FALSE(f.studio->source());
    EXPECT_FALSE(f.studio->loading());
}

TEST(StudioPreviews, TheFirstDecodeBalancesANewItemWithoutAnUndoStep) {
    PreviewFixture f;
    f.open(2, "jpg", true);
    ASSERT_TRUE(f.settle([&] { return !f.studio->album().items[0].needsBalance; }));
    const Grade& g = f.studio->album().items[0].grade;
    EXPECT_EQ(g.shadows, 10);
    EXPECT_EQ(g.highlights, -32);
    EXPECT_EQ(g.color, -5);
    EXPECT_TRUE(f.studio->undoStack().empty());
}

TEST(StudioPreviews, ALargeSetPlansNearItemsFirstAndWidensTheQueue) {
    PreviewFixture f(16'000'000'000ull, 8);
    f.open(1000);
    EXPECT_EQ(f.studio->stripWidth(), 1u);
    // Distances 1..11 after the first item are queued directly, the rest wait.
    EXPECT_EQ(f.studio->filmstrip().jobPriority(f.url(1)), OperationPriority::veryHigh);
    EXPECT_EQ(f.studio->filmstrip().jobPriority(f.url(4)), OperationPriority::high);
    EXPECT_LE(f.studio->filmstrip().queuedJobs(), 8 * f.studio->workerCount() + 1);
    f.main.advance(seconds(0));
    EXPECT_EQ(f.studio->stripWidth(), 3u);
    // Samples come from 132-pixel decodes in a set of more than 300 items.
    ASSERT_TRUE(f.settle([&] { return f.studio->filmstrip().samples().size() >= 20; }));
    {
        std::lock_guard lock(f.decoder->mutex);
        EXPECT_TRUE(f.decoder->longEdges.contains(132));
        EXPECT_FALSE(f.decoder->longEdges.contains(260));
    }
    // Filmstrip jobs make 132-pixel samples; the current shot's may come from its
    // preview at 260 instead, whichever of the two arrives first.
    for (const auto& [url, sample] : f.studio->filmstrip().samples())
        if (url != f.url(0)) EXPECT_LE(std::max(sample.extent().width, sample.extent().height), 132.0 + 1e-9);
    // Far items beyond distance 111 are left for their cells to become visible.
    EXPECT_LE(f.studio->filmstrip().pendingStrip().size(), 112u);
}

TEST(StudioPreviews, AtMost224ItemsKeepSamples) {
    PreviewFixture f;
    f.open(300);
    for (std::size_t i = 0; i < 300; ++i) f.studio->setVisibleStrip(f.url(i));
    ASSERT_TRUE(f.settle([&] { return f.studio->filmstrip().samples().size() >= 200 && f.studio->filmstrip().queuedJobs() == 0; }));
    EXPECT_LE(f.studio->filmstrip().samples().size(), 224u);
    EXPECT_LE(f.studio->filmstrip().recentCount(), 224u);
}

TEST(StudioPreviews, UndoAndRedoBringThePreviewsBackInLine) {
    PreviewFixture f;
    f.open(3);
    ASSERT_TRUE(f.settle([&] { return f.studio->preview() && f.studio->filmstrip().thumbs().size() == 3; }));
    f.studio->recordUndo();
    Session edited = f.studio->album();
    edited.items.update(1, [](Frame& shot) { shot.grade.exposure = 1.5; });
    f.studio->replaceSession(edited);
    f.studio->requestSample(edited.items[1]);
    ASSERT_TRUE(f.settle([&] { return f.studio->filmstrip().rendered().contains(f.url(1)) &&
                                      f.studio->filmstrip().rendered().at(f.url(1)).exposure == 1.5; }));
    f.studio->stepHistory(false);
    ASSERT_TRUE(f.settle([&] {
        return f.studio->preview() && f.studio->filmstrip().thumbs().size() == 3 && f.studio->filmstrip().rendered().contains(f.url(1)) &&
               f.studio->filmstrip().rendered().at(f.url(1)) == f.studio->album().items[1].grade;
    }));
    EXPECT_EQ(f.studio->album().items[1].grade.exposure, 0);
    f.studio->stepHistory(true);
    ASSERT_TRUE(f.settle([&] {
        return f.studio->filmstrip().rendered().contains(f.url(1)) && f.studio->filmstrip().rendered().at(f.url(1)).exposure == 1.5;
    }));
}

TEST(StudioPreviews, AnUndoOfGradesRefreshesOnlyWhatThoseGradesShow) {
    struct Case {
        std::string name;
        std::size_t edited;  // the shot whose grade the step changes; 0 is the current shot
    };
    for (const Case& c : {Case{"the current shot", 0}, Case{"another shot", 2}}) {
        PreviewFixture f;
        f.open(4);
        const auto drawn = [&](std::size_t i) {
            const auto& rendered = f.studio->filmstrip().rendered();
            auto found = rendered.find(f.url(i));
            return f.studio->filmstrip().thumbs().contains(f.url(i)) && found != rendered.end() &&
                   found->second == f.studio->album().items[i].grade;
        };
        // Every thumbnail drawn with its shot's grade, the current shot measured, and
        // nothing due on the clock for a while (the analysis delay passed).
        const auto settled = [&] {
            const auto done = [&] { return f.studio->analysis() && drawn(0) && drawn(1) && drawn(2) && drawn(3); };
            for (int step = 0; step < 200; ++step) {
                f.main.advance(seconds(0.1));
                if (f.main.runUntil(done, seconds(0.05))) {
                    for (int more = 0; more < 5; ++more) f.main.runUntil([] { return false; }, seconds(0.02));
                    return true;
                }
            }
            return false;
        };
        ASSERT_TRUE(settled()) << c.name;
        f.studio->recordUndo();
        Session edited = f.studio->album();
        edited.items.update(c.edited, [](Frame& shot) { shot.grade.exposure = 1.5; });
        f.studio->replaceSession(edited);
        f.studio->requestSample(edited.items[c.edited]);
        f.studio->renderCurrent();
        ASSERT_TRUE(settled()) << c.name;

        std::unordered_map<Url, const std::byte*> shown;
        for (const auto& [url, picture] : f.studio->filmstrip().thumbs()) shown[url] = picture.data();
        const std::uint64_t film = f.studio->filmID();
        const int loads = f.decoder->loads;
        f.studio->stepHistory(false);
        ASSERT_TRUE(settled()) << c.name;
        EXPECT_EQ(f.studio->album().items[c.edited].grade.exposure, 0) << c.name;
        EXPECT_EQ(f.studio->filmID(), film) << c.name;  // no reconciliation of every preview
        EXPECT_EQ(f.decoder->loads, loads) << c.name;   // nothing decoded again
        // The regraded shot's thumbnail is new; no other is, except maybe the current
        // shot's, which its new render refreshes once measured.
        for (std::size_t i = 1; i < 4; ++i)
            EXPECT_EQ(f.studio->filmstrip().thumbs().at(f.url(i)).data() != shown[f.url(i)], i == c.edited)
                << c.name << ", shot " << i;
    }
}

TEST(StudioPreviews, EmptySetLoadsNothing) {
    PreviewFixture f;
    f.open(0);
    EXPECT_FALSE(f.studio->loading());
    EXPECT_FALSE(f.studio->source());
    f.studio->renderCurrent();
    EXPECT_TRUE(f.studio->filmstrip().nearby().empty());
}

}  // namespace
}  // namespace kelmo
