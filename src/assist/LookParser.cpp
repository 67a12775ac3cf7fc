/*
 * Reads a described look, in English or Dutch, into the grade intent held by a LookParseState. The
 * text is normalised to plain words with "|" at clause breaks, tested for refusals, rewritten
 * phrase by phrase and checked for scope; then WordLoop visits the words once, from left to right.
 * Modifier words leave a direction, an intensity or a cast removal in the state, and the next
 * style or adjustment uses them up. A request that cannot be met leaves as a Problem carrying a
 * sentence, and the state keeps whatever was written before the throw.
 */
#include "assist/LookParser.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Problem.h"
#include "platform/text/CharacterClass.h"
#include "platform/text/UnicodeText.h"

namespace kelmo {
namespace {

#include "assist/LookParserTables.inc"

using Words = std::vector<std::string>;
using List = std::vector<std::string_view>;

const char* const kRefusal = "Kelmo can adjust light, color and the look. Describe just those changes.";
const char* const kCapture =
    "Describe the look or color. Set camera conversion separately. Capture settings stay unchanged.";
const char* const kSelection = "Select the shots in the filmstrip, then describe one look for that selection.";
const char* const kFrame =
    "Kelmo adjusts the entire frame. Try \xE2\x80\x9Csubtle warmth and natural skin tones\xE2\x80\x9D for overall "
    "color.";
const char* const kOneLook = "Choose one main look, then add changes to brightness or color.";
const char* const kOneDirection = "Choose one direction for each adjustment.";
const char* const kMonoColor = "Choose black and white or a colorful look.";

bool in(const List& list, std::string_view word) { return std::find(list.begin(), list.end(), word) != list.end(); }
// A braced list at the call prefers this overload, so the short inline lists are searched without
// building a vector.
bool in(std::initializer_list<std::string_view> list, std::string_view word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

// The filler words: the collective words and twenty more, built once.
const List& fillerWords() {
    static const List words = [] {
        List all = kCollectiveWords;
        for (std::string_view w : {"it", "these", "this", "the", "all", "of", "my", "our", "them", "entire", "whole",
                                   "and", "dit", "de", "het", "deze", "mijn", "alle", "hele", "en"})
            all.push_back(w);
        return all;
    }();
    return words;
}

bool isTonal(std::string_view w) { return in(kTonalNouns, w); }
bool isAdjustable(std::string_view w) { return in(kAdjustableNouns, w); }
// Nouns can take a direction from the word after them, and can pass one on across "and".
bool isNoun(std::string_view w) { return isTonal(w) || isAdjustable(w); }

// Decodes one UTF-8 code point at `i`, advancing it; invalid bytes read as U+FFFD.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
    // The caller must ensure that `i` is inside the text. Every path advances it by at least one
    // byte, so loops over the text always end.
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The leading bits give the length: 0xE2 shifted right by 4 is 14, so three bytes. A stray
    // continuation byte fits no pattern and gets 0.
    int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > s.size()) {
        ++i;
        return 0xFFFD;
    }
    if (length == 1) {
        ++i;
        return c;
    }
    // The shift leaves just the payload bits of the first byte. For E2 80 99 the mask is 0x0F,
    // which gives 2; adding six bits from each following byte gives 0x80 and then 0x2019, the
    // curly apostrophe.
    char32_t cp = c & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d >> 6) != 2) {
            // Only the first byte is given up, so a letter after a broken sequence is still read
            // on its own.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (d & 0x3F);
    }
    i += length;
    return cp;
}

