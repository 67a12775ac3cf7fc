/*
 * Checks how a typed question is turned into one help topic. The text is normalised to lower-case
 * words with a space at each end and compared with the phrases of numbered rules; a question that
 * fits no specific rule ends at the topic other. Rule order matters, so the tests cover one
 * question per rule and then questions that touch several rules. The rest checks the data around
 * routing: stored phrases, topic titles, the instruction text and the reasons given when the
 * language model can't be used.
 */
#include "assist/HelpRouter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace kelmo {
namespace {

using enum HelpTopic;

// One table row: a question as typed and the topic it must reach.
struct Routed {
    const char* question;
    HelpTopic topic;
};

TEST(HelpRouter, OneQuestionPerRule) {
    // In rule order, each question answered by its own rule.
    const Routed cases[] = {
        {"How do I relink moved files?", saveAndReopen},                  // 1
        {"Where is the export folder?", exportFiles},                     // 2
        {"Is my privacy safe?", howHelpWorks},                            // 3
        {"What are the blue stripes?", tooDark},                          // 4
        {"Turn off zebras", tooBright},                                   // 5
        {"Add music to the timeline", editVideo},                         // 6
        {"Save this cube as a favorite", luts},                           // 7
        {"open my saved set", saveAndReopen},                             // 8
        {"My clip is grainy", denoise},                                   // 9
        {"brighten a face only", localMasks},                             // 10
        {"smaller copies for email", resizeOnExport},                     // 11
        {"Fix the horizon", cropAndStraighten},                           // 12
        {"100 percent view", zoomAndFocus},                               // 13
        {"send a clip to a friend", exportFiles},                         // 14
        {"Set in and out point", trimClip},                               // 15
        {"show them side by side", pinPreview},                           // 16
        {"same grade for the whole shoot", gradeShoot},                   // 17
        {"grade this for me please", visualGrade},                        // 18
        {"what can you do", howHelpWorks},                                // 19
        {"the customer needs output", exportFiles},                       // 20
        {"sync all my photos", matchScene},                               // 21
        {"before and after", twoVersions},                                // 22
        {"mute the sound", playClip},                                     // 23
        {"the sky is overexposed", tooBright},                            // 24
        {"clouds have no detail", tooBright},                             // 25
        {"it is underexposed", tooDark},                                  // 26
        {"footage looks washed out", logConversion},                      // 27
        {"what is a .CR3 file", rawMovIso},                               // 28
        {"walls look mustard", tooYellow},                                // 29
        {"it is too cold", tooBlue},                                      // 30
        {"green cast", whiteBalance},                                     // 31
        {"the shadows", tooDark},                                         // 32
        {"read the histogram", tooBright},                                // 33
        {"more cinematic", subtleFilmLook},                               // 34
        {"where are my filters", luts},                                   // 35
        {"natural skin", naturalColor},                                   // 36
        {"where do I begin", startEditing},                               // 37
        {"tell me a joke", other},                                        // 38
    };
    // Ties the table to the rule list: a rule added without a question here fails, and the ASSERT
    // stops the test before the loop.
    ASSERT_EQ(std::size(cases), HelpRouter::rules().size());
    for (const Routed& c : cases) EXPECT_EQ(HelpRouter::route(c.question), c.topic) << c.question;
}

TEST(HelpRouter, OrderDecidesOverlappingQuestions) {
    // Several rows show a word changing its meaning beside others. Trim alone is trimClip, but
    // beside V-Log it is logConversion; a LUT outranks both a failed export and sharing; and
    // asking to keep their own brightness turns matching into shareLookOnly. Pinned is recognised
    // while spin isn't, and text with no known words, or no words at all, gives other.
    const Routed cases[] = {
        {"Won’t export", exportFailed},
        {"V-Log trim", logConversion},
        {"camera trim on V-Log", logConversion},
        {"Trim", trimClip},
        {"spin", other},
        {"Pinned", pinPreview},
        {"Is my .ARW file raw?", rawMovIso},
        {"RAW white balance", whiteBalance},
        {"export failed with a missing LUT", luts},
        {"save my project", saveAndReopen},
        {"export the project", exportFiles},
        {"Share the LUT", luts},
        {"Share the look across the set", shareLookOnly},
        {"Match the brightness of all photos", matchBrightnessOnly},
        {"Match all photos but keep their own brightness", shareLookOnly},
        {"colour/white looks off", naturalColor},
        {"How do I crop?", cropAndStraighten},
        {"my photos look weird", other},
        {"?!", other},
        {"", other},
        // A title typed as a question is routed like any other text.
        {"Too yellow", tooYellow},
        {"Other", other},
        {"Alle foto's tegelijk", gradeShoot},
        {"Mijn video is te donker", tooDark},
    };
    for (const Routed& c : cases) EXPECT_EQ(HelpRouter::route(c.question), c.topic) << c.question;
}

TEST(HelpRouter, NormalisesToPaddedLowerCaseWords) {
    // Runs of punctuation become a single space, so the apostrophe splits Won’t into won and t.
    // Text without words leaves just the two padding spaces. Letters outside ASCII are lowered
    // too: the last sigma of ΟΔΟΣ takes its word-final form, ʼ counts as a letter and stays, and
    // full-width digits and ½ are kept.
    const std::pair<const char*, const char*> cases[] = {
        {"Won’t it EXPORT?!", " won t it export "},
        {".kelmo.json", " kelmo json "},
        {"?!", "  "},
        {"", "  "},
        // Non-ASCII questions, with Python's str.lower and unicodedata categories as reference.
        {"ÉCOLE – Straße", " école straße "},
        {"ΟΔΟΣ", " οδος "},
        {"Ünïcödé—Fotoʼs", " ünïcödé fotoʼs "},
        {"１２３ＡＢＣ", " １２３ａｂｃ "},
        {"½ Ⅻ ٣", " ½ ⅻ ٣ "},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(HelpRouter::normalise(in), out) << in;
}

TEST(HelpRouter, MatchesWholeWordsOnly) {
    // The padding gives the first and last words a space on both sides like the others, so a
    // phrase can be sought with its surrounding spaces: b at the end is found, while lease inside
    // please isn't.
    const std::string padded = HelpRouter::normalise("please unpin a b");
    EXPECT_TRUE(HelpRouter::containsPhrase({"unpin"}, padded));
    EXPECT_TRUE(HelpRouter::containsPhrase({"a b"}, padded));
    EXPECT_FALSE(HelpRouter::containsPhrase({"pin"}, padded));
    EXPECT_FALSE(HelpRouter::containsPhrase({"lease"}, padded));
    // An empty phrase list matches nothing.
    EXPECT_FALSE(HelpRouter::containsPhrase({}, padded));
}

TEST(HelpRouter, BadInputStillGivesATopic) {
    // The length is passed because the text holds a zero byte, at which a plain C string would
    // end, right after crop.
    const std::string controls = std::string("crop\0\x01\x1b[2J\x7f", 10);
    EXPECT_EQ(HelpRouter::route(controls), cropAndStraighten);
    EXPECT_EQ(HelpRouter::route("😀🎬🔥"), other);
    // The bytes ff and fe can't occur in UTF-8; they must not keep the words after them from being
    // read.
    EXPECT_EQ(HelpRouter::route("\xff\xfe broken crop"), cropAndStraighten);
    // Builds 500,000 bytes to show that length alone doesn't upset routing.
    std::string huge;
    for (int i = 0; i < 100000; ++i) huge += "zoom ";
    EXPECT_EQ(HelpRouter::route(huge), zoomAndFocus);
}

TEST(HelpTopics, TitlesConfidenceAndLookUp) {
    EXPECT_EQ(allHelpTopics().size(), 31u);
    EXPECT_EQ(title(startEditing), "Start editing");
    EXPECT_EQ(title(luts), "Preview, save and share LUTs");
    EXPECT_EQ(title(other), "Other");
    std::set<int> confident;
    for (HelpTopic t : allHelpTopics())
        if (isConfident(t)) confident.insert(int(t));
    // The set holds enumerator values, so inserting or moving a topic in the enum shifts these
    // numbers even if isConfident picks the same topics as before.
    EXPECT_EQ(confident, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 14, 15, 17, 18, 19, 20, 21, 22, 24, 25, 27, 28, 29}));
    // The round trip works only if titles are unique. Look-up is exact: a different case or a
    // trailing space finds nothing.
    for (HelpTopic t : allHelpTopics()) EXPECT_EQ(topicForTitle(title(t)), t);
    EXPECT_EQ(topicForTitle("too yellow"), std::nullopt);
    EXPECT_EQ(topicForTitle("Other "), std::nullopt);
    EXPECT_EQ(topicForTitle(""), std::nullopt);
}

