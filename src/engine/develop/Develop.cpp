#include "engine/develop/Develop.h"

#include "engine/develop/TemporalFilter.h"
#include "engine/develop/DevelopFold.h"
#include "engine/develop/DevelopSteps.h"
#include "engine/develop/Looks.h"
#include "framing/FramingApply.h"
#include "framing/MaskApply.h"
#include "engine/develop/NoiseReduction.h"


namespace kelmo::Engine {

namespace {

// "Differs from 0" is true for every value that does not compare equal to 0, NaN
// included: only a true zero (or −0) is neutral.
bool differsFromZero(double value) { return !(value == 0); }

bool isAboveZero(const std::optional<double>& value) { return value && *value > 0; }

// The steps after the camera conversion, in chain order.
enum Step : int { balance, denoise, tones, contrast, saturation, masks, framing, look, stepCount };

// Whether a step adds anything for this grade. The look always runs: it returns the
// picture itself when it has nothing to do.
bool runs(int step, const Grade& grade) {
    switch (step) {
        case balance: return differsFromZero(grade.warmth) || differsFromZero(grade.tint) || differsFromZero(grade.exposure);
        case denoise: return isAboveZero(grade.reduction);
        case tones: return differsFromZero(grade.highlights) || differsFromZero(grade.shadows);
        case contrast: return grade.contrastAmount && differsFromZero(*grade.contrastAmount);
        case saturation: return differsFromZero(grade.color);
        case masks: return grade.masks && !grade.masks->empty();
        case framing: return grade.crop.has_value();
        default: return true;
    }
}

// Steps that read each pixel alone, so that they can join a fold.
bool isPerPixel(int step) { return step != denoise && step != masks && step != framing; }

pixel::Image run(int step, const pixel::Image& image, const Grade& grade, const CubeLibrary& cubes, double frameTime) {
    switch (step) {
        // Exposure and white balance as one colour matrix.
        case balance: return applyExposureAndBalance(image, grade.exposure, grade.warmth, grade.tint);
        // Retained detail absent counts as 50.
        case denoise: return spatialDenoise(image, *grade.reduction, grade.retainedDetail.value_or(50));
        case tones: return applyHighlightsAndShadows(image, grade.highlights, grade.shadows);
        case contrast: return applyContrast(image, *grade.contrastAmount);
        case saturation: return applySaturation(image, grade.color);
        // At the frame time, in list order; a tracked mask follows its track and fades
        // where the track does not reach.
        case masks: return applyMasks(image, *grade.masks, frameTime);
        // Masks ran before it: they live in the coordinates of the uncropped picture.
        case framing: return applyFraming(image, *grade.crop);
        // Returns the picture itself for "Clean" or no strength.
        default: return applyLook(image, grade, cubes);
    }
}

// The look's cube when the look is one the table holds and that changes anything.
const Cube* lookCube(const Grade& grade, const CubeLibrary& cubes) {
    if (grade.mix <= 0 || grade.look == "Clean" || isBuiltInLook(grade.look)) return nullptr;
    const auto found = cubes.find(grade.look);
    return found == cubes.end() ? nullptr : &found->second;
}

// Steps that may join a fold: those that read each pixel alone, except a built-in
// conversion used as a look, whose log decoding is far too curved for a lattice
// spanning the whole range to follow.
bool foldable(int step, const Grade& grade, const CubeLibrary& cubes) {
    if (!isPerPixel(step)) return false;
    if (step != look) return true;
    const Cube* cube = lookCube(grade, cubes);
    return !(cube && cube->transform);
}

bool lookChanges(const Grade& grade, const CubeLibrary& cubes) {
    return grade.mix > 0 && grade.look != "Clean" && (isBuiltInLook(grade.look) || lookCube(grade, cubes));
}

// The grade with only the fields that steps before `end` read after the conversion
// (the look also reads the camera title); everything else neutral.
Grade foldedFields(const Grade& grade, int end) {
    Grade kept;
    kept.camera = grade.camera;
    kept.exposure = grade.exposure;
    kept.warmth = grade.warmth;
    kept.tint = grade.tint;
    if (end > tones) kept.highlights = grade.highlights, kept.shadows = grade.shadows;
    if (end > contrast) kept.contrastAmount = grade.contrastAmount;
    if (end > saturation) kept.color = grade.color;
    if (end > look) kept.look = grade.look, kept.mix = grade.mix;
    return kept;
}

// An infinite picture (a constant colour) tells nothing of the work it will take and
// counts as none.
double pixelCount(const pixel::Image& image) {
    const pixel::Rect extent = image.extent();
    if (extent.isInfinite() || extent.isEmpty()) return 0;
    return extent.width * extent.height;
}

}  // namespace

pixel::Image develop(const pixel::Image& image, const Grade& grade, const CubeLibrary& cubes,
                     const std::vector<pixel::Image>& neighbours,
                     const std::optional<pixel::ColorSpace>& sourceColorSpace, double frameTime, Folding folding,
                     DevelopReport* report) {
    pixel::Image out = image;
    if (report) *report = {};

    // 1. Temporal noise reduction. A filter that cannot run (neighbours of another
    // size) leaves the frame as it is.
    if (isAboveZero(grade.temporalAmount) && !neighbours.empty()) {
        if (auto filtered = TemporalStream::filter(out, neighbours, *grade.temporalAmount)) out = *filtered;
    }

    // 2. Camera conversion, only when the table holds the named cube.
    int next = balance;
    if (grade.camera) {
        if (auto found = cubes.find(*grade.camera); found != cubes.end()) {
            const Cube& conversion = found->second;
            // The decoded picture's own space stands in when the caller knows none.
            const std::optional<pixel::ColorSpace> space = sourceColorSpace ? sourceColorSpace : image.colorSpace();
            const double offset = grade.logExposure.value_or(0);

            // The per-pixel steps right after the conversion, up to the first
            // neighbourhood step that runs, fold into the conversion's lattice when
            // any of them changes anything.
            int end = balance;
            bool changes = false;
            while (end < stepCount && (!runs(end, grade) || foldable(end, grade, cubes))) {
                changes = changes || (end == look ? lookChanges(grade, cubes) : runs(end, grade));
                ++end;
            }
            const int dimension =
                folding == Folding::never ? 0 : foldDimension(pixelCount(out), folding == Folding::always);
            if (changes && dimension > 0 && canFold(conversion)) {
                FoldRecipe recipe;
                recipe.conversion = &conversion;
                recipe.exposureOffset = offset;
                recipe.look = end > look ? lookCube(grade, cubes) : nullptr;
                recipe.grade = foldedFields(grade, end);
                recipe.steps = end;
                recipe.dimension = dimension;
                recipe.pictureSpace = out.colorSpace();
                recipe.apply = [&](const pixel::Image& points) {
                    pixel::Image x = points;
                    for (int step = balance; step < end; ++step)
                        if (runs(step, grade)) x = run(step, x, grade, cubes, frameTime);
                    return x;
                };
                if (auto lattice = foldedLattice(recipe)) {
                    out = applyFolded(out, conversion, space, std::move(lattice));
                    next = end;
                    if (report) report->folded = true;
                }
            }
            if (next == balance) out = conversion.apply(out, offset, space);
        }
    }

    // 3–10. Exposure and white balance, spatial noise reduction, highlights and
    // shadows, contrast (a stored 0 is as good as absent), saturation, local masks,
    // crop and straighten, and the look; each skipped when neutral, and those folded
    // above already done.
    for (int step = next; step < stepCount; ++step)
        if (runs(step, grade)) out = run(step, out, grade, cubes, frameTime);
    return out;
}

pixel::Image cameraConverted(const pixel::Image& image, const Grade& grade, const CubeLibrary& cubes) {
    if (!grade.camera) return image;
    auto found = cubes.find(*grade.camera);
    if (found == cubes.end()) return image;
    return found->second.apply(image, grade.logExposure.value_or(0), std::nullopt);
}

}  // namespace kelmo::Engine