// Only the space character separates, which suffices for normalised text. Runs of spaces, such as
// those left around "|", produce no empty words.
Words splitWords(const std::string& text) {
    Words words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        std::size_t start = i;
        while (i < text.size() && text[i] != ' ') ++i;
        if (i > start) words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

std::string joinWords(const Words& words) {
    std::string out;
    for (const auto& w : words) {
        if (!out.empty()) out += ' ';
        out += w;
    }
    return out;
}

// Whether `padded` (spaces at both ends) holds `phrase` as whole words.
bool containsPhrase(const std::string& padded, std::string_view phrase) {
    std::string needle = " ";
    needle += phrase;
    needle += ' ';
    return padded.find(needle) != std::string::npos;
}

// Replaces every " phrase " by " replacement ", scanning left to right; a match may
// not reuse the trailing space of the previous one.
std::string rewrite(const std::string& padded, std::string_view phrase, std::string_view replacement) {
    std::string needle = " " + std::string(phrase) + " ";
    std::string out;
    std::size_t from = 0;
    for (;;) {
        std::size_t at = padded.find(needle, from);
        if (at == std::string::npos) break;
        out.append(padded, from, at - from);
        // Spaces are written back on both sides, so the result is still padded and the next phrase
        // can match at its ends too.
        out += ' ';
        out += replacement;
        out += ' ';
        from = at + needle.size();
    }
    out.append(padded, from, std::string::npos);
    return out;
}

bool isCaptureWord(const std::string& w) {
    static const List words = {"iso",   "aperture", "shutter", "shutterspeed", "diafragma", "sluitertijd", "kelvin",
                               "fps",   "framerate", "metadata", "codec",       "cameraprofiel", "lut",      "luts",
                               "stops", "ev",       "rec709",  "slog",         "logprofiel"};
    if (in(words, w)) return true;
    // "iso400" counts because a number follows the prefix; "isolate" does not.
    if (w.size() > 3 && w.compare(0, 3, "iso") == 0) {
        std::size_t i = 3;
        if (text::isNumber(nextCodePoint(w, i))) return true;
    }
    // Catches colour temperatures: "5600k" has four digits and counts, while "4k" does not.
    // Leading zeros are left out of the count, so "0800k" has three digits and passes.
    if (w.size() >= 2 && w.back() == 'k') {
        std::string digits = w.substr(0, w.size() - 1);
        if (!digits.empty() && std::all_of(digits.begin(), digits.end(),
                                           [](char c) { return c >= '0' && c <= '9'; })) {
            std::size_t first = digits.find_first_not_of('0');
            if (first != std::string::npos && digits.size() - first > 3) return true;
        }
    }
    return false;
}

const List kPhotoWords = {"photos", "fotos", "images", "pictures", "stills"};
const List kVideoWords = {"videos", "clips", "movies", "footage"};
const List kScopeColours = {"warm",   "warmer", "warmth", "cool",  "cooler", "blue",   "orange",
                            "green",  "golden", "pink",   "yellow", "warme", "koel",   "koele",
                            "koeler", "blauw",  "blauwer", "blauwe", "groen", "gouden", "oranje"};
const List kOnlyBefore = {"only", "just", "alleen", "uitsluitend"};

// Takes the words after the rewrites, so a phrase replaced there is no longer seen here. Capture
// terms are tested over the whole text first; a request with both a capture word and a subject
// such as "sky" gets the capture sentence.
void checkScope(const Words& words) {
    std::string padded = " " + joinWords(words) + " ";
    for (std::string_view phrase : {"camera profile", "camera conversion", "rec 709", "v log", "s log", "raw metadata"})
        if (containsPhrase(padded, phrase)) throw Problem(kCapture);
    for (const auto& w : words)
        if (isCaptureWord(w)) throw Problem(kCapture);

    static const List subjectWords = {"face",     "faces",     "skin",       "eyes",       "teeth", "sky",  "background",
                                      "foreground", "subject", "gezicht",    "gezichten",  "huid",  "huidtinten",
                                      "huidskleur", "ogen",    "lucht",      "achtergrond", "voorgrond", "onderwerp"};
    static const List betweenWords = {"but",     "while",    "maar",     "terwijl",    "natural", "cinematic",
                                      "moody",   "airy",     "mono",     "brighter",   "darker",  "natuurlijk",
                                      "filmisch", "lichter", "donkerder"};
    int earlierMedia = -1;  // index of the last photo or video word
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        std::string previous;
        // Looks back past articles and "my", so in "only the photos" the previous word is "only".
        // The decrement inside the condition ends the unsigned countdown at zero without wrapping.
        for (std::size_t k = i; k-- > 0;) {
            if (!in({"the", "de", "het", "my", "mijn"}, words[k])) {
                previous = words[k];
                break;
            }
        }
        std::string next = i + 1 < words.size() ? words[i + 1] : std::string();
        bool photo = in(kPhotoWords, w), video = in(kVideoWords, w);
        if (photo || video) {
            if (in(kOnlyBefore, previous) || next == "only" || next == "uitsluitend") throw Problem(kSelection);
            // Naming both photos and videos is allowed as long as they share one look. In "warm
            // photos and cool videos" the word "cool" stands between the two kinds, which means a
            // separate look for each, so the request is turned down.
            if (earlierMedia >= 0 && in(kPhotoWords, words[earlierMedia]) != photo) {
                for (std::size_t k = earlierMedia + 1; k < i; ++k) {
                    const std::string& between = words[k];
                    if (in(kScopeColours, between) || isTonal(between) || isAdjustable(between) ||
                        in(betweenWords, between))
                        throw Problem(kSelection);
                }
            }
            // The latest media word becomes the reference, so each one is compared with its
            // nearest predecessor.
            earlierMedia = static_cast<int>(i);
            continue;
        }
        if (in(subjectWords, w)) throw Problem(kFrame);
        // Warmth and tint are single values in the intent, so a colour right beside a tonal noun
        // asks for something they cannot express.
        if (isTonal(w) && (in(kScopeColours, previous) || in(kScopeColours, next))) throw Problem(kFrame);
        // Unlike the subject words above, this one is accepted unless the request is limited to
        // it.
        if (w == "complexion" && (in(kOnlyBefore, previous) || next == "only")) throw Problem(kFrame);
    }
}

