#pragma once
// One photo, RAW file or clip of the set: its two grade versions, clip position
// and trim, detected camera profile and pick flag. A plain value, compared whole
// but not hashable: lists and selections identify frames by url.
#include "records/CameraProfile.h"
#include "records/ClipRange.h"
#include "records/Grade.h"
#include "records/ShotFlag.h"
#include "platform/core/Url.h"

#include "records/JsonFwd.h"

#include <optional>

namespace kelmo {

struct Frame {
    Url url;                  // the shot's source file and its identity; not changed once set
    Grade grade;              // the version now shown
    bool needsBalance = false;  // still waits for its first decode and automatic balance
    std::optional<Grade> alternate;  // the other version
    std::optional<bool> versionB;    // true while B is shown; absent counts as A
    std::optional<double> position;  // clip poster position, fraction 0..1 of the duration
    std::optional<ClipRange> trim;
    std::optional<CameraProfile> detectedCamera;
    std::optional<ShotFlag> flag;

    const Url& id() const { return url; }

    // Whether Version B is shown (an absent versionB is A).
    bool showsVersionB() const { return versionB.value_or(false); }

    // Shows the wanted version (true = B). Nothing changes when it is already
    // shown; otherwise the grades swap, and a frame that never had a second
    // version gets an exact copy of the current grade as the other one.
    void selectVersion(bool wantB);

    // versionB absent and false are different values, although both show A.
    friend bool operator==(const Frame&, const Frame&) = default;
};

// "url", "grade", "needsBalance" required; the other keys optional, written only
// when present. A flag or profile text that names no case fails the decode.
void writeJson(JsonWriter& out, const Frame& frame);
void readJson(JsonValue in, Frame& frame);

// The clip position (fraction) that the playhead may take: inside a usable trim,
// at most three quarters of a frame before its end; otherwise within 0..1.
// `frameDuration` is one frame in seconds (see posterFrameDuration).
double clampPosterPosition(double position, double duration, double frameDuration,
                           const std::optional<ClipRange>& trim);

// One frame's duration for a frame rate: 1 / rate, or 1/30 s when the rate is not
// a positive number.
double posterFrameDuration(double frameRate);

}  // namespace kelmo
