#pragma once
// The facts camera detection needs of a clip, read through the media layer: the
// number of video tracks (cover art does not count), the video track's format, the
// metadata items of the file and of the track with their key spaces, and the track's
// natural size, frame rate and length.
#include "engine/cameras/ClipFacts.h"
#include "platform/core/Url.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/media/MediaAsset.h"
#include "platform/media/MetadataItem.h"

#include <optional>
#include <vector>

namespace kelmo {

// One metadata item as detection names it: "mdta/com.apple.proapps.customgamma". The
// media layer already resolves numbered items through the file's keys table, so no
// item is left in the numbered iTunes form.
ClipMetadataItem clipMetadataItem(const MetadataItem& item);

// The facts of an opened clip.
ClipFacts clipFacts(const MediaAsset& asset);

// Opens the clip with the media layer's safe opening and reads its facts. None when
// the clip cannot be opened (not a readable local movie, refused, too large) or the
// token is cancelled; never throws. Blocks on disk reads.
std::optional<ClipFacts> clipFacts(const Url& clip, const CancellationToken& cancel = CancellationToken::none());

}  // namespace kelmo
