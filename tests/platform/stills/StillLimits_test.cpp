// Headers that declare pictures beyond the pixel limits. This program replaces the
// global allocator to record the largest single allocation, so it can show that a
// refused header never led to a buffer of its declared size.
#include "platform/core/Problem.h"
#include "platform/stills/StillFile.h"
#include "platform/stills/StillFixtures.h"
#include "support/FailureText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> trackAllocations{false};
std::atomic<std::size_t> largestAllocation{0};
}  // namespace

// GCC cannot see that these replace the global pair and warns about malloc and free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (trackAllocations.load(std::memory_order_relaxed)) {
        std::size_t seen = largestAllocation.load();
        while (size > seen && !largestAllocation.compare_exchange_weak(seen, size)) {
        }
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace kelmo {
namespace {

using namespace kelmo::test;
using namespace kelmo::testing;

// A header that declares more than 65,535 pixels a side or 256,000,000 pixels is
// refused before anything of that size is allocated; the limits themselves pass.
TEST(StillFile, PixelLimitsRefuseBeforeAllocating) {
    ScratchFolder folder;
    struct Case {
        std::string name;
        std::vector<std::uint8_t> bytes;
        bool accepted;
    };
    for (const Case& c : {Case{"wide.png", pngClaiming(70000, 10), false},
                          Case{"widest.png", pngClaiming(65535, 10), true},
                          Case{"wider.png", pngClaiming(65536, 10), false},
                          Case{"huge.png", pngClaiming(20000, 15000), false},
                          Case{"limit.png", pngClaiming(16000, 16000), true},
                          Case{"huge.jpg", jpegClaiming(60000, 5000), false},
                          Case{"over.jpg", jpegClaiming(16001, 16000), false},
                          Case{"limit.jpg", jpegClaiming(16000, 16000), true}}) {
        SCOPED_TRACE(c.name);
        writeBytes(folder.pathOf(c.name), c.bytes);
        largestAllocation = 0;
        trackAllocations = true;
        std::optional<StillFile> file;
        std::optional<Problem> problem;
        try {
            // Decoding a refused file is attempted too: neither step may allocate for it.
            file.emplace(StillFile::open(Url::fromFilePath(folder.pathOf(c.name))));
            if (!c.accepted) file->decode();
        } catch (const Problem& p) {
            problem = p;
        }
        trackAllocations = false;
        EXPECT_LT(largestAllocation.load(), std::size_t{1} << 20);
        if (c.accepted) {
            ASSERT_TRUE(file);
            EXPECT_GE(file->info().width, 16000);
        } else {
            ASSERT_TRUE(problem);
            EXPECT_EQ(problem->message(), openMessage(c.name));
        }
    }
}

}  // namespace
}  // namespace kelmo
