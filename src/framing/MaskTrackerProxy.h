#pragma once
// The tracker's view of a video frame: a small 8-bit luma picture (long side at
// most 576) in the encoded orientation, made from the decoded luma code values
// without any colour conversion.
#include "platform/media/DecodedFrame.h"
#include "platform/media/FrameLuma.h"

#include <cstdint>
#include <vector>

namespace kelmo::MaskTracker {

struct Proxy {
    double time = 0;      // seconds on the clip's timeline
    std::int64_t width = 0;   // 32 or more
    std::int64_t height = 0;  // 32 or more
    std::vector<std::uint8_t> luma;  // width × height, row 0 at the top of the encoded frame
};

// How a luma plane of W × H samples reduces to a proxy: its size and the offsets
// of the partner samples of each proxy pixel's 2 × 2 set.
struct ProxyGeometry {
    int width = 0;
    int height = 0;
    int dx = 0;  // partner offset in samples
    int dy = 0;  // partner offset in rows
};

// Throws Problem "This clip is too small to track." below 48 samples a side and
// "This clip is too narrow to track." when the proxy's short side would be below 32.
ProxyGeometry proxyGeometry(int planeWidth, int planeHeight);

// The proxy of a luma plane: each value the rounded mean of four samples taken a
// quarter and three quarters of the way across its cell. Throws as proxyGeometry,
// and "This clip is too small to track." for a plane without data.
Proxy lumaProxy(const FrameLuma& luma, double time);

// The proxy of a decoded frame. Throws "Cannot read the brightness channel of this
// clip." when the frame has no luma to read, else as above.
Proxy lumaProxy(const DecodedFrame& frame, double time);

}  // namespace kelmo::MaskTracker
