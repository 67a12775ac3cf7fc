#pragma once
// The pumps of one movie export, one per track: the video pump reads, develops,
// converts and encodes the frames; a sound pump copies a track's packets (MOV) or
// encodes the mixed sound (MP4). Each appends what it has through the writer and
// finishes its input on every way out.
#include "delivery/MoviePlan.h"
#include "delivery/SamplePump.h"
#include "engine/develop/Looks.h"
#include "platform/media/MovieWriter.h"

#include <cstdint>
#include <functional>

namespace kelmo::Engine {

struct VideoPumpResult {
    std::int64_t frames = 0;
    double readUntil = 0;  // source seconds: the end of the last frame read
};

VideoPumpResult pumpVideo(const MediaAsset& asset, const MoviePlan& plan, const Grade& grade,
                          const CubeLibrary& library, MovieWriter& writer, int input, PumpActivity& activity,
                          const std::function<void(double)>& progress, const CancellationToken& cancel,
                          const std::function<void(const VideoPicture&)>& encoding);

// Copies one track's packets over the range (every packet as stored when untrimmed).
void pumpSoundCopy(const MediaAsset& asset, const MediaTrack& track, const MoviePlan& plan, MovieWriter& writer,
                   int input, PumpActivity& activity, const CancellationToken& cancel);

// Mixes `tracks` at equal gain over the range and encodes the mix.
void pumpSoundMix(const MediaAsset& asset, const std::vector<const MediaTrack*>& tracks, const MoviePlan& plan,
                  MovieWriter& writer, int input, PumpActivity& activity, const CancellationToken& cancel);

}  // namespace kelmo::Engine
