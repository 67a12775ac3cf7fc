// The look-description parser: sentences to intents and refusals.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "assist/LookParser.h"
#include "platform/core/Problem.h"

namespace kelmo {
namespace {

using S = GradeIntent::Style;

// The expected outcome of a sentence, written as its differences from doing nothing: style
// current, amounts of 0 and full strength. Rows use designated initialisers, which C++ accepts
// only in declaration order, so moving a field here breaks rows that name it; strength, for
// example, has to stay after warmth and before balance.
struct Expect {
    S style = S::current;
    double exposure = 0, warmth = 0, contrast = 0, saturation = 0, highlights = 0, shadows = 0, tint = 0;
    // Starts at 1, not 0, because words such as slightly lower it to 0.5.
    double strength = 1;
    bool balance = false;
};

// Copies field by field into the parser's own type. A field added to GradeIntent has to be added
// here, in describe and in sameIntent, or a mismatch in it goes unnoticed.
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

// Used in failure messages only. Amounts follow a letter, with d for shadows because s already
// marks saturation. std::to_string prints six decimals, so two amounts may look equal here though
// sameIntent tells them apart.
std::string describe(const GradeIntent& i) {
    return std::string(rawValue(i.style)) + " e" + std::to_string(i.exposure) + " w" + std::to_string(i.warmth) +
           " c" + std::to_string(i.contrast) + " s" + std::to_string(i.saturation) + " h" +
           std::to_string(i.highlights) + " d" + std::to_string(i.shadows) + " t" + std::to_string(i.tint) +
           " strength" + std::to_string(i.strength) + (i.balance ? " balance" : "");
}

// Amounts are compared with a small tolerance, so rounding in the parser's arithmetic does no
// harm. strength is compared exactly; the expected values in the tables are 1 and 0.5, which a
// double holds without rounding.
bool sameIntent(const GradeIntent& got, const GradeIntent& want) {
    auto near = [](double a, double b) { return std::abs(a - b) < 1e-12; };
    return got.style == want.style && near(got.exposure, want.exposure) && near(got.warmth, want.warmth) &&
           near(got.contrast, want.contrast) && near(got.saturation, want.saturation) &&
           near(got.highlights, want.highlights) && near(got.shadows, want.shadows) && near(got.tint, want.tint) &&
           got.strength == want.strength && got.balance == want.balance;
}

struct Case {
    const char* text;
    Expect expect;
    // True when the sentence rules something out or holds nothing to act on, as in keep the
    // colors, less cinematic, please or 1234. It can go with a real change: "warmer, not cooler"
    // sets warmth to 0.55 and this flag as well.
    bool noInference = false;
};

// An empty fixture; it lets TEST_P receive one Case at a time, so that each sentence is reported
// as a test of its own.
class ParsesTo : public ::testing::TestWithParam<Case> {};

TEST_P(ParsesTo, Intent) {
    const Case& c = GetParam();
    // A new state for each sentence, so no earlier result can show up in this one.
    LookParseState state;
    parseLookRules(c.text, state);
    GradeIntent want = intentOf(c.expect);
    const GradeIntent& got = state.intent;
    // Prints both intents because the bare result of sameIntent would not show which amount
    // differs.
    EXPECT_TRUE(sameIntent(got, want)) << c.text << "\n got  " << describe(got) << "\n want " << describe(want);
    EXPECT_EQ(state.noInference, c.noInference) << c.text;
}

// The amounts follow a small scale. A plain word gives 0.55 and very gives 0.88, while an unwanted
// color, as in too yellow, gives 0.35 the other way and turns balance on. Softening words such as
// a bit leave the amount and set strength to 0.5. Repeats don't add up: "warm, warmer" stays at
// 0.55. A lone highlights lowers them and a lone shadows lifts them, but a direction beside the
// noun decides instead. Natural beside golden doesn't clash; it halves the strength, in either
// order.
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

// Words that mean the same, in English and in Dutch: each word of a row, put in the
// row's sentence, parses to the row's intent, so that every word of the vocabulary
// is read (a word missing from its list parses as nothing, or as something else).
struct Twins {
    const char* sentence;  // "{}" stands for the word
    Expect expect;
    // Parsed one at a time; an entry may be a phrase of several words.
    std::vector<const char*> words;
};

// The sentence of a row decides what its word means, so one word may stand in several rows. yellow
// alone adds 0.55 warmth, but after less it becomes a correction of -0.35 with balance on. remove
// lowers contrast by 0.55, yet before yellow it makes that same correction. lower cuts contrast
// when it comes before the noun and cuts exposure when it comes after it. A word added to the
// parser's lists needs a place in a row that matches its meaning.
const Twins kTwins[] = {
    {"{}", {.style = S::natural},
     {"consistent", "cohesive", "uniform", "consistency", "samenhangend", "samenhangende", "consistente",
      "consistentie", "uniforme", "gelijkmatig", "same look", "one look", "pull together", "dezelfde look",
      "een geheel", "een lijn"}},
    {"{} the set", {.style = S::natural}, {"match", "matching", "matchen"}},
    {"match the {}", {.style = S::natural},
     {"shoot", "set", "series", "images", "pictures", "photos", "clips", "footage", "videos", "shots", "reeks", "serie",
      "beelden", "fotos", "everything", "alles"}},
    {"{} warmer", {.warmth = 0.55, .strength = 0.5},
     {"slight", "slightly", "softly", "subtle", "subtly", "gentle", "gently", "little", "lightly", "small", "iets",
      "lichtjes", "subtiel", "subtiele", "beetje", "zachtjes", "a bit", "a little", "a touch", "een beetje",
      "een tikje"}},
    {"{} warm", {.warmth = 0.88},
     {"much", "strongly", "strong", "very", "lots", "extra", "veel", "erg", "flink", "sterk", "zeer", "heel"}},
    {"{} yellow", {.warmth = -0.35, .balance = true},
     {"too", "te", "unwanted", "ongewenste", "overly", "too much", "te veel", "remove", "fix", "verwijder"}},
    {"{} contrast", {.contrast = -0.55},
     {"less", "lower", "deepen", "deeper", "diepere", "reduce", "decrease", "tame", "recover", "restore", "soften",
      "remove", "fix", "lowering", "reduceer", "minder", "verlaag", "verminder", "herstel", "verwijder", "zachter",
      "dempen", "tone down", "bring down", "pull down", "turn down", "pull back", "softer", "soft", "zacht", "zachte",
      "zachtere"}},
    {"{} highlights", {.highlights = 0.55},
     {"more", "raise", "lift", "increase", "boost", "meer", "verhoog", "versterk", "open", "ophalen", "bring out",
      "open up"}},
    {"{}", {.style = S::natural},
     {"natural", "realistic", "neutral", "natuurlijk", "natuurlijke", "natuurlijker", "natuurgetrouw", "neutraal",
      "realistisch", "true to life", "natural looking"}},
    {"{}", {.style = S::cinematic},
     {"cinema", "cinematic", "cinematographic", "cinematisch", "cinematische", "film", "filmic", "filmisch",
      "filmischer", "filmische", "bioscoop", "movie", "movie-like", "film-like"}},
    {"{}", {.style = S::golden},
     {"golden", "sunset", "goud", "gouden", "goudkleurig", "zonsondergang", "golden hour", "gouden uur",
      "gouden uurtje"}},
    {"{}", {.style = S::airy}, {"airy", "luchtig", "luchtige", "highkey", "high key", "light and airy", "licht en luchtig"}},
    {"{}", {.style = S::moody}, {"moody", "dramatic", "dramatisch", "somber", "sfeervol", "lowkey", "low key"}},
    {"{}", {.style = S::mono},
     {"mono", "monochrome", "monochroom", "monochromatisch", "grayscale", "greyscale", "bw", "zwartwit",
      "black and white", "black white", "b&w", "zwart wit", "zwart en wit"}},
    {"{}", {.balance = true},
     {"balance", "complexion", "witbalans", "kleurzweem", "neutralize", "neutralise", "neutraliseer", "white balance",
      "color cast", "colour cast", "kleur zweem", "natural skin tones", "realistic skin tones", "skin natural",
      "natuurlijke huidtinten", "huidtinten natuurlijk", "natuurlijke huidskleur", "huidskleur natuurlijk"}},
    {"more {}", {.exposure = 0.55}, {"exposure", "brightness", "belichting", "helderheid"}},
    {"exposure {}", {.exposure = 0.55}, {"up", "higher", "omhoog", "hoger", "verhogen"}},
    {"exposure {}", {.exposure = -0.55}, {"down", "lower", "omlaag", "lager", "verminderen", "verlagen"}},
    // A direction after a noun turns that noun's amount.
    {"{} lager", {.shadows = -0.55}, {"shadows", "schaduwen", "blacks"}},
    {"{} verhogen", {.highlights = 0.55}, {"highlights", "hooglichten", "whites"}},
    {"{} lager", {.exposure = -0.55}, {"exposure", "brightness", "belichting", "helderheid"}},
    {"{} lager", {.saturation = -0.55}, {"saturation", "verzadiging", "color", "colour", "kleur"}},
    {"{} lager", {.warmth = -0.55}, {"warmth", "warmte"}},
    {"{} lager", {.contrast = -0.55}, {"contrast"}},
    {"{}", {.exposure = 0.55},
     {"brighten", "brighter", "bright", "lighter", "lighten", "lichter", "helderder", "oplichten", "verhelder",
      "verhelderen", "helder", "underexposed", "underexposure", "onderbelicht", "onderbelichte", "onderbelichting"}},
    {"{}", {.exposure = -0.55},
     {"darker", "darken", "dark", "donkerder", "donker", "verdonker", "verduister", "overexposed", "overexposure",
      "overbelicht", "overbelichte", "overbelichting", "too light", "te licht"}},
    {"{}", {.warmth = 0.55},
     {"warm", "warmth", "warmer", "warme", "warmte", "yellow", "orange", "geel", "gele", "oranje", "geler"}},
    {"{}", {.warmth = -0.55},
     {"cool", "cooler", "cold", "colder", "blue", "koel", "koeler", "koud", "kouder", "blauw", "blauwe"}},
    {"{}", {.tint = -0.55}, {"green", "groen", "groene", "groener"}},
    {"{}", {.tint = 0.55}, {"magenta", "pink", "roze", "paars"}},
    {"less {}", {.warmth = 0.35, .balance = true}, {"blue", "blauw", "blauwe"}},
    {"less {}", {.tint = 0.35, .balance = true}, {"green", "groen", "groene"}},
    {"less {}", {.tint = -0.35, .balance = true}, {"magenta", "pink", "roze", "paars"}},
    {"less {}", {.warmth = -0.35, .balance = true}, {"yellow", "orange", "geel", "gele", "oranje"}},
    {"{}", {.contrast = 0.55},
     {"contrast", "contrasty", "punchy", "punchier", "contrastrijk", "contrastrijker", "krachtiger"}},
    {"{}", {.saturation = 0.55},
     {"vivid", "vibrant", "colorful", "colourful", "saturated", "saturation", "levendig", "levendiger", "verzadigd",
      "verzadiging", "kleuriger", "kleurrijker", "kleurig", "kleurrijk", "more vibrant"}},
    {"more {}", {.saturation = 0.55}, {"colors", "colours", "color", "colour", "kleuren", "kleur"}},
    {"{}", {.saturation = -0.55},
     {"muted", "desaturate", "desaturated", "faded", "gedempt", "gedempte", "ontzadig", "less saturated",
      "minder verzadigd"}},
    {"{}", {.highlights = -0.55},
     {"highlights", "whites", "hooglichten", "hooglicht", "witten", "bright highlights", "bright areas",
      "lichte delen", "hoog lichten", "highlights are too bright", "hooglichten zijn te licht",
      "darken the highlights"}},
    {"{}", {.shadows = 0.55},
     {"shadows", "blacks", "schaduwen", "schaduw", "zwarten", "dark areas", "darker areas", "dark parts",
      "donkere delen", "donkerdere delen", "too dark shadows", "te donkere schaduwen", "recover shadows",
      "restore the shadows", "shadows are too dark", "schaduwen zijn te donker", "brighten the shadows"}},
};

TEST(LookParser, EveryWordOfTheVocabularyReadsAsItsTwins) {
    for (const Twins& row : kTwins) {
        for (const char* word : row.words) {
            std::string text = row.sentence;
            // Swaps the two characters of the placeholder for the word. A sentence without {}
            // would make find return npos and replace throw std::out_of_range, so each row needs
            // one.
            text.replace(text.find("{}"), 2, word);
            LookParseState state;
            parseLookRules(text, state);
            // EXPECT, unlike ASSERT, lets the loop go on, so one run lists all the words that
            // fail.
            EXPECT_TRUE(sameIntent(state.intent, intentOf(row.expect)))
                << text << "\n got  " << describe(state.intent) << "\n want " << describe(intentOf(row.expect));
            // None of these words may raise the flag, not even minder or remove, which take
            // something away.
            EXPECT_FALSE(state.noInference) << text;
        }
    }
}

// A sentence the parser must reject and the exact text it must answer with.
struct Refusal {
    const char* text;
    const char* message;
};

// The general answer for requests outside light, color and look, such as cropping, sharpening or
// adding noise.
const char* const kRefused = "Kelmo can adjust light, color and the look. Describe just those changes.";
// Expected for ISO values, color temperatures in kelvin, a camera profile and a log format.
const char* const kCapture =
    "Describe the look or color. Set camera conversion separately. Capture settings stay unchanged.";
// Expected when a sentence treats photos and videos apart or limits the change to one kind.
const char* const kSelection = "Select the shots in the filmstrip, then describe one look for that selection.";
// The curly quotes are spelled as UTF-8 bytes. A hex escape runs on for as long as hex digits
// follow, so the character after the last escape matters: the s of subtle ends it, while a letter
// from a to f would be taken into it.
const char* const kFrame =
    "Kelmo adjusts the entire frame. Try \xE2\x80\x9Csubtle warmth and natural skin tones\xE2\x80\x9D for overall "
    "color.";

class Refuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refuses, WithSentence) {
    LookParseState state;
    try {
        parseLookRules(GetParam().text, state);
        // Reached only if nothing was thrown, since a refusal arrives as a Problem. FAIL records
        // the failure and leaves the test.
        FAIL() << GetParam().text << " was not refused";
    } catch (const Problem& p) {
        // The message is optional. An absent one becomes an empty string, which equals none of the
        // expected sentences, so the row fails without dereferencing an empty optional.
        EXPECT_EQ(p.message().value_or(""), GetParam().message) << GetParam().text;
    }
}

// Many rows differ only a little from an accepted sentence. golden cinematic settles on golden,
// but golden moody is two main looks; mono takes more contrast, but black and white refuses more
// saturation; natural skin tones turns balance on, but adding only asks for a part of the frame.
// brighter highlights is an amount, whereas warm highlights would color one area. crop it is
// refused while cropped passes with no change, and iso400 counts like iso 800.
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
    // Three digits before k aren't read as a color temperature, unlike 5600k, so the rest of the
    // sentence still counts and warmer gives its usual 0.55.
    EXPECT_NO_THROW(parseLookRules("999k warmer", state));
    EXPECT_DOUBLE_EQ(state.intent.warmth, 0.55);
}

