#pragma once
// Engine::develop: the one operation that renders a grade onto a picture. Every
// preview, tile, detail view, playback frame and export of a graded shot goes
// through it. It only builds a lazy recipe (the one exception is the lattice of a
// built-in camera conversion, baked once per exposure offset and cached); nothing is
// computed until the caller renders the result, and it never fails.
//
// The steps run in this fixed order, each skipped when its value is unset or
// neutral: temporal noise reduction, camera conversion, exposure and white balance,
// spatial noise reduction, highlights and shadows, contrast, saturation, local
// masks, crop and straighten, look. Develop builds them as a list of step records
// (DevelopChain.h), drops the neutral ones, folds where it may, then renders the rest.
//
// Real-time consumers (clip playback, the timeline player) may ask for a camera clip's
// conversion and the run of per-pixel steps right after it (up to the first
// neighbourhood step) to be folded into one lattice, baked per grade and cached, when
// the picture is large enough to repay the bake (DevelopFold.h). The result then
// differs from the step-by-step recipe by the lattice's interpolation: on photographs
// mostly under 2/1000 of a display value, but up to a few hundredths where a look clips
// or contrast bends sharply. That is too far for what the user grades and exports by,
// so every other caller gets the step-by-step recipe (the default).
#include "engine/cubes/Cube.h"
#include "records/Grade.h"
#include "engine/develop/Looks.h"
#include "platform/pixel/ColorSpace.h"
#include "platform/pixel/Image.h"

#include <optional>
#include <vector>

namespace kelmo::Engine {

// Whether develop may fold a camera conversion and the per-pixel steps after it.
enum class Folding {
    automatic,  // pictures large enough to repay the bake (foldDimension, DevelopFold.h)
    always,     // whenever the grade allows it, at any size
    never,      // every step on its own
};

// What a develop call did, for callers that time one path or the other.
struct DevelopReport {
    bool folded = false;  // the conversion and the steps after it ran as one lattice
};

// `cubes` is the studio's table (CubeLibrary, Looks.h): built-in camera conversions,
// the "Winter" look and imported LUTs, by name.
// `image` is the decoded picture in the working space; `neighbours` the clip frames
// around it for temporal noise reduction (empty for stills); `sourceColorSpace` the
// space the source was decoded from (only the camera conversion reads it, falling
// back to the image's own); `frameTime` the frame's time in its clip in seconds (0
// for stills; only tracked masks read it). A neutral grade with the look "Clean"
// returns `image` itself. The result's extent is the input's unless the grade crops.
// `report`, when given, learns which path was taken. Safe on any thread.
pixel::Image develop(const pixel::Image& image, const Grade& grade, const CubeLibrary& cubes,
                     const std::vector<pixel::Image>& neighbours,
                     const std::optional<pixel::ColorSpace>& sourceColorSpace, double frameTime,
                     Folding folding = Folding::never, DevelopReport* report = nullptr);

// The picture through the grade's camera conversion alone (at its log exposure, in the
// picture's own colour space), as the meter and the white-balance pick measure it;
// the picture itself when the table has no cube of that name.
pixel::Image cameraConverted(const pixel::Image& image, const Grade& grade, const CubeLibrary& cubes);

}  // namespace kelmo::Engine
