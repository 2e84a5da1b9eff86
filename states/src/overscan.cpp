/*
 * Fills, copies and compares the overscan settings. Default construction asks the gate repository
 * for the default format, while copy construction starts from the in-class defaults and goes
 * through assignment, which locks both objects. Comparison takes no lock, so neither object may be
 * written while it runs.
 */
#include "korvanta/states/overscan.h"

#include "korvanta/assets/gate_repository.h"

#include <cmath>

namespace korvanta::states {
namespace {

bool close(float a, float b, float tolerance) {
    return std::fabs(a - b) < tolerance;  // false for a NaN difference
}

}  // namespace

Overscan::Overscan() {
    // If the repository has no such format, `id` keeps the literal default.
    if (const auto& format = get_gate_repository().get(default_gate_id_hash())) id = format->id;
}

Overscan::Overscan(const Overscan& other) {
    *this = other;
}

Overscan& Overscan::operator=(const Overscan& other) {
    // Locking one `std::mutex` twice from the same thread is undefined, so self-assignment leaves
    // first.
    if (this == &other) return *this;
    // Both locks at once: two threads assigning a = b and b = a must not deadlock.
    std::scoped_lock both(lock_, other.lock_);
    available = other.available;
    enabled = other.enabled;
    id = other.id;
    gate_shape_id = other.gate_shape_id;
    scale = other.scale;
    gate_defocus = other.gate_defocus;
    lens_zoom = other.lens_zoom;
    offset_x = other.offset_x;
    offset_y = other.offset_y;
    exposure = other.exposure;
    static_gate = other.static_gate;
    perforation_mode = other.perforation_mode;
    film_orientation = other.film_orientation;
    flip = other.flip;
    time = other.time;
    return *this;
}

bool Overscan::operator==(const Overscan& other) const {
    // With a tolerance, equality does not chain: scales of 0, 0.000008 and 0.000016 match
    // neighbour to neighbour, yet the first and last differ.
    constexpr float range_tolerance = 1e-5f;
    return id == other.id && gate_shape_id == other.gate_shape_id &&
           close(scale.value, other.scale.value, range_tolerance) &&
           close(gate_defocus.value, other.gate_defocus.value, range_tolerance) &&
           close(lens_zoom.value, other.lens_zoom.value, range_tolerance) &&
           close(offset_x.value, other.offset_x.value, range_tolerance) &&
           close(offset_y.value, other.offset_y.value, range_tolerance) &&
           close(exposure, other.exposure, 0.001f) && static_gate == other.static_gate &&
           perforation_mode == other.perforation_mode && film_orientation == other.film_orientation &&
           flip == other.flip;
}

}  // namespace korvanta::states
