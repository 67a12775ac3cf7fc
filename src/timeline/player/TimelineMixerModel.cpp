/*
 * Answers the panel's questions from one snapshot that stays fixed after construction. The
 * constructor settles what is being edited: the selected sound, else the pinned cut, else the cut
 * under the playhead. The level, title, tint and mute queries then branch on that choice, sound
 * first, and fall back to neutral values when neither is there. The rows and the timing menu are
 * built on top of these queries.
 */
#include "timeline/player/TimelineMixerModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kelmo {
namespace {

std::string formatted(const char* format, double value) {
    // The C locale's point, as the texts ask, whatever the user's locale is.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

TimelineMixerModel::TimelineMixerModel(TimelineMixerSnapshot snapshot, std::optional<Uuid> pinnedCut)
    : s_(std::move(snapshot)) {
    // With a sound selected, `edited_` stays empty, so edits and pins find no cut.
    if (s_.selectedSound) return;
    if (pinnedCut) {
        const auto& cuts = s_.draft.cuts;
        for (std::size_t i = 0; i < cuts.size(); ++i)
            if (cuts[i].id == *pinnedCut) {
                edited_ = i;
                return;
            }
    }
    // Also reached when the pinned cut has left the draft. Both ways of setting `edited_` give an
    // index inside `cuts`, which lets editedCut() index without a check.
    if (s_.cutIndex && *s_.cutIndex < s_.draft.cuts.size()) edited_ = s_.cutIndex;
}

const TimelineCut* TimelineMixerModel::editedCut() const { return edited_ ? &s_.draft.cuts[*edited_] : nullptr; }

bool TimelineMixerModel::hasSound() const {
    if (soundSelected()) return true;
    const TimelineCut* cut = editedCut();
    if (!cut) return false;
    const TimelineMedia* media = s_.draft.mediaFor(cut->source);
    return media && media->hasAudio;
}

bool TimelineMixerModel::isMuted() const {
    if (soundSelected()) return s_.selectedSound->muted;
    const TimelineCut* cut = editedCut();
    return cut && cut->muted;
}

TimelineLevel TimelineMixerModel::currentLevel() const {
    if (soundSelected()) return s_.selectedSound->level;
    const TimelineCut* cut = editedCut();
    return cut ? cutLevel(*cut) : TimelineLevel{};
}

double TimelineMixerModel::audibleLength() const {
    if (soundSelected()) {
        const TimelineSound& s = *s_.selectedSound;
        // The sound ends at its own trim or at the movie's end, whichever comes first. With a 60 s
        // movie, offset 55 and a trim of 2 to 12, min(5, 10) gives 5 s. An offset past the end
        // would go negative, hence the floor at 0.
        return std::max(0.0, std::min(s_.draft.duration - s.offset, s.end - s.start));
    }
    const TimelineCut* cut = editedCut();
    return cut ? cut->end - cut->start : 0;
}

MixerColor TimelineMixerModel::roleTint(TimelineRole role) {
    switch (role) {
        case TimelineRole::music: return {0.67, 0.56, 1.0};
        case TimelineRole::voice: return {0.31, 0.82, 0.83};
        case TimelineRole::effect: return {1.0, 0.69, 0.37};
    }
    return kCameraTint;
}

std::string TimelineMixerModel::roleSymbol(TimelineRole role) {
    switch (role) {
        case TimelineRole::music: return "music.note";
        case TimelineRole::voice: return "mic.fill";
        case TimelineRole::effect: return "waveform";
    }
    return "video.fill";
}

MixerColor TimelineMixerModel::tint() const {
    return soundSelected() ? roleTint(s_.selectedSound->role) : kCameraTint;
}

std::string TimelineMixerModel::trackSymbol() const {
    return soundSelected() ? roleSymbol(s_.selectedSound->role) : "video.fill";
}

std::string TimelineMixerModel::fileTitle(const Url& url) {
    std::string name = url.lastPathComponent();
    const std::string extension = url.pathExtension();
    // Cuts the extension and its point: "take.wav" has 8 characters, less 3 and 1 leaves "take".
    if (!extension.empty() && name.size() > extension.size()) name.resize(name.size() - extension.size() - 1);
    return name;
}

std::string TimelineMixerModel::title() const {
    if (soundSelected()) return fileTitle(s_.selectedSound->source);
    if (const TimelineCut* cut = editedCut()) return fileTitle(cut->source);
    return "Camera";
}

std::string TimelineMixerModel::secondsText(double seconds) { return formatted("%.2f s", seconds); }
std::string TimelineMixerModel::secondsAccessibility(double seconds) { return formatted("%.2f seconds", seconds); }

std::array<MixerLevelRow, 3> TimelineMixerModel::levelRows() const {
    const TimelineLevel level = currentLevel();
    const double length = audibleLength();
    const auto fadeRow = [&](MixerLevelField field, const char* label, double own, double other) {
        // A fade may grow to what the other one leaves, at most kLongestFade, but never below its
        // own present value. With length 8, the other fade at 4.5 and this one at 1, the limit is
        // max(1, min(5, 3.5)) = 3.5.
        const double f = std::max(own, std::min(kLongestFade, length - other));
        // The 0.001 keeps the slider's range from being empty when there is no room; the row is
        // then disabled, as `f` is 0.
        return MixerLevelRow{field, label, own, std::max(0.001, f), f > 0, secondsText(own), secondsAccessibility(own)};
    };
    return {MixerLevelRow{MixerLevelField::volume, "Volume", level.volume, 1, true, {}, {}},
            fadeRow(MixerLevelField::fadeIn, "Fade in", level.fadeIn, level.fadeOut),
            fadeRow(MixerLevelField::fadeOut, "Fade out", level.fadeOut, level.fadeIn)};
}

bool TimelineMixerModel::cutToBeatEnabled() const {
    return s_.analysis && !s_.analysis->hits.empty() && s_.draft.cuts.size() >= 2;
}

std::string TimelineMixerModel::beatText() const {
    if (!s_.analysis) return "No markers";
    // A known tempo wins over the count of hits, rounded to a whole number: 119.6 reads "120 BPM".
    if (s_.analysis->tempo) return std::to_string(std::lround(*s_.analysis->tempo)) + " BPM";
    const auto count = static_cast<long long>(s_.analysis->hits.size());
    if (count == 0) return "No beats";
    char text[32];
    std::snprintf(text, sizeof text, "%lld", count);
    return std::string(text) + " beats";
}

std::string TimelineMixerModel::timingText() const {
    if (!soundSelected()) return {};
    const double offset = s_.selectedSound->offset;
    return TimelineDraft::timecode(offset, true) + " \u2013 " + TimelineDraft::timecode(offset + audibleLength(), true);
}

double TimelineMixerModel::nudgeFrame() const {
    // Reads the cut under the playhead, not `edited_`, which is empty whenever a sound is selected
    // and the timing menu is shown.
    if (s_.cutIndex && *s_.cutIndex < s_.draft.cuts.size())
        if (const TimelineMedia* media = s_.draft.mediaFor(s_.draft.cuts[*s_.cutIndex].source))
            return media->frameDuration;
    return kFallbackFrame;
}

std::vector<MixerTimingEntry> TimelineMixerModel::timingMenu() const {
    using Action = TimelineDraft::SoundAction;
    std::vector<MixerTimingEntry> menu;
    if (!soundSelected()) return menu;
    const TimelineSound& s = *s_.selectedSound;
    const double f = nudgeFrame();
    const double duration = s_.draft.duration;
    const auto entry = [&](const char* label, bool enabled, Action action) {
        menu.push_back({MixerTimingEntry::Kind::action, label, enabled, action});
    };
    const MixerTimingEntry divider{MixerTimingEntry::Kind::divider, {}, true, {}};
    entry("One frame earlier", !(s.offset <= 0), Action::move(s.offset - f));
    // The moved sound must still start before the movie's end, so landing exactly on it is
    // disabled too.
    entry("One frame later", !(duration <= s.offset + f), Action::move(s.offset + f));
    menu.push_back(divider);
    entry("Move to start", s.offset != 0, Action::move(0));
    entry("Move to playhead", !(duration <= s_.playhead), Action::move(s_.playhead));
    // Offered only when the sound starts inside the movie and runs past its end: in a 60 s movie,
    // 10 s of sound at offset 55 qualifies, at offset 50 it ends exactly with the movie and does
    // not.
    entry("Trim to movie end", s.offset < duration && duration < s.offset + (s.end - s.start),
          Action::of(Action::Kind::trimToEnd));
    if (s_.analysis) entry("Restore full audio at start", true, Action::restoreFull(s_.analysis->duration));
    menu.push_back(divider);
    menu.push_back({MixerTimingEntry::Kind::reconnect, "Reconnect recording…", true, {}});
    return menu;
}

}  // namespace kelmo
