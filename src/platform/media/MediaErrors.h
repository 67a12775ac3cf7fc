#pragma once
// The sentences media reading fails with. Each is a finished sentence the caller
// shows unchanged; `name` is the clip's file name.
#include <string>

namespace kelmo::MediaErrors {

// Not a local regular file, not a QuickTime / MPEG-4 movie, or a movie without
// decodable media.
std::string unreadable(const std::string& name);
// A picture above 65,535 pixels a side or 256,000,000 pixels.
std::string tooLarge(const std::string& name);
// The decoder failed on the data.
std::string undecodable(const std::string& name);
// No frame at or near the requested time.
std::string noFrame(const std::string& name);
// A read passed its deadline.
std::string timedOut(const std::string& name);

// A sound file that cannot be read at all: missing, not accessible, empty, or not a
// regular local file.
std::string soundUnreadable(const std::string& name);
// A sound file whose data is not a sound that can be read, or does not decode.
std::string soundUndecodable(const std::string& name);
// A sound file with no audio in it.
std::string noAudioTrack(const std::string& name);

}  // namespace kelmo::MediaErrors
