// VisualGrade::analyze, detect and measure: the frame developed small without look or
// tone, the detectors on its 512-pixel raster, and its statistics at 192 pixels.
#include <algorithm>
#include <cmath>

#include "assist/VisualGrade.h"
#include "engine/develop/Develop.h"
#include "platform/core/Problem.h"
#include "platform/pixel/Fit.h"
#include "platform/pixel/RenderContext.h"
#include "platform/vision/VisionDetectors.h"

namespace kelmo {
namespace {

std::size_t idx(std::size_t n, double p) { return static_cast<std::size_t>(std::floor(double(n - 1) * p)); }

// A box clipped to the unit square; empty when nothing of it is inside.
UnitRect clipped(const vision::Box& box) {
    double x0 = std::clamp(box.x, 0.0, 1.0), y0 = std::clamp(box.y, 0.0, 1.0);
    double x1 = std::clamp(box.x + box.width, 0.0, 1.0), y1 = std::clamp(box.y + box.height, 0.0, 1.0);
    // Written as negated comparisons so that a NaN edge also yields the empty box. A box at x =
    // 0.9 with width 0.3 is cut to width 0.1.
    if (!(x1 > x0) || !(y1 > y0)) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

bool inAny(const std::vector<UnitRect>& rects, double x, double y) {
    return std::any_of(rects.begin(), rects.end(), [&](const UnitRect& r) { return r.contains(x, y); });
}

std::string upperFirst(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = char(text[0] - 'a' + 'A');
    return text;
}

}  // namespace

double VisualGrade::percentile(const std::vector<double>& sorted, double p) { return sorted[idx(sorted.size(), p)]; }

double VisualGrade::exposureKey(const std::vector<double>& sorted) {
    return 0.48 * std::log2(percentile(sorted, 0.5)) + 0.52 * std::log2(percentile(sorted, 0.76));
}

// True only when the samples lie on both sides of zero: a list entirely near +30 has a strong cast
// but no spread.
bool VisualGrade::isSpread(const std::vector<double>& sorted, double limit) {
    return percentile(sorted, 0.15) < -limit && percentile(sorted, 0.85) > limit;
}

// Stricter than isSpread, since about a quarter of the samples must lie beyond 18 on each side.
bool VisualGrade::isWideSpread(const std::vector<double>& sorted) {
    return percentile(sorted, 0.25) < -18 && percentile(sorted, 0.75) > 18;
}

std::optional<double> VisualGrade::neutralMedian(std::vector<double> samples, std::size_t measured) {
    // The two branches meet: 560 / 14 is 40 as well. Larger pictures need about one sample in
    // fourteen.
    std::size_t needed = measured <= 559 ? 40 : measured / 14;
    if (samples.size() < needed || samples.empty()) return std::nullopt;
    std::sort(samples.begin(), samples.end());
    if (percentile(samples, 0.75) - percentile(samples, 0.25) < 33) return percentile(samples, 0.5);
    return std::nullopt;
}

// Stable, so rectangles of equal area keep the detector's order.
void VisualGrade::sortByArea(std::vector<UnitRect>& rects) {
    std::stable_sort(rects.begin(), rects.end(), [](const UnitRect& a, const UnitRect& b) { return a.area() > b.area(); });
}

// Starts from a default Grade and copies only what analysis needs, so a field added to Grade stays
// out of the analysis until it is copied here.
Grade VisualGrade::analysisGrade(const Grade& g) {
    Grade a;
    a.look = "Clean";
    a.mix = 1.0;
    a.exposure = g.exposure;
    a.warmth = g.warmth;
    a.tint = g.tint;
    a.camera = g.camera;
    a.logExposure = g.logExposure;
    a.crop = g.crop;
    a.masks = g.masks;
    // Zero, negative or absent reduction leaves the field unset; a value above 100 is capped.
    if (g.reduction && *g.reduction > 0) a.reduction = std::min(*g.reduction, 100.0);
    if (g.retainedDetail && *g.retainedDetail != 50) a.retainedDetail = std::clamp(*g.retainedDetail, 0.0, 100.0);
    return a;
}

VisualGrade VisualGrade::analyze(const pixel::Image& image, const Grade& grade, const Engine::CubeLibrary& library,
                                 double time, const CancellationToken& token) {
    throwIfCancelled(token);
    const pixel::Rect extent = image.extent();
    // Checked before scaling, which needs a finite long edge.
    if (extent.isEmpty() || extent.isInfinite() || !std::isfinite(extent.width) || !std::isfinite(extent.height))
        throw Problem("Choose a frame with finite dimensions.");
    if (grade.camera && library.find(*grade.camera) == library.end())
        throw Problem("Restore the missing camera LUT before analyzing this shot.");
    // Moved to the origin first, as an image's extent may start elsewhere.
    pixel::Image fitted = pixel::fitLongEdge(image.translated(-extent.x, -extent.y), 512);
    const pixel::Rect fittedExtent = fitted.extent();
    // A long, thin frame can shrink to less than a pixel on its short side. The negated form also
    // refuses NaN.
    if (!(std::min(fittedExtent.width, fittedExtent.height) >= 1)) throw Problem("Choose a larger frame.");

    pixel::Image developed = Engine::develop(fitted, analysisGrade(grade), library, {}, std::nullopt, time);
    // The developed picture is computed once, in the working space; the detectors'
    // 8-bit raster and the statistics both read these pixels, so the resampling from
    // the source runs once.
    const pixel::Rect developedExtent = developed.extent();
    pixel::Bitmap working;
    // An empty or infinite extent skips the render and leaves the bitmap empty, which the next
    // check reports.
    if (!developedExtent.isEmpty() && !developedExtent.isInfinite())
        working = pixel::RenderContext::shared().render(developed, developedExtent, pixel::PixelFormat::RGBAf,
                                                        pixel::ColorSpace::extendedLinearSRGB());
    if (working.empty()) throw Problem("Couldn\xE2\x80\x99t read this frame.");
    const pixel::Image computed = pixel::Image::fromBitmap(working, std::nullopt);
    pixel::Bitmap raster = pixel::RenderContext::shared().render(computed, computed.extent(), pixel::PixelFormat::RGBA8,
                                                                  pixel::ColorSpace::sRGB());
    if (raster.empty()) throw Problem("Couldn\xE2\x80\x99t read this frame.");
    Scene scene = detect(raster, token);
    // The rectangles found on the 512-pixel raster serve the 192-pixel statistics unchanged
    // because they are fractions of the picture.
    Meter meter = measure(computed, scene.faces, scene.subjects, scene.people, scene.outdoors, scene.night, token);

    VisualGrade result;
    result.grade = grade;
    result.meter = meter;
    result.winterAvailable = library.find("Winter") != library.end();
    result.visionResults = scene.visionResults;
    result.note = meter.note;
    return result;
}

VisualGrade::Scene VisualGrade::detect(const pixel::Bitmap& raster, const CancellationToken& token) {
    throwIfCancelled(token);
    vision::RasterView view{reinterpret_cast<const std::uint8_t*>(raster.data()), raster.width(), raster.height(),
                            raster.rowBytes()};
    auto faces = vision::detectFaces(view);
    auto salient = vision::detectSalientObjects(view);
    auto labels = vision::classifyScene(view);
    // The detectors take no token, so a cancellation during any of them takes effect only here.
    throwIfCancelled(token);

    Scene scene;
    // A detector that ran and found nothing still counts as a result.
    scene.visionResults = faces || salient || labels;
    if (faces) {
        for (const auto& box : *faces) {
            if (!(float(box.confidence) >= 0.5f)) continue;
            UnitRect r = clipped(box);
            // The area is taken after clipping, so a face mostly outside the picture can drop out.
            // 0.03 × 0.03 = 0.0009 is too small; 0.04 × 0.04 = 0.0016 is kept.
            if (r.area() > 0 && r.area() >= 0.001) scene.faces.push_back(r);
        }
        // Sorting comes before the cut to eight, so the smallest faces are the ones dropped.
        sortByArea(scene.faces);
        if (scene.faces.size() > 8) scene.faces.resize(8);
    }
    if (salient) {
        for (const auto& box : *salient) {
            UnitRect r = clipped(box);
            // The upper limit drops boxes that cover nearly the whole picture, such as 0.95 × 0.95
            // = 0.9025, which would single nothing out.
            if (r.area() > 0 && r.area() >= 0.008 && r.area() <= 0.82) scene.subjects.push_back(r);
        }
    }
    if (labels) {
        for (const auto& label : *labels) {
            // Compared as float, so a confidence of 0.55 held as a double rounds to the same value
            // as the limit and passes.
            if (!(float(label.confidence) >= 0.55f)) continue;
            const std::string& id = label.identifier;
            if (id == "people" || id == "person" || id == "portrait") scene.people = true;
            if (id == "landscape" || id == "sky" || id == "mountain" || id == "beach" || id == "outdoor")
                scene.outdoors = true;
            if (id == "night" || id == "nighttime" || id == "night_sky" || id == "sunset") scene.night = true;
        }
    }
    return scene;
}

VisualGrade::Meter VisualGrade::measure(const pixel::Image& developed, const std::vector<UnitRect>& faces,
                                        const std::vector<UnitRect>& subjects, bool people, bool outdoors, bool night,
                                        const CancellationToken& token) {
    pixel::Image small = pixel::fitLongEdge(developed, 192);
    const pixel::Rect extent = small.extent();
    // A non-finite size becomes 0 and is refused below, before the conversion to int. A fractional
    // last row or column is dropped.
    const double fw = std::isfinite(extent.width) ? std::floor(extent.width) : 0;
    const double fh = std::isfinite(extent.height) ? std::floor(extent.height) : 0;
    if (!(fw >= 1) || !(fh >= 1) || extent.isInfinite()) throw Problem("Choose a larger frame.");
    const int w = int(fw), h = int(fh);
    pixel::Bitmap pixels(w, h, pixel::PixelFormat::RGBAf);
    pixel::RenderContext::shared().render(small, {extent.x, extent.y, double(w), double(h)}, pixels.data(),
                                          pixels.rowBytes(), pixel::PixelFormat::RGBAf,
                                          pixel::ColorSpace::extendedLinearSRGB());

    // Subjects matter only when there are no faces; the two are never mixed.
    const std::vector<UnitRect>& regions = faces.empty() ? subjects : faces;
    // Per accepted pixel: L is luminance, P the brightest channel, S luminance inside the regions.
    // Nw and Nt hold the warmth and tint of near-neutral pixels, Aw and At those of brighter
    // pixels under a looser neutral test.
    std::vector<double> L, P, S, Nw, Nt, Aw, At;
    L.reserve(std::size_t(w) * h);
    P.reserve(std::size_t(w) * h);
    std::size_t colored = 0;
    for (int r = 0; r < h; ++r) {
        throwIfCancelled(token);
        const float* row = pixels.row<float>(r);
        const double y = (r + 0.5) / h;
        for (int c = 0; c < w; ++c) {
            const double x = (c + 0.5) / w;
            const double a = row[4 * c + 3];
            if (!(a > 0.5) || !std::isfinite(a)) continue;
            // Dividing by alpha undoes premultiplied colour, so a half-covered edge pixel does not
            // read as dark.
            const double R = row[4 * c] / a, G = row[4 * c + 1] / a, Bl = row[4 * c + 2] / a;
            if (!std::isfinite(R) || !std::isfinite(G) || !std::isfinite(Bl)) continue;
            // The floor keeps log2 finite for black and for negative extended-range values.
            const double Y = std::max(0.2126 * R + 0.7152 * G + 0.0722 * Bl, 0.0001);
            const double M = std::max({R, G, Bl}), m = std::min({R, G, Bl});
            L.push_back(Y);
            P.push_back(M);
            if (inAny(regions, x, y)) S.push_back(Y);
            // Counts strongly coloured pixels. (0.5, 0.1, 0.1) counts, as 0.1 < 0.24 × 0.5 and its
            // luminance is about 0.185. Near-black is left out, where small differences make large
            // ratios.
            if (Y > 0.02 && m < 0.24 * M) ++colored;
            // Faces have already counted toward luminance but stay out of the casts, so skin is
            // not read as warm light.
            if (inAny(faces, x, y)) continue;
            // Leaves out near-black and nearly clipped pixels, whose channel ratios say little
            // about the light.
            if (Y > 0.008 && M < 0.94) {
                // Twice as much blue as red gives 100 / 1.86, about +54.
                const double wc = 100 * std::log2(Bl / R) / 1.86;
                // The green shift that goes with warmth is subtracted first. With Bl / R = 2 and G
                // / R = 2^(0.86 / 1.86), about 1.378, the tint is 0.
                const double tc = 100 * (std::log2(G / R) - 0.86 * std::log2(Bl / R) / 1.86) / 0.72;
                // A zero or negative channel can make a logarithm infinite or NaN, and NaN would
                // break the sorting below.
                if (!std::isfinite(wc) || !std::isfinite(tc)) continue;
                // Warmth and tint are pushed together, so the size of one list stands for both.
                // One pixel may enter both pairs of lists.
                if (Y > 0.12 && m > 0.32 * M) Aw.push_back(wc), At.push_back(tc);
                if (m > 0.47 * M) Nw.push_back(wc), Nt.push_back(tc);
            }
        }
    }
    if (L.empty()) throw Problem("Choose a frame with visible pixels.");
    // percentile needs ascending lists. Aw and At are missing here because neutralMedian sorts its
    // own copies. After this, equal positions in two lists no longer mean the same pixel.
    for (auto* list : {&L, &S, &Nw, &Nt, &P}) std::sort(list->begin(), list->end());
    const std::size_t n = L.size();

    Meter meter;
    const double frameKey = exposureKey(L);
    // Too few region pixels, or an almost flat frame, make the region key equal the frame key, so
    // no shift follows.
    const bool regionUsed = S.size() >= 24 && percentile(L, 0.95) > 1.15 * percentile(L, 0.05);
    const double regionKey = regionUsed ? exposureKey(S) : frameKey;
    double weight = 0.3, cap = 0.42;
    if (!faces.empty())
        weight = 0.6, cap = 0.7;
    else if (people)
        weight = 0.45;
    // With faces, a frame key of −2 and a face key of −3 give a shift of 0.6 and a key of −2.6. A
    // face key of −4 would give 1.2, capped at 0.7, so the key is −2.7.
    meter.subjectShift = std::clamp((frameKey - regionKey) * weight, -cap, cap);
    meter.key = frameKey - meter.subjectShift;
    meter.shadowLevel = percentile(L, 0.12);
    meter.brightLevel = percentile(L, 0.90);
    // The brightest channel catches coloured highlights that luminance underrates: pure blue at
    // 1.0 has a luminance of only 0.0722 but can contribute 0.92 here.
    meter.highlightLevel = std::max(percentile(L, 0.985), 0.92 * percentile(P, 0.97));
    meter.richColor = colored > n / 3;
    meter.hasPeople = !faces.empty() || people;
    meter.outdoors = outdoors;
    meter.night = night;

    // The two thresholds meet at 840 / 35 = 24. When there are too few neutral samples, warmth and
    // tint stay 0 and both mixed flags stay false.
    meter.reliable = n < 840 ? Nw.size() >= 24 : Nw.size() >= n / 35;
    if (meter.reliable && !Nw.empty()) {
        meter.mixedLight = isSpread(Nw, 12) || isSpread(Nt, 12);
        meter.stronglyMixed = Nw.size() >= n / 10 && (isWideSpread(Nw) || isWideSpread(Nt));
        // Under mixed light no single correction suits the whole frame, so the median is kept only
        // in part: 20 becomes 3.6.
        const double factor = meter.mixedLight ? 0.18 : 1;
        meter.warmth = percentile(Nw, 0.5) * factor;
        meter.tint = percentile(Nt, 0.5) * factor;
    } else {
        meter.reliable = false;
    }
    // Independent of meter.reliable; with too few or disagreeing samples the value stays empty
    // rather than 0.
    meter.brightWarmth = neutralMedian(Aw, n);
    meter.brightTint = neutralMedian(At, n);

    // Each of the three chains below adds at most one tag, and the order of its tests sets the
    // priority. The note shows the first two tags, so the order of the chains matters too.
    std::vector<std::string>& tags = meter.tags;
    if (!faces.empty())
        tags.push_back(faces.size() == 1 ? "Face" : "Faces");
    else if (people)
        tags.push_back("People");
    else if (night)
        tags.push_back("Night scene");
    else if (outdoors)
        tags.push_back("Outdoors");
    else if (regionUsed)
        tags.push_back("Subject");

    // Backlit means the region is more than a stop darker than the frame while bright areas exist.
    // It is tested first, so a dark backlit frame is not tagged as low light.
    if (regionUsed && regionKey < frameKey - 1 && meter.brightLevel > 0.3)
        tags.push_back("backlit");
    else if (meter.key < -4)
        tags.push_back("low light");
    else if (meter.highlightLevel > 0.87)
        tags.push_back("bright highlights");
    else if (meter.shadowLevel < 0.012)
        tags.push_back("deep shadows");

    // Negative warmth leans toward red, hence warm light. Mixed light goes first, since its
    // reduced median says little about one colour.
    if (meter.mixedLight)
        tags.push_back("mixed light");
    else if (meter.warmth < -11)
        tags.push_back("warm light");
    else if (meter.warmth > 11)
        tags.push_back("cool light");
    else if (meter.richColor)
        tags.push_back("rich color");

    // Fills in when fewer than two tags were found; with none before, the note is this single tag.
    if (tags.size() < 2) tags.push_back(meter.brightLevel < 0.28 ? "soft light" : "midtones");
    // Only the first letter of the whole note is raised, as in "Low light · cool light".
    meter.note = upperFirst(tags.size() >= 2 ? tags[0] + " \xC2\xB7 " + tags[1] : tags[0]);
    return meter;
}

}  // namespace kelmo