// Walks the words once and writes into the caller's state. It holds references to both, so they
// must outlive it. Each step looks at neighbouring words but never moves the index itself, so a
// word already consulted by its neighbour still gets its own step.
class WordLoop {
public:
    WordLoop(const Words& words, LookParseState& state) : words_(words), s_(state) {}

    // Read by parseLookRules() after the run; by itself it changes nothing in the intent.
    bool consistencyAsked = false;

    void run() {
        for (i_ = 0; i_ < words_.size(); ++i_) step();
    }

private:
    const std::string& word() const { return words_[i_]; }
    // Like previous(), gives an empty string past the end, so callers need no bounds check.
    std::string next() const { return i_ + 1 < words_.size() ? words_[i_ + 1] : std::string(); }
    std::string previous() const { return i_ > 0 ? words_[i_ - 1] : std::string(); }
    bool anyWord(const List& list) const {
        return std::any_of(words_.begin(), words_.end(), [&](const std::string& w) { return in(list, w); });
    }

    // Drops pending modifiers but leaves skipClause alone: after "no", an "and" must not end the
    // skipping.
    void clauseReset() {
        s_.decrease = false;
        s_.castRemoval = false;
        s_.directionGiven = false;
        s_.lastDirection = LookParseState::Direction::none;
        s_.intensity = 1.0;
    }

    void applyStyle(GradeIntent::Style style) {
        auto& intent = s_.intent;
        using S = GradeIntent::Style;
        // Less of a style cannot be expressed as a style, so the intent keeps the one it has.
        if (s_.decrease) {
            s_.noInference = true;
        } else if (intent.style == S::current || intent.style == style) {
            intent.style = style;
        } else if (intent.style == S::natural || style == S::natural) {
            // Natural combined with another style means that other style at half strength, in
            // either order: natural then moody and moody then natural both give moody at 0.5.
            intent.strength = 0.5;
            if (intent.style == S::natural) intent.style = style;
        } else if (intent.style == S::cinematic) {
            // Cinematic gives way to a more specific style, whichever of the two came first.
            intent.style = style;
        } else if (style == S::cinematic) {
            // the current style stays
        } else {
            // Two different styles out of golden, airy, moody and mono end up here.
            throw Problem(kOneLook);
        }
        // A style uses up the pending modifiers, so an intensity meant for it does not reach a
        // later adjustment.
        clauseReset();
    }

