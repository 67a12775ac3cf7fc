#include "platform/core/FreedMemory.h"
#include "platform/core/LargeBlocks.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace kelmo {
namespace {

long pageFaultsOfThisThread() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

class LargeBlocks : public ::testing::Test {
protected:
    // The allocator as the application sets it up: blocks this large are mapped on their own.
    static void SetUpTestSuite() { limitRetainedMemory(); }
    void TearDown() override { releaseKeptBlocks(); }
};

// Playback makes and frees a frame buffer of the same size for every frame: written
// whole each time, only the first should fault its pages in.
TEST_F(LargeBlocks, FramesMadeOneAfterAnotherFaultTheirPagesOnce) {
    const std::size_t frameBytes = std::size_t(1600) * 900 * 4 * sizeof(float);  // 1,600 px float RGBA
    auto playFrame = [&] {
        void* block = allocateLargeBlock(frameBytes);
        std::memset(block, 0x3f, frameBytes);
        freeLargeBlock(block, frameBytes);
    };
    playFrame();
    const long before = pageFaultsOfThisThread();
    constexpr int kFrames = 25;
    for (int i = 0; i < kFrames; ++i) playFrame();
    EXPECT_LT(pageFaultsOfThisThread() - before, kFrames);  // fewer than one per frame
}

TEST_F(LargeBlocks, WhatIsKeptIsBoundedAndGivenBack) {
    const std::size_t frameBytes = std::size_t(24) << 20;
    std::vector<void*> frames;
    for (std::size_t made = 0; made < 2 * kKeptBlockBytes; made += frameBytes)
        frames.push_back(allocateLargeBlock(frameBytes));
    for (void* block : frames) freeLargeBlock(block, frameBytes);
    EXPECT_LE(keptBlockBytes(), kKeptBlockBytes);
    EXPECT_GT(keptBlockBytes(), kKeptBlockBytes / 2);

    // A closed window gives back what the allocator and the kept blocks hold.
    returnFreedMemory();
    EXPECT_EQ(keptBlockBytes(), 0u);
}

// After playback stops nothing asks for its frames again: they still go back.
TEST_F(LargeBlocks, AKeptBlockGoesBackWhenNotAskedForInTime) {
    const std::size_t frameBytes = std::size_t(24) << 20;
    freeLargeBlock(allocateLargeBlock(frameBytes), frameBytes);
    EXPECT_GT(keptBlockBytes(), 0u);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kKeptBlockSeconds + 2);
    while (keptBlockBytes() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(keptBlockBytes(), 0u);
}

TEST_F(LargeBlocks, SmallBlocksAreNotKept) {
    const std::size_t bytes = kKeptBlockMinimum / 2;
    freeLargeBlock(allocateLargeBlock(bytes), bytes);
    EXPECT_EQ(keptBlockBytes(), 0u);
}

}  // namespace
}  // namespace kelmo
