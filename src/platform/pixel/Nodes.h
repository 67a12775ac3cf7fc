#pragma once
// The node kinds behind Image's operations (internal to the pixel engine).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/pixel/Bitmap.h"
#include "platform/pixel/ColorSpace.h"
#include "platform/pixel/Node.h"
#include "platform/pixel/PixelOp.h"

namespace kelmo::pixel::detail {

// ---- Sources and generators ------------------------------------------------------

// Pixels in memory; extent (0, 0, width, height), buffer row 0 at the top.
class SourceNode final : public Node {
public:
    struct Layout {
        const std::byte* pixels;
        int width, height;
        std::ptrdiff_t rowBytes;
        PixelFormat format;
        bool premultiplyAtLoad;  // straight-alpha colour is premultiplied as it is read
        const float* lut;        // integer formats: code → value (normalised, maybe decoded)
        TransferCurve decoded;   // the curve `lut` decodes (linear for plain fractions)
    };
    SourceNode(std::shared_ptr<const void> owner, const Layout& layout);
    bool rowCapable() const override { return true; }
    bool cacheable() const override { return false; }
    void fetchRowInside(int x, int y, int n, const Planes& out) const override;
    NodePtr encodedIn(const TransferCurve& curve, const PixelOpPtr& encode) const override;
    // For the plain-copy path of the renderer.
    const Layout& layout() const { return layout_; }
    const std::shared_ptr<const void>& owner() const { return owner_; }

private:
    // Names the bytes of the run the walk fetches after the run at (x, y).
    void aheadOf(int x, int y) const;

