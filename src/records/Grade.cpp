#include "records/Grade.h"

#include "platform/core/CanonicalText.h"
#include "records/JsonCoding.h"
#include "records/ValueHash.h"

namespace kelmo {
namespace {

bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || canonicallyEqual(*a, *b);
}

}  // namespace

void Grade::setContrast(double value) {
    if (value == 0) contrastAmount.reset();
    else contrastAmount = value;
}

bool operator==(const Grade& a, const Grade& b) {
    return canonicallyEqual(a.look, b.look) && a.mix == b.mix && a.exposure == b.exposure &&
           a.warmth == b.warmth && a.tint == b.tint && a.shadows == b.shadows &&
           a.highlights == b.highlights && a.color == b.color && a.contrastAmount == b.contrastAmount &&
           sameText(a.camera, b.camera) && a.logExposure == b.logExposure &&
           a.cameraBypassed == b.cameraBypassed && a.crop == b.crop && a.masks == b.masks &&
           a.reduction == b.reduction && a.retainedDetail == b.retainedDetail &&
           a.temporalAmount == b.temporalAmount;
}

std::size_t hashValue(const Grade& g) {
    return ValueHasher{}
        .addText(g.look)
        .add(g.mix)
        .add(g.exposure)
        .add(g.warmth)
        .add(g.tint)
        .add(g.shadows)
        .add(g.highlights)
        .add(g.color)
        .addOptional(g.contrastAmount)
        .addOptional(g.camera)
        .addOptional(g.logExposure)
        .addOptional(g.cameraBypassed)
        .addOptional(g.crop)
        .addOptional(g.masks)
        .addOptional(g.reduction)
        .addOptional(g.retainedDetail)
        .addOptional(g.temporalAmount)
        .value();
}

void to_json(nlohmann::json& out, const Grade& g) {
    out = nlohmann::json::object();
    coding::put(out, "look", g.look);
    coding::put(out, "mix", g.mix);
    coding::put(out, "exposure", g.exposure);
    coding::put(out, "warmth", g.warmth);
    coding::put(out, "tint", g.tint);
    coding::put(out, "shadows", g.shadows);
    coding::put(out, "highlights", g.highlights);
    coding::put(out, "color", g.color);
    coding::putOptional(out, "contrastAmount", g.contrastAmount);
    coding::putOptional(out, "camera", g.camera);
    coding::putOptional(out, "logExposure", g.logExposure);
    coding::putOptional(out, "cameraBypassed", g.cameraBypassed);
    coding::putOptional(out, "crop", g.crop);
    coding::putOptional(out, "masks", g.masks);
    coding::putOptional(out, "reduction", g.reduction);
    coding::putOptional(out, "retainedDetail", g.retainedDetail);
    coding::putOptional(out, "temporalAmount", g.temporalAmount);
}

void from_json(const nlohmann::json& in, Grade& g) {
    const auto& object = coding::expectObject(in);
    Grade read;
    read.look = coding::required<std::string>(object, "look");
    read.mix = coding::required<double>(object, "mix");
    read.exposure = coding::required<double>(object, "exposure");
    read.warmth = coding::required<double>(object, "warmth");
    read.tint = coding::required<double>(object, "tint");
    read.shadows = coding::required<double>(object, "shadows");
    read.highlights = coding::required<double>(object, "highlights");
    read.color = coding::required<double>(object, "color");
    read.contrastAmount = coding::optional<double>(object, "contrastAmount");
    read.camera = coding::optional<std::string>(object, "camera");
    read.logExposure = coding::optional<double>(object, "logExposure");
    read.cameraBypassed = coding::optional<bool>(object, "cameraBypassed");
    read.crop = coding::optional<Framing>(object, "crop");
    read.masks = coding::optional<std::vector<LocalMask>>(object, "masks");
    read.reduction = coding::optional<double>(object, "reduction");
    read.retainedDetail = coding::optional<double>(object, "retainedDetail");
    read.temporalAmount = coding::optional<double>(object, "temporalAmount");
    g = std::move(read);
}

}  // namespace kelmo
