#pragma once
// The analysis of one frame, from which a look and grade are proposed. `analyze`
// develops the frame small under the shot's own conversion, exposure, balance, noise
// reduction, masks and crop (no look, no tone adjustments), finds faces, salient
// subjects and scene labels on its 512-pixel raster, and reduces its 192-pixel
// rendering to a Meter. `propose` turns a GradeIntent and the analysis into a grade.
// Both are pure functions of their inputs. Rectangles are fractions of the picture
// with the origin at its top-left corner and y growing downwards, the order in which
// the renderer writes rows.
#include <optional>
#include <string>
#include <vector>

#include "assist/GradeIntent.h"
#include "engine/develop/Looks.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/pixel/Bitmap.h"
#include "platform/pixel/Image.h"
#include "records/Grade.h"

namespace kelmo {

// A rectangle in fractions of the picture, top-left origin.
struct UnitRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double area() const { return width * height; }
    // Minimum edges inside, maximum edges outside.
    bool contains(double px, double py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    friend bool operator==(const UnitRect&, const UnitRect&) = default;
};

struct VisualGrade {
    // The statistics of a frame. Luminance is linear (Rec. 709 weights, 1 = diffuse
    // white), keys are log2 of luminance, casts are in cast units (100 units of warmth
    // are a factor of 2^1.86 between blue and red).
    struct Meter {
        double key = 0;             // exposure key after the pull toward faces or subject
        double subjectShift = 0;    // whole-frame key minus key
        double shadowLevel = 0;     // 12th percentile of luminance
        double brightLevel = 0;     // 90th percentile
        double highlightLevel = 0;  // max(98.5th percentile, 0.92 × 97th of brightest channel)
        double warmth = 0;          // median blue–red cast of neutral samples, + toward blue
        double tint = 0;            // median green–magenta cast, + toward green
        bool reliable = false;
        bool mixedLight = false;
        bool stronglyMixed = false;
        std::optional<double> brightWarmth;
        std::optional<double> brightTint;
        bool richColor = false;
        bool hasPeople = false;
        bool outdoors = false;
        bool night = false;
        std::string note;
        std::vector<std::string> tags;  // every tag in order (the note shows the first two)

        friend bool operator==(const Meter&, const Meter&) = default;
    };

    // What the detectors found on the 8-bit raster.
    struct Scene {
        std::vector<UnitRect> faces;     // at most 8, largest first
        std::vector<UnitRect> subjects;  // salient objects, in the detector's order
        bool people = false;
        bool outdoors = false;
        bool night = false;
        bool visionResults = false;  // at least one detector ran
    };

    Grade grade;  // the grade the frame was analysed under, unchanged
    Meter meter;
    bool winterAvailable = false;  // the look library holds "Winter"
    bool visionResults = false;
    std::string note;  // meter.note

    // Throws Problem with the user's sentence, or Cancelled when `token` is cancelled.
    // Never call on the main thread: it renders and runs the detectors synchronously.
    static VisualGrade analyze(const pixel::Image& image, const Grade& grade, const Engine::CubeLibrary& library,
                               double time, const CancellationToken& token = CancellationToken::none());
    // The detectors over an RGBA8 sRGB raster (rows from the top). Throws Cancelled only.
    static Scene detect(const pixel::Bitmap& raster, const CancellationToken& token = CancellationToken::none());
    // The statistics of the developed analysis picture.
    static Meter measure(const pixel::Image& developed, const std::vector<UnitRect>& faces,
                         const std::vector<UnitRect>& subjects, bool people, bool outdoors, bool night,
                         const CancellationToken& token = CancellationToken::none());

    // The grade for `intent` on this frame, after the blend by the intent's strength.
    // Never fails; every number it returns is finite.
    Grade propose(const GradeIntent& intent) const;

    // The grade the frame is developed under for analysis: the shot's conversion,
    // exposure, balance, noise reduction, masks and crop; no look, no tone.
    static Grade analysisGrade(const Grade& grade);

    // Helpers over an ascending list; idx(p) = ⌊(n − 1) × p⌋.
    static double percentile(const std::vector<double>& sorted, double p);
    static double exposureKey(const std::vector<double>& sorted);
    static bool isSpread(const std::vector<double>& sorted, double limit);
    static bool isWideSpread(const std::vector<double>& sorted);
    // The median of `samples` when there are enough for `measured` pixels and they
    // agree (interquartile range below 33).
    static std::optional<double> neutralMedian(std::vector<double> samples, std::size_t measured);
    static void sortByArea(std::vector<UnitRect>& rects);
};

}  // namespace kelmo
