#pragma once
// Everything the mixer panel shows, worked out from one snapshot of the editor: the
// draft, the cut under the playhead, the selected sound and its analysis, the solo
// and the playhead, plus the cut a running slider drag is pinned to. The panel binds
// its controls to these values and never decides anything itself.
#include "records/Uuid.h"
#include "timeline/model/AudioAnalysis.h"
#include "timeline/model/TimelineDraft.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kelmo {

// What the editor fixes each time it builds the panel.
struct TimelineMixerSnapshot {
    TimelineDraft draft;
    std::optional<std::size_t> cutIndex;  // the cut under the playhead
    std::optional<TimelineSound> selectedSound;
    std::optional<AudioAnalysis> analysis;  // of the selected sound's recording
    bool soloActive = false;                // some sound is soloed in the preview
    bool recordingMissing = false;          // the selected sound's file is missing
    double playhead = 0;
};

struct MixerColor {
    double red = 0, green = 0, blue = 0;  // sRGB, 0…1
    friend bool operator==(const MixerColor&, const MixerColor&) = default;
};

enum class MixerLevelField { volume, fadeIn, fadeOut };

struct MixerLevelRow {
    MixerLevelField field = MixerLevelField::volume;
    std::string label;
    double value = 0;
    double maximum = 1;  // the slider runs over 0 … maximum
    bool enabled = true;
    // The fades' texts ("%.2f s", "%.2f seconds"); the volume's percentage is the
    // view's, in the user's locale.
    std::string valueText;
    std::string accessibilityValue;
};

struct MixerTimingEntry {
    enum class Kind { action, reconnect, divider };
    Kind kind = Kind::action;
    std::string label;
    bool enabled = true;
    TimelineDraft::SoundAction action;  // for Kind::action
};

class TimelineMixerModel {
public:
    static inline const MixerColor kCameraTint{42 / 255.0, 191 / 255.0, 1.0};
    static inline const MixerColor kMasterTint{18 / 255.0, 92 / 255.0, 240 / 255.0};
    static constexpr double kFallbackFrame = 1.0 / 30;
    static constexpr double kLongestFade = 5;

    TimelineMixerModel(TimelineMixerSnapshot snapshot, std::optional<Uuid> pinnedCut = std::nullopt);

    const TimelineMixerSnapshot& snapshot() const { return s_; }
    const TimelineDraft& draft() const { return s_.draft; }
    bool soundSelected() const { return s_.selectedSound.has_value(); }

    std::optional<std::size_t> editedCutIndex() const { return edited_; }
    bool hasSound() const;
    bool isMuted() const;
    TimelineLevel currentLevel() const;
    double audibleLength() const;
    MixerColor tint() const;

    // Header row.
    std::string trackSymbol() const;
    std::string title() const;
    bool soloShown() const { return soundSelected(); }
    bool soloEnabled() const { return soundSelected() && !s_.selectedSound->muted; }
    bool soloTinted() const { return s_.soloActive; }
    std::string muteSymbol() const { return isMuted() ? "speaker.slash.fill" : "speaker.wave.2.fill"; }
    std::string muteAccessibilityLabel() const { return isMuted() ? "Unmute" : "Mute"; }
    bool muteEnabled() const { return hasSound(); }
    bool reconnectShown() const { return soundSelected() && s_.recordingMissing; }

    // Levels: volume, fade in, fade out.
    std::array<MixerLevelRow, 3> levelRows() const;
    bool detachEnabled() const { return !soundSelected() && hasSound() && !isMuted(); }

    // Sound options.
    TimelineRole role() const { return soundSelected() ? s_.selectedSound->role : TimelineRole::music; }
    bool duckingShown() const { return soundSelected() && s_.selectedSound->role == TimelineRole::music; }
    bool ducking() const { return soundSelected() && s_.selectedSound->ducking; }
    bool cutToBeatEnabled() const;
    std::string beatText() const;
    std::string timingText() const;
    // The Timing menu, entries in order; "Restore full audio at start" only with an
    // analysis.
    std::vector<MixerTimingEntry> timingMenu() const;
    // f of the nudges: the frame of the cut under the playhead, else 1/30 s.
    double nudgeFrame() const;

    // Master.
    double master() const { return s_.draft.master; }

    static std::string secondsText(double seconds);               // "%.2f s"
    static std::string secondsAccessibility(double seconds);     // "%.2f seconds"
    static std::string fileTitle(const Url& url);                 // the name without its extension
    static MixerColor roleTint(TimelineRole role);
    static std::string roleSymbol(TimelineRole role);

private:
    const TimelineCut* editedCut() const;

    TimelineMixerSnapshot s_;
    std::optional<std::size_t> edited_;
};

}  // namespace kelmo