TEST(HelpRouter, InstructionsAreSeventeenLines) {
    const std::string& text = HelpRouter::instructions();
    // The size is in bytes, and 16 line breaks with none at the end make 17 lines. A change to the
    // wording has to update this number.
    EXPECT_EQ(text.size(), 1386u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 16);
    EXPECT_NE(text.back(), '\n');
    EXPECT_EQ(text.rfind("Classify the user's single question about Kelmo", 0), 0u);
    EXPECT_TRUE(text.ends_with("For unrelated requests choose Other."));
}

TEST(HelpRouter, PhrasesAreStoredNormalised) {
    // Questions are normalised before matching, so a stored phrase with a capital, an apostrophe
    // or a double space could never be found. Normalising a well-formed phrase adds the two
    // padding spaces and nothing else.
    auto check = [](std::string_view phrase) {
        EXPECT_EQ(HelpRouter::normalise(phrase), " " + std::string(phrase) + " ") << phrase;
    };
    // Covers the nested alternatives, the unless list and the export words, which come from a
    // function of their own.
    for (const HelpRule& rule : HelpRouter::rules()) {
        for (const auto& lists : rule.alternatives)
            for (const auto& phrases : lists)
                for (auto phrase : phrases) check(phrase);
        for (auto phrase : rule.unless) check(phrase);
    }
    for (auto phrase : HelpRouter::exportWords()) check(phrase);
    EXPECT_EQ(HelpRouter::rules().front().number, 1);
    EXPECT_EQ(HelpRouter::rules().back().number, 38);
}

TEST(HelpRouter, UnavailableReasons) {
    EXPECT_EQ(HelpRouter::unavailableReason(ModelAvailability::available), std::nullopt);
    EXPECT_EQ(HelpRouter::unavailableReason(ModelAvailability::unavailable),
              "The on-device language model is unavailable.");
    for (auto a : {ModelAvailability::deviceNotEligible, ModelAvailability::notEnabled, ModelAvailability::notReady}) {
        auto reason = HelpRouter::unavailableReason(a);
        // Guards the dereferences below: an empty optional ends the test here.
        ASSERT_TRUE(reason);
        EXPECT_EQ(reason->find("Apple"), std::string::npos);
        EXPECT_EQ(reason->find("Mac"), std::string::npos);
    }
}

}  // namespace
}  // namespace kelmo
