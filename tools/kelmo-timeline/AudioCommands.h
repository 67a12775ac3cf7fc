#pragma once
// kelmo-timeline's sound and canvas commands:
//
//   kelmo-timeline analyze SONG [WAVEFORM.png]   peaks, onsets and tempo of a sound
//   kelmo-timeline mix OUT.wav MUSIC VOICE [VOICE_AT]
//                                                the mixdown of music ducked under a voice-over
//   kelmo-timeline mix OUT.wav PROJECT.kelmo     the mixdown of a saved project's timeline
//   kelmo-timeline frame OUT.png [TIME]         the canvas with two picture-in-picture layers
//
// Returns the exit status, or −1 when argv[1] names none of these commands.
namespace kelmo::tool {

int runAudioCommand(int argc, char** argv);

}  // namespace kelmo::tool
