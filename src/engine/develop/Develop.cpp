#include "engine/develop/Develop.h"

#include "engine/develop/DevelopChain.h"
#include "engine/develop/DevelopFold.h"

namespace kelmo::Engine {

namespace {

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
    if (report) *report = {};
    // The camera conversion reads the decoded picture's own space when the caller
    // knows none.
    DevelopChain chain =
        developChain(grade, cubes, neighbours, sourceColorSpace ? sourceColorSpace : image.colorSpace(), frameTime);
    dropNeutralSteps(chain);
    if (folding != Folding::never) {
        const bool folded = foldConversion(chain, image, foldDimension(pixelCount(image), folding == Folding::always));
        if (report) report->folded = folded;
    }
    return render(chain, image);
}

pixel::Image cameraConverted(const pixel::Image& image, const Grade& grade, const CubeLibrary& cubes) {
    if (!grade.camera) return image;
    auto found = cubes.find(*grade.camera);
    if (found == cubes.end()) return image;
    return found->second.apply(image, grade.logExposure.value_or(0), std::nullopt);
}

}  // namespace kelmo::Engine
