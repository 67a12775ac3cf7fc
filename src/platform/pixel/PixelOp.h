#pragma once
// A per-pixel colour step: immutable data plus the loop that applies it to a span of
// pixels. The renderer gathers consecutive steps into one pass: it loads a short run
// of pixels (a few hundred) into four planes, runs every step over them in turn while
// they sit in the first-level cache, and stores them once. Steps never see a whole
// picture and never allocate.
//
// A new kind of step (a colour cube, a curve) subclasses PixelOp and implements
// apply(); `Image::applying` then fuses it with its neighbours.
#include <cstddef>
#include <memory>

namespace kelmo::pixel {

// One run of pixels in planar form. Colour is unpremultiplied (straight) and in the
// extended linear sRGB working space unless a preceding step converted it: values
// below 0 and above 1 are ordinary and must keep their meaning. The four planes never
// overlap; each holds `count` floats.
struct PixelSpan {
    float* r;
    float* g;
    float* b;
    float* a;
    std::size_t count;
};

class PixelOp;
using PixelOpPtr = std::shared_ptr<const PixelOp>;

class PixelOp {
public:
    virtual ~PixelOp() = default;

    // Transforms the pixels in place. Called from many threads at once, so it must
    // not change the step.
    virtual void apply(const PixelSpan& pixels) const = 0;
    // Writes the result of `from` to the colour planes of `to` (same count, planes of
    // their own; alpha is from's), leaving `from` as it was, and answers true; or
    // answers false, having done nothing, for a step that only works in place. Saves a
    // copy where the pixels before the step are still needed.
    virtual bool applyInto(const PixelSpan& from, const PixelSpan& to) const {
        (void)from, (void)to;
        return false;
    }

    // A step that changes nothing is dropped when the chain is built.
    virtual bool isIdentity() const { return false; }
    // Whether the step may change alpha. A chain whose steps leave alpha alone keeps
    // an opaque picture opaque and skips the premultiply/unpremultiply work.
    virtual bool writesAlpha() const { return false; }
    // Whether every output alpha is 1 (a step that makes the picture opaque).
    virtual bool makesOpaque() const { return false; }
    // A single step equal to this step followed by `next`, or null when the two do not
    // combine. A combined step may itself be an identity (a curve and its inverse).
    virtual PixelOpPtr fusedWith(const PixelOp& next) const {
        (void)next;
        return nullptr;
    }
    // The same step for colour known to lie in 0..1 in every channel (none below,
    // above or not a number), as an encoding for a lookup leaves it, where knowing that
    // saves work (a lookup's clamp); null where it saves nothing. The chain runs it in
    // that form after such an encoding.
    virtual PixelOpPtr withUnitInput() const { return nullptr; }
};

// A per-pixel step over several pictures at once (a temporal filter over neighbouring
// frames, say): reads one run of each input and writes the output run. Inputs and
// output are straight colour in planar form, as for PixelOp, unless the combiner asks
// for premultiplied colour; `inputs[k]` is the run of input k at the same pixels, and
// `out` never shares memory with an input. Called from many threads at once.
class PixelCombiner {
public:
    virtual ~PixelCombiner() = default;
    virtual void apply(const PixelSpan* inputs, std::size_t inputCount, const PixelSpan& out) const = 0;

    // Whether the runs hold premultiplied colour instead (in and out): for a mix of
    // pictures, in which a transparent pixel must weigh nothing in the colour either.
    virtual bool premultiplied() const { return false; }
    // Whether the output is opaque wherever every input is (a mix of the inputs'
    // pixels whose weights sum to 1, say), so that the steps after it may treat an
    // opaque result as opaque.
    virtual bool keepsOpacity() const { return false; }
};

using PixelCombinerPtr = std::shared_ptr<const PixelCombiner>;

}  // namespace kelmo::pixel
