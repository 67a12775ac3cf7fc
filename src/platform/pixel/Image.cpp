#include "platform/pixel/Image.h"

#include <cmath>
#include <map>
#include <mutex>

#include "platform/pixel/ColorOps.h"
#include "platform/pixel/LanczosTaps.h"
#include "platform/pixel/Nodes.h"
#include "platform/pixel/Schedule.h"

namespace kelmo::pixel {

using namespace detail;

namespace {

NodePtr emptyNode() {
    static const NodePtr node = std::make_shared<ConstantNode>(std::array<float, 4>{0, 0, 0, 0});
    return node;
}

std::array<float, 4> premultiplied(const Color& c) {
    return {float(c[0] * c[3]), float(c[1] * c[3]), float(c[2] * c[3]), float(c[3])};
}

}  // namespace

const float* detail::codeTable(const TransferCurve& curve, int bits) {
    static std::mutex mutex;
    // Never destroyed: a decode running on a thread of its own may still make pictures
    // while the program exits.
    static auto& tables = *new std::map<std::tuple<int, double, int>, std::vector<float>>;
    std::lock_guard lock(mutex);
    auto& table = tables[{int(curve.kind), curve.gamma, bits}];
    if (table.empty()) {
        const int count = 1 << bits;
        const double max = count - 1;
        table.resize(std::size_t(count));
        for (int i = 0; i < count; ++i) table[std::size_t(i)] = float(curve.decode(i / max));
    }
    return table.data();
}

namespace {

bool isIntegerFormat(PixelFormat f) {
    return f != PixelFormat::RGBAh && f != PixelFormat::RGBAf && f != PixelFormat::RGBf;
}

int bitsOf(PixelFormat f) { return f == PixelFormat::RGBA16 || f == PixelFormat::RGB16 ? 16 : 8; }

bool isWholeNumber(double v) { return std::isfinite(v) && v == std::floor(v) && std::fabs(v) < IRect::kLimit / 2; }

// Transforms that map pixel centres onto pixel centres: quarter turns and flips by
// whole-pixel offsets.
bool landsOnGrid(const Affine& t) {
    auto unit = [](double v) { return v == 0 || v == 1 || v == -1; };
    return unit(t.a) && unit(t.b) && unit(t.c) && unit(t.d) && std::fabs(t.determinant()) == 1 &&
           isWholeNumber(t.tx) && isWholeNumber(t.ty);
}

}  // namespace

// ---- Sources --------------------------------------------------------------------

namespace {

// A source's values, encoded in its colour space, decoded to working-space light
// (the curve left out when the source decoded it as it loaded).
Image decodedToWorking(const Image& source, bool decodedAtLoad) {
    const std::optional<ColorSpace>& space = source.colorSpace();
    if (!space || space->isWorkingSpace()) return source;
    std::vector<PixelOpPtr> steps;
    if (!decodedAtLoad && !space->transfer().isLinear()) steps.push_back(ops::transferDecode(space->transfer()));
    if (!space->hasWorkingPrimaries()) steps.push_back(ops::linearMatrix(space->toWorking()));
    return source.applying(steps);
}

}  // namespace

Image Image::fromBuffer(std::shared_ptr<const void> owner, const void* pixels, int width, int height,
                        std::ptrdiff_t rowBytes, PixelFormat format, std::optional<ColorSpace> space, Alpha alpha) {
    if (!pixels || width <= 0 || height <= 0) return Image();
    const bool alphaChannel = hasAlpha(format);
    const bool straight = alphaChannel && alpha == Alpha::straight;
    const TransferCurve curve = space ? space->transfer() : TransferCurve{};
    SourceNode::Layout layout{static_cast<const std::byte*>(pixels), width, height, rowBytes, format, straight,
                              nullptr};
    // Integer codes decode through a table when the colour is stored straight (or
    // there is no alpha); premultiplied non-linear codes must be divided by alpha
    // first, so they load as plain fractions and decode in the chain.
    bool decodedAtLoad = false;
    if (isIntegerFormat(format)) {
        if (!alphaChannel || straight) {
            layout.lut = codeTable(curve, bitsOf(format));
            layout.decoded = curve;
            decodedAtLoad = true;
        } else {
            layout.lut = codeTable(TransferCurve{}, bitsOf(format));
        }
    }
    return decodedToWorking(Image(std::make_shared<SourceNode>(std::move(owner), layout), space), decodedAtLoad);
}

Image Image::fromRows(int width, int height, std::optional<ColorSpace> space, RowFill fill) {
    if (width <= 0 || height <= 0 || !fill) return Image();
    return decodedToWorking(Image(std::make_shared<RowSourceNode>(width, height, std::move(fill)), std::move(space)),
                            false);
}

Image Image::fromBitmap(const Bitmap& bitmap, std::optional<ColorSpace> space, Alpha alpha) {
    if (bitmap.empty()) return Image();
    return fromBuffer(bitmap.storage(), bitmap.data(), bitmap.width(), bitmap.height(), bitmap.rowBytes(),
                      bitmap.format(), std::move(space), alpha);
}

Image Image::constant(const Color& color) {
    return Image(std::make_shared<ConstantNode>(premultiplied(color)), std::nullopt);
}

Image Image::clear() { return constant({0, 0, 0, 0}); }

Image Image::radialGradient(Point center, double radius0, double radius1, const Color& color0, const Color& color1) {
    return Image(std::make_shared<RadialGradientNode>(center.x, center.y, radius0, radius1, premultiplied(color0),
                                                      premultiplied(color1)),
                 std::nullopt);
}

// ---- Facts --------------------------------------------------------------------------

Rect Image::extent() const { return node_ ? node_->extent().toRect() : Rect{}; }

std::optional<Rect> Image::regionRead(const Image& input, const Rect& bounds) const {
    if (!node_ || !input.node_) return std::nullopt;
    const std::optional<detail::IRect> region =
        detail::Schedule(*node_).regionOf(*input.node_, detail::IRect::rounded(bounds));
    if (!region) return std::nullopt;
    return region->empty() ? Rect{} : region->toRect();
}

bool Image::isOpaque() const { return node_ && node_->opaque(); }
bool Image::isEmpty() const { return !node_ || node_->extent().empty(); }
Image Image::withColorSpace(std::optional<ColorSpace> space) const { return Image(node_, std::move(space)); }

// ---- Per-pixel steps ------------------------------------------------------------

Image Image::applying(const PixelOpPtr& op) const { return applying(std::vector<PixelOpPtr>{op}); }

Image Image::applying(const std::vector<PixelOpPtr>& steps) const {
    if (isEmpty()) return *this;
    // Colour steps commute with crops: a step after a crop of a chain joins the chain
    // under the crop, so both run in one pass.
    if (auto* crop = dynamic_cast<const CropNode*>(node_.get())) {
        if (dynamic_cast<const ColorChainNode*>(crop->input().get())) {
            const Image inner = Image(crop->input(), space_).applying(steps);
            if (inner.isSameRecipe(Image(crop->input(), space_))) return *this;
            return Image(std::make_shared<CropNode>(inner.node_, node_->extent()), space_);
        }
    }
    // Continue an existing chain rather than stacking a second one on it. The new chain
    // remembers the one it continues and its own steps, so that when both are read the
    // renderer can run only the new steps over the shared chain's pixels.
    NodePtr input = node_;
    std::vector<PixelOpPtr> list, tail;
    IRect extent = node_->extent();
    std::shared_ptr<const ColorChainNode> prefix;
    if (auto* chain = dynamic_cast<const ColorChainNode*>(node_.get())) {
        input = chain->input();
        list = chain->ops();
        prefix = std::static_pointer_cast<const ColorChainNode>(node_);
    }
    bool changed = false;
    for (const PixelOpPtr& op : steps) {
        if (!op || op->isIdentity()) continue;
        changed = true;
        appendFused(list, op);
        if (prefix) appendFused(tail, op);
    }
    if (!changed) return *this;
    // The first step encodes in a curve the input can give its pixels in for less
    // (integer codes decoded through a source's table): the input gives them, the
    // encoding goes (a lookup it led stays, in its form for any codes).
    if (const ops::LeadingEncoding lead = !list.empty() && !prefix ? ops::leadingEncoding(list.front())
                                                                    : ops::LeadingEncoding{};
        lead.curve)
        if (NodePtr encoded = input->encodedIn(*lead.curve, lead.encoding)) {
            input = std::move(encoded);
            if (lead.rest)
                list.front() = lead.rest;
            else
                list.erase(list.begin());
        }
    if (list.empty()) {
        // Everything cancelled: the chain's input, cut to the chain's extent.
        if (input->extent() == extent) return Image(input, space_);
        return Image(std::make_shared<CropNode>(input, extent), space_);
    }
    // Opaque when the input is and no step writes alpha, or the last step that writes
    // alpha makes it 1.
    bool opaque = input->opaque() && input->extent().contains(extent);
    for (const PixelOpPtr& op : list)
        if (op->writesAlpha()) opaque = op->makesOpaque();
    if (prefix && !tail.empty())
        return Image(std::make_shared<ColorChainNode>(input, std::move(list), extent, opaque, std::move(prefix),
                                                      std::move(tail)),
                     space_);
    return Image(std::make_shared<ColorChainNode>(input, std::move(list), extent, opaque), space_);
}

Image Image::convertedFromWorking(const ColorSpace& space) const { return applying(ops::convertFromWorking(space)); }
Image Image::convertedToWorking(const ColorSpace& space) const { return applying(ops::convertToWorking(space)); }

Image Image::unpremultiplyingAlpha() const {
    if (isEmpty() || node_->opaque()) return *this;
    return applying(ops::unpremultiplyStored());
}

Image Image::settingAlphaOne(const Rect& rect) const {
    const IRect r = IRect::rounded(rect);
    if (!node_ || r.empty()) return Image();
    NodePtr input = node_;
    std::vector<PixelOpPtr> list;
    if (auto* chain = dynamic_cast<const ColorChainNode*>(node_.get())) {
        // Only when the chain covers the new extent can its steps run out there too.
        if (chain->extent().contains(r)) {
            input = chain->input();
            list = chain->ops();
            list.push_back(ops::alphaOne());
            return Image(std::make_shared<ColorChainNode>(input, std::move(list), r, true,
                                                          std::static_pointer_cast<const ColorChainNode>(node_),
                                                          std::vector<PixelOpPtr>{ops::alphaOne()}),
                         space_);
        }
    }
    list.push_back(ops::alphaOne());
    return Image(std::make_shared<ColorChainNode>(input, std::move(list), r, true), space_);
}

// ---- Geometry -------------------------------------------------------------------------

Image Image::cropped(const Rect& rect) const {
    if (isEmpty()) return *this;
    const IRect r = IRect::rounded(rect);
    const IRect& e = node_->extent();
    if (r.contains(e)) return *this;
    if (r.intersect(e).empty()) return Image(nullptr, space_);
    // Cropping a crop keeps one node.
    if (auto* crop = dynamic_cast<const CropNode*>(node_.get()))
        return Image(std::make_shared<CropNode>(crop->input(), r.intersect(e)), space_);
    return Image(std::make_shared<CropNode>(node_, r), space_);
}

Image Image::clampedToExtent() const {
    if (isEmpty() || node_->extent().isInfinite()) return *this;
    return Image(std::make_shared<ClampNode>(node_), space_);
}

Image Image::transformed(const Affine& t, Sampling sampling) const {
    if (isEmpty() || t.isIdentity()) return *this;
    const double det = t.determinant();
    if (!(std::isfinite(det) && det != 0 && std::isfinite(t.tx) && std::isfinite(t.ty))) return Image(nullptr, space_);
    const IRect& e = node_->extent();
    // Whole-pixel translations: exact, and still row-capable.
    if (t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1 && isWholeNumber(t.tx) && isWholeNumber(t.ty)) {
        int dx = int(t.tx), dy = int(t.ty);
        if (auto* off = dynamic_cast<const OffsetNode*>(node_.get()))
            return Image(std::make_shared<OffsetNode>(off->input(), off->dx() + dx, off->dy() + dy), space_);
        return Image(std::make_shared<OffsetNode>(node_, dx, dy), space_);
    }
    if (landsOnGrid(t)) return Image(std::make_shared<AffineNode>(node_, t, Filter::nearest), space_);
    if (sampling == Sampling::nearest) return Image(std::make_shared<AffineNode>(node_, t, Filter::nearest), space_);

    const bool shrinks = std::fabs(det) < 1 || std::hypot(t.a, t.b) < 1 || std::hypot(t.c, t.d) < 1;
    if (sampling == Sampling::highQuality && shrinks && !e.isInfinite()) {
        if (t.b == 0 && t.c == 0 && t.a > 0 && t.d > 0) {
            // Axis-aligned: separable Lanczos, after an exact box reduction when the
            // factor is large so the filter stays short.
            const int kx = lanczosBoxFactor(t.a);
            const int ky = lanczosBoxFactor(t.d);
            const Rect exact = t.apply(e.toRect());
            NodePtr input = node_;
            double sx = t.a, sy = t.d, tx = t.tx, ty = t.ty;
            if (kx > 1 || ky > 1) {
                input = std::make_shared<BoxReduceNode>(node_, kx, ky);
                // Box space x' = (x − x0)/kx, so x = kx·x' + x0.
                tx += sx * e.x0;
                ty += sy * e.y0;
                sx *= kx;
                sy *= ky;
            }
            return Image(std::make_shared<ScaleNode>(input, sx, sy, tx, ty, exact), space_);
        }
        // Rotations and shears: reduce by a whole factor to within 2× of the target
        // size, then sample bilinearly.
        const double scale = std::sqrt(std::fabs(det));
        const int k = scale < 0.5 ? int(std::floor(1 / scale)) : 1;
        if (k > 1) {
            NodePtr reduced = std::make_shared<BoxReduceNode>(node_, k, k);
            const Affine fromReduced = Affine{double(k), 0, 0, double(k), double(e.x0), double(e.y0)}.concatenating(t);
            return Image(std::make_shared<AffineNode>(reduced, fromReduced, Filter::linear), space_);
        }
    }
    return Image(std::make_shared<AffineNode>(node_, t, Filter::linear), space_);
}

Image Image::scaled(double sx, double sy) const { return transformed(Affine::scale(sx, sy), Sampling::highQuality); }

Image Image::lanczosScaled(double scale, double aspectRatio) const {
    const double sx = scale * aspectRatio, sy = scale;
    if (isEmpty() || !(sx > 0 && sy > 0 && std::isfinite(sx) && std::isfinite(sy))) return isEmpty() ? *this : Image();
    if (sx == 1 && sy == 1) return *this;
    const IRect& e = node_->extent();
    if (e.isInfinite()) return transformed(Affine::scale(sx, sy), Sampling::linear);
    if (sx < 1 && sy < 1) return transformed(Affine::scale(sx, sy), Sampling::highQuality);
    const Rect exact = Affine::scale(sx, sy).apply(e.toRect());
    return Image(std::make_shared<ScaleNode>(node_, sx, sy, 0, 0, exact), space_);
}

Image Image::oriented(int o) const {
    if (isEmpty() || o <= 1 || o > 8) return *this;
    // Orientation in the EXIF sense (row 0 at the top): flips and quarter turns,
    // expressed in y-up picture space.
    Affine t;
    switch (o) {
    case 2: t = {-1, 0, 0, 1, 0, 0}; break;   // mirrored horizontally
    case 3: t = {-1, 0, 0, -1, 0, 0}; break;  // half turn
    case 4: t = {1, 0, 0, -1, 0, 0}; break;   // mirrored vertically
    case 5: t = {0, -1, -1, 0, 0, 0}; break;  // transposed
    case 6: t = {0, -1, 1, 0, 0, 0}; break;   // a quarter turn clockwise to display
    case 7: t = {0, 1, 1, 0, 0, 0}; break;    // transversed
    case 8: t = {0, 1, -1, 0, 0, 0}; break;   // a quarter turn counter-clockwise
    }
    Image turned = transformed(t);
    const Rect r = turned.extent();
    return turned.transformed(Affine::translation(-r.x, -r.y));
}

// ---- Neighbourhood filters --------------------------------------------------------

Image Image::blurred(double sigma) const {
    if (isEmpty() || !(sigma > 0) || !std::isfinite(sigma)) return *this;
    return Image(std::make_shared<BlurNode>(node_, sigma), space_);
}

Image Image::median() const {
    if (isEmpty()) return *this;
    return Image(std::make_shared<MedianNode>(node_), space_);
}

Image Image::convolved(const std::vector<float>& weights, int size, const Color& bias) const {
    if (isEmpty() || size < 1 || size % 2 == 0 || weights.size() != std::size_t(size) * std::size_t(size)) return *this;
    return Image(std::make_shared<ConvolutionNode>(node_, weights, size,
                                                   std::array<float, 4>{float(bias[0]), float(bias[1]),
                                                                        float(bias[2]), float(bias[3])}),
                 space_);
}

Image Image::noiseReduced(double noiseLevel, double sharpness) const {
    if (isEmpty()) return *this;
    const float level = std::isfinite(noiseLevel) ? float(std::max(0.0, noiseLevel)) : 0.0f;
    const float sharp = std::isfinite(sharpness) ? float(sharpness) : 0.0f;
    if (level == 0 && sharp == 0) return *this;
    return Image(std::make_shared<NoiseReductionNode>(node_, level, sharp), space_);
}

// ---- Compositing ----------------------------------------------------------------------

namespace {
NodePtr orEmpty(const Image& i) { return i.node() ? i.node() : emptyNode(); }
}  // namespace

Image Image::composited(const Image& background) const { return blended(BlendMode::normal, background); }

Image Image::blended(BlendMode mode, const Image& background) const {
    static constexpr Combine kinds[] = {Combine::sourceOver, Combine::screen,  Combine::multiply, Combine::overlay,
                                        Combine::lighten,    Combine::darken,  Combine::addition};
    if (isEmpty() && mode == BlendMode::normal) return background;
    if (background.isEmpty() && mode == BlendMode::normal) return *this;
    return Image(std::make_shared<BlendNode>(kinds[int(mode)], orEmpty(*this), orEmpty(background), nullptr, 0.0f),
                 space_ ? space_ : background.space_);
}

Image Image::blendedWithMask(const Image& background, const Image& mask) const {
    return Image(std::make_shared<BlendNode>(Combine::maskLuminance, orEmpty(*this), orEmpty(background),
                                             orEmpty(mask), 0.0f),
                 space_ ? space_ : background.space_);
}

Image Image::blendedWithAlphaMask(const Image& background, const Image& mask) const {
    return Image(std::make_shared<BlendNode>(Combine::maskAlpha, orEmpty(*this), orEmpty(background), orEmpty(mask),
                                             0.0f),
                 space_ ? space_ : background.space_);
}

Image Image::dissolved(const Image& target, double t) const {
    if (!(t > 0)) return *this;  // NaN too
    if (t >= 1) return target;
    // A target that only runs further steps over this picture mixes within one chain.
    if (node_ && target.node_)
        if (PixelOpPtr mixed = mixedSteps(*node_, *target.node_, float(t))) return applying(mixed);
    return Image(std::make_shared<BlendNode>(Combine::dissolve, orEmpty(target), orEmpty(*this), nullptr, float(t)),
                 space_);
}

Image Image::combining(const std::vector<Image>& others, const PixelCombinerPtr& combiner) const {
    if (isEmpty() || !combiner) return *this;
    std::vector<NodePtr> inputs{node_};
    for (const Image& other : others) inputs.push_back(orEmpty(other));
    return Image(std::make_shared<CombineNode>(std::move(inputs), combiner), space_);
}

Image Image::areaAverage(const Rect& rect) const {
    const IRect r = IRect::rounded(rect);
    if (r.empty() || r.isInfinite()) return Image(nullptr, space_);
    return Image(std::make_shared<AreaAverageNode>(orEmpty(*this), r), space_);
}

}  // namespace kelmo::pixel
