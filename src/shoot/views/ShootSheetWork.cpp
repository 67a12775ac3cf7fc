#include "shoot/views/ShootSheetWork.h"

#include "assist/GradeBlend.h"
#include "assist/LookPrompt.h"
#include "assist/VisualGrade.h"
#include "platform/core/PhysicalMemory.h"
#include "shoot/ShootAnalysis.h"

namespace kelmo::shoot {
namespace {

GradeIntent gradeIntent(const LookIntent& i) {
    GradeIntent g;
    g.style = static_cast<GradeIntent::Style>(static_cast<int>(i.style));
    g.exposure = i.exposure;
    g.warmth = i.warmth;
    g.contrast = i.contrast;
    g.saturation = i.saturation;
    g.highlights = i.highlights;
    g.shadows = i.shadows;
    g.tint = i.tint;
    g.strength = i.amount;
    g.balance = i.balanceSettled;
    return g;
}

LookIntent lookIntent(const GradeIntent& g) {
    LookIntent i;
    i.style = static_cast<LookStyle>(static_cast<int>(g.style));
    i.exposure = g.exposure;
    i.warmth = g.warmth;
    i.contrast = g.contrast;
    i.saturation = g.saturation;
    i.highlights = g.highlights;
    i.shadows = g.shadows;
    i.tint = g.tint;
    i.amount = g.strength;
    i.balanceSettled = g.balance;
    return i;
}

// What matching reads of the frame analysis; the full record rides along for the proposal.
FrameAnalysis frameAnalysis(const VisualGrade& v) {
    FrameAnalysis a;
    a.grade = v.grade;
    a.meter.exposure = v.meter.key;
    a.meter.shadowLevel = v.meter.shadowLevel;
    a.meter.brightLevel = v.meter.brightLevel;
    a.meter.highlightLevel = v.meter.highlightLevel;
    a.meter.hasNeutrals = v.meter.reliable;
    a.meter.warmthCorrection = v.meter.reliable ? v.meter.warmth : 0;
    a.meter.tintCorrection = v.meter.reliable ? v.meter.tint : 0;
    a.meter.mixedLight = v.meter.mixedLight;
    a.meter.strongMixedLight = v.meter.stronglyMixed;
    a.meter.brightWarmth = v.meter.brightWarmth;
    a.meter.brightTint = v.meter.brightTint;
    a.meter.richColor = v.meter.richColor;
    a.meter.hasPeople = v.meter.hasPeople;
    a.meter.night = v.meter.night;
    a.visionResults = v.visionResults;
    a.note = v.note;
    a.detail = v;
    return a;
}

}  // namespace

ShootWork engineShootWork(std::shared_ptr<ShootRenderer> preview) {
    ShootWork w;
    w.prepare = [](const std::vector<Frame>& frames, bool convert, const CancellationToken& cancel) {
        return CameraInput::prepare(frames, convert, cancel);
    };
    w.analyze = [](const std::vector<Frame>& shots, const Url& reference, const Engine::CubeLibrary& library,
                   const ShootProgress& progress, const CancellationToken& cancel) {
        const MeasureServices services = MeasureServices::standard(
            [](const pixel::Image& image, const Grade& grade, const Engine::CubeLibrary& cubes, double time,
               const CancellationToken& token) {
                return frameAnalysis(VisualGrade::analyze(image, grade, cubes, time, token));
            });
        return analyzeShoot(shots, reference, library, progress, services,
                            shootConcurrency(physicalMemoryBytes()), cancel);
    };
    w.parse = [](const std::string& text, bool allowModel, Clock::Duration timeout, const CancellationToken& cancel) {
        LookPromptOptions options;
        options.allowModel = allowModel;
        options.timeout = timeout;
        const LookPromptResult r = parseLookPromptNow(text, options, cancel);
        return ParsedPrompt{lookIntent(r.intent), r.usedModel};
    };
    w.render = [preview](const Frame& shot, const Grade& grade, const Engine::CubeLibrary& library,
                         const CancellationToken& cancel) { return preview->render(shot, grade, library, cancel); };
    w.match.proposeFrame = [](const LookIntent& intent, const FrameAnalysis& a) {
        if (const auto* v = std::any_cast<VisualGrade>(&a.detail)) return v->propose(gradeIntent(intent));
        return a.grade;
    };
    w.match.blended = [](const Grade& base, const Grade& target, double amount) {
        return kelmo::blended(base, target, amount);
    };
    return w;
}

}  // namespace kelmo::shoot
