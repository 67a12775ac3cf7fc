#pragma once
// An immutable, cheap-to-copy handle to a lazy picture recipe. Building one (from a
// buffer, or by applying steps to another) does no pixel work; RenderContext computes
// pixels when asked, tile by tile. Pixels are premultiplied float RGBA in the extended
// linear sRGB working space; picture space has y growing upwards (see Geometry.h).
//
// Consecutive colour steps fuse into one chain (adjacent matrices combine, neutral
// steps vanish), so a develop chain rebuilt for every video frame costs a handful of
// small allocations.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/pixel/Bitmap.h"
#include "platform/pixel/ColorSpace.h"
#include "platform/pixel/Geometry.h"
#include "platform/pixel/PixelOp.h"

namespace kelmo::pixel {

namespace detail {
class Node;
}

// Straight (unpremultiplied) RGBA in the working space.
using Color = std::array<double, 4>;

enum class Sampling {
    nearest,
    linear,  // bilinear: the default
    // Bilinear with anti-aliasing when the transform shrinks the picture: separable
    // Lanczos-3 for axis-aligned scales, a box pre-reduction to within 2× for others.
    highQuality,
};

enum class BlendMode { normal, screen, multiply, overlay, lighten, darken, add };

class Image {
public:
    // The empty picture: empty extent, renders as transparent black.
    Image() = default;

    // ---- Sources ------------------------------------------------------------------
    // Pixels of `format`, `width` × `height`, rows `rowBytes` apart with the top row
    // first, kept alive by `owner` and read whenever the picture is rendered (so they
    // must not change). `space` is what the values are encoded in: they are decoded
    // to linear light and converted to the working space on the fly, and the picture
    // remembers `space` as its colour space. No space means the values already are
    // working-space values. The extent is (0, 0, width, height).
    static Image fromBuffer(std::shared_ptr<const void> owner, const void* pixels, int width, int height,
                            std::ptrdiff_t rowBytes, PixelFormat format, std::optional<ColorSpace> space,
                            Alpha alpha = Alpha::premultiplied);
    // Straight colour made a run of a row at a time as the picture is drawn, for a
    // source drawn once that need not be stored whole first: fill(x, y, n, r, g, b)
    // writes pixels x to x + n − 1 of row y (0 is the top row) into three planes,
    // values encoded in `space` as with fromBuffer; alpha is 1. It runs on the
    // drawing threads, any number at once, and may be asked for a run more than once
    // (it must give the same values). The extent is (0, 0, width, height).
    using RowFill = std::function<void(int x, int y, int n, float* r, float* g, float* b)>;
    static Image fromRows(int width, int height, std::optional<ColorSpace> space, RowFill fill);
    // The same over a bitmap's pixels (shared, not copied).
    static Image fromBitmap(const Bitmap& bitmap, std::optional<ColorSpace> space, Alpha alpha = Alpha::premultiplied);
    // One colour everywhere (infinite extent).
    static Image constant(const Color& color);
    // Transparent black everywhere (infinite extent).
    static Image clear();
    // CIRadialGradient: colour0 up to radius0 from `center`, colour1 from radius1 on,
    // linear in the distance between (measured from pixel centres). Infinite extent.
    static Image radialGradient(Point center, double radius0, double radius1, const Color& color0,
                                const Color& color1);
    // A `width` × `height` picture (extent at the origin) whose recipe `make` builds
    // the first time any part of it is drawn, on the thread that draws first; the
    // recipe is then kept for as long as the picture lives, so drawing tile after
    // tile builds it once. An empty recipe, or a `make` that throws, draws as
    // transparent black. The picture reports `space` as its colour space.
    static Image deferred(int width, int height, std::optional<ColorSpace> space, std::function<Image()> make);
    // A picture whose rows arrive from the top while it is drawn (RowArrival.h):
    // drawing waits for the rows it reads. The picture reports `space`.
    static Image streamed(std::shared_ptr<const class RowArrival> arrival, std::optional<ColorSpace> space);

    // ---- Facts ----------------------------------------------------------------------
    Rect extent() const;
    bool isEmpty() const;
    // The colour space the picture was linearised from, carried through every step.
    const std::optional<ColorSpace>& colorSpace() const { return space_; }
    Image withColorSpace(std::optional<ColorSpace> space) const;
    // The part of `input`'s extent that drawing `bounds` of this picture reads (empty
    // when it reads none of it), or none when `input` is not part of its recipe.
    std::optional<Rect> regionRead(const Image& input, const Rect& bounds) const;
    // True when both handles share one recipe (an operation returned its input).
    bool isSameRecipe(const Image& other) const { return node_ == other.node_; }

