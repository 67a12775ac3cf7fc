#pragma once
// The viewer's full-resolution detail: the identity of what a detail shows, one
// request, a rendered tile, and the reader that keeps the shot's source decoded at full
// size between requests and renders only the requested region of the developed
// picture. One reader per viewer; its calls run one at a time on the viewer's serial
// queue, never on the main thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include "engine/develop/Looks.h"
#include "engine/sources/Source.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/pixel/Bitmap.h"
#include "platform/pixel/Image.h"
#include "records/Frame.h"
#include "viewer/ViewerGeometry.h"

namespace kelmo {

// The current shot as the studio holds it when a request is made: its frame, the
// decoded picture (compared as a recipe handle, so a new decode never passes for an
// old one even if it reuses memory), the decoded frame's time and the look library.
struct ViewerSnapshot {
    Frame frame;
    pixel::Image image;
    double time = 0;
    Engine::CubeLibrary library;
    std::uint64_t libraryRevision = 0;
};

struct ViewerDetailID {
    pixel::Image source;  // the decoded picture the snapshot held (compared by recipe)
    Url url;
    double position = 0;
    double time = 0;
    std::optional<ClipRange> trim;
    Grade grade;
    std::uint64_t libraryRevision = 0;
    bool comparing = false;

    static ViewerDetailID make(const ViewerSnapshot& snapshot, bool comparing);
    // Same decoded source: the grade, the library and the comparison flag do not
    // change what is decoded.
    bool sameDecode(const ViewerDetailID& other) const;
    bool operator==(const ViewerDetailID& other) const;
};

struct ViewerRequest {
    ViewerDetailID id;
    ViewSize pixelSize;  // the whole image as the viewer lays it out
    ViewRect region;     // image pixels, origin top left, y down
    bool operator==(const ViewerRequest&) const = default;
};

struct ViewerTile {
    ViewerRequest request;
    pixel::Bitmap image;                  // the developed region, RGBA8 in sRGB (premultiplied)
    std::optional<pixel::Bitmap> before;  // the ungraded region with crop and straighten, when comparing
};

inline constexpr const char* kPausedFrameMessage = "The exact paused frame is unavailable. Try another frame.";
inline constexpr const char* kOriginalUnavailableMessage = "The original is unavailable.";
inline constexpr const char* kNoDetailMessage = "No detail to display.";
inline constexpr const char* kFullResolutionMessage =
    "Couldn’t load full resolution. Reconnect the original and try again.";

class ViewerReader {
public:
    // Decodes a frame at a long edge (0: full size) and position; Engine::loadSource
    // unless a test or benchmark hands in its own.
    using Loader = std::function<Source(const Frame&, double, double, const CancellationToken&)>;

    ViewerReader();
    explicit ViewerReader(Loader loader);

    // The developed region of the request (and its ungraded twin when comparing).
    // Throws Cancelled when the request no longer matches its snapshot or `cancel`
    // fires; Problem with the sentence to show otherwise.
    ViewerTile detail(const ViewerRequest& request, const ViewerSnapshot& snapshot,
                      const CancellationToken& cancel = CancellationToken::none());
    // `rect` in the picture's pixels measured from its extent's origin, rendered as
    // RGBA8 sRGB; a cancel stops the render at its next strip or tile (Cancelled).
    static pixel::Bitmap crop(const pixel::Image& image, const ViewRect& rect,
                              const CancellationToken& cancel = CancellationToken::none());
    // Releases the cached source.
    void empty();

    bool holdsSource() const { return full_.has_value(); }
    // Bytes the cached source takes as half-float, as the preview cache counts them.
    std::int64_t heldBytes() const { return full_ ? full_->cacheCost() : 0; }
    // How many details it has developed and rendered.
    std::size_t renderCount() const { return renders_.load(); }

private:
    void reload(const ViewerRequest& request, const ViewerSnapshot& snapshot, const CancellationToken& cancel);

    Loader loader_;
    std::optional<Source> full_;
    std::optional<ViewerDetailID> key_;
    std::atomic<std::size_t> renders_{0};
};

// The region of a layout's pixel grid mapped into a picture of extent size `extent`
// (y turned upward), rounded outward to whole pixels.
ViewRect viewerRegionInPicture(const ViewRect& region, ViewSize pixelSize, ViewSize extent);

}  // namespace kelmo
