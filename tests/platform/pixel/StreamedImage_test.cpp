#include "PixelTestSupport.h"
#include "platform/pixel/RowArrival.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace kelmo::pixel {
namespace {

using testing::imageOf;
using testing::noise;
using testing::render;

constexpr int kW = 53, kH = 40;

TEST(StreamedImage, DrawingWaitsOnlyForTheRowsItReads) {
    const std::vector<float> pixels = noise(kW, kH, false);
    const Image picture = imageOf(pixels, kW, kH);
    auto arrival = std::make_shared<RowArrival>(kW, kH);
    const Image streamed = Image::streamed(arrival, ColorSpace::sRGB());
    EXPECT_EQ(streamed.extent(), (Rect{0, 0, kW, kH}));
    EXPECT_EQ(streamed.colorSpace(), ColorSpace::sRGB());

    // The top ten rows (picture space grows upwards: y from 30 to 40).
    const Rect top{0, kH - 10, kW, 10}, rest{0, 0, kW, kH - 10};
    auto drawTop = std::async(std::launch::async, [&] { return render(streamed, top); });
    EXPECT_EQ(drawTop.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);  // nothing yet
    arrival->begin(picture);
    arrival->arrived(9);
    EXPECT_EQ(drawTop.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);  // one row short
    arrival->arrived(10);
    EXPECT_EQ(drawTop.get(), render(picture, top));

    auto drawRest = std::async(std::launch::async, [&] { return render(streamed.blurred(1), rest); });
    arrival->arrived(5);  // fewer than before changes nothing
    EXPECT_EQ(drawRest.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    arrival->arrived(kH);
    EXPECT_EQ(drawRest.get(), render(picture.blurred(1), rest));
    EXPECT_EQ(render(streamed, streamed.extent()), render(picture, picture.extent()));
}

TEST(StreamedImage, AnEndWithoutAPictureDrawsTransparent) {
    auto arrival = std::make_shared<RowArrival>(kW, kH);
    const Image streamed = Image::streamed(arrival, std::nullopt);
    auto draw = std::async(std::launch::async, [&] { return render(streamed, streamed.extent()); });
    arrival->end();
    for (float v : draw.get()) ASSERT_EQ(v, 0);
    // An end after some rows lets every draw go on.
    auto partial = std::make_shared<RowArrival>(kW, kH);
    const std::vector<float> pixels = noise(kW, kH, false, 3);
    partial->begin(imageOf(pixels, kW, kH));
    partial->arrived(3);
    partial->end();
    EXPECT_EQ(render(Image::streamed(partial, std::nullopt), {0, 0, kW, kH}), pixels);
    EXPECT_TRUE(Image::streamed(std::make_shared<RowArrival>(0, 5), std::nullopt).isEmpty());
}

}  // namespace
}  // namespace kelmo::pixel
