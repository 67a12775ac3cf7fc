// kelmo-timeline: the timeline's model from the command line (see AudioCommands.h).
#include <cstdio>

#include "AudioCommands.h"

int main(int argc, char** argv) {
    if (const int status = kelmo::tool::runAudioCommand(argc, argv); status >= 0) return status;
    std::fprintf(stderr,
                 "usage: kelmo-timeline analyze SONG [WAVEFORM.png]\n"
                 "       kelmo-timeline mix OUT.wav MUSIC VOICE [VOICE_AT]\n"
                 "       kelmo-timeline frame OUT.png [TIME]\n");
    return 2;
}
