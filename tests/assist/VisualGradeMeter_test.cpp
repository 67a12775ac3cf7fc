// Frame analysis on synthetic frames with known statistics, its failure sentences,
// and the astronaut portrait.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "assist/VisualGrade.h"
#include "engine/sources/SourceLoading.h"
#include "platform/core/Problem.h"
#include "platform/core/Url.h"
#include "platform/pixel/Fit.h"
#include "platform/pixel/RenderContext.h"
#include "records/Frame.h"

namespace kelmo {
namespace {

struct RGB {
    double r, g, b;
};

// A w × h working-space picture, opaque, pixel (x, y) counted from the top-left.
pixel::Image picture(int w, int h, const std::function<RGB(int, int)>& color, double alpha = 1) {
    pixel::Bitmap bitmap(w, h, pixel::PixelFormat::RGBAf);
    for (int y = 0; y < h; ++y) {
        float* row = bitmap.row<float>(y);
        for (int x = 0; x < w; ++x) {
            RGB c = color(x, y);
            row[4 * x] = float(c.r * alpha);
            row[4 * x + 1] = float(c.g * alpha);
            row[4 * x + 2] = float(c.b * alpha);
            row[4 * x + 3] = float(alpha);
        }
    }
    return pixel::Image::fromBitmap(bitmap, std::nullopt);
}

VisualGrade::Meter meterOf(const pixel::Image& image, std::vector<UnitRect> faces = {},
                           std::vector<UnitRect> subjects = {}) {
    return VisualGrade::measure(image, faces, subjects, false, false, false);
}

// NumPy's percentile with method "lower": the element at ⌊(n − 1) p⌋ of the sorted list.
double numpyLower(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(std::floor((values.size() - 1) * p))];
}

TEST(Meter, LevelsAndKeyAreLowerPercentiles) {
    // Greys 0.001 … 1.0 in steps of 0.001 (R = G = B, so luminance is the value),
    // shuffled over a 40 × 25 frame.
    std::vector<double> values;
    for (int i = 1; i <= 1000; ++i) values.push_back(i / 1000.0);
    std::vector<double> placed = values;
    std::shuffle(placed.begin(), placed.end(), std::mt19937(7));
    auto image = picture(40, 25, [&](int x, int y) {
        double v = placed[y * 40 + x];
        return RGB{v, v, v};
    });
    auto meter = meterOf(image);
    // Known values: n = 1000, so the 12th percentile is element 119 (0.120), the 90th
    // element 899 (0.900), the 98.5th element 984 (0.985), the 97th element 969.
    EXPECT_NEAR(meter.shadowLevel, 0.120, 1e-6);
    EXPECT_NEAR(meter.brightLevel, 0.900, 1e-6);
    EXPECT_NEAR(meter.shadowLevel, numpyLower(values, 0.12), 1e-6);
    EXPECT_NEAR(meter.highlightLevel, std::max(0.985, 0.92 * 0.970), 1e-6);
    EXPECT_NEAR(meter.key, 0.48 * std::log2(numpyLower(values, 0.5)) + 0.52 * std::log2(numpyLower(values, 0.76)),
                1e-5);
    EXPECT_EQ(meter.subjectShift, 0);
}

double warmthUnits(double blueOverRed) { return 100 * std::log2(blueOverRed) / 1.86; }

TEST(Meter, GreyChartUnderAColouredLight) {
    // A chart of greys lit by a light with a blue gain of 1.3 and a red gain of 0.9.
    auto image = picture(64, 48, [](int x, int y) {
        double v = 0.05 + 0.6 * ((x / 8 + y / 8) % 6) / 5.0;
        return RGB{v * 0.9, v, v * 1.3};
    });
    auto meter = meterOf(image);
    EXPECT_TRUE(meter.reliable);
    EXPECT_FALSE(meter.mixedLight);
    EXPECT_NEAR(meter.warmth, warmthUnits(1.3 / 0.9), 1e-4);
    EXPECT_NEAR(meter.tint, 100 * (std::log2(1 / 0.9) - 0.86 * std::log2(1.3 / 0.9) / 1.86) / 0.72, 1e-4);
    EXPECT_EQ(meter.tags.front(), "cool light");  // warmth ≈ 28.5 units, toward blue
}

TEST(Meter, MixedLightScalesTheCast) {
    // The left half lit blue, the right half lit warm: neutral samples far on both sides.
    auto image = picture(64, 48, [](int x, int) {
        double v = 0.3;
        return x < 32 ? RGB{v, v, v * 1.5} : RGB{v * 1.5, v, v};
    });
    auto meter = meterOf(image);
    EXPECT_TRUE(meter.mixedLight);
    EXPECT_NEAR(meter.warmth, warmthUnits(1 / 1.5) * 0.18, 1e-4);  // the lower median is a warm sample
    EXPECT_EQ(meter.tags.front(), "mixed light");
}

TEST(Meter, FaceTwoStopsDarkerIsBacklit) {
    // A bright ground (0.36) and a face region at a quarter of it (2 EV darker).
    const UnitRect face{0.35, 0.30, 0.30, 0.30};
    auto image = picture(100, 100, [&](int x, int y) {
        double v = face.contains((x + 0.5) / 100, (y + 0.5) / 100) ? 0.09 : 0.36;
        return RGB{v, v, v};
    });
    auto meter = meterOf(image, {face});
    EXPECT_NEAR(meter.subjectShift, 0.7, 1e-9);  // clamp(2 × 0.6, −0.7, 0.7)
    EXPECT_NEAR(meter.key, std::log2(0.36) - 0.7, 1e-6);
    EXPECT_TRUE(meter.hasPeople);
    EXPECT_EQ(meter.note, "Face \xC2\xB7 backlit");
}

TEST(Meter, RegionIsTopLeftInRowOrder) {
    // The dark block sits in the top rows; a rectangle at the top must find it.
    auto image = picture(100, 100, [](int, int y) {
        double v = y < 30 ? 0.09 : 0.36;
        return RGB{v, v, v};
    });
    auto top = meterOf(image, {UnitRect{0.3, 0.0, 0.4, 0.3}});
    auto bottom = meterOf(image, {UnitRect{0.3, 0.7, 0.4, 0.3}});
    EXPECT_GT(top.subjectShift, 0.5);
    EXPECT_LE(bottom.subjectShift, 0);
}

TEST(Meter, OneBrightObjectIsASubject) {
    const UnitRect object{0.35, 0.35, 0.3, 0.3};
    auto image = picture(100, 100, [&](int x, int y) {
        double v = object.contains((x + 0.5) / 100, (y + 0.5) / 100) ? 0.6 : 0.12;
        return RGB{v, v, v};
    });
    auto meter = meterOf(image, {}, {object});
    EXPECT_EQ(meter.tags.front(), "Subject");
    EXPECT_LT(meter.subjectShift, 0);  // the key is pulled up toward the object
    EXPECT_GE(meter.subjectShift, -0.42);
}

TEST(Meter, FlatFrameUsesNoRegion) {
    auto image = picture(50, 50, [](int, int) { return RGB{0.2, 0.2, 0.2}; });
    auto meter = meterOf(image, {UnitRect{0.2, 0.2, 0.5, 0.5}});
    EXPECT_EQ(meter.subjectShift, 0);
    EXPECT_EQ(meter.tags, (std::vector<std::string>{"Face", "soft light"}));
}

TEST(Meter, FacesNeverSampleTheCast) {
    // The face covers most of the frame and is lit blue; the rest is neutral.
    const UnitRect face{0.0, 0.0, 0.8, 1.0};
    auto image = picture(100, 60, [&](int x, int y) {
        double v = 0.3;
        return face.contains((x + 0.5) / 100, (y + 0.5) / 60) ? RGB{v, v, v * 1.6} : RGB{v, v, v};
    });
    auto withFace = meterOf(image, {face});
    EXPECT_TRUE(withFace.reliable);
    EXPECT_NEAR(withFace.warmth, 0, 1e-9);
    auto withoutFace = meterOf(image);
    EXPECT_NEAR(withoutFace.warmth, warmthUnits(1.6), 1e-4);
}

struct TagCase {
    const char* what;
    std::vector<UnitRect> faces;
    RGB ground;
    std::vector<std::string> tags;
    const char* note;
};

TEST(Meter, Tags) {
    const UnitRect a{0.1, 0.1, 0.2, 0.2}, b{0.6, 0.6, 0.2, 0.2};
    const TagCase cases[] = {
        {"one face, soft", {a}, {0.1, 0.1, 0.1}, {"Face", "soft light"}, "Face \xC2\xB7 soft light"},
        {"two faces", {a, b}, {0.5, 0.5, 0.5}, {"Faces", "midtones"}, "Faces \xC2\xB7 midtones"},
        {"nothing", {}, {0.5, 0.5, 0.5}, {"midtones"}, "Midtones"},
        {"dark", {}, {0.02, 0.02, 0.02}, {"low light", "soft light"}, "Low light \xC2\xB7 soft light"},
        {"bright", {}, {0.95, 0.95, 0.95}, {"bright highlights", "midtones"}, "Bright highlights \xC2\xB7 midtones"},
        {"warm light", {}, {0.5, 0.4, 0.3}, {"warm light", "midtones"}, "Warm light \xC2\xB7 midtones"},
        {"three tags", {a}, {0.93, 0.9, 0.75}, {"Face", "bright highlights", "warm light"},
         "Face \xC2\xB7 bright highlights"},
    };
    for (const auto& c : cases) {
        auto image = picture(60, 40, [&](int, int) { return c.ground; });
        auto meter = meterOf(image, c.faces);
        EXPECT_EQ(meter.tags, c.tags) << c.what;
        EXPECT_EQ(meter.note, c.note) << c.what;
    }
}

TEST(Meter, RichColour) {
    auto image = picture(60, 40, [](int x, int) { return x < 30 ? RGB{0.5, 0.05, 0.02} : RGB{0.02, 0.1, 0.5}; });
    auto meter = meterOf(image);
    EXPECT_TRUE(meter.richColor);
    EXPECT_FALSE(meter.reliable);  // no neutral samples at all
    EXPECT_EQ(meter.warmth, 0);
}

std::string analysisFailure(const pixel::Image& image, const Grade& grade = {},
                            const Engine::CubeLibrary& library = {}) {
    try {
        VisualGrade::analyze(image, grade, library, 0);
        return "(no failure)";
    } catch (const Problem& p) {
        return p.message().value_or("");
    }
}

TEST(Analyze, FailureSentences) {
    auto grey = picture(40, 30, [](int, int) { return RGB{0.2, 0.2, 0.2}; });
    EXPECT_EQ(analysisFailure(pixel::Image()), "Choose a frame with finite dimensions.");
    EXPECT_EQ(analysisFailure(pixel::Image::constant({0.2, 0.2, 0.2, 1})), "Choose a frame with finite dimensions.");
    Grade withCamera;
    withCamera.camera = "Missing LUT";
    EXPECT_EQ(analysisFailure(grey, withCamera), "Restore the missing camera LUT before analyzing this shot.");
    EXPECT_EQ(analysisFailure(picture(2000, 1, [](int, int) { return RGB{0.2, 0.2, 0.2}; })),
              "Choose a larger frame.");
    EXPECT_EQ(analysisFailure(picture(40, 30, [](int, int) { return RGB{0.2, 0.2, 0.2}; }, 0)),
              "Choose a frame with visible pixels.");
    EXPECT_EQ(analysisFailure(grey), "(no failure)");
}

TEST(Analyze, CancelledBeforeStarting) {
    CancellationToken token;
    token.cancel();
    auto grey = picture(40, 30, [](int, int) { return RGB{0.2, 0.2, 0.2}; });
    EXPECT_THROW(VisualGrade::analyze(grey, {}, {}, 0, token), Cancelled);
}

TEST(Analyze, GradeComesBackUnchanged) {
    auto grey = picture(40, 30, [](int, int) { return RGB{0.2, 0.2, 0.2}; });
    Grade grade;
    grade.look = "Honey";
    grade.shadows = 30;
    grade.exposure = 1;
    Engine::CubeLibrary library;
    VisualGrade v = VisualGrade::analyze(grey, grade, library, 0);
    EXPECT_EQ(v.grade, grade);
    EXPECT_FALSE(v.winterAvailable);
    EXPECT_EQ(v.note, v.meter.note);
    EXPECT_TRUE(v.visionResults);
    // Exposure is part of the analysis grade: +1 EV doubles the luminance measured.
    EXPECT_NEAR(v.meter.brightLevel, 0.4, 1e-3);
}

pixel::Image astronaut() {
    Frame frame;
    frame.url = Url::fromFilePath(std::string(KELMO_TEST_DATA) + "/photos/skimage_astronaut.png");
    return Engine::loadSource(frame, 0, 0).image;
}

TEST(Analyze, AstronautHasOneFace) {
    VisualGrade v = VisualGrade::analyze(astronaut(), {}, {}, 0);
    EXPECT_TRUE(v.visionResults);
    EXPECT_TRUE(v.meter.hasPeople);
    EXPECT_EQ(v.meter.tags.front(), "Face");
    EXPECT_EQ(v.note.rfind("Face \xC2\xB7 ", 0), 0u) << v.note;
}

TEST(Analyze, PaintingTheFaceLeavesTheWarmth) {
    pixel::Image image = pixel::fitLongEdge(astronaut(), 512);
    pixel::Bitmap raster = pixel::RenderContext::shared().render(image, image.extent(), pixel::PixelFormat::RGBA8,
                                                                  pixel::ColorSpace::sRGB());
    VisualGrade::Scene scene = VisualGrade::detect(raster);
    ASSERT_EQ(scene.faces.size(), 1u);
    const UnitRect face = scene.faces[0];
    pixel::Bitmap pixels = pixel::RenderContext::shared().render(image, image.extent(), pixel::PixelFormat::RGBAf,
                                                                  pixel::ColorSpace::extendedLinearSRGB());
    auto measureOf = [&](const pixel::Bitmap& b) {
        return VisualGrade::measure(pixel::Image::fromBitmap(b, std::nullopt), scene.faces, scene.subjects,
                                    scene.people, scene.outdoors, scene.night);
    };
    const auto before = measureOf(pixels);
    // Paint the face a strong blue that would pass as a neutral sample. The paint keeps
    // 20 pixels inside the face's edges, so the 192-pixel fit's filter does not carry
    // it into pixels outside the face.
    pixel::Bitmap painted = pixels.clone();
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x)
            if (x >= face.x * painted.width() + 20 && x < (face.x + face.width) * painted.width() - 20 &&
                y >= face.y * painted.height() + 20 && y < (face.y + face.height) * painted.height() - 20) {
                float* p = painted.row<float>(y) + 4 * x;
                p[0] = 0.2f, p[1] = 0.25f, p[2] = 0.4f, p[3] = 1;
            }
    const auto after = measureOf(painted);
    EXPECT_DOUBLE_EQ(after.warmth, before.warmth);
    EXPECT_NE(after.brightLevel + after.shadowLevel + after.key, before.brightLevel + before.shadowLevel + before.key);
    EXPECT_DOUBLE_EQ(after.tint, before.tint);
}

}  // namespace
}  // namespace kelmo
