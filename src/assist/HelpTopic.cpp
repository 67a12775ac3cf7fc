/*
 * Keeps each topic's title and confidence in one constant table indexed by the enum's number.
 * title() and isConfident() read a row directly, while topicForTitle() searches the rows for the
 * way back.
 */
#include "assist/HelpTopic.h"

namespace kelmo {

namespace {

struct TopicRow {
    std::string_view title;
    bool confident;
};

// Rows must follow the enum's order: tooBright is 14, so "Too bright" is row 14, counting from
// zero. A missing row would still compile, leaving an empty title at the end.
constexpr std::array<TopicRow, kHelpTopicCount> kRows = {{
    {"Start editing", false},
    {"Save and reopen a project", true},
    {"Denoise", true},
    {"Crop and straighten", true},
    {"Local masks", true},
    {"Trim a clip", true},
    {"Edit video and mix audio", true},
    {"Resize on export", true},
    {"Grade Shoot", true},
    {"Visual Grade", true},
    {"Natural color", false},
    {"White balance", false},
    {"Too yellow", false},
    {"Too blue", false},
    {"Too bright", true},
    {"Too dark", true},
    {"Subtle film look", false},
    {"Preview, save and share LUTs", true},
    {"Log conversion", true},
    {"RAW, MOV and ISO", true},
    {"Two versions", true},
    {"Pin a preview", true},
    {"Zoom and check focus", true},
    {"Match a scene", false},
    {"Match brightness only", true},
    {"Share the look only", true},
    {"Play a clip", false},
    {"Export files", true},
    {"Export failed", true},
    {"How help works", true},
    {"Other", false},
}};

}  // namespace

const std::array<HelpTopic, kHelpTopicCount>& allHelpTopics() {
    static const auto topics = [] {
        std::array<HelpTopic, kHelpTopicCount> all{};
        for (std::size_t i = 0; i < kHelpTopicCount; ++i) all[i] = HelpTopic(i);
        return all;
    }();
    return topics;
}

// The index is not checked; the topic must be one of the 31 enum values.
std::string_view title(HelpTopic topic) { return kRows[std::size_t(topic)].title; }

bool isConfident(HelpTopic topic) { return kRows[std::size_t(topic)].confident; }

// Titles must stay unique, because the first equal row wins.
std::optional<HelpTopic> topicForTitle(std::string_view text) {
    for (std::size_t i = 0; i < kHelpTopicCount; ++i)
        if (kRows[i].title == text) return HelpTopic(i);
    return std::nullopt;
}

}  // namespace kelmo
