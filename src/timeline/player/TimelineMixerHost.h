#pragma once
// How the mixer panel talks to the editor that shows it. Every edit leaves the panel
// as one call; the editor applies it to its draft (applyMix through
// TimelineDraft::applyMix with the pushUndo flag and the player's time), hands the
// player the preview mix (previewMix below, through its updateMix) and rebuilds the
// panel from the new draft.
#include "timeline/model/TimelineDraft.h"

#include <optional>

namespace kelmo {

class TimelineMixerHost {
public:
    virtual ~TimelineMixerHost() = default;
    virtual void applyMix(const TimelineMix& mix, bool pushUndo) = 0;
    virtual void toggleSolo() = 0;
    virtual void toggleMute() = 0;
    virtual void detachAudio() = 0;
    virtual void cutToBeat() = 0;
    virtual void soundAction(const TimelineDraft::SoundAction& action) = 0;
    virtual void reconnect(const Url& recording) = 0;
    virtual void close() = 0;
};

// The mix the player should play: while `solo` names a sound of the mix that is not
// muted, every cut level and every other sound at volume 0; otherwise `mix` itself.
// The draft, the export and the peak check always use the full mix.
TimelineMix previewMix(TimelineMix mix, const std::optional<Uuid>& solo);

}  // namespace kelmo
