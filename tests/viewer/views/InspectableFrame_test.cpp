#include "viewer/views/InspectableFrame.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "app/TestApplication.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "support/Pictures.h"

namespace kelmo {
namespace {

struct InlineQueue : Executor {
    void post(Task t) override { t(); }
};

// A picture whose neighbouring pixels differ, so any smoothing or half-pixel shift shows.
pixel::Image checker(int w, int h) {
    return test::picture(w, h, [](int x, int y) {
        float v = ((x + y) % 2) ? 0.9f : 0.05f;
        return test::Rgba{v, (x % 3) * 0.4f, (y % 5) * 0.2f, 1};
    });
}

struct FrameFixture : ::testing::Test {
    ManualMainExecutor main;
    pixel::Image source = checker(4000, 3000);
    std::shared_ptr<ViewerSnapshot> snapshot = std::make_shared<ViewerSnapshot>();
    std::optional<ViewerZoom> zoomed;
    std::unique_ptr<InspectableFrame> frame;

    FrameFixture() {
        test::application();
        snapshot->frame.url = Url::fromFilePath("/shots/Harbour.jpg");
        snapshot->image = source;
        auto reader = std::make_shared<ViewerReader>([this](const Frame&, double, double, const CancellationToken&) {
            Source s;
            s.image = source;
            s.size = {4000, 3000};
            return s;
        });
        ViewerDetailTask::Host host{[this] { return std::optional(ViewerDetailID::make(*snapshot, false)); }, {}};
        InspectableFrame::Callbacks callbacks{[this](const ViewerZoom& z) { zoomed = z; }, {}, {}};
        frame = std::make_unique<InspectableFrame>(main, host, callbacks, nullptr, reader,
                                                   std::make_shared<InlineQueue>());
        frame->resize(800, 600);
        frame->show();
    }

    void show(const ViewerZoom& zoom) {
        ViewerFrameState s;
        s.image = QImage(400, 300, QImage::Format_RGB32);
        s.image.fill(QColor(20, 200, 20));
        s.layout = ViewerLayout::make({800, 600}, {4000, 3000}, 1, zoom);
        s.zoom = zoom;
        s.hasSource = true;
        s.snapshot = snapshot;
        s.shot = snapshot->frame.url;
        frame->setState(s);
    }
};

using InspectableFrameTest = FrameFixture;

TEST_F(InspectableFrameTest, AtScaleOneTheTilesBytesAppearUnchanged) {
    const ViewerZoom actual{1.0, {0.5, 0.5}};
    show(actual);
    EXPECT_EQ(frame->accessibleValue(), "100 percent");
    EXPECT_EQ(frame->accessibleName(), "Preview of Harbour.jpg");
    EXPECT_EQ(frame->detail().badge(frame->request(), false, false), ViewerDetailTask::Badge::loading);
    main.advance(kDetailDelay);
    main.runPending();
    const ViewerTile* tile = frame->detail().shownTile(frame->request());
    ASSERT_TRUE(tile);
    QImage shot = frame->grab().toImage().convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    ASSERT_EQ(shot.width(), 800);
    const auto& layout = frame->state().layout;
    const int ox = int(layout.imageRect.x + tile->request.region.x);
    const int oy = int(layout.imageRect.y + tile->request.region.y);
    int differing = 0;
    for (int y = 40; y < 560; ++y)
        for (int x = 40; x < 760; ++x) {
            const auto* want = tile->image.row<std::uint8_t>(y - oy) + 4 * (x - ox);
            const auto* got = shot.constScanLine(y) + 4 * x;
            for (int c = 0; c < 3; ++c) differing += want[c] != got[c];
        }
    EXPECT_EQ(differing, 0);
}

TEST_F(InspectableFrameTest, FitShowsNoBadgeAndTheWheelZoomsAboutThePointer) {
    show(ViewerZoom::fit());
    EXPECT_EQ(frame->accessibleValue(), "Fit");
    main.advance(kDetailDelay);
    main.runPending();
    EXPECT_EQ(frame->detail().badge(frame->request(), true, false), ViewerDetailTask::Badge::none);
    QWheelEvent wheel(QPointF(400, 300), frame->mapToGlobal(QPointF(400, 300)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(frame.get(), &wheel);
    ASSERT_TRUE(zoomed);
    EXPECT_NEAR(*zoomed->scale / 0.2, std::exp(0.13), 1e-9);
}

}  // namespace
}  // namespace kelmo