    std::shared_ptr<const void> owner_;
    Layout layout_;
};

// Rows made by a function as they are asked for (Image::fromRows); alpha is 1.
class RowSourceNode final : public Node {
public:
    RowSourceNode(int width, int height, std::function<void(int, int, int, float*, float*, float*)> fill);
    bool rowCapable() const override { return true; }
    bool cacheable() const override { return false; }
    void fetchRowInside(int x, int y, int n, const Planes& out) const override;

private:
    int height_;
    std::function<void(int, int, int, float*, float*, float*)> fill_;
};

// The table from integer codes of `bits` bits to values decoded by `curve` (the
// fractions themselves for a linear curve), built once.
const float* codeTable(const TransferCurve& curve, int bits);

// One colour everywhere (premultiplied).
class ConstantNode final : public Node {
public:
    explicit ConstantNode(const std::array<float, 4>& premultiplied);
    bool rowCapable() const override { return true; }
    bool cacheable() const override { return false; }
    void fetchRowInside(int x, int y, int n, const Planes& out) const override;

private:
    std::array<float, 4> c_;
};

// Colour c0 inside radius r0, c1 outside r1, linear in the distance between.
class RadialGradientNode final : public Node {
public:
    RadialGradientNode(double cx, double cy, double r0, double r1, const std::array<float, 4>& c0,
                       const std::array<float, 4>& c1);
    bool rowCapable() const override { return true; }
    bool cacheable() const override { return false; }
    void fetchRowInside(int x, int y, int n, const Planes& out) const override;
    // The gradient's luminance with these weights, kept to 0…1, for pixels x..x+n−1 of
    // row y: what a luminance mask reads from it, in one plane.
    void luminanceRow(int x, int y, int n, const std::array<float, 3>& weights, float* out) const;

private:
    double cx_, cy_, r0_, r1_;
    std::array<float, 4> c0_, c1_;
};

// ---- Per-pixel chains -------------------------------------------------------------

// Appends `op` to a list of steps, fused with the steps before it for as long as
// neighbours combine; identities are dropped.
void appendFused(std::vector<PixelOpPtr>& list, const PixelOpPtr& op);

// Consecutive per-pixel steps run in one pass over each run of pixels.
class ColorChainNode final : public Node {
public:
    ColorChainNode(NodePtr input, std::vector<PixelOpPtr> ops, const IRect& extent, bool opaque);
    // A chain that continues `prefix` (a chain over the same input): `ops` are the
    // prefix's steps and then `tail`, fused across the join. When the prefix is itself
    // read elsewhere, the renderer runs `tail` over the prefix's pixels instead.
    ColorChainNode(NodePtr input, std::vector<PixelOpPtr> ops, const IRect& extent, bool opaque,
                   std::shared_ptr<const ColorChainNode> prefix, std::vector<PixelOpPtr> tail);
    bool rowCapable() const override { return input_->rowCapable(); }
    double footprint() const override { return input_->footprint(); }
    void fetchRowInside(int x, int y, int n, const Planes& out) const override;
    void renderInside(const Tile& tile) const override;
    bool streamsRows() const override { return true; }
    std::size_t inputCount() const override { return 1; }
    const Node* inputAt(std::size_t) const override { return input_.get(); }
    // A chain that ends in decoding that very curve gives its pixels from before.
    NodePtr encodedIn(const TransferCurve& curve, const PixelOpPtr& encode) const override;
    const NodePtr& input() const { return input_; }
    const std::vector<PixelOpPtr>& ops() const { return ops_; }
    const std::shared_ptr<const ColorChainNode>& prefix() const { return prefix_; }
    const std::vector<PixelOpPtr>& tail() const { return tail_; }
    // Prefix links behind this chain. A chain continues at most a few of them, so that
    // a long run of continued chains does not keep every earlier chain alive.
    int prefixDepth() const { return prefixDepth_; }
    static constexpr int kMaxPrefixDepth = 16;
    // Runs the steps over planes holding premultiplied colour.
    void run(const Planes& p, int n) const;

private:
    NodePtr input_;
    std::vector<PixelOpPtr> ops_;
    bool unpremultiply_;
    bool premultiply_;
    bool writesAlpha_;  // some step may change alpha
    std::shared_ptr<const ColorChainNode> prefix_;
    std::vector<PixelOpPtr> tail_;
    int prefixDepth_ = 0;
};

// The dissolve of `base` towards `target` by `amount` (0 < amount < 1) as one step
// that continues base's own chain, when target is base run through further per-pixel
// steps that leave alpha alone (a look below full strength); null otherwise. The step
// runs those steps on a copy of each run of pixels and mixes the two as the dissolve
// blend does.
PixelOpPtr mixedSteps(const Node& base, const Node& target, float amount);

// ---- Geometry ---------------------------------------------------------------------

class CropNode final : public Node {
public:
    CropNode(NodePtr input, const IRect& rect);
    bool rowCapable() const override { return input_->rowCapable(); }
    double footprint() const override { return input_->footprint(); }
    void fetchRowInside(int x, int y, int n, const Planes& out) const override;
    void renderInside(const Tile& tile) const override;
    bool streamsRows() const override { return true; }
    std::size_t inputCount() const override { return 1; }
    const Node* inputAt(std::size_t) const override { return input_.get(); }
    bool cacheable() const override { return input_->cacheable(); }
    const NodePtr& input() const { return input_; }

private:
    NodePtr input_;
};

// Translation by whole pixels: no resampling.
class OffsetNode final : public Node {
public:
    OffsetNode(NodePtr input, int dx, int dy);
    bool rowCapable() const override { return input_->rowCapable(); }
    double footprint() const override { return input_->footprint(); }
    void fetchRowInside(int x, int y, int n, const Planes& out) const override;
    void renderInside(const Tile& tile) const override;
    bool streamsRows() const override { return true; }
    std::size_t inputCount() const override { return 1; }
    const Node* inputAt(std::size_t) const override { return input_.get(); }
    IRect inputRegion(std::size_t, const IRect& rect) const override;
    bool cacheable() const override { return input_->cacheable(); }
    const NodePtr& input() const { return input_; }
    int dx() const { return dx_; }
    int dy() const { return dy_; }

private:
    NodePtr input_;
    int dx_, dy_;
};

// Edge pixels repeated outwards without end.
class ClampNode final : public Node {
public:
    explicit ClampNode(NodePtr input);
    bool rowCapable() const override { return input_->rowCapable(); }
    double footprint() const override { return input_->footprint(); }
    void fetchRowInside(int x, int y, int n, const Planes& out) const override;
    void renderInside(const Tile& tile) const override;
    bool streamsRows() const override { return true; }
    std::size_t inputCount() const override { return 1; }
    const Node* inputAt(std::size_t) const override { return input_.get(); }
    IRect inputRegion(std::size_t, const IRect& rect) const override;
    bool cacheable() const override { return input_->cacheable(); }

private:
    NodePtr input_;
};

enum class Filter { nearest, linear };

// Any affine map, sampled per output pixel (bilinear or nearest).
class AffineNode final : public Node {
public:
    AffineNode(NodePtr input, const Affine& transform, Filter filter);
    double footprint() const override;
    void renderInside(const Tile& tile) const override;
    std::size_t inputCount() const override { return 1; }
    const Node* inputAt(std::size_t) const override { return input_.get(); }
    IRect inputRegion(std::size_t, const IRect& rect) const override;

private:
    void renderPart(const Tile& tile) const;
    NodePtr input_;
    Affine forward_, inverse_;
    Filter filter_;
};

// Axis-aligned scale x' = sx·x + tx, y' = sy·y + ty (sx, sy > 0) through a separable
// Lanczos-3 filter widened by the scale factor when downsampling (anti-aliased).
// Taps outside the input's extent are left out and the rest renormalised, so edges
// are not darkened; an output pixel only partly covered by the exact transformed
// extent gets that coverage as its alpha weight.
class ScaleNode final : public Node {
public:
    ScaleNode(NodePtr input, double sx, double sy, double tx, double ty, const Rect& exactExtent);
    double footprint() const override;
    void renderInside(const Tile& tile) const override;
    std::size_t inputCount() const override { return 1; }
    const Node* inputAt(std::size_t) const override { return input_.get(); }
    IRect inputRegion(std::size_t, const IRect& rect) const override;

private:
    NodePtr input_;
    double sx_, sy_, tx_, ty_;
    Rect exact_;
};

// Integer box reduction: output pixel (i, j) is the mean of the input block
// [x0 + kx·i, x0 + kx·(i+1)) × [y0 + ky·j, …) of the input extent's origin (x0, y0).
class BoxReduceNode final : public Node {
public:
    BoxReduceNode(NodePtr input, int kx, int ky);
    double footprint() const override { return double(kx_) * ky_ * input_->footprint(); }
    void renderInside(const Tile& tile) const override;
    std::size_t inputCount() const override { return 1; }
    const Node* inputAt(std::size_t) const override { return input_.get(); }
    IRect inputRegion(std::size_t, const IRect& rect) const override;

private:
    NodePtr input_;
    int kx_, ky_;
};

// ---- Neighbourhood filters -------------------------------------------------------

class BlurNode final : public Node {
public:
    BlurNode(NodePtr input, double sigma);
    double footprint() const override { return input_->footprint(); }
    void renderInside(const Tile& tile) const override;
    std::size_t inputCount() const override { return 1; }
    const Node* inputAt(std::size_t) const override { return input_.get(); }
    IRect inputRegion(std::size_t, const IRect& rect) const override { return rect.outset(radius_, radius_); }

private:
    NodePtr input_;
    int radius_;
    std::vector<float> weights_;
};

class MedianNode final : public Node {
public:
    explicit MedianNode(NodePtr input);
    double footprint() const override { return input_->footprint(); }
    void renderInside(const Tile& tile) const override;
    std::size_t inputCount() const override { return 1; }
    const Node* inputAt(std::size_t) const override { return input_.get(); }
    IRect inputRegion(std::size_t, const IRect& rect) const override { return rect.outset(1, 1); }

private:
    NodePtr input_;
};

class ConvolutionNode final : public Node {
public:
    ConvolutionNode(NodePtr input, std::vector<float> weights, int size, const std::array<float, 4>& bias);
    double footprint() const override { return input_->footprint(); }
    void renderInside(const Tile& tile) const override;
    std::size_t inputCount() const override { return 1; }
    const Node* inputAt(std::size_t) const override { return input_.get(); }
    IRect inputRegion(std::size_t, const IRect& rect) const override { return rect.outset(size_ / 2, size_ / 2); }

private:
    NodePtr input_;
    std::vector<float> weights_;
    int size_;
    std::array<float, 4> bias_;
};

class NoiseReductionNode final : public Node {
public:
    NoiseReductionNode(NodePtr input, float level, float sharpness);
    double footprint() const override { return input_->footprint(); }
    void renderInside(const Tile& tile) const override;
    std::size_t inputCount() const override { return 1; }
    const Node* inputAt(std::size_t) const override { return input_.get(); }
    IRect inputRegion(std::size_t, const IRect& rect) const override { return rect.outset(2, 2); }

private:
    NodePtr input_;
    float level_, sharpness_;
};

// ---- Compositing -------------------------------------------------------------------

enum class Combine {
    sourceOver, multiply, screen, overlay, darken, lighten, addition, dissolve, maskLuminance, maskAlpha
};

// Combines `top` with `bottom`, weighted by `mask` for the two masked kinds.
class BlendNode final : public Node {
public:
    BlendNode(Combine kind, NodePtr top, NodePtr bottom, NodePtr mask, float amount);
    bool rowCapable() const override;
    double footprint() const override;
    void fetchRowInside(int x, int y, int n, const Planes& out) const override;
    void renderInside(const Tile& tile) const override;
    bool streamsRows() const override { return true; }
    std::size_t inputCount() const override { return mask_ ? 3 : 2; }
    const Node* inputAt(std::size_t i) const override { return i == 0 ? top_.get() : i == 1 ? bottom_.get() : mask_.get(); }

private:
    void combine(const Planes& top, const Planes& bottom, const Planes* mask, int n, const Planes& out) const;
    // Fetches the mask's run (or, for a luminance mask read from a radial gradient, its
    // weights alone) and combines.
    void combineMasked(int x, int y, int n, const Planes& top, const Planes& bottom, const Planes& mask,
                       const Planes& out) const;
    Combine kind_;
    NodePtr top_, bottom_, mask_;
    float amount_;
    bool rowCapable_ = false;
    // Set when the mask is a radial gradient (cropped to no less than this extent) read
    // for luminance: its weights are then made in one plane instead of four.
    const RadialGradientNode* gradientMask_ = nullptr;
};

class InputRuns;

// A caller's per-pixel step over several inputs; extent of the first, opaque where the
// combiner keeps the inputs' opacity.
class CombineNode final : public Node {
public:
    CombineNode(std::vector<NodePtr> inputs, PixelCombinerPtr combiner);
    bool rowCapable() const override;
    double footprint() const override;
    void fetchRowInside(int x, int y, int n, const Planes& out) const override;
    void renderInside(const Tile& tile) const override;
    bool streamsRows() const override { return true; }
    std::size_t inputCount() const override { return inputs_.size(); }
    const Node* inputAt(std::size_t i) const override { return inputs_[i].get(); }

private:
    void run(const InputRuns& in, int n, const Planes& out) const;
    std::vector<NodePtr> inputs_;
    PixelCombinerPtr combiner_;
    bool rowCapable_ = false;
};

// The mean of a rectangle of the input, as one pixel at (0, 0).
class AreaAverageNode final : public Node {
public:
    AreaAverageNode(NodePtr input, const IRect& area);
    void renderInside(const Tile& tile) const override;
    std::size_t inputCount() const override { return 1; }
    const Node* inputAt(std::size_t) const override { return input_.get(); }
    IRect inputRegion(std::size_t, const IRect&) const override { return area_; }

private:
    NodePtr input_;
    IRect area_;
};

}  // namespace kelmo::pixel::detail
