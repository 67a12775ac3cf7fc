#pragma once
// What the help sheet shows of the session: the status line under its title, the
// topic it suggests before the user asks, and each topic's numbered guide, with
// sentences filled from the snapshot.
#include <cstdint>
#include <string>
#include <vector>

#include "assist/HelpSnapshot.h"
#include "assist/HelpTopic.h"

namespace kelmo {

struct HelpGuides {
    // ‘RAW photo   ·   Version A   ·   +0.35 EV   ·   24 shots’, or "No shot selected".
    static std::string statusLine(const HelpSnapshot& snapshot);
    // The topic shown while the user has neither asked nor picked one.
    static HelpTopic defaultTopic(const HelpSnapshot& snapshot);
    // The topic's steps, in order.
    static std::vector<std::string> guide(HelpTopic topic, const HelpSnapshot& snapshot);
    // ‘Your look is at 80%. Try 40% and compare it with Clean.’
    static std::string lookStrengthTip(std::int64_t strength);
    // The share of near-white or near-black pixels as the guides write it: "<0.1%", "12.3%".
    static std::string percentText(double percent);
    // How many shots a match would change, and which version they receive.
    static std::string shareSentence(const HelpSnapshot& snapshot);
};

}  // namespace kelmo
