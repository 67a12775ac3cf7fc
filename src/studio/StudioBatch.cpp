// Batch runs: the reference shot's grade carried over to the chosen shots, matching
// exposure and colour, exposure alone, the look alone, or the adjustments exactly.
// One run is one undo step and changes the document once, at the end.
#include <algorithm>
#include <cmath>

#include "records/FileKinds.h"
#include "studio/Studio.h"
#include "studio/UndoHint.h"

namespace kelmo {

namespace {
// Long edge asked of the loader when the strip holds no sample of a shot to measure.
constexpr double kMeasureLongEdge = 330;

// Absent, zero, negative and NaN values all come back as absent, because `!(v > 0)` is true for
// each of them. Above the limit the value is cut: 140 with a limit of 100 gives 100.
std::optional<double> capped(std::optional<double> value, double high) {
    double v = value.value_or(0);
    if (!(v > 0)) return std::nullopt;
    return std::min(v, high);
}
}  // namespace

// State of one run, handed by shared pointer between the main thread and the worker. `shots` is
// written on the main thread alone; the worker gets a copy of its shot and only reads `library`
// and `reading`. The document stays untouched until finishMatch().
struct Studio::MatchRun {
    std::vector<Frame> shots;  // the working copy
    Frame reference;
    std::shared_ptr<const Engine::CubeLibrary> library;
    MatchMode mode;
    // Set for matchAll and exposureOnly. Its absence tells continueMatch() that no shot needs
    // measuring.
    std::optional<Engine::Meter> reading;
    CancellationToken token;
    // Advanced before a shot is handled, so a resumed run never takes the same shot twice.
    std::size_t next = 0;
    std::unordered_set<Url> skipped;
    std::vector<std::string> skippedNames;
};

std::string_view Studio::menuTitle(MatchMode mode) {
    switch (mode) {
        case MatchMode::matchAll: return "Match exposure, color and look";
        case MatchMode::exposureOnly: return "Match exposure only";
        case MatchMode::lookOnly: return "Apply look only";
        case MatchMode::copyExactly: return "Copy adjustments exactly";
    }
    return "";
}

// Starts from the reference's grade and puts back what stays with the shot in every mode: its
// camera input, log exposure, bypass, crop and masks. The caller decides how much of the result it
// takes over; lookOnly uses just the look and its mix.
Grade Studio::targetGrade(const Frame& shot, const Frame& reference, MatchMode mode) {
    Grade target = reference.grade;
    const Grade& own = shot.grade;
    target.camera = own.camera;
    target.logExposure = own.logExposure;
    target.cameraBypassed = own.cameraBypassed;
    target.crop = own.crop;
    target.masks = own.masks;
    // The temporal amount crosses over only in an exact copy from clip to clip. In every other
    // case the shot keeps its own.
    const bool bothClips = isClipFile(shot.url.path()) && isClipFile(reference.url.path());
    target.temporalAmount =
        capped(mode == MatchMode::copyExactly && bothClips ? reference.grade.temporalAmount : own.temporalAmount, 100);
    // Outside an exact copy the shot's noise settings survive, in stored form: a retained detail
    // of 50 becomes absent, 130 becomes 100.
    if (mode != MatchMode::copyExactly) {
        target.reduction = capped(own.reduction, 100);
        double detail = own.retainedDetail.value_or(50);
        target.retainedDetail = detail == 50 ? std::nullopt : std::optional<double>(std::clamp(detail, 0.0, 100.0));
    }
    return target;
}

// Runs on the worker, so it works from its arguments and touches no member. The loader may throw;
// the caller turns that into a skipped shot.
Grade Studio::matchedGrade(const Frame& shot, const std::optional<pixel::Image>& sample, const Grade& target,
                           const Engine::CubeLibrary& library, const Engine::Meter& reference,
                           const PreviewCache::Loader& loader) {
    const pixel::Image picture = sample ? *sample : loader(shot, kMeasureLongEdge, shot.position.value_or(0)).image;
    // The target carries the shot's own camera input, so this picture is metered after its own
    // conversion, as the reference was after its own.
    const Engine::Meter measured = Engine::meter(Engine::cameraConverted(picture, target, library));
    Grade result = target;
    double d = reference.key - measured.key;
    // std::clamp would pass NaN through, so that case is settled first. With a reference key of
    // 1.5, a measured key of 0.5 and a target exposure of 0.3, the shot gets 1.3.
    d = std::isnan(d) ? -4 : std::clamp(d, -4.0, 4.0);
    result.exposure = std::clamp(target.exposure + d, -7.0, 7.0);
    // Colour moves only when both readings are reliable; otherwise the target's warmth and tint
    // stand. The correction covers 60% of the scaled gap: a warmth gap of 0.5 adds 16.2, a gap of
    // 1 would add 32.4 and is held to 28.
    if (measured.reliable && reference.reliable) {
        double warmth = std::clamp(0.6 * 54 * (reference.warmth - measured.warmth), -28.0, 28.0);
        double tint = std::clamp(0.6 * 100 * (reference.tint - measured.tint), -18.0, 18.0);
        result.warmth = std::clamp(target.warmth + warmth, -100.0, 100.0);
        result.tint = std::clamp(target.tint + tint, -100.0, 100.0);
    }
    return result;
}

// Checks that a run can start, meters the reference once and hands everything to continueMatch().
void Studio::matchShots(MatchMode mode) {
    auto current = currentFrame();
    if (!current || !source_ || busy_ || view_.playing() || loading_) return;
    std::vector<Frame> shots = markedItems();
    if (shots.size() < 2) return;
    if (isMissingLUT(*current)) {
        setIssue("Restore or replace the reference LUT before matching.");
        return;
    }
    // Shots whose load failed are let through here, since waiting would not help them;
    // continueMatch() skips them because they still need their balance.
    if (std::any_of(shots.begin(), shots.end(),
                    [&](const Frame& s) { return s.needsBalance && !failures_.contains(s.url); })) {
        showMessage("Wait for the selected RAW photos to load");
        return;
    }
    std::optional<Engine::Meter> reading;
    if (mode == MatchMode::matchAll || mode == MatchMode::exposureOnly) {
        reading = Engine::meter(Engine::cameraConverted(source_->image, current->grade, *library_));
    }
    auto run = std::make_shared<MatchRun>();
    run->shots = std::move(shots);
    run->reference = *current;
    // Holding the pointer keeps one library for the whole run, so the shots are metered with the
    // same LUTs as the reference even if `library_` is replaced meanwhile.
    run->library = library_;
    run->mode = mode;
    run->reading = reading;
    run->token = beginOperation("Matching…");
    // The run goes on from the main loop, so the views see it start.
    auto alive = this->alive();
    main().post([this, alive, run] {
        if (!alive.expired()) continueMatch(run);
    });
}

// Main-thread loop of the run. Without a reading it goes through all shots in one call. With one,
// it posts a single measurement and returns, and the result calls it again, so at most one
// measurement is under way.
void Studio::continueMatch(std::shared_ptr<MatchRun> run) {
    const std::size_t n = run->shots.size();
    const bool versionB = run->reference.showsVersionB();
    while (run->next < n) {
        const std::size_t j = run->next++;
        Frame& shot = run->shots[j];
        if (shot.url == run->reference.url) continue;
        if (run->token.isCancelled()) break;
        setBusy("Matching " + std::to_string(j + 1) + " of " + std::to_string(n));
        // Done before the grade is read, so the result lands in the version the reference is
        // showing.
        shot.selectVersion(versionB);
        auto skip = [&] {
            run->skipped.insert(shot.url);
            run->skippedNames.push_back(shot.url.lastPathComponent());
        };
        // The target keeps the shot's own camera input, so a shot whose input is not in the
        // library cannot be converted and is left out.
        if (shot.needsBalance || (shot.grade.camera && !run->library->contains(*shot.grade.camera))) {
            skip();
            continue;
        }
        const Grade target = targetGrade(shot, run->reference, run->mode);
        if (!run->reading) {
            if (run->mode == MatchMode::lookOnly) {
                shot.grade.look = target.look;
                shot.grade.mix = target.mix;
            } else {
                shot.grade = target;
            }
            continue;
        }
        // Measure this shot off the main thread, then go on with the next one.
        std::optional<pixel::Image> sample;
        // Looked up here and copied into the task, so the worker never reads the strip.
        if (auto found = strip_.samples().find(shot.url); found != strip_.samples().end()) sample = found->second;
        auto loader = environment_.loader;
        auto alive = this->alive();
        auxiliary_->post([this, alive, run, j, shot, sample, target, loader] {
            std::optional<Grade> matched;
            try {
                // An exception leaves `matched` empty, which costs the run this one shot and not
                // the rest.
                matched = matchedGrade(shot, sample, target, *run->library, *run->reading, loader);
            } catch (...) {
            }
            main().post([this, alive, run, j, matched] {
                if (alive.expired()) return;
                Frame& measured = run->shots[j];
                if (!matched) {
                    run->skipped.insert(measured.url);
                    run->skippedNames.push_back(measured.url.lastPathComponent());
                } else if (run->mode == MatchMode::exposureOnly) {
                    // Exposure alone is taken over; the rest of the shot's grade stays as it was.
                    measured.grade.exposure = matched->exposure;
                } else {
                    measured.grade = *matched;
                }
                continueMatch(run);
            });
        });
        return;
    }
    finishMatch(run);
}

// The only place where a run reaches the document. A cancelled run drops the shots already matched
// too, so no partial result is stored.
void Studio::finishMatch(std::shared_ptr<MatchRun> run) {
    if (run->token.isCancelled()) {
        endOperation();
        return;
    }
    std::unordered_map<Url, Frame> changed;
    for (const auto& shot : run->shots)
        if (shot.url != run->reference.url && !run->skipped.contains(shot.url)) changed.emplace(shot.url, shot);
    // The message counts every shot the run carried the grade to; when none of them
    // ends up different from the document, the run is no edit: no undo step, no hint.
    const bool edits = std::any_of(changed.begin(), changed.end(), [this](const auto& entry) {
        auto index = itemIndex(entry.first);
        return !index || !(album_.items[*index] == entry.second);
    });
    const char* prefix = run->mode == MatchMode::lookOnly      ? "Applied look to "
                         : run->mode == MatchMode::copyExactly ? "Copied to "
                                                               : "Matched ";
    std::string message = prefix + std::to_string(changed.size()) + (changed.size() == 1 ? " shot" : " shots") +
                          " · Version " + (run->reference.showsVersionB() ? "B" : "A");
    if (edits) {
        // Recorded before the replacement, so that the undo step holds the grades from before the
        // run.
        recordUndo();
        replaceShots(changed);
        scheduleSaves();
        for (const auto& [url, frame] : changed) requestSample(frame);
        message = withUndoHint(message);
    }
    showMessage(message);
    if (!run->skippedNames.empty()) {
        std::string names;
        for (const auto& name : run->skippedNames) names += (names.empty() ? "" : ", ") + name;
        setIssue("Skipped " + names);
    }
    endOperation();
}

}  // namespace kelmo
