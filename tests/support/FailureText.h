#pragma once
// The sentences tests expect failures to carry.
#include "platform/core/Problem.h"

#include <exception>
#include <functional>
#include <string>

namespace kelmo::test {

// What `call` fails with, or "(no failure)" when it returns.
inline std::string messageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Problem& problem) {
        return problem.what();
    }
    return "(no failure)";
}

// The sentence of whatever `call` fails with (a Problem, or a file or decoding error
// of the system), or "(no failure)" when it returns.
inline std::string failureText(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& failure) {
        return failure.what();
    }
    return "(no failure)";
}

// The sentence a picture or RAW file that cannot be opened is refused with.
inline std::string openMessage(const std::string& name) {
    return "Couldn\u2019t open " + name + ". Check the file and your computer\u2019s camera or codec support.";
}

}  // namespace kelmo::test
