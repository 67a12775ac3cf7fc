#pragma once
// kelmo-timeline export OUT.mov|OUT.mp4 CLIP... [--layer CLIP] [--music SONG] [--bars F] [--long-edge N]
//
// One cut per clip (the whole clip), a picture-in-picture layer from 1 s for 3 s at
// the top right, music under everything from 0, black bars: the timeline movie
// export run as the editor runs it, with its progress and result printed.
//
// Returns the exit status, or −1 when argv[1] is not "export".
namespace kelmo::tool {

int runExportCommand(int argc, char** argv);

}  // namespace kelmo::tool
