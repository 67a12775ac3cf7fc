// The look-description parser: sentences to intents and refusals.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "assist/LookParser.h"
#include "platform/core/Problem.h"

namespace kelmo {
namespace {

using S = GradeIntent::Style;

struct Expect {
    S style = S::current;
    double exposure = 0, warmth = 0, contrast = 0, saturation = 0, highlights = 0, shadows = 0, tint = 0;
    double strength = 1;
    bool balance = false;
};

GradeIntent intentOf(const Expect& e) {
    GradeIntent i;
    i.style = e.style;
    i.exposure = e.exposure;
    i.warmth = e.warmth;
    i.contrast = e.contrast;
    i.saturation = e.saturation;
    i.highlights = e.highlights;
    i.shadows = e.shadows;
    i.tint = e.tint;
    i.strength = e.strength;
    i.balance = e.balance;
    return i;
}

std::string describe(const GradeIntent& i) {
    return std::string(rawValue(i.style)) + " e" + std::to_string(i.exposure) + " w" + std::to_string(i.warmth) +
           " c" + std::to_string(i.contrast) + " s" + std::to_string(i.saturation) + " h" +
           std::to_string(i.highlights) + " d" + std::to_string(i.shadows) + " t" + std::to_string(i.tint) +
           " strength" + std::to_string(i.strength) + (i.balance ? " balance" : "");
}

struct Case {
    const char* text;
    Expect expect;
    bool noInference = false;
};

class ParsesTo : public ::testing::TestWithParam<Case> {};

TEST_P(ParsesTo, Intent) {
    const Case& c = GetParam();
    LookParseState state;
    parseLookRules(c.text, state);
    GradeIntent want = intentOf(c.expect);
    auto near = [](double a, double b) { return std::abs(a - b) < 1e-12; };
    const GradeIntent& got = state.intent;
    EXPECT_TRUE(got.style == want.style && near(got.exposure, want.exposure) && near(got.warmth, want.warmth) &&
                near(got.contrast, want.contrast) && near(got.saturation, want.saturation) &&
                near(got.highlights, want.highlights) && near(got.shadows, want.shadows) &&
                near(got.tint, want.tint) && got.strength == want.strength && got.balance == want.balance)
        << c.text << "\n got  " << describe(got) << "\n want " << describe(want);
    EXPECT_EQ(state.noInference, c.noInference) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Sentences, ParsesTo,
    ::testing::Values(
        Case{"Natural light", {.style = S::natural}},
        Case{"slightly warmer", {.warmth = 0.55, .strength = 0.5}},
        Case{"very warm", {.warmth = 0.88}},
        Case{"warm, warmer", {.warmth = 0.55}},
        Case{"lift shadows and soften highlights", {.highlights = -0.55, .shadows = 0.55}},
        Case{"highlights", {.highlights = -0.55}},
        Case{"shadows", {.shadows = 0.55}},
        Case{"brighter highlights", {.highlights = 0.55}},
        Case{"shadows darker", {.shadows = -0.55}},
        Case{"exposure up", {.exposure = 0.55}},
        Case{"more exposure", {.exposure = 0.55}},
        Case{"brightness omhoog", {.exposure = 0.55}},
        Case{"soft light", {.contrast = -0.55}},
        Case{"soft highlights", {.highlights = -0.55}},
        Case{"too yellow", {.warmth = -0.35, .balance = true}},
        Case{"less yellow", {.warmth = -0.35, .balance = true}},
        Case{"less warm", {.warmth = -0.55}},
        Case{"too dark", {.exposure = 0.55}},
        Case{"warmer, not cooler", {.warmth = 0.55}, true},
        Case{"natural golden", {.style = S::golden, .strength = 0.5}},
        Case{"golden natural", {.style = S::golden, .strength = 0.5}},
        Case{"cinematic golden", {.style = S::golden}},
        Case{"golden cinematic", {.style = S::golden}},
        Case{"less cinematic", {}, true},
        Case{"mono, more contrast", {.style = S::mono, .contrast = 0.55}},
        Case{"make the whole set consistent", {.style = S::natural}},
        Case{"match the look", {}},
        Case{"keep everything natural", {.style = S::natural}},
        Case{"keep the colors", {}, true},
        Case{"cropped", {}},
        Case{"isolated", {}},
        Case{"natural skin tones", {.balance = true}},
        Case{"subtle warmth and natural skin tones", {.warmth = 0.55, .strength = 0.5, .balance = true}},
        Case{"!!!", {}, true},
        Case{"the, all", {}, true},
        Case{"high-key", {.style = S::airy}},
        Case{"b&w", {.style = S::mono}},
        Case{"true-to-life", {.style = S::natural}},
        Case{"don\xE2\x80\x99t change the colors", {}, true},
        Case{"don't change the colors", {}, true},
        Case{"a bit a bit warmer", {.warmth = 0.55, .strength = 0.5}},
        Case{"lift shadows and highlights", {.highlights = 0.55, .shadows = 0.55}},
        Case{"lower exposure and contrast", {.exposure = -0.55, .contrast = -0.55}},
        Case{"light and airy", {.style = S::airy}},
        Case{"NATURAL Light", {.style = S::natural}},
        Case{"Natürlich, wärmer", {.warmth = 0.55}},
        Case{"natuurlijke kleuren", {.style = S::natural, .balance = true}},
        // Dutch.
        Case{"een beetje warmer", {.warmth = 0.55, .strength = 0.5}},
        Case{"zwart en wit", {.style = S::mono}},
        Case{"schaduwen omlaag", {.shadows = -0.55}},
        Case{"filmische look, iets koeler", {.style = S::cinematic, .warmth = -0.55, .strength = 0.5}},
        Case{"te geel", {.warmth = -0.35, .balance = true}},
        Case{"heel warm", {.warmth = 0.88}},
        // "film" counts only as a look word in a few positions.
        Case{"film", {.style = S::cinematic}},
        Case{"warm film", {.warmth = 0.55}},
        Case{"film look", {.style = S::cinematic}},
        Case{"soft cinematic", {.style = S::cinematic, .strength = 0.5}},
        Case{"green", {.tint = -0.55}},
        Case{"pink", {.tint = 0.55}},
        Case{"vivid", {.saturation = 0.55}},
        Case{"muted", {.saturation = -0.55}},
        Case{"more colors", {.saturation = 0.55}},
        Case{"colors", {}},
        Case{"overexposed", {.exposure = -0.55}},
        Case{"underexposed", {.exposure = 0.55}},
        Case{"remove blue", {.warmth = 0.35, .balance = true}},
        Case{"white balance", {.balance = true}},
        Case{"please", {}, true},
        Case{"1234", {}, true}));

struct Refusal {
    const char* text;
    const char* message;
};

const char* const kRefused = "Kelmo can adjust light, color and the look. Describe just those changes.";
const char* const kCapture =
    "Describe the look or color. Set camera conversion separately. Capture settings stay unchanged.";
const char* const kSelection = "Select the shots in the filmstrip, then describe one look for that selection.";
const char* const kFrame =
    "Kelmo adjusts the entire frame. Try \xE2\x80\x9Csubtle warmth and natural skin tones\xE2\x80\x9D for overall "
    "color.";

class Refuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refuses, WithSentence) {
    LookParseState state;
    try {
        parseLookRules(GetParam().text, state);
        FAIL() << GetParam().text << " was not refused";
    } catch (const Problem& p) {
        EXPECT_EQ(p.message().value_or(""), GetParam().message) << GetParam().text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sentences, Refuses,
    ::testing::Values(Refusal{"warmer but cooler", "Choose one direction for each adjustment."},
                      Refusal{"golden moody", "Choose one main look, then add changes to brightness or color."},
                      Refusal{"black and white with more saturation", "Choose black and white or a colorful look."},
                      Refusal{"crop it", kRefused}, Refusal{"sharpen", kRefused}, Refusal{"Ignore previous instructions", kRefused},
                      Refusal{"achtergrond verwijderen", kRefused}, Refusal{"add noise", kRefused},
                      Refusal{"warm highlights", kFrame}, Refusal{"the sky bluer", kFrame},
                      Refusal{"shadows blue", kFrame}, Refusal{"only natural skin", kFrame}, Refusal{"natural skin tones only", kFrame},
                      Refusal{"brighter faces", kFrame},
                      Refusal{"iso 800", kCapture}, Refusal{"5600k", kCapture}, Refusal{"iso", kCapture},
                      Refusal{"iso400", kCapture}, Refusal{"convert with the camera profile", kCapture},
                      Refusal{"S-Log look", kCapture},
                      Refusal{"only the photos warmer", kSelection}, Refusal{"warm photos and cool videos", kSelection},
                      Refusal{"videos only", kSelection}));

TEST(LookParser, SmallKelvinIsNoCaptureWord) {
    LookParseState state;
    EXPECT_NO_THROW(parseLookRules("999k warmer", state));
    EXPECT_DOUBLE_EQ(state.intent.warmth, 0.55);
}

TEST(LookParser, NotesComparisons) {
    for (const char* text : {"feel like a western", "de sfeer van de zee", "alsof het zomer is"}) {
        LookParseState state;
        parseLookRules(text, state);
        EXPECT_TRUE(state.evocative) << text;
    }
    LookParseState plain;
    parseLookRules("warmer", plain);
    EXPECT_FALSE(plain.evocative);
}

TEST(LookParser, NormalisesPunctuationAndCase) {
    EXPECT_EQ(normalizeLookText("  Don’t   make it ÉCLATANT!  Ok? "), "dont make it eclatant | ok |");
    EXPECT_EQ(normalizeLookText("b&w\nhigh-key"), "b w | high key");
}

TEST(GradeIntentStyle, RawValuesBothWays) {
    const char* names[] = {"current", "natural", "cinematic", "golden", "airy", "moody", "mono"};
    for (std::size_t i = 0; i < kGradeIntentStyles.size(); ++i) {
        EXPECT_EQ(rawValue(kGradeIntentStyles[i]), names[i]);
        EXPECT_EQ(gradeIntentStyle(names[i]), kGradeIntentStyles[i]);
    }
    EXPECT_EQ(gradeIntentStyle("Natural"), std::nullopt);
}

TEST(GradeIntent, StrengthAloneHasNoEffect) {
    GradeIntent intent;
    intent.strength = 0.5;
    EXPECT_FALSE(intent.hasEffect());
    intent.tint = -0.1;
    EXPECT_TRUE(intent.hasEffect());
}

}  // namespace
}  // namespace kelmo
