#pragma once
// The media layer's heavy objects still alive, for checks that a closed window left
// none behind: tracks open for decoding (pictures and sound) and frame scalers (the
// idle ones kept, at most kKeptScalers, and those in use).
namespace kelmo {

int liveDecoders();
int liveScalers();

}  // namespace kelmo
