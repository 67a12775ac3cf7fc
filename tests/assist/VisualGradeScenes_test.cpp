// The scene verdicts on the test photographs, checked by eye once and pinned: people
// only in the astronaut portrait (the raised-hands advertisement's faces are turned
// and stay unfound), outdoors only for Stonehenge (the waterfalls' skies are cloudy or
// hidden by leaves, which the smooth-sky rule leaves alone), and night nowhere.
#include <gtest/gtest.h>

#include <string>

#include "assist/VisualGrade.h"
#include "engine/sources/SourceLoading.h"
#include "platform/core/Url.h"
#include "records/Frame.h"

namespace kelmo {
namespace {

struct Verdict {
    const char* file;
    bool people, outdoors, night;
};

TEST(SceneVerdicts, TestPhotographs) {
    const Verdict verdicts[] = {
        {"exif-samples_Canon_40D.jpg", false, false, false},
        {"exif-samples_IMG_5195.HEIC", false, false, false},
        {"exif-samples_Nikon_D70.jpg", false, false, false},
        {"exif-samples_Panasonic_DMC-FZ30.jpg", false, false, false},
        {"exif-samples_Pentax_K10D.jpg", false, false, false},
        {"exif-samples_gps_DSCN0010.jpg", false, false, false},
        {"exif-samples_invalid_image00971.jpg", false, false, false},
        {"exif-samples_iphone_13_pro_max.HEIC", false, false, false},
        {"exif-samples_landscape_1.jpg", false, false, false},
        {"exif-samples_landscape_2.jpg", false, false, false},
        {"exif-samples_landscape_3.jpg", false, false, false},
        {"exif-samples_landscape_4.jpg", false, false, false},
        {"exif-samples_landscape_5.jpg", false, false, false},
        {"exif-samples_landscape_6.jpg", false, false, false},
        {"exif-samples_landscape_7.jpg", false, false, false},
        {"exif-samples_landscape_8.jpg", false, false, false},
        {"exif-samples_long_description.jpg", false, false, false},
        {"exiv2_Stonehenge.heic", false, true, false},
        {"recurser_Landscape_1.jpg", false, false, false},
        {"recurser_Landscape_2.jpg", false, false, false},
        {"recurser_Landscape_3.jpg", false, false, false},
        {"recurser_Landscape_4.jpg", false, false, false},
        {"recurser_Landscape_5.jpg", false, false, false},
        {"recurser_Landscape_6.jpg", false, false, false},
        {"recurser_Landscape_7.jpg", false, false, false},
        {"recurser_Landscape_8.jpg", false, false, false},
        {"skimage_astronaut.png", true, false, false},
    };
    for (const auto& v : verdicts) {
        Frame frame;
        frame.url = Url::fromFilePath(std::string(KELMO_TEST_DATA) + "/photos/" + v.file);
        // What the Visual Grade sheet passes: the decoded photo at 1,800 pixels.
        const Source source = Engine::loadSource(frame, 1800, 0);
        const VisualGrade analysis = VisualGrade::analyze(source.image, frame.grade, {}, 0);
        EXPECT_EQ(analysis.meter.hasPeople, v.people) << v.file;
        EXPECT_EQ(analysis.meter.outdoors, v.outdoors) << v.file;
        EXPECT_EQ(analysis.meter.night, v.night) << v.file;
    }
}

}  // namespace
}  // namespace kelmo