    // ---- Per-pixel steps ----------------------------------------------------------
    Image applying(const PixelOpPtr& op) const;
    Image applying(const std::vector<PixelOpPtr>& ops) const;
    // imageByColorMatching…: working space to `space` (code values of that space) and
    // back.
    Image convertedFromWorking(const ColorSpace& space) const;
    Image convertedToWorking(const ColorSpace& space) const;
    // Colour divided by alpha, stored as if premultiplied (imageByUnpremultiplyingAlpha).
    Image unpremultiplyingAlpha() const;
    // Alpha 1 inside `rect` with the stored colour kept, nothing outside; the extent
    // becomes `rect` (imageBySettingAlphaOneInExtent).
    Image settingAlphaOne(const Rect& rect) const;

    // ---- Geometry ---------------------------------------------------------------------
    // The pixels whose centres lie inside `rect` (edges rounded to whole pixels).
    Image cropped(const Rect& rect) const;
    // Edge pixels repeated outwards; the extent becomes infinite.
    Image clampedToExtent() const;
    // Translations by whole pixels and quarter turns or flips that land on the pixel
    // grid move pixels exactly; everything else is resampled. The extent is the
    // bounding box of the transformed extent, rounded outwards to whole pixels.
    Image transformed(const Affine& transform, Sampling sampling = Sampling::linear) const;
    Image translated(double dx, double dy) const { return transformed(Affine::translation(dx, dy)); }
    // transformed(scale(sx, sy), highQuality).
    Image scaled(double sx, double sy) const;
    // CILanczosScaleTransform: width × scale × aspectRatio, height × scale, through a
    // Lanczos-3 filter (anti-aliased when reducing).
    Image lanczosScaled(double scale, double aspectRatio = 1) const;
    // EXIF orientation 1–8 applied, extent moved to the origin.
    Image oriented(int exifOrientation) const;

    // ---- Neighbourhood filters --------------------------------------------------
    // CIGaussianBlur: `sigma` (the filter's radius) is the standard deviation in
    // pixels; the extent grows by ⌈3σ⌉ on every side. sigma ≤ 0 returns this image.
    Image blurred(double sigma) const;
    // CIMedianFilter: the median of each channel over the 3 × 3 neighbourhood.
    Image median() const;
    // CIConvolution: `weights` is size × size (odd), top row first; `bias` is added
    // to each of r, g, b, a. Premultiplied colour is convolved.
    Image convolved(const std::vector<float>& weights, int size, const Color& bias = {0, 0, 0, 0}) const;
    // CINoiseReduction: each pixel becomes the mean of its 5 × 5 neighbourhood
    // (binomial weights) over the neighbours whose luminance differs from it by less
    // than `noiseLevel` (weights falling linearly to 0 at that difference), so edges
    // are kept; then `sharpness` × (pixel − its 3 × 3 mean) is added back.
    Image noiseReduced(double noiseLevel, double sharpness) const;

    // ---- Compositing ------------------------------------------------------------------
    // Source-over: this picture over `background`. Extent: the union.
    Image composited(const Image& background) const;
    // CIScreenBlendMode, CIMultiplyBlendMode, CIOverlayBlendMode, CILightenBlendMode,
    // CIDarkenBlendMode, CIAdditionCompositing (plain sum, alpha included); `normal`
    // is source-over. This picture is the input image. Extent: the union.
    Image blended(BlendMode mode, const Image& background) const;
    // CIBlendWithMask: this picture where the mask's luminance (clamped to 0..1) is 1,
    // `background` where it is 0.
    Image blendedWithMask(const Image& background, const Image& mask) const;
    // CIBlendWithAlphaMask: the same, weighted by the mask's alpha.
    Image blendedWithAlphaMask(const Image& background, const Image& mask) const;
    // CIDissolveTransition: (1 − t)·this + t·target, t clamped to 0..1 (NaN counts
    // as 0). Returns this image at t ≤ 0 and the target at t ≥ 1.
    Image dissolved(const Image& target, double t) const;

    // A caller's per-pixel step over this picture and `others` (all read at the same
    // pixels; pixels outside a picture's extent read as transparent black). The
    // result has this picture's extent.
    Image combining(const std::vector<Image>& others, const PixelCombinerPtr& combiner) const;

    // ---- Reductions -----------------------------------------------------------------
    // CIAreaAverage: the mean of the (premultiplied) pixels of `rect`, pixels outside
    // the extent counting as transparent black, as a 1 × 1 picture at (0, 0).
    Image areaAverage(const Rect& rect) const;

    // Whether every pixel of the picture is known to be opaque (alpha exactly 1).
    bool isOpaque() const;

    // For the renderer.
    const std::shared_ptr<const detail::Node>& node() const { return node_; }
    Image(std::shared_ptr<const detail::Node> node, std::optional<ColorSpace> space)
        : node_(std::move(node)), space_(std::move(space)) {}

private:
    std::shared_ptr<const detail::Node> node_;
    std::optional<ColorSpace> space_;
};

}  // namespace kelmo::pixel
