// The LUT browser's grid at its opening size (1030 × 630) over 500 LUTs whose tiles are
// rendered and cached, painted offscreen as the window would paint it:
//
// - GridScrollFrame: one scroll step of the grid and the repaint of its viewport, per
//   frame (the whole list scrolled down and up again, 60 px a frame).
// - GridStrengthFrame: one strength value and the repaint of the visible tiles, each
//   of the 101 values once; no LUT renders (the counter is checked).
// - TileStrengthMix: the mix of one 320 × 200 thumbnail over the neutral picture in
//   linear light, our own loop.
// - vipsTileStrengthPeer: libvips on the same two pictures: both to scRGB, the linear
//   mix, back to sRGB and 8 bits, written to memory.
// libvips before Qt: its GLib headers use a word that Qt defines as a macro.
#include <vips/vips.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "BenchContext.h"
#include "luts/TileBlend.h"
#include "luts/views/LUTBrowserSheet.h"
#include "luts/views/LUTDetailViews.h"
#include "luts/views/LUTTileGrid.h"
#include "platform/defaults/UserDefaults.h"
#include "studio/StudioFixtures.h"

namespace kelmo {
namespace {

namespace fs = std::filesystem;
using Wall = std::chrono::steady_clock;

QApplication& application() {
    static int argc = 1;
    static char name[] = "LUTBrowser_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

struct Folder : LUTBrowserAccess {
    std::optional<Url> downloads;
    std::optional<Url> grantLUTFolderAccess(bool isDownloads, bool) override {
        return isDownloads ? downloads : std::nullopt;
    }
    void rememberFileAccess(const std::vector<Url>&) override {}
    std::vector<Url> choosePreviewFiles() override { return {}; }
};

// The sheet over 500 small LUTs, every tile rendered once so the lanes hold them.
struct Grid {
    ManualMainExecutor main;
    MemoryUserDefaults defaults;
    fs::path root = fs::temp_directory_path() / "kelmo-lut-browser-bench";
    std::unique_ptr<Studio> studio;
    std::shared_ptr<Folder> access = std::make_shared<Folder>();
    std::unique_ptr<QDialog> dialog;
    LUTBrowserSheet* sheet = nullptr;

    Grid() {
        application();
        fs::remove_all(root);
        fs::create_directories(root / "downloads");
        fs::create_directories(root / "tmp");
        for (int i = 0; i < 500; ++i) {
            char name[48];
            std::snprintf(name, sizeof name, "LUT %04d.cube", i);
            std::ofstream out(root / "downloads" / name);
            out << "LUT_3D_SIZE 2\n";
            for (int c = 0; c < 8; ++c)
                out << ((c & 1) ? 1 : 0.1 * (i % 7)) << ' ' << ((c & 2) ? 1 : 0) << ' ' << ((c & 4) ? 0.9 : 0) << '\n';
        }
        studio = std::make_unique<Studio>(test::greyEnvironment(main, &defaults));
        Session session;
        session.items.push_back(Frame{Url::fromFilePath("/set/IMG_0.jpg")});
        studio->replaceSession(std::move(session));
        studio->reconcilePreviews();
        main.runUntil([&] { return studio->canGradeCurrentShot(); });
        access->downloads = Url::fromFilePath((root / "downloads").string(), true);
        auto vault = std::make_shared<LUTVault>((root / "library").string(), QueueExecutor::serial("bench.vault"),
                                                (root / "tmp").string());
        dialog = std::make_unique<QDialog>();
        sheet = new LUTBrowserSheet(*studio, *dialog, false, vault, access);
        (new QVBoxLayout(dialog.get()))->addWidget(sheet);
        dialog->resize(1030, 630);
        dialog->show();
        sheet->browser().setSource(LUTSource::downloads);
        sheet->browser().loadFolder(LUTSource::downloads);
        main.runUntil([&] { return sheet->browser().previews() && sheet->grid().tileModel().rowCount() == 500; });
        QApplication::processEvents();
        // Render every tile once: scroll through, letting each screenful land.
        QScrollBar* bar = sheet->grid().verticalScrollBar();
        for (int y = 0; y <= bar->maximum(); y += 100) {
            bar->setValue(y);
            paintLanded();
        }
        bar->setValue(0);
        paintLanded();
    }
    void paintLanded() {
        LUTTileGrid& grid = sheet->grid();
        grid.viewport()->repaint();
        main.runUntil([&] {
            for (int row = 0; row < grid.tileModel().rowCount(); ++row) {
                if (!grid.visualRect(grid.tileModel().index(row)).intersects(grid.viewport()->rect())) continue;
                const LUTTileState& t = grid.tile(row);
                if (!t.image && !t.failed) return false;
            }
            return true;
        });
        main.runPending();
        grid.viewport()->repaint();
    }
};

Grid& grid() {
    static Grid* shared = new Grid;
    return *shared;
}

void GridScrollFrame(benchmark::State& state) {
    Grid& g = grid();
    QScrollBar* bar = g.sheet->grid().verticalScrollBar();
    int y = 0, step = 60;
    for (auto _ : state) {
        y += step;
        if (y > bar->maximum() || y < 0) {
            step = -step;
            y += 2 * step;
        }
        const auto start = Wall::now();
        bar->setValue(y);
        g.sheet->grid().viewport()->repaint();
        state.SetIterationTime(std::chrono::duration<double>(Wall::now() - start).count());
        // Tiles that came into view fetch their cached thumbnails between frames.
        g.main.runPending();
    }
    state.counters["tilesInView"] = double(g.sheet->grid().liveTiles());
}
BENCHMARK(GridScrollFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);

void GridStrengthFrame(benchmark::State& state) {
    Grid& g = grid();
    QSlider* slider = g.sheet->paneStrength().slider;
    const std::uint64_t renders = g.sheet->grid().rendersStarted();
    int value = 100;
    double worst = 0, change = 0;
    for (auto _ : state) {
        value = value == 0 ? 100 : value - 1;
        const auto start = Wall::now();
        slider->setValue(value);
        change += std::chrono::duration<double>(Wall::now() - start).count();
        g.sheet->grid().viewport()->repaint();
        const double took = std::chrono::duration<double>(Wall::now() - start).count();
        worst = std::max(worst, took);
        state.SetIterationTime(took);
        g.main.runPending();
    }
    state.counters["worstMs"] = worst * 1000;
    // The sheet's own update for the new value (controls, the large preview's request).
    state.counters["changeMs"] = change * 1000 / double(state.iterations());
    state.counters["lutRenders"] = double(g.sheet->grid().rendersStarted() - renders);
}
BENCHMARK(GridStrengthFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(101);

pixel::Bitmap picture(int seed) {
    pixel::Bitmap bitmap(320, 200, pixel::PixelFormat::RGBA8);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320 * 4; ++x)
            bitmap.row<std::uint8_t>(y)[x] = std::uint8_t((x * 7 + y * 13 + seed) % 251 | ((x & 3) == 3 ? 255 : 0));
    return bitmap;
}

void TileStrengthMix(benchmark::State& state) {
    const pixel::Bitmap neutral = picture(1), tile = picture(90);
    pixel::Bitmap out;
    int step = 0;
    for (auto _ : state) {
        blendTileOverNeutral(neutral, tile, (step++ % 100) / 100.0, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(TileStrengthMix)->Unit(benchmark::kMicrosecond);

void vipsTileStrengthPeer(benchmark::State& state) {
    static const bool started = [] {
        if (VIPS_INIT("LUTBrowser_bench")) return false;
        vips_cache_set_max(0);
        return true;
    }();
    if (!started) {
        state.SkipWithError("libvips did not start");
        return;
    }
    const pixel::Bitmap neutral = picture(1), tile = picture(90);
    const auto load = [](const pixel::Bitmap& b) {
        VipsImage* image = vips_image_new_from_memory(b.data(), std::size_t(b.rowBytes()) * 200, 320, 200, 4,
                                                      VIPS_FORMAT_UCHAR);
        VipsImage* srgb = nullptr;
        vips_copy(image, &srgb, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr);
        g_object_unref(image);
        VipsImage* linear = nullptr;
        vips_colourspace(srgb, &linear, VIPS_INTERPRETATION_scRGB, nullptr);
        g_object_unref(srgb);
        return linear;
    };
    int step = 0;
    for (auto _ : state) {
        const double s = (step++ % 100) / 100.0;
        VipsImage *a = load(neutral), *b = load(tile), *fa = nullptr, *fb = nullptr, *sum = nullptr, *back = nullptr;
        vips_linear1(a, &fa, 1 - s, 0.0, nullptr);
        vips_linear1(b, &fb, s, 0.0, nullptr);
        vips_add(fa, fb, &sum, nullptr);
        vips_colourspace(sum, &back, VIPS_INTERPRETATION_sRGB, nullptr);
        std::size_t size = 0;
        void* pixels = vips_image_write_to_memory(back, &size);
        benchmark::DoNotOptimize(pixels);
        g_free(pixels);
        for (VipsImage* image : {a, b, fa, fb, sum, back}) g_object_unref(image);
    }
}
BENCHMARK(vipsTileStrengthPeer)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelmo
