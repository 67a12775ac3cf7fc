#pragma once
// Tables of the sentences a user reads, each constant beside its text written out in
// full: a constant whose text drifts (a typo, a changed word) fails its row.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace kelmo::test {

struct Sentence {
    Sentence(std::string_view constant, std::string_view text) : constant(constant), text(text) {}
    std::string constant;  // what the code holds (or builds)
    std::string_view text;  // what the user must read
};

inline void expectSentences(std::initializer_list<Sentence> sentences) {
    for (const Sentence& s : sentences) EXPECT_EQ(s.constant, s.text);
}

}  // namespace kelmo::test
