// An export tried as a user would, in the real window (canvas, filmstrip, progress
// panel): four photos of four kinds (JPEG, HEIC, RAW, 16-bit TIFF), each graded,
// exported through the program's own driver while the window shows the run; then the
// exports as a new set. With
// KELMO_SCREENSHOTS naming a folder, the window is saved there as it shows
// "Exporting 2 of 4" and as it shows the new set (run under Xvfb with
// QT_QPA_PLATFORM=xcb for the screen's own rendering).
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "AppFixtures.h"
#include "app/Desk.h"
#include "app/ProgressPanel.h"
#include "app/StudioWindow.h"
#include "delivery/DeliveryFixtures.h"
#include "delivery/StillWriter.h"
#include "engine/sources/Sizing.h"
#include "support/SyntheticDng.h"

namespace kelmo {
namespace {

namespace fs = std::filesystem;

// Lets the export of one file wait, once its source is loaded, until released.
struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    std::string holding;  // the source file name to hold
    bool reached = false, released = false;

    void pass(const std::string& name) {
        std::unique_lock guard(lock);
        if (name != holding) return;
        reached = true;
        changed.notify_all();
        changed.wait(guard, [&] { return released; });
    }
    void release() {
        std::lock_guard guard(lock);
        released = true;
        changed.notify_all();
    }
    bool isReached() {
        std::lock_guard guard(lock);
        return reached;
    }
};

struct ExportWindow {
    ManualMainExecutor main;
    MemoryUserDefaults defaults;
    test::ScratchFolder scratch;
    Gate gate;
    std::unique_ptr<Kelmo> kelmo;
    std::unique_ptr<StudioWindow> window;

