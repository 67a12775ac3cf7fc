#include "engine/Develop.h"

#include "delivery/TemporalFilter.h"
#include "engine/DevelopSteps.h"
#include "engine/Looks.h"
#include "framing/FramingApply.h"
#include "framing/MaskApply.h"
#include "inspector/NoiseReduction.h"

namespace kelmo::Engine {

namespace {

// "Differs from 0" is true for every value that does not compare equal to 0, NaN
// included: only a true zero (or −0) is neutral.
bool differsFromZero(double value) { return !(value == 0); }

bool isAboveZero(const std::optional<double>& value) { return value && *value > 0; }

}  // namespace

pixel::Image develop(const pixel::Image& image, const Grade& grade, const CubeLibrary& cubes,
                     const std::vector<pixel::Image>& neighbours,
                     const std::optional<pixel::ColorSpace>& sourceColorSpace, double frameTime) {
    pixel::Image out = image;

    // 1. Temporal noise reduction. A filter that cannot run (neighbours of another
    // size) leaves the frame as it is.
    if (isAboveZero(grade.temporalAmount) && !neighbours.empty()) {
        if (auto filtered = TemporalStream::filter(out, neighbours, *grade.temporalAmount)) out = *filtered;
    }

    // 2. Camera conversion, only when the table holds the named cube.
    if (grade.camera) {
        if (auto found = cubes.find(*grade.camera); found != cubes.end()) {
            // The decoded picture's own space stands in when the caller knows none.
            const std::optional<pixel::ColorSpace> space = sourceColorSpace ? sourceColorSpace : image.colorSpace();
            out = found->second.apply(out, grade.logExposure.value_or(0), space);
        }
    }

    // 3. Exposure and white balance as one colour matrix.
    if (differsFromZero(grade.warmth) || differsFromZero(grade.tint) || differsFromZero(grade.exposure))
        out = applyExposureAndBalance(out, grade.exposure, grade.warmth, grade.tint);

    // 4. Spatial noise reduction; retained detail absent counts as 50.
    if (isAboveZero(grade.reduction)) out = spatialDenoise(out, *grade.reduction, grade.retainedDetail.value_or(50));

    // 5. Highlights and shadows.
    if (differsFromZero(grade.highlights) || differsFromZero(grade.shadows))
        out = applyHighlightsAndShadows(out, grade.highlights, grade.shadows);

    // 6. Contrast: a stored 0 is as good as absent.
    if (grade.contrastAmount && differsFromZero(*grade.contrastAmount))
        out = applyContrast(out, *grade.contrastAmount);

    // 7. Saturation.
    if (differsFromZero(grade.color)) out = applySaturation(out, grade.color);

    // 8. Local masks at the frame time, in list order; a tracked mask follows its
    // track and fades where the track does not reach.
    if (grade.masks && !grade.masks->empty()) out = applyMasks(out, *grade.masks, frameTime);

    // 9. Crop and straighten. Masks ran before it: they live in the coordinates of
    // the uncropped picture.
    if (grade.crop) out = applyFraming(out, *grade.crop);

    // 10. The look, which returns the picture itself for "Clean" or no strength.
    return applyLook(out, grade, cubes);
}

}  // namespace kelmo::Engine
