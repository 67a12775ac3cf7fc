/*
 * Feeds saved documents to the project validation and compares the sentence it refuses with, so
 * that a case shows which check refused and not merely that one did. Small builders return a
 * fresh, plain document by value; a case then changes one thing in it, and no state passes between
 * tests. Most cases run through validationOf, which turns a pass into an empty string, while grade
 * ranges go straight to validateSavedGrade. Where validation repairs instead of refusing, as with
 * selections and LUT names, the tests read the SavedShoot it returns.
 */
#include "projects/ProjectValidation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "platform/core/Problem.h"
#include "projects/ProjectFixtures.h"
#include "projects/ProjectMessages.h"

namespace kelmo {
namespace {

using test::documentWithEveryPart;
using test::fileURL;
using test::shotAt;

// The sentence validation fails with ("" when it passes).
std::string validationOf(const Session& s, const LUTTable& existing = {}) {
    // The limits, shot, timeline and LUT checks all run on this one wrapper, and its repaired
    // result is thrown away. Tests that care about repairs call validateSavedShoot themselves.
    SavedShoot saved;
    saved.version = 1;
    saved.shoot = s;
    try {
        validateSavedShoot(saved, existing);
    } catch (const std::exception& e) {
        // Catching std::exception and not just Problem means an unexpected error comes back as its
        // own text and fails the comparison with that text shown.
        return e.what();
    }
    return {};
}

// Just past a bound: the next double up or down.
double above(double v) { return std::nextafter(v, INFINITY); }
// Also used for bounds that are themselves excluded: with a high of below(10), the next value up,
// above(below(10)), is exactly 10 and must be refused.
double below(double v) { return std::nextafter(v, -INFINITY); }

// Shots are numbered from 0 in one folder, /s/0.jpg, /s/1.jpg and so on, so no two clash; cases
// below rely on those paths. Pass "mov" where a trim or a cut is needed, since photos are refused
// there.
Session shots(std::size_t count, const std::string& extension = "jpg") {
    Session s;
    for (std::size_t i = 0; i < count; ++i) s.items.push_back(shotAt("/s/" + std::to_string(i) + "." + extension));
    return s;
}

// At the bound the document need not be valid in other ways, so the test asks only that the
// refusal, if there is one, isn't kTooMuch. One more must give exactly kTooMuch, whatever else a
// later check might object to.
TEST(ProjectLimits, EachLimitHoldsAtItsBoundAndRefusesOneMore) {
    using Limits = ProjectLimits;
    struct Case {
        const char* what;
        std::function<Session(std::size_t)> make;
        std::size_t bound;
    };
    const Case cases[] = {
        {"shots", [](std::size_t n) { return shots(n); }, Limits::kShots},
        {"LUT entries, counted before unused ones are dropped",
         [](std::size_t n) {
             Session s = shots(1);
             // The names differ but the file is the same, and no grade uses them. The count
             // therefore has to be taken from the table as it was saved.
             for (std::size_t i = 0; i < n; ++i) s.luts.emplace("L" + std::to_string(i), fileURL("/l/x.cube"));
             return s;
         },
         Limits::kLUTs},
        {"cuts",
         [](std::size_t n) {
             Session s = shots(1, "mov");
             s.timeline.emplace();
             for (std::size_t i = 0; i < n; ++i) {
                 TimelineCut cut;
                 cut.source = s.items[0].url;
                 cut.end = 1;
                 s.timeline->push_back(cut);
             }
             return s;
         },
         Limits::kCuts},
        {"sounds",
         [](std::size_t n) {
             Session s = shots(1, "mov");
             // A mix needs a timeline to belong to, even an empty one; without it the document
             // would be refused with kInvalidMix.
             s.timeline.emplace();
             s.audioMix.emplace();
             for (std::size_t i = 0; i < n; ++i) {
                 TimelineSound sound;
                 sound.source = fileURL("/m/a.m4a");
                 sound.end = 1;
                 s.audioMix->sounds.push_back(sound);
             }
             return s;
         },
         Limits::kSounds},
        {"masks of a grade",
         [](std::size_t n) {
             Session s = shots(1);
             test::editShot(s, 0, [&](Frame& f) { f.grade.masks = std::vector<LocalMask>(n); });
             return s;
         },
         Limits::kMasksPerGrade},
        {"masks of the other version alone",
         [](std::size_t n) {
             Session s = shots(1);
             // The alternate grade has to exist before its masks can be reached through the
             // optional. The main grade keeps its default masks, so the limit must be applied to
             // the alternate by itself.
             test::editShot(s, 0, [&](Frame& f) { f.alternate = Grade{}; });
             test::editShot(s, 0, [&](Frame& f) { f.alternate->masks = std::vector<LocalMask>(n); });
             return s;
         },
         Limits::kMasksPerGrade},
    };
    for (const auto& c : cases) {
        EXPECT_NE(validationOf(c.make(c.bound)), messages::kTooMuch) << c.what;
        EXPECT_EQ(validationOf(c.make(c.bound + 1)), messages::kTooMuch) << c.what;
        // The limits can also be checked on their own, without the rest of the validation, and
        // must refuse the same document.
        SavedShoot saved;
        saved.shoot = c.make(c.bound + 1);
        EXPECT_THROW(checkSavedShootLimits(saved), Problem) << c.what;
    }
}

TEST(ProjectValidation, GradeMaskTrackAndCropRangesAtTheirBoundsAndJustPast) {
    // Both low and high are allowed values. The message is the grade sentence unless a row names
    // another, as the crop rows do.
    struct Range {
        const char* what;
        std::function<void(Grade&, double)> set;
        double low, high;
        std::string_view message = messages::kInvalidGrade;
    };
    // These three wrappers turn a setter for a nested part into a setter for a whole grade. Each
    // builds a part that is valid by itself and then writes the one value under test, so a refusal
    // can only come from that value.
    auto mask = [](std::function<void(LocalMask&, double)> set) {
        return [set](Grade& g, double v) {
            g.masks = std::vector<LocalMask>(1);
            set(g.masks->front(), v);
        };
    };
    auto track = [](std::function<void(MaskTrack&, double)> set) {
        return [set](Grade& g, double v) {
            LocalMask m;
            // Samples at 1 and 2 s in a track from 0 to 10 s give the bounds in the table: the
            // start may reach the first sample at 1, the anchor must stay under the end at 10, and
            // the first sample must stay under the second at 2.
            m.track = MaskTrack{{{1, 0.5, 0.5, 1}, {2, 0.5, 0.5, 1}}, 0, 10, false, false, std::nullopt};
            set(*m.track, v);
            g.masks = std::vector<LocalMask>{m};
        };
    };
    auto crop = [](std::function<void(Framing&, double)> set) {
        return [set](Grade& g, double v) {
            g.crop = Framing{1, 1, 0, 0.5, 0.5};
            set(*g.crop, v);
        };
    };
    const Range ranges[] = {
        {"mix", [](Grade& g, double v) { g.mix = v; }, 0, 1},
        {"exposure", [](Grade& g, double v) { g.exposure = v; }, -7, 7},
        {"shadows", [](Grade& g, double v) { g.shadows = v; }, -50, 75},
        {"logExposure", [](Grade& g, double v) { g.logExposure = v; }, -7, 7},
        {"contrastAmount", [](Grade& g, double v) { g.contrastAmount = v; }, -100, 100},
        {"highlights", [](Grade& g, double v) { g.highlights = v; }, -100, 100},
        {"color", [](Grade& g, double v) { g.color = v; }, -100, 100},
        {"tint", [](Grade& g, double v) { g.tint = v; }, -100, 100},
        {"warmth", [](Grade& g, double v) { g.warmth = v; }, -100, 100},
        {"reduction", [](Grade& g, double v) { g.reduction = v; }, 0, 100},
        {"retainedDetail", [](Grade& g, double v) { g.retainedDetail = v; }, 0, 100},
        {"temporalAmount", [](Grade& g, double v) { g.temporalAmount = v; }, 0, 100},
        {"mask centerX", mask([](LocalMask& m, double v) { m.centerX = v; }), 0, 1},
        {"mask centerY", mask([](LocalMask& m, double v) { m.centerY = v; }), 0, 1},
        {"mask radius", mask([](LocalMask& m, double v) { m.radius = v; }), 0, 1.5},
        {"mask feather", mask([](LocalMask& m, double v) { m.feather = v; }), 0, 1},
        {"mask exposure", mask([](LocalMask& m, double v) { m.exposure = v; }), -3, 3},
        {"mask warmth", mask([](LocalMask& m, double v) { m.warmth = v; }), -100, 100},
        {"mask saturation", mask([](LocalMask& m, double v) { m.saturation = v; }), -100, 100},
        {"track start", track([](MaskTrack& t, double v) { t.start = v; }), 0, 1},
        {"track anchor", track([](MaskTrack& t, double v) { t.anchor = v; }), 0, below(10)},
        {"sample x", track([](MaskTrack& t, double v) { t.samples[0].x = v; }), 0, 1},
        {"sample y", track([](MaskTrack& t, double v) { t.samples[1].y = v; }), 0, 1},
        {"sample scale", track([](MaskTrack& t, double v) { t.samples[0].scale = v; }), 0.25, 4},
        {"sample seconds", track([](MaskTrack& t, double v) { t.samples[0].seconds = v; }), 0, below(2)},
        {"crop zoom", crop([](Framing& f, double v) { f.zoom = v; }), 1, 5, messages::kInvalidCrop},
        {"crop angle", crop([](Framing& f, double v) { f.angle = v; }), -30, 30, messages::kInvalidCrop},
        {"crop aspect", crop([](Framing& f, double v) { f.aspect = v; }), 0, 10, messages::kInvalidCrop},
        {"crop centerX", crop([](Framing& f, double v) { f.centerX = v; }), 0, 1, messages::kInvalidCrop},
        {"crop centerY", crop([](Framing& f, double v) { f.centerY = v; }), 0, 1, messages::kInvalidCrop},
    };
    for (const auto& r : ranges) {
        // For mix, with a range of 0 to 1, this tries 0 and 1, which pass, then the nearest
        // doubles outside them and NaN, which don't. NaN needs its own try because every ordered
        // comparison with it is false, so a check that only asks whether a value is too low or too
        // high would let it through.
        const double values[] = {r.low, r.high, below(r.low), above(r.high), std::nan("")};
        const bool passes[] = {true, true, false, false, false};
        for (int i = 0; i < 5; ++i) {
            Grade g;
            r.set(g, values[i]);
            const std::string expected = passes[i] ? "" : std::string(r.message);
            std::string got;
            try {
                // The LUT table is empty, which works because a default grade needs no linked LUT.
                // Only Problem is caught, so any other exception fails the test outright.
                validateSavedGrade(g, {});
            } catch (const Problem& p) {
                got = p.what();
            }
            EXPECT_EQ(got, expected) << r.what << " = " << values[i];
        }
    }
}

// The steps edit one grade in turn, so their order matters: the samples at 1 and 1.5 s that pass
// are the base for the start and end checks after them.
TEST(ProjectValidation, ATrackNeedsTwoSamplesInStrictlyIncreasingTime) {
    Grade g;
    LocalMask m;
    m.track = MaskTrack{{{1, 0.5, 0.5, 1}}, 0, 10, false, false, std::nullopt};
    g.masks = std::vector<LocalMask>{m};
    EXPECT_THROW(validateSavedGrade(g, {}), Problem);
    // Two samples at the same second are as bad as one: the time has to rise between them.
    g.masks->front().track->samples = {{1, 0.5, 0.5, 1}, {1, 0.5, 0.5, 1}};
    EXPECT_THROW(validateSavedGrade(g, {}), Problem);
    g.masks->front().track->samples = {{1, 0.5, 0.5, 1}, {1.5, 0.5, 0.5, 1}};
    EXPECT_NO_THROW(validateSavedGrade(g, {}));
    g.masks->front().track->start = 5;  // samples before the start
    EXPECT_THROW(validateSavedGrade(g, {}), Problem);
    // Back to a valid start, so that the refusals below can only be due to the end.
    g.masks->front().track->start = 0;
    // An end of 1.2 lies between the samples at 1 and 1.5 s, so covering the first sample isn't
    // enough.
    for (double end : {0.0, 1.2, double(INFINITY)}) {  // an end before the samples, or not finite
        g.masks->front().track->end = end;
        EXPECT_THROW(validateSavedGrade(g, {}), Problem) << end;
    }
    g.masks->front().track->end = 1e12;  // no latest end
    EXPECT_NO_THROW(validateSavedGrade(g, {}));
}

TEST(ProjectValidation, ShotsMustBeSafeSupportedAndUnique) {
    struct Case {
        const char* what;
        std::function<void(Session&)> change;
        std::string_view message;
    };
    // Two sentences are told apart here. A link that can't be used at all, through its type, host
    // or a climbing path, gives kInvalidFileLink; a usable link in a bad shot gives kInvalidShot.
    // Duplicates are found by the file meant and not by spelling, so /s/./0.jpg clashes with
    // /s/0.jpg.
    const Case cases[] = {
        {"a plain set", [](Session&) {}, ""},
        {"an unsupported file", [](Session& s) { s.items.set(0, shotAt("/s/notes.txt")); }, messages::kInvalidFileLink},
        {"a remote file", [](Session& s) { test::editShot(s, 0, [&](Frame& f) { f.url = *Url::parse("file://host/s/a.jpg"); }); },
         messages::kInvalidFileLink},
        {"a path climbing out", [](Session& s) { test::editShot(s, 0, [&](Frame& f) { f.url = *Url::parse("file:///s/../etc/a.jpg"); }); },
         messages::kInvalidFileLink},
        {"the same file twice", [](Session& s) { s.items.set(1, shotAt("/s/0.jpg")); }, messages::kInvalidShot},
        {"the same file through \".\"", [](Session& s) { test::editShot(s, 1, [&](Frame& f) { f.url = *Url::parse("file:///s/./0.jpg"); }); },
         messages::kInvalidShot},
        {"position 1", [](Session& s) { test::editShot(s, 0, [&](Frame& f) { f.position = 1; }); }, ""},
        {"position just above 1", [](Session& s) { test::editShot(s, 0, [&](Frame& f) { f.position = above(1); }); }, messages::kInvalidShot},
        {"a negative position", [](Session& s) { test::editShot(s, 0, [&](Frame& f) { f.position = -0.1; }); }, messages::kInvalidShot},
        {"a photo with a trim", [](Session& s) { test::editShot(s, 0, [&](Frame& f) { f.trim = ClipRange{0, 1}; }); }, messages::kInvalidShot},
        {"a clip trimmed to the longest time",
         [](Session& s) {
             // The shot is replaced first, because set swaps the whole value and would discard a
             // trim made before it. The capital extension also shows that clips are recognised in
             // any letter case.
             s.items.set(0, shotAt("/s/clip.MOV"));
             test::editShot(s, 0, [&](Frame& f) { f.trim = ClipRange{0, ProjectLimits::kLongestTime}; });
         },
         ""},
        {"a trim past the longest time",
         [](Session& s) {
             s.items.set(0, shotAt("/s/clip.mov"));
             // Written out as a number just over kLongestTime, so it has to be moved by hand if
             // that limit changes.
             test::editShot(s, 0, [&](Frame& f) { f.trim = ClipRange{0, 31'536'000.001}; });
         },
         messages::kInvalidShot},
        {"a trim of no length",
         [](Session& s) {
             s.items.set(0, shotAt("/s/clip.mov"));
             test::editShot(s, 0, [&](Frame& f) { f.trim = ClipRange{2, 2}; });
         },
         messages::kInvalidShot},
    };
    for (const auto& c : cases) {
        // Every case starts from new photos /s/0.jpg and /s/1.jpg, so one change can't leak into
        // the next.
        Session s = shots(2);
        c.change(s);
        EXPECT_EQ(validationOf(s), c.message) << c.what;
    }
}

// A selection that names a shot in the document is kept. A missing or unknown one falls back to
// the first shot, because a stale selection is no reason to refuse a whole project.
TEST(ProjectValidation, ASelectionNamingNoShotIsRepaired) {
    Session s = shots(3);
    s.selected = fileURL("/elsewhere/x.jpg");
    SavedShoot saved{1, s};
    EXPECT_EQ(validateSavedShoot(saved, {}).shoot.selected, s.items[0].url);
    saved.shoot.selected = s.items[2].url;
    EXPECT_EQ(validateSavedShoot(saved, {}).shoot.selected, s.items[2].url);
    saved.shoot.selected.reset();
    EXPECT_EQ(validateSavedShoot(saved, {}).shoot.selected, s.items[0].url);
    // With no shots there is nothing to fall back on, so the selection stays empty.
    SavedShoot empty{2, Session{}};
    EXPECT_FALSE(validateSavedShoot(empty, {}).shoot.selected);
}

// Shots grading with the given looks, linking each look name to a file.
Session lookedUp(const std::vector<std::pair<std::string, std::string>>& looks) {
    Session s;
    for (std::size_t i = 0; i < looks.size(); ++i) {
        Frame shot = shotAt("/s/" + std::to_string(i) + ".jpg");
        shot.grade.look = looks[i].first;
        s.items.push_back(shot);
        s.luts.emplace(looks[i].first, fileURL(looks[i].second));
    }
    return s;
}

// The open document already uses Night and Night 2 for other files, so the saved Night becomes
// Night 3, and each grade that named it must follow or it would pick up the open document's LUT.
// Day means the same file in both and keeps its name.
TEST(ProjectValidation, ClashingLUTNamesTakeTheNextFreeNumberAndGradesFollow) {
    Session s = lookedUp({{"Night", "/saved/night.cube"}, {"Day", "/saved/day.cube"}});
    test::editShot(s, 1, [&](Frame& f) { f.alternate = s.items[0].grade; });  // Version B uses Night too
    const LUTTable existing{
        {"Night", fileURL("/open/night.cube")}, {"Night 2", fileURL("/open/night2.cube")},
        {"Day", fileURL("/saved/day.cube")}};  // the same file: the name stays
    const SavedShoot out = validateSavedShoot(SavedShoot{1, s}, existing);
    // Only the saved document's own LUTs come back; the entries of the open one serve for
    // comparison and aren't merged in.
    const LUTTable expected{{"Day", fileURL("/saved/day.cube")}, {"Night 3", fileURL("/saved/night.cube")}};
    EXPECT_EQ(out.shoot.luts, expected);
    EXPECT_EQ(out.shoot.items[0].grade.look, "Night 3");
    EXPECT_EQ(out.shoot.items[1].alternate->look, "Night 3");
    EXPECT_EQ(out.shoot.items[1].grade.look, "Day");

    // With Night alone taken the count starts at 2, not 1.
    const LUTTable onlyNight{{"Night", fileURL("/open/night.cube")}};
    EXPECT_EQ(validateSavedShoot(SavedShoot{1, s}, onlyNight).shoot.items[0].grade.look, "Night 2");
}

TEST(ProjectValidation, LUTNamesAreLookedUpUnderCanonicalEquivalence) {
    // The grade spells "Café" with a combining accent, the table with the precomposed letter.
    Session s = lookedUp({{"Caf\xC3\xA9", "/saved/cafe.cube"}});
    // The same text in other bytes: e followed by a combining accent, against the single letter in
    // the table. A lookup by bytes would find no such LUT and refuse the grade.
    test::editShot(s, 0, [&](Frame& f) { f.grade.look = "Cafe\xCC\x81"; });
    test::editShot(s, 0, [&](Frame& f) { f.grade.camera = "Cafe\xCC\x81"; });
    const SavedShoot out = validateSavedShoot(SavedShoot{1, s}, {});
    // The entry counts as used although its spelling differs, so it isn't dropped with the unused
    // ones.
    EXPECT_EQ(out.shoot.luts.size(), 1u);
    EXPECT_TRUE(canonicallyEqual(out.shoot.items[0].grade.look, "Caf\xC3\xA9"));
    // Against an open document holding the same name in the other spelling for another file.
    const LUTTable existing{{"Cafe\xCC\x81", fileURL("/open/cafe.cube")}};
    // The clash is seen across spellings too. The new name is built on the saved table's spelling,
    // and look and camera both receive it.
    const SavedShoot renamed = validateSavedShoot(SavedShoot{1, s}, existing);
    EXPECT_EQ(renamed.shoot.items[0].grade.look, "Caf\xC3\xA9 2");
    EXPECT_EQ(renamed.shoot.items[0].grade.camera, "Caf\xC3\xA9 2");
}

TEST(ProjectValidation, ReservedAndMalformedLUTNames) {
    struct Case {
        std::string name;
        std::string file;
        std::string_view message;
    };
    // Built-in look and camera names are reserved, as a linked LUT under one of them would make a
    // grade's name ambiguous. The length limit counts bytes, so accented names reach it with fewer
    // letters. The file must be a .cube in any letter case, and a wrong type is reported as a bad
    // link and not as a bad name.
    const Case cases[] = {
        {"Clean", "/l/a.cube", messages::kReservedLUTName},
        {"Mono", "/l/a.cube", messages::kReservedLUTName},
        {"Winter", "/l/a.cube", messages::kReservedLUTName},
        {"Panasonic V-Log → SDR", "/l/a.cube", messages::kReservedLUTName},
        {"clean", "/l/a.cube", ""},  // names compare with their letter case
        {"mono", "/l/a.cube", ""},
        {std::string(ProjectLimits::kLUTNameBytes, 'n'), "/l/a.cube", ""},
        {std::string(ProjectLimits::kLUTNameBytes + 1, 'n'), "/l/a.cube", messages::kReservedLUTName},
        {"Teal", "/l/a.3dl", messages::kInvalidFileLink},
        {"Teal", "/l/a.CUBE", ""},
    };
    for (const auto& c : cases) {
        Session s = lookedUp({{c.name, c.file}});
        // The name is cut to 40 bytes in the output to keep the overlong ones readable.
        EXPECT_EQ(validationOf(s), c.message) << c.name.substr(0, 40) << " " << c.file;
    }
    // The empty name, used by a grade as its camera input.
    Session empty = shots(1);
    // A grade has to use the entry, or it would be dropped before its name is checked.
    test::editShot(empty, 0, [&](Frame& f) { f.grade.camera = ""; });
    empty.luts.emplace("", fileURL("/l/a.cube"));
    EXPECT_EQ(validationOf(empty), messages::kReservedLUTName);
    // An entry no grade names is dropped without a look at it.
    Session unused = shots(1);
    unused.luts.emplace("", *Url::parse("https://example.com/x.cube"));
    SavedShoot saved{1, unused};
    EXPECT_TRUE(validateSavedShoot(saved, {}).shoot.luts.empty());
}

// The document links no LUTs, so only built-in names can pass, for the look and the camera input
// alike.
TEST(ProjectValidation, LookAndCameraNamesMustBeBuiltInOrLinked) {
    const std::pair<std::function<void(Grade&)>, std::string_view> cases[] = {
        {[](Grade& g) { g.look = "Winter"; }, ""},  // bundled: needs no entry
        {[](Grade& g) { g.look = "Teal"; }, messages::kInvalidGrade},
        {[](Grade& g) { g.camera = "Panasonic V-Log → SDR"; }, ""},
        {[](Grade& g) { g.camera = "My camera"; }, messages::kInvalidGrade},
    };
    for (const auto& [change, message] : cases) {
        Session s = shots(1);
        test::editShot(s, 0, [&](Frame& f) { change(f.grade); });
        EXPECT_EQ(validationOf(s), message);
    }
}

// One clip and a cut of it from 0 to 10 s with the given fades.
Session clipWithCut(double fadeIn, double fadeOut) {
    // The cut is 10 s long at full level, so the two fades can be added and compared with 10 at a
    // glance.
    Session s = shots(1, "mov");
    TimelineCut cut;
    cut.source = s.items[0].url;
    cut.end = 10;
    cut.sound = TimelineLevel{1, fadeIn, fadeOut};
    s.timeline = std::vector<TimelineCut>{cut};
    return s;
}

TEST(ProjectValidation, TimelineCutsFitTheShots) {
    struct Case {
        const char* what;
        std::function<void(Session&)> change;
        std::string_view message;
    };
    // Fades may overrun a cut by a rounding error: 5 + 5.00001 against 10 passes, while 5 + 5.0001
    // is refused. Cuts are told apart by id alone, so two cuts of the same clip and the same
    // seconds are fine once their ids differ.
    const Case cases[] = {
        {"fades filling the cut and 0.00001 more",
         [](Session& s) { s.timeline->front().sound = TimelineLevel{1, 5, 5.00001}; }, ""},
        {"fades a little longer", [](Session& s) { s.timeline->front().sound = TimelineLevel{1, 5, 5.0001}; },
         messages::kInvalidTimeline},
        {"two cuts with one id", [](Session& s) { s.timeline->push_back(s.timeline->front()); },
         messages::kInvalidTimeline},
        {"two cuts of their own",
         [](Session& s) {
             TimelineCut other = s.timeline->front();
             other.id = Uuid::random();
             s.timeline->push_back(other);
         },
         ""},
        {"a cut of a photo",
         [](Session& s) {
             // The photo is a valid shot of the document, which shows that the cut is refused for
             // its kind of source and not for a missing one.
             s.items.push_back(shotAt("/s/p.jpg"));
             s.timeline->front().source = s.items[1].url;
         },
         messages::kInvalidTimeline},
        {"a cut ending past the longest time", [](Session& s) { s.timeline->front().end = 31'536'000.5; },
         messages::kInvalidTimeline},
        {"a cut of no length", [](Session& s) { s.timeline->front().end = 0; }, messages::kInvalidTimeline},
        {"a loud cut", [](Session& s) { s.timeline->front().sound = TimelineLevel{1.5, 0, 0}; },
         messages::kInvalidTimeline},
        {"an invalid motion",
         [](Session& s) {
             // Only the scale is changed; the rest of the motion keeps its defaults.
             ClipMotion m;
             m.pose.scale = 100;
             s.timeline->front().motion = m;
         },
         messages::kInvalidTimeline},
        {"a mix", [](Session& s) { s.audioMix = TimelineMix{{}, {}, 0.5}; }, ""},
        {"a mix with levels, even valid ones", [](Session& s) { s.audioMix = TimelineMix{{TimelineLevel{}}, {}, 1}; },
         messages::kInvalidMix},
        {"a mix without a timeline",
         [](Session& s) {
             // A mix and a canvas both depend on a timeline, and each is refused with its own
             // sentence when there is none.
             s.timeline.reset();
             s.audioMix = TimelineMix{};
         },
         messages::kInvalidMix},
        {"a mix too loud", [](Session& s) { s.audioMix = TimelineMix{{}, {}, 1.5}; }, messages::kInvalidMix},
        {"a canvas without a timeline",
         [](Session& s) {
             s.timeline.reset();
             s.canvas = TimelineCanvas{};
         },
         messages::kInvalidCanvas},
        {"a canvas", [](Session& s) { s.canvas = TimelineCanvas{}; }, ""},
        {"a canvas of an odd size", [](Session& s) { s.canvas = TimelineCanvas{1921, 1080, 0, 0, {}}; },
         messages::kInvalidCanvas},
    };
    for (const auto& c : cases) {
        Session s = clipWithCut(0, 0);
        c.change(s);
        EXPECT_EQ(validationOf(s), c.message) << c.what;
    }
    // No cuts on no shots still counts as a match.
    EXPECT_TRUE(timelineMatchesItems({}, {}));
}

// The fixture uses every optional part at once, which catches checks that pass alone but reject
// parts used together.
TEST(ProjectValidation, TheFullDocumentPassesAndRefusalsChangeNothing) {
    const Session s = documentWithEveryPart();
    const SavedShoot saved{3, s};
    const SavedShoot out = validateSavedShoot(saved, {});
    // Validation must arrive at the same saved form that savedShootVersion makes from the
    // document, including the loss of the Spare LUT no grade uses.
    EXPECT_EQ(out, savedShootVersion(s));
    SavedShoot broken = saved;
    // An exposure of 8 is past the limit of 7, and it sits in the second shot, so the first has
    // already been found valid in a pass from front to back.
    test::editShot(broken.shoot, 1, [&](Frame& f) { f.grade.exposure = 8; });
    // Kept for comparison after the throw: a refused document must be left as it was, with no
    // half-made repairs or renames.
    const SavedShoot copy = broken;
    EXPECT_THROW(validateSavedShoot(broken, {}), Problem);
    EXPECT_EQ(broken, copy);
}

}  // namespace
}  // namespace kelmo
