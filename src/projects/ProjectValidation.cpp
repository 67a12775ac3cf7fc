/*
 * Checks a decoded project and normalises it for the open document. Count limits come first, then
 * shots, timeline, canvas and mix, then the selection, the LUT names and finally the grades. The
 * LUT step builds the map from saved to kept names that grade validation looks up, so it has to
 * finish before the first grade is handled. Small predicates answer true or false, and their
 * callers choose the message to throw. Many comparisons are phrased so that a value that is not a
 * number fails them.
 */
#include "projects/ProjectValidation.h"

#include <cmath>
#include <unordered_set>

#include "engine/cameras/CameraConversion.h"
#include "platform/core/Problem.h"
#include "projects/ProjectMessages.h"
#include "records/FileKinds.h"

namespace kelmo {

namespace {

using Limits = ProjectLimits;

Problem problem(std::string_view message) { return Problem(std::string(message)); }

// Inclusive; a value that is not a number is in no range.
bool within(double value, double low, double high) { return value >= low && value <= high; }
// An unset value passes; a set one must be in range, so NaN is refused.
bool withinIfSet(const std::optional<double>& value, double low, double high) {
    return !value || within(*value, low, high);
}

// A missing grade or mask list counts as 0, so a shot without an alternate passes the limit.
std::size_t maskCount(const std::optional<Grade>& grade) {
    return grade && grade->masks ? grade->masks->size() : 0;
}

bool validGradeValues(const Grade& g) {
    return within(g.mix, 0, 1) && within(g.exposure, -7, 7) && within(g.shadows, -50, 75) &&
           withinIfSet(g.logExposure, -7, 7) && within(g.contrastAmount.value_or(0), -100, 100) &&
           within(g.highlights, -100, 100) && within(g.color, -100, 100) && within(g.tint, -100, 100) &&
           within(g.warmth, -100, 100) && withinIfSet(g.reduction, 0, 100) &&
           withinIfSet(g.retainedDetail, 0, 100) && withinIfSet(g.temporalAmount, 0, 100);
}

// A track needs at least two samples in strictly increasing time, all inside its start and end.
bool validTrack(const MaskTrack& t) {
    if (t.samples.size() < 2) return false;
    if (!std::isfinite(t.start) || !std::isfinite(t.end) || !(t.start >= 0 && t.start < t.end)) return false;
    // The anchor's range leaves out the end: a track from 2 to 5 accepts 2 and 4.9 but refuses 5.
    if (t.anchor && !(*t.anchor >= t.start && *t.anchor < t.end)) return false;
    for (std::size_t i = 0; i < t.samples.size(); ++i) {
        const MaskKeyframe& k = t.samples[i];
        // Two samples at the same time are refused as well as reversed ones.
        if (i > 0 && !(k.seconds > t.samples[i - 1].seconds)) return false;
        if (!within(k.seconds, t.start, t.end) || !within(k.x, 0, 1) || !within(k.y, 0, 1) ||
            !within(k.scale, 0.25, 4))
            return false;
    }
    return true;
}

bool validMask(const LocalMask& m) {
    if (m.track && !validTrack(*m.track)) return false;
    return within(m.centerX, 0, 1) && within(m.centerY, 0, 1) && within(m.radius, 0, 1.5) &&
           within(m.feather, 0, 1) && within(m.exposure, -3, 3) && within(m.warmth, -100, 100) &&
           within(m.saturation, -100, 100);
}

bool validCrop(const Framing& f) {
    return within(f.zoom, 1, 5) && within(f.angle, -30, 30) && within(f.aspect, 0, 10) && within(f.centerX, 0, 1) &&
           within(f.centerY, 0, 1);
}

void validateShots(const ShotList& items) {
    std::unordered_set<std::string> seen;
    seen.reserve(items.size());
    for (const auto& item : items) {
        const std::string path = item.url.path();
        if (!isSafeLocalFileURL(item.url) || !isSupportedFile(path)) throw problem(messages::kInvalidFileLink);
        // Paths are compared in standardised form, so two spellings that differ only in repeated
        // slashes count as a duplicate shot.
        if (!seen.insert(standardizedFileURL(item.url).path()).second) throw problem(messages::kInvalidShot);
        if (item.position && !within(*item.position, 0, 1)) throw problem(messages::kInvalidShot);
        if (item.trim) {
            const ClipRange& t = *item.trim;
            // Only clips may carry a trim, and it must have a positive length.
            const bool valid = isClipFile(path) && std::isfinite(t.start) && std::isfinite(t.end) && t.start >= 0 &&
                               t.start < t.end && t.end <= Limits::kLongestTime;
            if (!valid) throw problem(messages::kInvalidShot);
        }
    }
}

// The kept name for a saved LUT: its own, or the name with " 2", " 3", … where the
// name is taken, in the new table or the open document, by another file.
std::string keptName(const std::string& name, const Url& file, const LUTTable& table, const LUTTable& existing) {
    // If the open document holds "Film" for another file, the result is "Film 2"; if it holds
    // "Film" for this same file, the name stays. The loop ends because both tables are finite.
    std::string candidate = name;
    for (std::uint64_t counter = 1;; ++counter) {
        if (counter > 1) candidate = name + " " + std::to_string(counter);
        const Url* holder = nullptr;
        if (auto found = table.find(candidate); found != table.end()) holder = &found->second;
        else if (auto open = existing.find(candidate); open != existing.end()) holder = &open->second;
        if (!holder || *holder == file) return candidate;
    }
}

}  // namespace

// Writing and opening both call this, so the same limits hold in each direction. A count equal to
// its limit passes.
void checkSavedShootLimits(const SavedShoot& saved) {
    const Session& s = saved.shoot;
    const Problem tooMuch = problem(messages::kTooMuch);
    if (s.items.size() > Limits::kShots || s.luts.size() > Limits::kLUTs) throw tooMuch;
    if (s.timeline && s.timeline->size() > Limits::kCuts) throw tooMuch;
    if (s.audioMix && s.audioMix->sounds.size() > Limits::kSounds) throw tooMuch;
    for (const auto& item : s.items)
        if (maskCount(item.grade) > Limits::kMasksPerGrade || maskCount(item.alternate) > Limits::kMasksPerGrade)
            throw tooMuch;
}

// Grades refer to looks and conversions by bare name, so a file LUT with a built-in title would be
// ambiguous.
bool isReservedLUTName(const std::string& name) {
    return Engine::isBuiltInLookName(name) || builtInCameraCubes().contains(name);
}

bool isKnownCameraName(const std::string& name, const LUTRenames& lutRenames) {
    return builtInCameraCubes().contains(name) || lutRenames.contains(name);
}

// The keys of lutRenames are the names as saved, so names are checked before they are replaced. A
// grade naming a LUT absent from the map is refused.
Grade validateSavedGrade(const Grade& grade, const LUTRenames& lutRenames) {
    const Problem invalid = problem(messages::kInvalidGrade);
    if (!Engine::isBuiltInLookName(grade.look) && !lutRenames.contains(grade.look)) throw invalid;
    if (grade.camera && !isKnownCameraName(*grade.camera, lutRenames)) throw invalid;
    if (!validGradeValues(grade)) throw invalid;
    if (grade.masks)
        for (const auto& mask : *grade.masks)
            if (!validMask(mask)) throw invalid;
    if (grade.crop && !validCrop(*grade.crop)) throw problem(messages::kInvalidCrop);

    Grade out = grade;
    // Each name is looked up once and never followed further. With "Film" renamed to "Film 2" and
    // a saved "Film 2" to "Film 2 2", a grade using "Film" must stop at "Film 2".
    if (auto renamed = lutRenames.find(out.look); renamed != lutRenames.end()) out.look = renamed->second;
    if (out.camera)
        if (auto renamed = lutRenames.find(*out.camera); renamed != lutRenames.end()) out.camera = renamed->second;
    return out;
}

bool timelineMatchesItems(const std::vector<TimelineCut>& cuts, const ShotList& items) {
    // Only clips are collected, so a cut whose source is another kind of shot does not match.
    std::unordered_set<Url> clips;
    for (const auto& item : items)
        if (isClipFile(item.url.path())) clips.insert(item.url);
    std::unordered_set<Uuid> ids;
    for (const auto& cut : cuts) {
        if (!clips.contains(cut.source)) return false;
        if (!ids.insert(cut.id).second) return false;
        if (!std::isfinite(cut.start) || !(cut.start >= 0) || !std::isfinite(cut.end) || !(cut.end > cut.start))
            return false;
        if (cut.motion && !cut.motion->isValid()) return false;
        const TimelineLevel level = cut.sound.value_or(TimelineLevel{});
        if (!level.hasValidValues()) return false;
        // The small allowance absorbs rounding: fades of 1.2 and 0.8 seconds still fit a cut from
        // 1 to 3.
        if (!(level.fadeIn + level.fadeOut <= cut.end - cut.start + 0.00001)) return false;
    }
    return true;
}

SavedShoot validateSavedShoot(SavedShoot saved, const LUTTable& existingLUTs) {
    checkSavedShootLimits(saved);
    Session& s = saved.shoot;
    validateShots(s.items);

    if (s.timeline) {
        // timelineMatchesItems sets no upper bound on time, so the longest allowed end is enforced
        // here.
        for (const auto& cut : *s.timeline)
            if (!(cut.end <= Limits::kLongestTime)) throw problem(messages::kInvalidTimeline);
        if (!timelineMatchesItems(*s.timeline, s.items)) throw problem(messages::kInvalidTimeline);
    }
    if (s.canvas && (!s.timeline || !s.canvas->isValid(s.items))) throw problem(messages::kInvalidCanvas);
    if (s.audioMix) {
        const TimelineMix& mix = *s.audioMix;
        // A mix needs a timeline, and one with entries in levels is refused.
        bool valid = s.timeline && mix.levels.empty() && mix.isValid();
        for (const auto& sound : mix.sounds) valid = valid && isSafeLocalFileURL(sound.source);
        if (!valid) throw problem(messages::kInvalidMix);
    }

    // A selection that names no shot is repaired, never refused.
    const bool selects = s.selected && std::any_of(s.items.begin(), s.items.end(),
                                                   [&](const Frame& item) { return item.url == *s.selected; });
    // A stale selection falls back to the first shot, or to none when there are no shots.
    if (!selects) s.selected = s.items.empty() ? std::nullopt : std::optional<Url>(s.items.front().url);

    // The table is already in name order; entries no grade uses are dropped unchecked.
    const LUTTable used = usedLUTs(s);
    LUTTable table;
    LUTRenames renames;
    for (const auto& [name, file] : used) {
        // The name length is counted in bytes, not characters.
        if (name.empty() || name.size() > Limits::kLUTNameBytes || isReservedLUTName(name))
            throw problem(messages::kReservedLUTName);
        if (!isSafeLocalFileURL(file) || lowercaseExtension(file.path()) != "cube")
            throw problem(messages::kInvalidFileLink);
        std::string kept = keptName(name, file, table, existingLUTs);
        // Two saved names for one file can end on the same kept name; emplace then leaves the
        // existing entry, which already points to that file.
        table.emplace(kept, file);
        // The name is moved only here, after the table has taken its copy.
        renames.emplace(name, std::move(kept));
    }
    s.luts = std::move(table);

    // Until this loop ends, grades may still carry saved names that the new table lacks.
    for (std::size_t i = 0; i < s.items.size(); ++i) {
        const Frame& item = s.items[i];
        Grade grade = validateSavedGrade(item.grade, renames);
        std::optional<Grade> alternate;
        if (item.alternate) alternate = validateSavedGrade(*item.alternate, renames);
        // A grade the renames leave as it was keeps its shot shared.
        if (grade == item.grade && alternate == item.alternate) continue;
        s.items.update(i, [&](Frame& f) {
            f.grade = std::move(grade);
            f.alternate = std::move(alternate);
        });
    }
    // This drops LUT entries that no grade names, so it must follow the renaming. The version is
    // derived from the content, not copied from the file.
    return savedShootVersion(std::move(s));
}

}  // namespace kelmo