    // `base` is the sign the word has by itself, and a pending decrease flips it: -1 becomes +1.
    // `colour` is true for warmth and tint, the only amounts that can remove a cast.
    void applyAmount(double GradeIntent::*amount, double base, bool colour) {
        double direction = s_.decrease ? -base : base;
        double current = s_.intent.*amount;
        // The product is negative only when an earlier word moved the same amount the other way;
        // an untouched amount is zero and passes.
        if (current * direction < 0) throw Problem(kOneDirection);
        double size = 0.55;
        if (colour && s_.castRemoval) {
            // Removing a cast is a smaller move than asking for a colour, and it switches balance
            // on as well.
            size = 0.35;
            s_.intent.balance = true;
        }
        // The larger size wins, so repeating a wish never weakens it. At intensity 1.6 the size is
        // 0.55 × 1.6 = 0.88; a later plain mention in the same direction would give 0.55 and
        // leaves 0.88 in place.
        s_.intent.*amount = direction * std::max(std::abs(current), std::min(size * s_.intensity, 1.0));
        // Must run before the flags below are cleared. Only a direction stated in words is
        // remembered, for a following "and".
        if (s_.directionGiven)
            s_.lastDirection = s_.decrease ? LookParseState::Direction::decrease : LookParseState::Direction::increase;
        else
            s_.lastDirection = LookParseState::Direction::none;
        s_.decrease = false;
        s_.castRemoval = false;
        s_.directionGiven = false;
        s_.intensity = 1.0;
    }

