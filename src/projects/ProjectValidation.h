#pragma once
// The limits of a project and the validation of one read from a file: every field
// of the decoded document in range, file links safe, LUT names free of reserved
// ones and renamed where they clash with the open document's. Pure functions that
// work on copies; every refusal throws Problem with the sentence the user reads.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "projects/Projects.h"

namespace kelmo {

struct ProjectLimits {
    static constexpr std::size_t kShots = 20'000;
    static constexpr std::size_t kLUTs = 64;
    static constexpr std::size_t kCuts = 20'000;
    static constexpr std::size_t kSounds = 4'096;
    static constexpr std::size_t kMasksPerGrade = 128;
    // The latest trim end or cut end a file may hold: 365 days.
    static constexpr double kLongestTime = 31'536'000;
    static constexpr std::size_t kLUTNameBytes = 1'024;
};

// From each saved LUT name to the name it keeps in the opened document.
using LUTRenames = std::map<std::string, std::string, CanonicalLess>;

// Shots, LUT entries, cuts, sounds and the masks of each grade within the limits.
void checkSavedShootLimits(const SavedShoot& saved);

// The validated and normalised record: selection repaired, LUT table reduced to
// the used names and renamed against `existingLUTs`, grades following the renames,
// version and LUT table computed again from the content.
SavedShoot validateSavedShoot(SavedShoot saved, const LUTTable& existingLUTs);

// The grade with its ranges checked and its look and camera names renamed.
Grade validateSavedGrade(const Grade& grade, const LUTRenames& lutRenames);

// A built-in camera conversion's title, or a LUT of the file.
bool isKnownCameraName(const std::string& name, const LUTRenames& lutRenames);

// Whether a LUT may not carry this name: a built-in look or conversion title.
bool isReservedLUTName(const std::string& name);

// Every cut shows a clip of `items`, has an id of its own, sane times, a valid
// motion and a level whose fades fit its length. An empty list matches.
bool timelineMatchesItems(const std::vector<TimelineCut>& cuts, const ShotList& items);

}  // namespace kelmo
