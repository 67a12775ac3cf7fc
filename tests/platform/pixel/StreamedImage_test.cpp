#include "PixelTestSupport.h"
#include "platform/pixel/RowArrival.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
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

// Rows written into the arrival's own blocks: drawn as a whole buffer of them would
// be, across block edges and in tiles; a released block draws as transparent; the
// producer is held to the window past the released rows unless a drawer waits.
TEST(StreamedImage, RowsInBlocksAreHeldToAWindowAndFreedOnceReleased) {
    constexpr int kRows = 3 * RowArrival::kBlockRows + 10;
    const auto code = [](int x, int row, int c) { return std::uint8_t((x * 7 + row * 3 + c * 50) & 255); };
    auto whole = std::make_shared<std::vector<std::uint8_t>>(4 * std::size_t(kW) * kRows);
    for (int row = 0; row < kRows; ++row)
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < 4; ++c) (*whole)[(std::size_t(row) * kW + x) * 4 + c] = c == 3 ? 255 : code(x, row, c);
    const Image reference =
        Image::fromBuffer(whole, whole->data(), kW, kRows, 4 * kW, PixelFormat::RGBA8, ColorSpace::sRGB(), Alpha::straight);

    auto arrival = std::make_shared<RowArrival>(kW, kRows);
    const Image streamed = Image::streamed(arrival, ColorSpace::sRGB());
    arrival->release(0, RowArrival::kBlockRows);
    std::atomic<int> written{0};
    std::thread producer([&] {
        arrival->beginRows(PixelFormat::RGBA8, ColorSpace::sRGB());
        for (int row = 0; row < kRows; ++row) {
            std::byte* p = arrival->rowMemory(row);
            std::memcpy(p, whole->data() + std::size_t(row) * kW * 4, std::size_t(kW) * 4);
            arrival->arrived(row + 1);
            written = row + 1;
        }
        arrival->end();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(written.load(), RowArrival::kBlockRows);  // held at the window

    // Rows from the first block into the second, once as a strip and once through a
    // blur's tiles: the drawer waits, and the producer goes on while it does.
    const auto rowsFromTop = [](int first, int count) { return Rect{0, double(kRows - first - count), kW, double(count)}; };
    EXPECT_EQ(render(streamed, rowsFromTop(40, 60)), render(reference, rowsFromTop(40, 60)));
    EXPECT_EQ(render(streamed.blurred(1), rowsFromTop(50, 40)), render(reference.blurred(1), rowsFromTop(50, 40)));

    // Blocks are freed once released and final: the producer is let on to the third.
    arrival->release(2 * RowArrival::kBlockRows, RowArrival::kBlockRows);
    while (written.load() < 2 * RowArrival::kBlockRows) std::this_thread::yield();
    for (float v : render(streamed, rowsFromTop(0, 2 * RowArrival::kBlockRows))) ASSERT_EQ(v, 0);
    arrival->release(2 * RowArrival::kBlockRows, kRows);  // free to the end
    producer.join();
    const Rect rest = rowsFromTop(2 * RowArrival::kBlockRows, kRows - 2 * RowArrival::kBlockRows);
    EXPECT_EQ(render(streamed, rest), render(reference, rest));
}

}  // namespace
}  // namespace kelmo::pixel
