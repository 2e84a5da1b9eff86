#pragma once

// A command queue of one stand-in device for the harnesses that make GPU tables, kept to the end
// of the process as hosts keep theirs.

#include "korvanta/states/stream_space.h"

#include <korvanta/cuda_host/configure.h>
#include <korvanta/gpu/device_cache.h>

namespace korvanta::fuzz {

inline const void* queue() {
    static gpu_device_cache* cache = [] {
        cuda_host::Config config = cuda_host::default_config();
        config.workers = 1;
        cuda_host::configure(config);
        return new gpu_device_cache();
    }();
    return cache->get_default_command_queue();
}

/// A colour space that must stay where it is while profiles made with it live.
inline const StreamSpace& camera_space() {
    static const StreamSpace space = [] {
        StreamSpace s;
        s.type = StreamSpace::camera_type;
        s.id = "camera";
        return s;
    }();
    return space;
}

inline const StreamSpace& film_space() {
    static const StreamSpace space = [] {
        StreamSpace s;
        s.type = 0;
        s.id = "rec_709_g22";
        return s;
    }();
    return space;
}

}  // namespace korvanta::fuzz
