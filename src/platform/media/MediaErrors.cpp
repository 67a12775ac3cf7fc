/*
 * Builds each failure sentence around the file name, with no state and no lookup. Movie sentences
 * put the name in curly quotes, sound sentences leave it bare.
 */
#include "platform/media/MediaErrors.h"

namespace kelmo::MediaErrors {

std::string unreadable(const std::string& name) {
    return "“" + name + "” isn’t a movie that can be read. Choose a local MOV, MP4 or M4V file.";
}

std::string tooLarge(const std::string& name) {
    // The limits are spelled out as text, not taken from pictureWithinLimits, so a change there
    // must be repeated here.
    return "The picture of “" + name + "” is too large to decode. Choose a clip of at most 65,535 pixels a side and 256 megapixels.";
}

std::string undecodable(const std::string& name) {
    return "Couldn’t decode a frame of “" + name + "”. Check the file and your computer’s codec support.";
}

std::string noFrame(const std::string& name) {
    return "“" + name + "” has no frame at the requested time. Choose a time inside the clip.";
}

std::string timedOut(const std::string& name) {
    return "Reading “" + name + "” took too long. Check drive access and retry.";
}

std::string soundUnreadable(const std::string& name) {
    return "Cannot read " + name + ". Check the original audio file.";
}

// Also used when openSound knows no demuxer for the extension, before any data is read.
std::string soundUndecodable(const std::string& name) { return "Cannot decode audio in " + name + "."; }

std::string noAudioTrack(const std::string& name) { return "No audio track in " + name + "."; }

}  // namespace kelmo::MediaErrors