    // The order of the tests matters. Clause breaks come first so that they can end a skipped
    // clause, and the group chain comes last, where the first group containing the word wins.
    void step() {
        const std::string& w = word();
        using S = GradeIntent::Style;
        auto& intent = s_.intent;
        if (in({"|", "but", "maar", "however", "wel"}, w)) {
            s_.skipClause = false;
            clauseReset();
            return;
        }
        if (in({"and", "en", "or", "of", "plus"}, w)) {
            // Saved first because clauseReset() erases it. When nouns stand on both sides of the
            // conjunction, the direction given to the first also holds for the second, as in "less
            // A and B".
            auto remembered = s_.lastDirection;
            clauseReset();
            if (remembered != LookParseState::Direction::none && isNoun(previous()) && isNoun(next())) {
                s_.decrease = remembered == LookParseState::Direction::decrease;
                s_.directionGiven = true;
            }
            return;
        }
        if (in({"no", "not", "never", "avoid", "dont", "without", "skip", "except", "niet", "nooit", "geen", "zonder",
                "vermijd", "behalve"},
               w)) {
            // Everything up to the next "|" or "but" word is ignored, including words after an
            // "and".
            s_.skipClause = true;
            s_.noInference = true;
            return;
        }
        if (in({"keep", "retain", "preserve", "protect", "leave", "behoud", "behouden", "bewaar", "laat", "houd", "hou"},
               w)) {
            // Dutch "laat … uitzien" means "make … look", so here "laat" is not a wish to keep
            // something.
            if (w == "laat" && anyWord({"uitzien"})) return;
            std::string following;
            // Finds what is to be kept: in "keep it natural" the filler "it" is passed over and
            // "natural" is found. That is a wish for a look, so the clause is read on instead of
            // being skipped.
            for (std::size_t k = i_ + 1; k < words_.size(); ++k)
                if (!in(fillerWords(), words_[k])) {
                    following = words_[k];
                    break;
                }
            if (in({"natural", "subtle", "natuurlijk", "subtiel", "consistent", "cohesive", "uniform"}, following))
                return;
            s_.skipClause = true;
            s_.noInference = true;
            return;
        }
        if (s_.skipClause) return;
        if (isNoun(w)) {
            // The direction may follow its noun. It is set here, before the groups below handle
            // the noun in this same step.
            if (in(kTrailingDown, next())) {
                s_.decrease = true;
                s_.directionGiven = true;
            } else if (in(kTrailingUp, next())) {
                s_.decrease = false;
                s_.directionGiven = true;
            }
        }
        // A cast colour after a decrease is treated as a cast to remove, so applyAmount() uses
        // 0.35 instead of 0.55.
        if (s_.decrease && in(kCastColours, w)) s_.castRemoval = true;

        if (in(kGroup_a, w)) {
            consistencyAsked = true;
        } else if (in(kGroup_b, w)) {
            // The collective word may stand anywhere in the text, even after this one.
            if (anyWord(kCollectiveWords)) consistencyAsked = true;
        } else if (in(kGroup_c, w)) {
            intent.strength = 0.5;
        } else if (in(kGroup_d, w)) {
            s_.intensity = 1.6;
        } else if (in(kGroup_e, w)) {
            s_.decrease = s_.castRemoval = s_.directionGiven = true;
        } else if (in(kGroup_f, w)) {
            s_.decrease = s_.directionGiven = true;
            if (in({"remove", "fix", "verwijder"}, w)) s_.castRemoval = true;
        } else if (in(kGroup_g, w)) {
            s_.decrease = false;
            s_.directionGiven = true;
        } else if (in(kGroup_h, w)) {
            if (in({"colors", "colours", "kleuren"}, next())) intent.balance = true;
            applyStyle(S::natural);
        } else if (in(kGroup_i, w)) {
            if (w == "film" || w == "movie") {
                // These two words often name the footage itself. They count as a style only before
                // "look", after "like" or as the first word; otherwise pending modifiers stay for
                // the next word.
                if (!(next() == "look" || i_ == 0 || previous() == "like")) return;
            }
            applyStyle(S::cinematic);
        } else if (in(kGroup_j, w)) {
            applyStyle(S::golden);
        } else if (in(kGroup_k, w)) {
            applyStyle(S::airy);
        } else if (in(kGroup_l, w)) {
            applyStyle(S::moody);
        } else if (in(kGroup_m, w)) {
            applyStyle(S::mono);
        } else if (in(kGroup_n, w)) {
            intent.balance = true;
            clauseReset();
        } else if (in(kGroup_o, w)) {
            // Without a stated direction the word changes nothing.
            if (s_.directionGiven) applyAmount(&GradeIntent::exposure, +1, false);
        } else if (in(kGroup_p, w)) {
            // After a tonal noun this word belongs to that noun, whose own step has already looked
            // at it. Before one, it becomes the noun's direction; elsewhere it changes exposure.
            if (isTonal(previous())) return;
            if (isTonal(next()))
                s_.directionGiven = true;
            else
                applyAmount(&GradeIntent::exposure, +1, false);
        } else if (in(kGroup_q, w)) {
            if (isTonal(previous())) return;
            if (isTonal(next())) {
                s_.decrease = s_.directionGiven = true;
            } else {
                applyAmount(&GradeIntent::exposure, -1, false);
            }
        } else if (in(kGroup_r, w)) {
            // Clearing the decrease first keeps an earlier modifier from flipping the sign: this
            // group always asks for less exposure, and the next one always for more.
            s_.decrease = false;
            applyAmount(&GradeIntent::exposure, -1, false);
        } else if (in(kGroup_s, w)) {
            s_.decrease = false;
            applyAmount(&GradeIntent::exposure, +1, false);
        } else if (in(kGroup_t, w)) {
            applyAmount(&GradeIntent::warmth, +1, true);
        } else if (in(kGroup_u, w)) {
            applyAmount(&GradeIntent::warmth, -1, true);
        } else if (in(kGroup_v, w)) {
            applyAmount(&GradeIntent::tint, -1, true);
        } else if (in(kGroup_w, w)) {
            applyAmount(&GradeIntent::tint, +1, true);
        } else if (in(kGroup_x, w)) {
            applyAmount(&GradeIntent::contrast, +1, false);
        } else if (in(kGroup_y, w)) {
            // The following word decides the meaning: a reduction for a tonal noun or contrast,
            // half strength for a film word, and otherwise lower contrast.
            std::string n = next();
            if (isTonal(n) || n == "contrast") {
                s_.decrease = s_.directionGiven = true;
            } else if (in({"cinema", "cinematic", "film", "cinematisch", "cinematische", "filmisch", "filmische"}, n)) {
                intent.strength = 0.5;
            } else {
                applyAmount(&GradeIntent::contrast, -1, false);
            }
        } else if (in(kGroup_z, w)) {
            applyAmount(&GradeIntent::saturation, +1, false);
        } else if (in(kGroup_aa, w)) {
            // "cast" after the word makes it part of a colour cast, which is not a wish for more
            // or less saturation.
            if (s_.directionGiven && next() != "cast") applyAmount(&GradeIntent::saturation, +1, false);
        } else if (in(kGroup_bb, w)) {
            applyAmount(&GradeIntent::saturation, -1, false);
        } else if (in(kGroup_cc, w)) {
            if (in({"lift", "up", "omhoog", "lichter", "brighter", "lighter"}, next())) {
                s_.decrease = false;
                applyAmount(&GradeIntent::highlights, +1, false);
            } else {
                // A bare mention lowers the highlights, -0.55 at intensity 1. With a stated
                // direction the base is +1, and a decrease turns it negative.
                applyAmount(&GradeIntent::highlights, s_.directionGiven ? +1 : -1, false);
            }
        } else if (in(kGroup_dd, w)) {
            if (in({"lower", "down", "omlaag", "donkerder", "darker"}, next())) s_.decrease = true;
            // Here a bare mention raises the value instead, +0.55 at intensity 1.
            applyAmount(&GradeIntent::shadows, +1, false);
        }
    }

