#include "engine/develop/Looks.h"

#include "engine/cameras/CameraTransform.h"
#include "engine/cubes/CubeApply.h"
#include "platform/pixel/ColorOps.h"

#include <algorithm>
#include <memory>

namespace kelmo::Engine {
namespace {

using pixel::Image;

// A value limited to 0..1; not a number counts as 0.
inline float unit(float x) { return x > 0 ? (x < 1 ? x : 1) : 0; }

// A gentle S-curve on 0..1 that keeps 0, 0.5 and 1: slope 1 − k at both ends and
// 1 + k/2 in the middle, monotone for k below 1.
inline float sCurve(float x, float k) { return x + k * x * (1 - x) * (2 * x - 1); }

// The two photo effects, on sRGB-encoded values (display-referred, like the
// platform's photo effects):
// - chrome: values limited to 0..1; saturation 1.25 about the Rec.709 luma of the
//   encoded values, limited to 0..1 again; then the S-curve with k = 0.3 on each
//   channel (vivid colour with a little more contrast);
// - noir: values limited to 0..1; grey = 0.30·r + 0.59·g + 0.11·b (the classic
//   black-and-white film weights); then the S-curve with k = 0.6 (deep blacks,
//   bright whites), written to all three channels.
// Alpha passes unchanged.
class PhotoEffectOp final : public pixel::PixelOp {
public:
    enum class Kind { chrome, noir };
    explicit PhotoEffectOp(Kind kind) : kind_(kind) {}

    void apply(const pixel::PixelSpan& px) const override {
        float* __restrict r = px.r;
        float* __restrict g = px.g;
        float* __restrict b = px.b;
        if (kind_ == Kind::chrome) {
            for (std::size_t i = 0; i < px.count; ++i) {
                const float cr = unit(r[i]), cg = unit(g[i]), cb = unit(b[i]);
                const float y = 0.2126f * cr + 0.7152f * cg + 0.0722f * cb;
                r[i] = sCurve(unit(y + 1.25f * (cr - y)), 0.3f);
                g[i] = sCurve(unit(y + 1.25f * (cg - y)), 0.3f);
                b[i] = sCurve(unit(y + 1.25f * (cb - y)), 0.3f);
            }
        } else {
            for (std::size_t i = 0; i < px.count; ++i) {
                const float grey = sCurve(0.30f * unit(r[i]) + 0.59f * unit(g[i]) + 0.11f * unit(b[i]), 0.6f);
                r[i] = grey, g[i] = grey, b[i] = grey;
            }
        }
    }

private:
    Kind kind_;
};

Image inSRGB(const Image& image, const pixel::PixelOpPtr& op) {
    const pixel::ColorSpace& space = sRGBColorSpace();
    return image.convertedFromWorking(space).applying(op).convertedToWorking(space);
}

Image honey(const Image& image) {
    return image.applying({pixel::ops::colorMatrix({1.14, 0, 0, 0}, {0, 1.015, 0, 0}, {0, 0, 0.82, 0}, {0, 0, 0, 1},
                                                   {0.003, 0.003, 0.003, 0}),
                           pixel::ops::colorControls(0.94)});
}

Image mist(const Image& image) {
    return image.applying({pixel::ops::colorMatrix({0.92, 0, 0, 0}, {0, 0.94, 0, 0}, {0, 0, 1.02, 0}, {0, 0, 0, 1},
                                                   {0.016, 0.016, 0.016, 0}),
                           pixel::ops::colorControls(0.74)});
}

// The looked picture of a cube.
Image cubeLook(const Image& image, const std::string& look, const std::optional<std::string>& camera,
               const Cube& cube) {
    const auto conversion = CameraTransform::fromTitle(camera ? std::optional<std::string_view>(*camera) : std::nullopt);
    // After a conversion to another log profile the look sees Rec.709-encoded values;
    // otherwise (and always for Winter) it runs as the cube's own look filter.
    const bool ownFilter = look == "Winter" || !conversion || !conversion->output;
    if (!ownFilter) return cube.apply(image, std::nullopt, rec709ColorSpace());
    if (cube.transform) return CameraTransform::apply(image, std::nullopt, *cube.transform, 0);
    return cube.filter(image);
}

}  // namespace

bool isBuiltInLook(std::string_view name) {
    return std::find(kBuiltInLooks.begin(), kBuiltInLooks.end(), name) != kBuiltInLooks.end();
}

Image photoEffectChrome(const Image& image) {
    static const pixel::PixelOpPtr op = std::make_shared<PhotoEffectOp>(PhotoEffectOp::Kind::chrome);
    return inSRGB(image, op);
}

Image photoEffectNoir(const Image& image) {
    static const pixel::PixelOpPtr op = std::make_shared<PhotoEffectOp>(PhotoEffectOp::Kind::noir);
    return inSRGB(image, op);
}

Image applyLook(const Image& image, const Grade& grade, const CubeLibrary& cubes) {
    const auto found = cubes.find(grade.look);
    return applyLook(image, grade.look, grade.mix, grade.camera, found == cubes.end() ? nullptr : &found->second);
}

Image applyLook(const Image& image, const std::string& name, double mix, const std::optional<std::string>& camera,
                const Cube* cube) {
    if (mix <= 0) return image;
    if (name == "Clean") return image;

    Image looked;
    if (name == "Honey") {
        looked = honey(image);
    } else if (name == "Chrome") {
        looked = photoEffectChrome(image);
    } else if (name == "Mist") {
        looked = mist(image);
    } else if (name == "Mono") {
        looked = photoEffectNoir(image);
    } else if (cube) {
        looked = cubeLook(image, name, camera, *cube);
    } else {
        return image;  // a look the table lacks: no strength, no crop
    }

    const pixel::Rect extent = image.extent();
    if (mix >= 1) return looked.cropped(extent);
    return image.dissolved(looked, mix).cropped(extent);
}

}  // namespace kelmo::Engine
