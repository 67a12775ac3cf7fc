// The Denoise sheet's detail task going while its render reports back.
#include "inspector/NoiseDetailTask.h"

#include "platform/dispatch/ManualMainExecutor.h"
#include "studio/GatedExecutor.h"
#include "support/HeldReport.h"

#include <gtest/gtest.h>

namespace kelmo {
namespace {

TEST(NoiseDetailTask, GoingWaitsForTheRenderOnItsWay) {
    ManualMainExecutor main;
    auto queue = std::make_shared<test::GatedExecutor>();
    // Posts from the render's thread are held back, which freezes the moment when the render has
    // finished but its report has not yet run.
    main.holdPostsFrom(test::threadOf(*queue));
    auto reader = std::make_shared<NoiseReader>([](const Frame&, double, double, const CancellationToken&) {
        Source source;
        source.image = pixel::Image::constant({0.3, 0.3, 0.3, 1}).cropped({0, 0, 96, 64});
        source.size = {96, 64};
        return source;
    });
    GradeSnapshot snapshot;
    snapshot.frame = Frame{Url::fromFilePath("/s/a.jpg")};
    auto task = std::make_unique<NoiseDetailTask>(main, std::make_shared<const GradeSnapshot>(snapshot), reader, queue);
    int changes = 0;
    task->setChanged([&] { ++changes; });
    task->update(DetailPatch{0.5, 0.5, 32, 24, 30, 60, 0});
    // The render starts once this delay has passed.
    main.advance(kNoiseDetailDelay);
    ASSERT_TRUE(main.waitForHeldPost()) << "the render reports back";
    // The task is destroyed while the report is still held. When the report runs afterwards its
    // task is gone, so the changed callback must not fire and the count stays 0.
    EXPECT_TRUE(test::dropWaitsForTheHeldReport(main, [&] { task.reset(); }));
    main.runPending();  // the report finds no task
    EXPECT_EQ(changes, 0);
}

}  // namespace
}  // namespace kelmo
