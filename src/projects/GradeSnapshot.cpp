/*
 * Works out the name a LUT goes by and a copy of the snapshot's grade with that LUT in it; the
 * name is settled first, since the checks compare by it and the grade stores it.
 */
#include "projects/GradeSnapshot.h"

#include "engine/cameras/CameraTransform.h"
#include "platform/core/Problem.h"

namespace kelmo {

std::string lookName(const LUTTable& luts, const LUTOption& option) {
    if (!option.url) return option.name;
    for (const auto& [name, url] : luts)
        if (url == *option.url) return name;
    const auto& conversions = cameraTransformsByTitle();
    // If Film and Film 2 are taken, the third round returns Film 3.
    for (int n = 1;; ++n) {
        std::string candidate = n == 1 ? option.name : option.name + " " + std::to_string(n);
        if (!conversions.contains(candidate) && !Engine::isBuiltInLookName(candidate) && !luts.contains(candidate))
            return candidate;
    }
}

Grade gradeApplyingLUT(const LUTOption& option, bool asCameraInput, double strength, const GradeSnapshot& snapshot) {
    const std::string name = lookName(snapshot.luts, option);
    Grade grade = snapshot.frame.grade;
    if (asCameraInput) {
        if (!option.url && !snapshot.library.contains(name)) throw Problem("Choose a camera input LUT.");
        if (grade.camera == name) return grade;
        grade.camera = name;
        // Values held for the previous input go with it; the early return above keeps them when
        // the input is unchanged.
        grade.logExposure.reset();
        grade.cameraBypassed.reset();
        // One LUT doesn't serve as both input and look, so a look of the same name gives way to
        // Clean.
        if (grade.look == name) grade.look = "Clean";
        return grade;
    }
    if (grade.camera == name) throw Problem("Already applied as the camera input.");
    // Written as a negated range so that NaN is refused too.
    if (!(strength >= 0 && strength <= 1)) throw Problem("Choose a strength between 0 and 100%.");
    if (option.url || snapshot.library.contains(name) || (Engine::isBuiltInLookName(name) && name != "Winter")) {
        grade.look = name;
        grade.mix = strength;
        return grade;
    }
    throw Problem("This look is unavailable.");
}

}  // namespace kelmo
