#pragma once
// The develop chain as data: one immutable record per step saying what the step is
// (the values it was built from), kept apart from how it runs. Engine::develop builds
// the list from a grade, one record per step in the fixed order, runs its passes over
// it (neutral steps dropped; a camera conversion and the per-pixel steps after it
// folded into one lattice, DevelopFold.h) and then renders it onto the picture, each
// record adding its lazy operations in turn.
//
// Every record answers the passes' questions itself: whether it adds nothing for its
// values (then applying it returns the picture itself, and the pass drops it),
// whether it may join a fold (only the steps that read each pixel alone say so), and
// whether another record is the same step with the same values (the fold cache keys
// its lattices on the folded records).
#include "engine/cubes/Cube.h"
#include "engine/develop/Looks.h"
#include "platform/pixel/ColorSpace.h"
#include "platform/pixel/Image.h"
#include "records/Framing.h"
#include "records/Grade.h"
#include "records/LocalMask.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kelmo::Engine {

struct FoldedLattice;

// A cube a step reads. `get` points into the cube table the chain was built from, and
// is read only while the chain is built and rendered; two references are equal when
// they name the very same cube (the same lattice, or the same built-in conversion),
// which stays safe to compare after the cube is gone: the fold cache keeps the records
// of the steps it folded. A reloaded LUT is a new cube.
class CubeRef {
public:
    CubeRef() = default;
    explicit CubeRef(const Cube* cube);

    const Cube* get() const { return cube_; }
    const Cube* operator->() const { return cube_; }
    explicit operator bool() const { return cube_ != nullptr; }
    friend bool operator==(const CubeRef& a, const CubeRef& b);

private:
    const Cube* cube_ = nullptr;
    std::optional<CameraTransform> transform_;
    // Weak, so that a kept record neither keeps the lattice alive nor lets its
    // identity be reused while the record lives.
    std::weak_ptr<const CubeLattice> lattice_;
    int dimension_ = 0;
};

namespace steps {

// 1. Temporal noise reduction against the neighbouring frames (TemporalFilter.h).
// Neutral without neighbours or at a strength not above 0; neighbours of another size
// leave the frame as it is.
struct TemporalNoiseReduction {
    std::vector<pixel::Image> neighbours;
    double strength = 0;

    bool isNeutral() const;
    pixel::Image apply(const pixel::Image& image) const;
    // The same neighbours (the same recipes) at the same strength.
    friend bool operator==(const TemporalNoiseReduction& a, const TemporalNoiseReduction& b);
};

// 2. The camera conversion: the cube applied at an exposure offset in stops, reading
// the picture's values as encoded in `sourceSpace`. Neutral when the table lacks the
// cube the grade names.
struct CameraConversion {
    CubeRef cube;
    double exposureOffset = 0;
    std::optional<pixel::ColorSpace> sourceSpace;

    bool isNeutral() const { return !cube; }
    pixel::Image apply(const pixel::Image& image) const;
    friend bool operator==(const CameraConversion&, const CameraConversion&) = default;
};

// 3. Exposure and white balance as one diagonal colour matrix (DevelopSteps.h).
struct ExposureAndBalance {
    double exposure = 0;
    double warmth = 0;
    double tint = 0;

    bool isNeutral() const { return exposure == 0 && warmth == 0 && tint == 0; }
    bool mayFold() const { return true; }
    pixel::Image apply(const pixel::Image& image) const;
    friend bool operator==(const ExposureAndBalance&, const ExposureAndBalance&) = default;
};

// 4. Spatial noise reduction (NoiseReduction.h); neutral unless the reduction is above 0.
struct SpatialNoiseReduction {
    double reduction = 0;
    double retainedDetail = 50;

    bool isNeutral() const { return !(reduction > 0); }
    pixel::Image apply(const pixel::Image& image) const;
    friend bool operator==(const SpatialNoiseReduction&, const SpatialNoiseReduction&) = default;
};

// 5. The highlight-and-shadow tone curve.
struct HighlightsAndShadows {
    double highlights = 0;
    double shadows = 0;

