/*
 * Turns one control change in the panel into a complete new mix. Each builder copies the draft's
 * mix out of the model, changes one value in the copy and returns it, so the draft stays as it was
 * until the host applies the result. The target is the selected sound, or for levels also the cut
 * that the model chose as edited.
 */
#include "timeline/player/TimelineMixerEdits.h"

#include <algorithm>

namespace kelmo {
namespace {

void setField(TimelineLevel& level, MixerLevelField field, double value) {
    switch (field) {
        case MixerLevelField::volume: level.volume = value; break;
        case MixerLevelField::fadeIn: level.fadeIn = value; break;
        case MixerLevelField::fadeOut: level.fadeOut = value; break;
    }
}

// The selected sound in the mix's sounds (the draft's, in the same order).
TimelineSound* selectedIn(TimelineMix& mix, const TimelineMixerModel& model) {
    // The snapshot holds its own copy of the sound, so the id leads to the element inside `mix`.
    // The pointer lasts only as long as that mix's `sounds` stays unchanged.
    if (!model.soundSelected()) return nullptr;
    const Uuid& id = model.snapshot().selectedSound->id;
    const auto found = std::find_if(mix.sounds.begin(), mix.sounds.end(), [&](const TimelineSound& s) { return s.id == id; });
    return found == mix.sounds.end() ? nullptr : &*found;
}

}  // namespace

void TimelineMixerDrag::beginLevel(const TimelineMixerModel& model) {
    const auto index = model.editedCutIndex();
    pinnedCut = index ? std::optional<Uuid>(model.draft().cuts[*index].id) : std::nullopt;
}

namespace TimelineMixerEdits {

TimelineMix level(const TimelineMixerModel& model, MixerLevelField field, double value) {
    TimelineMix mix = model.draft().mix();
    if (model.soundSelected()) {
        // A selected sound missing from the mix changes nothing; the edit never falls through to a
        // cut.
        if (TimelineSound* sound = selectedIn(mix, model)) setField(sound->level, field, value);
    } else if (const auto index = model.editedCutIndex(); index && *index < mix.levels.size()) {
        setField(mix.levels[*index], field, value);
    }
    return mix;
}

TimelineMix master(const TimelineMixerModel& model, double value) {
    TimelineMix mix = model.draft().mix();
    mix.master = value;
    return mix;
}

std::optional<TimelineMix> role(const TimelineMixerModel& model, TimelineRole role) {
    TimelineMix mix = model.draft().mix();
    TimelineSound* sound = selectedIn(mix, model);
    if (!sound) return std::nullopt;
    sound->role = role;
    return mix;
}

std::optional<TimelineMix> ducking(const TimelineMixerModel& model, bool on) {
    TimelineMix mix = model.draft().mix();
    TimelineSound* sound = selectedIn(mix, model);
    if (!sound) return std::nullopt;
    sound->ducking = on;
    return mix;
}

}  // namespace TimelineMixerEdits

}  // namespace kelmo
