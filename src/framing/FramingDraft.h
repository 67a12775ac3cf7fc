#pragma once
// The private edit of the crop and masks editor: the grade the sheet opened with, the
// crop and straighten being edited and the masks with the selected one. A plain
// value; the editor's derived values and its mask operations are pure functions of it.
#include <cstdint>
#include <optional>
#include <vector>

#include "records/Framing.h"
#include "records/Grade.h"
#include "records/LocalMask.h"

namespace kelmo {

struct FramingDraft {
    // A grade holding more masks than this cannot be saved in a project.
    static constexpr std::size_t kMaskLimit = 128;
    // A new mask is this share of the crop's shorter side.
    static constexpr double kNewRadius = 0.3;
    static constexpr double kSmallestRadius = 0.01;
    static constexpr double kNewFeather = 0.65;
    static constexpr double kNewExposure = 0.35;

    Grade grade;                   // the base: the shot's grade when the sheet opened
    Framing framing;               // identity when the grade has no crop
    std::vector<LocalMask> masks;  // in rendering order
    std::int64_t selected = 0;     // a mask is selected only while it indexes `masks`

    // The draft of a grade: its crop (else the identity), its masks (else none), the first selected.
    static FramingDraft of(const Grade& grade);

    // The base grade with the draft's crop (none for the identity framing, compared
    // exactly) and the masks that change something or carry a track (none when no
    // mask is left).
    Grade editedGrade() const;
    // Whether closing would lose something: a tracking run under way, or the framing
    // or the masks differ from the base (masks editedGrade drops still count).
    bool hasChanges(bool tracking) const;

    bool hasSelection() const { return selected >= 0 && selected < std::int64_t(masks.size()); }
    const LocalMask* selectedMask() const { return hasSelection() ? &masks[std::size_t(selected)] : nullptr; }

    // Adds a mask at a point of the cropped frame (fractions from the top left) of a
    // source of width × height pixels and selects it; adds nothing at the mask limit.
    // True when it added one.
    bool addMask(double x, double y, double width, double height);
    // Replaces the selected mask; nothing without a mask or a selection.
    void setSelectedMask(const std::optional<LocalMask>& mask);
    // Removes the selected mask and selects the one now at its place, else the last
    // (0 when none is left).
    void deleteSelectedMask();
};

// Whether a mask changes the picture at all: some adjustment, or a track.
bool isEffective(const LocalMask& mask);

}  // namespace kelmo
