#pragma once
// A built-in camera conversion: footage in one log profile to a Rec.709 display
// picture (no output) or to another log profile. Its title names it in the
// studio's table of cubes and in a grade's camera field.
#include "records/CameraProfile.h"
#include "platform/pixel/ColorSpace.h"
#include "platform/pixel/Image.h"

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kelmo {

class CameraCubeCache;
// dimension³ RGBA float entries, red index fastest, then green, then blue.
using CubeLattice = std::vector<float>;

struct CameraTransform {
    CameraProfile input = CameraProfile::vLog;
    std::optional<CameraProfile> output;  // none: Rec.709 display picture

    bool operator==(const CameraTransform&) const = default;

    // "Panasonic V-Log → SDR" for V-Log to Rec.709, otherwise
    // "Kelmo camera / <input raw> / <output raw or rec709>".
    std::string title() const;
    // "<input display> → <output display or Rec.709>".
    std::string displayName() const;
    // "<input short> → <output short or Rec.709>".
    std::string shortName() const;

    // The built-in conversion with this title, or none (also for no text).
    static std::optional<CameraTransform> fromTitle(std::optional<std::string_view> title);

    // Baking (CameraConversion.cpp). Lattices have 65 points per side.
    static constexpr int kCubeDimension = 65;

    // Linear Rec.709 light to a display value in 0..1: a colour with a negative
    // channel is pulled toward its luminance until none is negative, negative
    // luminance is black, and each channel rolls off softly above 0.46.
    static std::array<double, 3> sdrTone(const std::array<double, 3>& rgb);
    // Fills a zero-filled 65-point lattice for the transform at the exposure
    // offset in stops. Never fails.
    static void fillCube(const CameraTransform& transform, double exposureOffset, CubeLattice& lattice);
    // The baked lattice, from the shared cache when present, otherwise baked and
    // stored there. Never fails.
    static std::shared_ptr<const CubeLattice> cubeData(const CameraTransform& transform, double exposureOffset);
    static std::shared_ptr<const CubeLattice> cubeData(const CameraTransform& transform, double exposureOffset,
                                                       CameraCubeCache& cache);
    // The cache key: title, "/", and the offset as the shortest decimal text
    // that reads back to the same double.
    static std::string cacheKey(const CameraTransform& transform, double exposureOffset);

    // Applying a conversion to a picture (CubeApply.cpp).
    //
    // The space a conversion reads its code values in: the given space, else the
    // picture's own; the fallback (sRGB for Apple Log and Apple Log 2, Rec.709
    // otherwise and without a profile) when there is neither or it is the
    // extended linear sRGB working space.
    static pixel::ColorSpace sourceColorSpace(const pixel::Image& image, const std::optional<pixel::ColorSpace>& space,
                                              std::optional<CameraProfile> input);
    // The picture's values encoded in the source colour space go through the
    // lattice baked for `exposureOffset` stops. A Rec.709 display result is linear
    // Rec.709 light, the working space's primaries, and is returned as it is; a log
    // output is read back as Rec.709-encoded. Builds the recipe only (plus the
    // cached bake) and never fails.
    static pixel::Image apply(const pixel::Image& image, const std::optional<pixel::ColorSpace>& space,
                              const CameraTransform& transform, double exposureOffset);
};

// Title of the profile's conversion to Rec.709.
std::string conversionTitle(CameraProfile profile);
// The input profile when the text titles a built-in conversion to Rec.709.
std::optional<CameraProfile> cameraProfileFromConversionTitle(std::optional<std::string_view> title);

// All 484 built-in conversions: for each input in profile order, first its
// conversion to Rec.709, then to every other profile in order. Built once.
const std::vector<CameraTransform>& builtInCameraTransforms();
// The same conversions keyed by title. Built once.
const std::unordered_map<std::string, CameraTransform>& cameraTransformsByTitle();

}  // namespace kelmo

template <>
struct std::hash<kelmo::CameraTransform> {
    std::size_t operator()(const kelmo::CameraTransform& t) const noexcept;
};
