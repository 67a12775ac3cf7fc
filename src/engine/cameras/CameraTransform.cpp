/*
 * Names the built-in camera conversions and finds them again by title. The list of conversions is
 * generated from the profiles, and the title table is built from that list through title(), so
 * fromTitle() accepts exactly the texts that title() produces for listed conversions. A change to
 * the title format or to a raw name therefore makes titles stored earlier unknown. List and table
 * are built on first use and shared from then on.
 */
#include "engine/cameras/CameraTransform.h"

namespace kelmo {
namespace {

constexpr std::string_view kArrow = " \u2192 ";
constexpr std::string_view kTitlePrefix = "Kelmo camera / ";

std::string join(std::string_view a, std::string_view b) {
    std::string text;
    text.reserve(a.size() + kArrow.size() + b.size());
    text.append(a).append(kArrow).append(b);
    return text;
}

}  // namespace

// V-Log to Rec.709 has a title of its own outside the common pattern. The lookup table calls this
// method too, so both forms are found.
std::string CameraTransform::title() const {
    if (input == CameraProfile::vLog && !output) return "Panasonic V-Log \u2192 SDR";
    std::string text(kTitlePrefix);
    text.append(rawName(input)).append(" / ").append(output ? rawName(*output) : std::string_view("rec709"));
    return text;
}

std::string CameraTransform::displayName() const {
    return join(kelmo::displayName(input), output ? kelmo::displayName(*output) : std::string_view("Rec.709"));
}

std::string CameraTransform::shortName() const {
    return join(kelmo::shortName(input), output ? kelmo::shortName(*output) : std::string_view("Rec.709"));
}

std::optional<CameraTransform> CameraTransform::fromTitle(std::optional<std::string_view> title) {
    if (!title) return std::nullopt;
    const auto& table = cameraTransformsByTitle();
    if (auto found = table.find(std::string(*title)); found != table.end()) return found->second;
    return std::nullopt;
}

std::string conversionTitle(CameraProfile profile) { return CameraTransform{profile, std::nullopt}.title(); }

std::optional<CameraProfile> cameraProfileFromConversionTitle(std::optional<std::string_view> title) {
    auto transform = CameraTransform::fromTitle(title);
    // A title of a log-to-log conversion is known but gives none here, since the input alone would
    // lose its output.
    if (!transform || transform->output) return std::nullopt;
    return transform->input;
}

const std::vector<CameraTransform>& builtInCameraTransforms() {
    static const auto all = [] {
        std::vector<CameraTransform> result;
        // Each of the N inputs has one display conversion and N - 1 log outputs, N * N in all: 22
        // * 22 = 484.
        result.reserve(kCameraProfileCount * kCameraProfileCount);
        for (auto input : allCameraProfiles()) {
            result.push_back({input, std::nullopt});
            for (auto output : allCameraProfiles())
                if (output != input) result.push_back({input, output});
        }
        return result;
    }();
    return all;
}

const std::unordered_map<std::string, CameraTransform>& cameraTransformsByTitle() {
    static const auto table = [] {
        std::unordered_map<std::string, CameraTransform> result;
        // emplace keeps the first entry for a repeated key, so two conversions with equal titles
        // would leave the second unreachable.
        for (const auto& t : builtInCameraTransforms()) result.emplace(t.title(), t);
        return result;
    }();
    return table;
}

}  // namespace kelmo

std::size_t std::hash<kelmo::CameraTransform>::operator()(const kelmo::CameraTransform& t) const noexcept {
    // Input name, then an absence/presence marker and the output name.
    std::size_t h = std::hash<std::string_view>{}(kelmo::rawName(t.input));
    // Each step depends on the hash so far, so order counts, and swapping input and output
    // generally gives another value.
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(t.output ? 1 : 0);
    if (t.output) mix(std::hash<std::string_view>{}(kelmo::rawName(*t.output)));
    return h;
}
