/*
 * Maps a host setting linearly into the internal scale, without clamping values outside
 * `min`..`max`.
 */
#include "korvanta/states/records.h"

namespace korvanta::states {

float Range::map(bool invert) const noexcept {
    const float span = max - min;
    if (span == 0) return out_min;
    // For 25 in 0..100, `t` is 0.25, or 0.75 inverted.
    const float t = invert ? (max - value) / span : (value - min) / span;
    return out_min + (out_max - out_min) * t;
}

}  // namespace korvanta::states
