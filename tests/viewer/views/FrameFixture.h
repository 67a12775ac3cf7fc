#pragma once
// A viewer over a 4000 × 3000 picture whose neighbouring pixels differ, so any smoothing
// or half-pixel shift shows, in a widget 800 × 600 device pixels large at the
// program's display scale; its reader decodes that picture and renders on the calling
// thread.
#include <gtest/gtest.h>

#include <QTest>

#include "ui/TestApplication.h"
#include "platform/core/Problem.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "support/Pictures.h"
#include "viewer/views/InspectableFrame.h"

namespace kelmo::test {

struct InlineQueue : Executor {
    void post(Task t) override { t(); }
};

inline pixel::Image checker(int w, int h) {
    return picture(w, h, [](int x, int y) {
        float v = ((x + y) % 2) ? 0.9f : 0.05f;
        return Rgba{v, (x % 3) * 0.4f, (y % 5) * 0.2f, 1};
    });
}

struct FrameFixture : ::testing::Test {
    ManualMainExecutor main;
    pixel::Image source = checker(4000, 3000);
    std::shared_ptr<ViewerSnapshot> snapshot = std::make_shared<ViewerSnapshot>();
    std::optional<ViewerZoom> zoomed;
    std::unique_ptr<InspectableFrame> frame;
    std::optional<Problem> loadFailure;  // what the decode throws, when set
    double scale = 1;  // device pixels per point
    ViewSize view;     // the widget, in points

    FrameFixture() {
        application();
        snapshot->frame.url = Url::fromFilePath("/shots/Harbour.jpg");
        snapshot->image = source;
        auto reader = std::make_shared<ViewerReader>([this](const Frame&, double, double, const CancellationToken&) {
            if (loadFailure) throw *loadFailure;
            Source s;
            s.image = source;
            s.size = {4000, 3000};
            return s;
        });
        ViewerDetailTask::Host host{[this] { return std::optional(ViewerDetailID::make(*snapshot, false)); }, {}};
        InspectableFrame::Callbacks callbacks{[this](const ViewerZoom& z) { zoomed = z; }, {}, {}};
        frame = std::make_unique<InspectableFrame>(main, host, callbacks, nullptr, reader,
                                                   std::make_shared<InlineQueue>());
        scale = std::max(1.0, frame->devicePixelRatioF());
        view = {800 / scale, 600 / scale};
        frame->resize(int(view.width), int(view.height));
        frame->show();
    }

    void show(const ViewerZoom& zoom) {
        ViewerFrameState s;
        s.image = QImage(400, 300, QImage::Format_RGB32);
        s.image.fill(QColor(20, 200, 20));
        s.layout = ViewerLayout::make(view, {4000, 3000}, scale, zoom);
        s.zoom = zoom;
        s.hasSource = true;
        s.snapshot = snapshot;
        s.shot = snapshot->frame.url;
        frame->setState(s);
    }

    // Zooms to actual pixels, lets the detail render, and checks that every device pixel
    // of the grab well inside the frame is the tile's pixel, byte for byte.
    void expectTileBytesUnchanged() {
        show(ViewerZoom{1.0, {0.5, 0.5}});
        EXPECT_EQ(frame->accessibleValue(), "100 percent");
        EXPECT_EQ(frame->detail().badge(frame->request(), false, false), ViewerDetailTask::Badge::loading);
        main.advance(kDetailDelay);
        main.runPending();
        const ViewerTile* tile = frame->detail().shownTile(frame->request());
        ASSERT_TRUE(tile);
        const QImage shot = frame->grab().toImage().convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        ASSERT_EQ(shot.width(), 800);
        const auto& layout = frame->state().layout;
        const double ox = layout.imageRect.x * scale + tile->request.region.x;
        const double oy = layout.imageRect.y * scale + tile->request.region.y;
        ASSERT_EQ(ox, std::round(ox));  // the tile's origin on a device pixel
        ASSERT_EQ(oy, std::round(oy));
        int differing = 0;
        for (int y = 40; y < 560; ++y)
            for (int x = 40; x < 760; ++x) {
                const auto* want = tile->image.row<std::uint8_t>(y - int(oy)) + 4 * (x - int(ox));
                const auto* got = shot.constScanLine(y) + 4 * x;
                for (int c = 0; c < 3; ++c) differing += want[c] != got[c];
            }
        EXPECT_EQ(differing, 0);
    }
};

}  // namespace kelmo::test
