/*
 * Checks a mix of cut levels, sounds and a master volume: which mixes are valid, how they are
 * coded as JSON, and how they compare and hash. Validity is tried through the static check on
 * loose parts and once on a built mix. The sounds start from one valid helper value, and a test
 * then spoils a single field, so a refusal has one cause.
 */
#include "timeline/model/TimelineMix.h"

#include "records/JsonCoding.h"
#include "support/JsonDom.h"

#include <gtest/gtest.h>

#include <limits>
#include <unordered_set>

namespace kelmo {
namespace {

using nlohmann::json;
using test::fromDom;
using test::toDom;

// Two calls give sounds with different ids, so both can stand in one mix until a test copies the
// id across.
TimelineSound validSound() {
    TimelineSound s;
    s.source = Url::fromFilePath("/a/voice.wav");
    s.end = 4;
    return s;
}

TEST(TimelineMixValidity, MasterLevelsSoundsAndIdentities) {
    EXPECT_TRUE(TimelineMix::isValid({}, {}, 0));
    EXPECT_TRUE(TimelineMix::isValid({}, {}, 1));
    EXPECT_FALSE(TimelineMix::isValid({}, {}, 1.2));
    EXPECT_FALSE(TimelineMix::isValid({}, {}, -0.1));
    EXPECT_FALSE(TimelineMix::isValid({}, {}, std::nan("")));

    // Cut levels are not compared with any length.
    EXPECT_TRUE(TimelineMix::isValid({TimelineLevel{1, 500, 500}}, {}, 1));
    EXPECT_FALSE(TimelineMix::isValid({TimelineLevel{1, std::numeric_limits<double>::infinity(), 0}}, {}, 1));
    EXPECT_FALSE(TimelineMix::isValid({TimelineLevel{1.5, 0, 0}}, {}, 1));

    const TimelineSound a = validSound();
    TimelineSound b = validSound();
    EXPECT_TRUE(TimelineMix::isValid({}, {a, b}, 1));
    b.id = a.id;
    // The second sound is still valid alone, so the refusal below can only come from the shared
    // id.
    EXPECT_TRUE(b.isValid());
    EXPECT_FALSE(TimelineMix::isValid({}, {a, b}, 1));  // two sounds share one id

    TimelineSound broken = validSound();
    broken.end = 0;
    EXPECT_FALSE(TimelineMix::isValid({}, {a, broken}, 1));

    TimelineMix mix{{TimelineLevel{}}, {a}, 0.9};
    EXPECT_TRUE(mix.isValid());
}

TEST(TimelineMixCoding, RoundTripsAndRequiresEveryKey) {
    const TimelineMix mix{{TimelineLevel{1, 0, 0.5}, TimelineLevel{0.25, 1, 1}}, {validSound(), validSound()}, 0.8};
    const json j = toDom(mix);
    EXPECT_EQ(j.size(), 3u);
    EXPECT_EQ(fromDom<TimelineMix>(json::parse(j.dump())), mix);

    for (const char* key : {"levels", "sounds", "master"}) {
        json missing = j;
        missing.erase(key);
        EXPECT_THROW(fromDom<TimelineMix>(missing), JsonDecodeError) << key;
    }
    json badSound = j;
    // The fault sits inside the second list element, so the error has to come up through the list
    // decoder.
    badSound["sounds"][1].erase("ducking");
    EXPECT_THROW(fromDom<TimelineMix>(badSound), JsonDecodeError);
    json notAList = j;
    notAList["levels"] = json::object();
    EXPECT_THROW(fromDom<TimelineMix>(notAList), JsonDecodeError);
}

TEST(TimelineMixEquality, MemberwiseAndHashable) {
    const TimelineSound s = validSound();
    // Minus zero equals zero but has other bits, so a hash over raw bits would break the set
    // lookup below.
    TimelineMix a{{TimelineLevel{0.5, 0, -0.0}}, {s}, 1};
    TimelineMix b{{TimelineLevel{0.5, 0, 0}}, {s}, 1};
    EXPECT_EQ(a, b);
    EXPECT_EQ(hashValue(a), hashValue(b));
    std::unordered_set<TimelineMix> set{a};
    EXPECT_EQ(set.count(b), 1u);
    b.sounds.front().muted = true;
    EXPECT_NE(a, b);
    EXPECT_EQ(set.count(b), 0u);
}

}  // namespace
}  // namespace kelmo