TEST(LookParser, NotesComparisons) {
    // These sentences liken the picture to a scene or a mood, in English or Dutch. Only the
    // evocative flag is checked; what the texts do to the intent is left open.
    for (const char* text : {"feel like a western", "look like a western", "the feel of a western", "the mood of rain",
                             "the glow of dusk", "the atmosphere of rain", "de sfeer van de zee",
                             "het gevoel van de zee", "alsof het zomer is"}) {
        LookParseState state;
        // Has to return normally: a comparison is no ground for refusal, and a thrown Problem
        // would end the test.
        parseLookRules(text, state);
        EXPECT_TRUE(state.evocative) << text;
    }
    LookParseState plain;
    // A plain request must leave the flag off; without this check, a flag that was on for any text
    // would pass the loop above.
    parseLookRules("warmer", plain);
    EXPECT_FALSE(plain.evocative);
}

TEST(LookParser, NormalisesPunctuationAndCase) {
    // The apostrophe is dropped and its word closes up, so Don’t becomes dont. Accents and
    // capitals go, runs of spaces shrink to one, and ! or ? leaves a bar, even at the end of the
    // text.
    EXPECT_EQ(normalizeLookText("  Don’t   make it ÉCLATANT!  Ok? "), "dont make it eclatant | ok |");
    // The ampersand and the hyphen turn into spaces but a line break turns into a bar, so b&w is
    // seen as the two words b and w.
    EXPECT_EQ(normalizeLookText("b&w\nhigh-key"), "b w | high key");
}

TEST(GradeIntentStyle, RawValuesBothWays) {
    // Listed in the order of kGradeIntentStyles. The loop runs over that array and indexes this
    // one, so a new style needs its name here or the read goes past the end.
    const char* names[] = {"current", "natural", "cinematic", "golden", "airy", "moody", "mono"};
    for (std::size_t i = 0; i < kGradeIntentStyles.size(); ++i) {
        EXPECT_EQ(rawValue(kGradeIntentStyles[i]), names[i]);
        EXPECT_EQ(gradeIntentStyle(names[i]), kGradeIntentStyles[i]);
    }
    // The match is case-sensitive, so one capital is enough to miss.
    EXPECT_EQ(gradeIntentStyle("Natural"), std::nullopt);
}

TEST(GradeIntent, StrengthAloneHasNoEffect) {
    GradeIntent intent;
    // Strength by itself is no change, so halving it leaves hasEffect false. A small negative tint
    // is enough to turn it true, which shows that an amount below zero counts too.
    intent.strength = 0.5;
    EXPECT_FALSE(intent.hasEffect());
    intent.tint = -0.1;
    EXPECT_TRUE(intent.hasEffect());
}

}  // namespace
}  // namespace kelmo
