#pragma once
// kelmo-timeline's player command:
//
//   kelmo-timeline play OUT_FOLDER CLIP...
//
// Plays the clips as one timeline (one cut per clip, a layer of the second clip in
// the top right corner from 1 s to 3 s, black bars) through the timeline player on the
// real clock, and writes what it shows: the played frames nearest 0.5 s and 3 s
// (played-0.5.png, played-3.png), the still after pausing (paused.png) and the still
// at 1.5 s with the layer (layered.png), printing the readout at each.
//
// Returns the exit status, or −1 when argv[1] is not "play".
namespace kelmo::tool {

int runPlayerCommand(int argc, char** argv);

}  // namespace kelmo::tool
