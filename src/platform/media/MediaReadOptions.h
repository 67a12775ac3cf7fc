#pragma once
// What may stop a media read early: a cancellation token and a deadline. Both are
// checked between packets and inside FFmpeg's own loops through its interrupt
// callback; a cancelled read throws kelmo::Cancelled, one past its deadline throws
// Problem with the timed-out sentence.
#include "platform/dispatch/Cancellation.h"
#include "platform/dispatch/Clock.h"

#include <optional>

namespace kelmo {

struct MediaReadOptions {
    CancellationToken cancellation = CancellationToken::none();
    std::optional<Clock::TimePoint> deadline;
    const Clock* clock = nullptr;  // the system clock when null
    // Decoder threads; 0 lets the decoder choose from the machine's cores.
    int threads = 0;
    // How many steps of niceness below the opening thread the decoder's own threads
    // run (0: at its priority). Decoding ahead for a job beside an encoder then never
    // preempts the encoder's threads.
    int decoderNiceness = 0;
};

}  // namespace kelmo
