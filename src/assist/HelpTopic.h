#pragma once
// The 31 help topics. A topic is known by its title; the case order is the order
// of the list of all topics, and a topic's number is its position in it.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kelmo {

enum class HelpTopic : std::uint8_t {
    startEditing, saveAndReopen, denoise, cropAndStraighten, localMasks, trimClip, editVideo, resizeOnExport,
    gradeShoot, visualGrade, naturalColor, whiteBalance, tooYellow, tooBlue, tooBright, tooDark, subtleFilmLook,
    luts, logConversion, rawMovIso, twoVersions, pinPreview, zoomAndFocus, matchScene, matchBrightnessOnly,
    shareLookOnly, playClip, exportFiles, exportFailed, howHelpWorks, other,
};

inline constexpr std::size_t kHelpTopicCount = 31;

// Every topic in case order.
const std::array<HelpTopic, kHelpTopicCount>& allHelpTopics();
// The topic's title ("Start editing", …, "Other").
std::string_view title(HelpTopic topic);
// Whether a local answer of this topic is final (the model is not asked).
bool isConfident(HelpTopic topic);
// The topic whose title equals `text` exactly (letter case and punctuation count).
std::optional<HelpTopic> topicForTitle(std::string_view text);

}  // namespace kelmo
