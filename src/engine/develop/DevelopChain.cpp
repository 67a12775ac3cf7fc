/*
 * Turns a grade into a list of step records and runs that list over a picture. developChain
 * resolves cube names against the table and fills absent values with defaults; the free functions
 * then reach whichever record a variant holds through std::visit. Each record hands its stored
 * values to the matching filter, and render passes one step's output to the next. Cube pointers
 * lead into the caller's table, so that table must stay alive and unchanged from building until
 * rendering is done.
 */
#include "engine/develop/DevelopChain.h"

#include "engine/develop/DevelopFold.h"
#include "engine/develop/DevelopSteps.h"
#include "engine/develop/NoiseReduction.h"
#include "engine/develop/TemporalFilter.h"
#include "engine/develop/FramingApply.h"
#include "engine/develop/MaskApply.h"

#include <algorithm>

namespace kelmo::Engine {

// Copies what identifies the cube, so that a later comparison never has to follow cube_, which may
// dangle by then.
CubeRef::CubeRef(const Cube* cube) : cube_(cube) {
    if (!cube) return;
    transform_ = cube->transform;
    lattice_ = cube->data;
    dimension_ = cube->dimension;
}

// Neither owner_before the other means both weak pointers share one control block, or both are
// empty. Unlike comparing lock() results, this still tells two lattices apart after both have
// expired.
bool operator==(const CubeRef& a, const CubeRef& b) {
    if (!a || !b) return !a && !b;
    return a.transform_ == b.transform_ && a.dimension_ == b.dimension_ && !a.lattice_.owner_before(b.lattice_) &&
           !b.lattice_.owner_before(a.lattice_);
}

namespace steps {

// Written as a negated comparison so that a NaN strength also counts as neutral.
bool TemporalNoiseReduction::isNeutral() const { return !(strength > 0) || neighbours.empty(); }

pixel::Image TemporalNoiseReduction::apply(const pixel::Image& image) const {
    return TemporalStream::filter(image, neighbours, strength).value_or(image);
}

// The four-iterator std::equal also compares lengths, so two neighbours never equal three.
bool operator==(const TemporalNoiseReduction& a, const TemporalNoiseReduction& b) {
    return a.strength == b.strength &&
           std::equal(a.neighbours.begin(), a.neighbours.end(), b.neighbours.begin(), b.neighbours.end(),
                      [](const pixel::Image& x, const pixel::Image& y) { return x.isSameRecipe(y); });
}

pixel::Image CameraConversion::apply(const pixel::Image& image) const {
    return cube ? cube->apply(image, exposureOffset, sourceSpace) : image;
}

pixel::Image ExposureAndBalance::apply(const pixel::Image& image) const {
    return applyExposureAndBalance(image, exposure, warmth, tint);
}

pixel::Image SpatialNoiseReduction::apply(const pixel::Image& image) const {
    return spatialDenoise(image, reduction, retainedDetail);
}

pixel::Image HighlightsAndShadows::apply(const pixel::Image& image) const {
    return applyHighlightsAndShadows(image, highlights, shadows);
}

pixel::Image Contrast::apply(const pixel::Image& image) const { return applyContrast(image, amount); }

pixel::Image Saturation::apply(const pixel::Image& image) const { return applySaturation(image, color); }

pixel::Image LocalMasks::apply(const pixel::Image& image) const { return applyMasks(image, masks, frameTime); }

pixel::Image CropAndStraighten::apply(const pixel::Image& image) const {
    return crop ? applyFraming(image, *crop) : image;
}

// The last clause catches a look whose name was not found in the table, for instance an imported
// LUT that is no longer there.
bool Look::isNeutral() const { return mix <= 0 || name == "Clean" || (!isBuiltInLook(name) && !cube); }

pixel::Image Look::apply(const pixel::Image& image) const {
    return applyLook(image, name, mix, camera, cube.get());
}

// The conversion is dereferenced here, so the record must hold a cube that is still in its table.
pixel::Image FoldedConversion::apply(const pixel::Image& image) const {
    return applyFolded(image, *conversion.get(), sourceSpace, lattice);
}

}  // namespace steps

namespace {

const Cube* find(const CubeLibrary& cubes, const std::string& name) {
    const auto found = cubes.find(name);
    return found == cubes.end() ? nullptr : &found->second;
}

}  // namespace

// List order is execution order. A built-in look gets an empty CubeRef even if the table has a
// cube of that name.
DevelopChain developChain(const Grade& grade, const CubeLibrary& cubes, const std::vector<pixel::Image>& neighbours,
                          const std::optional<pixel::ColorSpace>& sourceSpace, double frameTime) {
    return {
        steps::TemporalNoiseReduction{neighbours, grade.temporalAmount.value_or(0)},
        // Only when the table holds a cube under exactly the grade's name; the log
        // exposure absent counts as 0.
        steps::CameraConversion{CubeRef(grade.camera ? find(cubes, *grade.camera) : nullptr),
                                grade.logExposure.value_or(0), sourceSpace},
        steps::ExposureAndBalance{grade.exposure, grade.warmth, grade.tint},
        // Retained detail absent counts as 50.
        steps::SpatialNoiseReduction{grade.reduction.value_or(0), grade.retainedDetail.value_or(50)},
        steps::HighlightsAndShadows{grade.highlights, grade.shadows},
        // A stored 0 is as good as absent.
        steps::Contrast{grade.contrastAmount.value_or(0)},
        steps::Saturation{grade.color},
        steps::LocalMasks{grade.masks.value_or(std::vector<LocalMask>{}), frameTime},
        // After the masks: they live in the coordinates of the uncropped picture.
        steps::CropAndStraighten{grade.crop},
        steps::Look{grade.look, grade.mix, grade.camera,
                    CubeRef(isBuiltInLook(grade.look) ? nullptr : find(cubes, grade.look))},
    };
}

bool isNeutral(const DevelopStep& step) {
    return std::visit([](const auto& s) { return s.isNeutral(); }, step);
}

bool mayFold(const DevelopStep& step) {
    return std::visit(
        [](const auto& s) {
            // Detected at compile time: a new record type stays out of folds until it declares
            // mayFold.
            if constexpr (requires { s.mayFold(); })
                return s.mayFold();
            else
                return false;
        },
        step);
}

pixel::Image applyStep(const DevelopStep& step, const pixel::Image& image) {
    return std::visit([&](const auto& s) { return s.apply(image); }, step);
}

// Must run before folding: an unused noise reduction between the conversion and contrast would
// otherwise end the foldable run. The remaining steps keep their order.
void dropNeutralSteps(DevelopChain& chain) { std::erase_if(chain, [](const DevelopStep& s) { return isNeutral(s); }); }

// Applies whatever the chain holds, without testing for neutral steps.
pixel::Image render(const DevelopChain& chain, const pixel::Image& image) {
    pixel::Image out = image;
    for (const DevelopStep& step : chain) out = applyStep(step, out);
    return out;
}

}  // namespace kelmo::Engine