    bool isNeutral() const { return highlights == 0 && shadows == 0; }
    bool mayFold() const { return true; }
    pixel::Image apply(const pixel::Image& image) const;
    friend bool operator==(const HighlightsAndShadows&, const HighlightsAndShadows&) = default;
};

// 6. Contrast about middle grey.
struct Contrast {
    double amount = 0;

    bool isNeutral() const { return amount == 0; }
    bool mayFold() const { return true; }
    pixel::Image apply(const pixel::Image& image) const;
    friend bool operator==(const Contrast&, const Contrast&) = default;
};

// 7. Saturation about Rec.709 luminance.
struct Saturation {
    double color = 0;

    bool isNeutral() const { return color == 0; }
    bool mayFold() const { return true; }
    pixel::Image apply(const pixel::Image& image) const;
    friend bool operator==(const Saturation&, const Saturation&) = default;
};

// 8. Local masks in list order at the frame's time in seconds (tracked masks follow
// their tracks).
struct LocalMasks {
    std::vector<LocalMask> masks;
    double frameTime = 0;

    bool isNeutral() const { return masks.empty(); }
    pixel::Image apply(const pixel::Image& image) const;
    friend bool operator==(const LocalMasks&, const LocalMasks&) = default;
};

// 9. Crop and straighten; neutral without a crop.
struct CropAndStraighten {
    std::optional<Framing> crop;

    bool isNeutral() const { return !crop; }
    pixel::Image apply(const pixel::Image& image) const;
    friend bool operator==(const CropAndStraighten&, const CropAndStraighten&) = default;
};

// 10. The look at its strength (Looks.h). `cube` is the table's cube under the look's
// name, none for a built-in look; `camera` is the grade's camera conversion, which
// decides how a cube look reads its values. Neutral exactly where the look returns the
// picture itself: no strength, "Clean", or a name that is neither built in nor in the
// table. A built-in conversion used as a look does not fold: its log decoding is far
// too curved for a lattice spanning the whole range to follow.
struct Look {
    std::string name = "Clean";
    double mix = 1;
    std::optional<std::string> camera;
    CubeRef cube;

    bool isNeutral() const;
    bool mayFold() const { return !(cube && cube->transform); }
    pixel::Image apply(const pixel::Image& image) const;
    friend bool operator==(const Look&, const Look&) = default;
};

// A camera conversion and the per-pixel steps after it, folded into one lattice: the
// picture encoded as the conversion reads it, looked up in `lattice` (DevelopFold.h).
struct FoldedConversion {
    CubeRef conversion;
    std::optional<pixel::ColorSpace> sourceSpace;
    std::shared_ptr<const FoldedLattice> lattice;

    bool isNeutral() const { return false; }
    pixel::Image apply(const pixel::Image& image) const;
    friend bool operator==(const FoldedConversion&, const FoldedConversion&) = default;
};

}  // namespace steps

using DevelopStep =
    std::variant<steps::TemporalNoiseReduction, steps::CameraConversion, steps::ExposureAndBalance,
                 steps::SpatialNoiseReduction, steps::HighlightsAndShadows, steps::Contrast, steps::Saturation,
                 steps::LocalMasks, steps::CropAndStraighten, steps::Look, steps::FoldedConversion>;
using DevelopChain = std::vector<DevelopStep>;

// Every step of the grade in chain order, neutral ones included. `neighbours` are
// the clip frames around the picture (empty for stills), `sourceSpace` the space the
// camera conversion reads the picture's values in, `frameTime` the frame's time in its
// clip in seconds.
DevelopChain developChain(const Grade& grade, const CubeLibrary& cubes, const std::vector<pixel::Image>& neighbours,
                          const std::optional<pixel::ColorSpace>& sourceSpace, double frameTime);

bool isNeutral(const DevelopStep& step);
// False for every step that does not say it may.
bool mayFold(const DevelopStep& step);
pixel::Image applyStep(const DevelopStep& step, const pixel::Image& image);

// The pass that drops every step that adds nothing.
void dropNeutralSteps(DevelopChain& chain);

// The steps in order onto `image`: a lazy recipe; `image` itself when there are none.
pixel::Image render(const DevelopChain& chain, const pixel::Image& image);

}  // namespace kelmo::Engine
