#pragma once
// Detection of the camera log profile a clip was recorded in, from what the camera
// wrote: the video track's format, the metadata items of the file and the track, the
// keys table and XML documents inside the file's metadata boxes, and XML sidecars.
// A profile is reported only when every piece of evidence present names the same
// one; anything unrecognised, contradictory, malformed or too large gives none.
#include "records/CameraProfile.h"
#include "engine/cameras/CaptureXML.h"
#include "engine/cameras/ClipBoxes.h"
#include "engine/cameras/ClipFacts.h"
#include "platform/core/Url.h"
#include "platform/dispatch/Cancellation.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelmo::CameraMetadata {

// The evidence gathered so far. Once spoiled, the candidate stays none.
class Verdict {
public:
    // Evidence naming a profile, or none (unrecognised evidence). Anything but the
    // profile already held spoils the verdict.
    void add(std::optional<CameraProfile> evidence);
    void spoil();
    std::optional<CameraProfile> candidate() const { return candidate_; }
    bool spoiled() const { return spoiled_; }

private:
    std::optional<CameraProfile> candidate_;
    bool spoiled_ = false;
};

// Watched identifier -> its text value, for one metadata source.
using ValueTable = std::map<std::string, std::string, std::less<>>;

// The profile the clip was recorded in, or none. `facts` are the media reader's view
// of the clip; the boxes and sidecars are read here, blocking. Never throws; a
// cancelled token gives none.
std::optional<CameraProfile> detect(const Url& clip, const ClipFacts& facts,
                                    const CancellationToken& cancel = CancellationToken::none());

// Reads the watched values of one metadata source (items of the iTunes key space with
// a number as key are named through `keys`) and adds their evidence to the verdict.
// A value that is missing, too long or given twice with different texts spoils the
// verdict and ends the source.
void collectValues(const std::vector<ClipMetadataItem>& items, const KeysTable& keys, Verdict& verdict);
// Adds the evidence of one source's values to the verdict.
void evaluateValues(const ValueTable& values, Verdict& verdict);

// The profile a parsed capture document names: V-Log from "ClipMain", S-Log3 Cine,
// S-Log3 or S-Log2 from "NonRealTimeMeta"; none otherwise.
std::optional<CameraProfile> profileFromCapture(const CaptureXML& document);

// Trims white space, line breaks and NUL characters from both ends.
std::string_view trimmed(std::string_view text);
// Trimmed, lower-cased, without spaces, full stops, hyphens and underscores:
// "ARRI LogC3" -> "arrilogc3", "AWG3 (EI 800)" -> "awg3(ei800)".
std::string normalize(std::string_view name);
// The profile named by a recorded gamma and gamut, with or without a maker prefix on
// the gamma ("Sony S-Log3", "S-Gamut3.Cine" -> sLog3Cine).
std::optional<CameraProfile> matchProfile(std::string_view gamma, std::string_view gamut);
// The profile of one pair of normalised names, or none when no profile lists both.
std::optional<CameraProfile> profileForPair(std::string_view gamma, std::string_view gamut);
// appleLog or appleLog2 for their log transfer-function texts, whatever the case;
// none otherwise.
std::optional<CameraProfile> profileForLogFunction(std::string_view name);

}  // namespace kelmo::CameraMetadata