    const Words& words_;
    LookParseState& s_;
    std::size_t i_ = 0;
};

}  // namespace

// Produces the form that the word lists expect: "Don’t warm it, brighten!" becomes "dont warm it |
// brighten |". The result has no spaces at its ends; parseLookRules() adds them for phrase
// searches.
std::string normalizeLookText(std::string_view text) {
    std::string folded = text::foldDiacritics(text::lowercase(text));
    std::string spaced;
    std::size_t i = 0;
    while (i < folded.size()) {
        std::size_t start = i;
        char32_t cp = nextCodePoint(folded, i);
        // Apostrophes vanish instead of separating, so "don't" becomes the "dont" that step()
        // looks for.
        if (cp == U'\u2019' || cp == U'\'') continue;
        if (cp == U',' || cp == U';' || cp == U'.' || cp == U'!' || cp == U'?' || cp == U'\n') {
            spaced += " | ";
        } else if (cp != 0xFFFD && text::isLetterOrNumber(cp)) {
            // Copies the character's own bytes, so letters of several bytes stay whole.
            spaced.append(folded, start, i - start);
        } else {
            spaced += ' ';
        }
    }
    return joinWords(splitWords(spaced));
}

void parseLookRules(std::string_view text, LookParseState& state) {
    std::string normalized = normalizeLookText(text);
    // Input of digits or punctuation alone describes no look; it returns before the tables are
    // consulted.
    bool hasLetter = false;
    for (std::size_t i = 0; i < normalized.size() && !hasLetter;) hasLetter = text::isLetter(nextCodePoint(normalized, i));
    if (!hasLetter) {
        state.noInference = true;
        return;
    }
    std::string padded = " " + normalized + " ";
    // Refusals and comparisons are searched in the text before rewriting, so their phrases must be
    // stored as the user's normalised words.
    for (std::string_view phrase : kRefusals)
        if (containsPhrase(padded, phrase)) throw Problem(kRefusal);
    for (std::string_view phrase : kComparisons)
        if (containsPhrase(padded, phrase)) state.evocative = true;
    std::string rewritten = padded;
    // Each rewrite works on the result of the one before, so the order of the table matters.
    for (const auto& [phrase, replacement] : kRewrites) rewritten = rewrite(rewritten, phrase, replacement);
    Words words = splitWords(rewritten);
    checkScope(words);
    // Fillers alone name no change, so the intent stays untouched.
    if (std::all_of(words.begin(), words.end(), [](const std::string& w) {
            return in(fillerWords(), w) || in({"and", "en", "|", "please", "graag"}, w);
        })) {
        state.noInference = true;
        return;
    }
    WordLoop loop(words, state);
    loop.run();
    // A wish for consistency with no other effect gets the natural style; with any effect, that
    // effect stands alone.
    if (loop.consistencyAsked && !state.intent.hasEffect() && !state.noInference) {
        state.intent.style = GradeIntent::Style::natural;
        return;
    }
    // Tested after the loop because the two words may come in either order. Lowered saturation
    // does not conflict with mono.
    if (state.intent.style == GradeIntent::Style::mono && state.intent.saturation > 0) throw Problem(kMonoColor);
}

}  // namespace kelmo
