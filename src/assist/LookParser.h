#pragma once
// The look-description parser: an English or Dutch sentence read by fixed rules,
// without any language model, into a GradeIntent. It refuses, with a Problem whose
// sentence says what to do instead, anything that is not a global change of light,
// colour or look.
#include <string_view>

#include "assist/GradeIntent.h"

namespace kelmo {

// The working record of one parse: created with its defaults by the caller, filled
// by parseLookRules, then read (intent, noInference, evocative) and dropped.
struct LookParseState {
    enum class Direction { none, increase, decrease };

    GradeIntent intent;
    bool noInference = false;  // nothing in the text may be guessed at
    bool evocative = false;    // the text holds a comparison ("feel like", "de sfeer van", …)
    bool skipClause = false;   // the rest of the clause is ignored
    double intensity = 1.0;    // size factor for the next amount
    bool decrease = false;     // the next amount goes the other way
    bool castRemoval = false;  // the next colour amount removes a cast
    bool directionGiven = false;
    Direction lastDirection = Direction::none;
};

// Reads one description (trimmed, non-empty; the prompt entry enforces the length
// limits) into `state`. Throws Problem for a refused request; a text that asks for
// nothing gradeable leaves an intent without effect.
void parseLookRules(std::string_view text, LookParseState& state);

// The parser's text normalisation: lower case without diacritics, apostrophes
// dropped, clause punctuation as " | ", every other non-letter, non-number a space,
// single spaces between words.
std::string normalizeLookText(std::string_view text);

}  // namespace kelmo