    ExportWindow() {
        test::application();
        StudioEnvironment environment{&main, true, &defaults, 8'000'000'000ull};
        environment.activeProcessors = 4;
        environment.resources = KELMO_RESOURCES;
        environment.exportFile = [this](const Frame& item, const Url& target, const Engine::CubeLibrary& library,
                                        LongEdge edge, Heartbeat& heartbeat, const std::function<void(double)>& progress,
                                        const CancellationToken& cancel) {
            const std::string name = item.url.lastPathComponent();
            Engine::exportStillOrMovie(item, target, library, edge, heartbeat,
                                       [&](double p) {
                                           progress(p);
                                           if (p == Engine::kStillLoadedProgress) gate.pass(name);
                                       },
                                       cancel);
        };
        kelmo = std::make_unique<Kelmo>(environment);
        window = std::make_unique<StudioWindow>(*kelmo, KELMO_RESOURCES);
        window->resize(1260, 830);
        window->show();
    }
    ~ExportWindow() {
        gate.release();
        studio().cancelOperation();
        pump([&] { return !studio().busy(); }, 20000);
    }
    Studio& studio() { return kelmo->studio(); }

    // Runs the studio's main thread and Qt's events until `done`.
    template <class Done>
    bool pump(Done done, int milliseconds = 20000) {
        return test::waitFor(
            [&] {
                main.runPending();
                return done();
            },
            milliseconds);
    }
    void screenshot(const char* name) {
        window->refresh();
        QTest::qWait(50);
        if (const char* folder = std::getenv("KELMO_SCREENSHOTS")) window->grab().save(QString(folder) + "/" + name);
    }
};

TEST(ExportRun, FourKindsOfPhotoExportUprightAndGradedAsPreviewed) {
    ExportWindow w;
    const test::ScratchFolder& s = w.scratch;
    // The four photos, each with a grade of its own.
    fs::copy_file(std::string(KELMO_TEST_DATA) + "/photos/recurser_Landscape_6.jpg", s.pathOf("Turned.jpg"));
    fs::copy_file(std::string(KELMO_TEST_DATA) + "/photos/exiv2_Stonehenge.heic", s.pathOf("Stonehenge.heic"));
    test::SyntheticDngOptions raw;
    raw.width = 900;
    raw.height = 600;
    raw.orientation = 8;  // stored turned: shown as a 600 × 900 portrait
    raw.dates = test::cameraDates();
    test::writeSyntheticDng(s.pathOf("Sensor.dng"), raw);
    test::writeTiff(s.pathOf("Deep.tif"), test::rgbTiff(800, 500, test::photoLikeRgb(800, 500, 5), 16));

    std::vector<Frame> items;
    for (const char* name : {"Turned.jpg", "Stonehenge.heic", "Sensor.dng", "Deep.tif"})
        items.push_back(Frame{s.urlOf(name)});
    items[0].grade.look = "Mono";
    items[1].grade.exposure = 0.6;
    items[1].grade.contrastAmount = 25;
    items[2].grade.warmth = 35;
    items[2].grade.color = 30;
    items[3].grade.look = "Chrome";
    Session session;
    for (const Frame& item : items) session.items.push_back(item);
    session.selected = items[0].url;
    w.studio().replaceSession(std::move(session));
    w.studio().setHomeRequested(false);

    // Each shot's preview, as the studio shows it when the shot is current.
    std::vector<pixel::Bitmap> previews;
    for (const Frame& item : items) {
        w.studio().selectItem(item.url);
        w.studio().loadCurrent(false);
        ASSERT_TRUE(w.pump([&] {
            return w.studio().preview().has_value() && !w.studio().loading() && w.studio().source() &&
                   w.studio().canGradeCurrentShot() && w.studio().currentFrame()->url == item.url;
        })) << item.url.lastPathComponent();
        previews.push_back(*w.studio().preview());
    }
    w.studio().selectItem(items[0].url);

    fs::create_directories(s.pathOf("Exports"));
    w.gate.holding = "Stonehenge.heic";
    w.studio().startExport(items, Url::fromFilePath(s.pathOf("Exports")), StillFormat::jpeg, {}, {});
    ASSERT_TRUE(w.pump([&] { return w.gate.isReached() && w.studio().fileProgress() > 0.25; }));
    w.window->refresh();
    ProgressPanel* panel = w.window->desk().progressPanel();
    ASSERT_TRUE(w.pump([&] { return panel->isVisible(); }));
    EXPECT_EQ(panel->titleText().toStdString(), "Exporting 2 of 4");
    EXPECT_TRUE(panel->cancelButton()->isVisible());
    EXPECT_TRUE(panel->cancelButton()->isEnabled());
    EXPECT_EQ(panel->cancelButton()->text().toStdString(), "Cancel");
    EXPECT_EQ(w.studio().activeName(), "Stonehenge.heic");
    w.screenshot("exporting-2-of-4.png");

    w.gate.release();
    ASSERT_TRUE(w.pump([&] {
        // The report follows "Preparing report…" a moment later, on the studio's clock.
        if (w.studio().busy() == std::optional<std::string>("Preparing report…")) w.main.advance(seconds(0.25));
        return w.studio().receipt().has_value() && !w.studio().busy();
    }));
    const DeliveryResult report = *w.studio().receipt();
    EXPECT_TRUE(report.messages.empty()) << report.messages.front();
    ASSERT_EQ(report.saved.size(), 4u);

    // Upright, in the size the shot shows, and graded as its preview showed it.
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(items[i].url.lastPathComponent());
        const StillInfo info = readStillInfo(report.saved[i]);
        EXPECT_EQ(info.orientation, 1);
        const pixel::Bitmap& preview = previews[i];
        EXPECT_NEAR(double(info.width) / info.height, double(preview.width()) / preview.height(), 0.01);
        const Source exported = Engine::loadSource(Frame{report.saved[i]}, 0, 0);
        const pixel::Image fitted = Engine::resizeImage(exported.image, preview.width(), preview.height());
        const pixel::Bitmap shown = Engine::rasterContext().render(fitted, fitted.extent(), pixel::PixelFormat::RGBA8,
                                                                   pixel::ColorSpace::sRGB());
        double difference = 0;
        for (int y = 0; y < preview.height(); ++y)
            for (int x = 0; x < preview.width() * 4; ++x)
                if (x % 4 != 3) difference += std::abs(int(shown.row<std::uint8_t>(y)[x]) - int(preview.row<std::uint8_t>(y)[x]));
        EXPECT_LT(difference / (double(preview.width()) * preview.height() * 3), 4.0);  // codes of 255, on average
    }
    EXPECT_EQ(readStillInfo(report.saved[2]).dates, test::cameraDates());

    // The exports as a new set: their thumbnails as the studio makes them.
    w.studio().setReceipt(std::nullopt);
    Session exported;
    for (const Url& url : report.saved) exported.items.push_back(Frame{url});
    exported.selected = report.saved[0];
    w.studio().replaceSession(std::move(exported));
    w.studio().reconcilePreviews();
    for (const Url& url : report.saved) w.studio().setVisibleStrip(url);
    ASSERT_TRUE(w.pump([&] {
        const auto& thumbs = w.studio().filmstrip().thumbs();
        return std::all_of(report.saved.begin(), report.saved.end(), [&](const Url& url) { return thumbs.contains(url); });
    })) << w.studio().failures().size() << " failures, " << w.studio().filmstrip().thumbs().size() << " thumbs, "
        << w.studio().filmstrip().samples().size() << " samples";
    std::vector<pixel::Bitmap> thumbs;
    for (const Url& url : report.saved) thumbs.push_back(w.studio().filmstrip().thumbs().at(url));
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(thumbs[i].width() > thumbs[i].height(), previews[i].width() > previews[i].height()) << i;
    w.studio().loadCurrent(false);
    ASSERT_TRUE(w.pump([&] { return w.studio().preview().has_value() && !w.studio().loading(); }));
    w.screenshot("exports-as-a-new-set.png");
}

}  // namespace
}  // namespace kelmo
