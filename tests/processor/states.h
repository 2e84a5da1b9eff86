#pragma once
// States for the pipeline's tests.

#include <korvanta/states/state.h>

namespace korvanta::test {

/// A state in which no tool is present; a test makes present the tools it is about.
inline State absent() {
  State s;
  for (bool* flag :
       {&s.input.available, &s.input.camera.available, &s.input.ca_reduction.available, &s.film.available,
        &s.film_compression.available, &s.expand.available, &s.print_options.available,
        &s.print_options.color_head.available, &s.print_options.print_media.available, &s.grain_options.available,
        &s.halation_options.available, &s.bloom_options.available, &s.vignette_options.available,
        &s.film_damage.available, &s.film_breath.available, &s.overscan.available, &s.gate_weave.available,
        &s.output.available, &s.output.false_colors.available, &s.output.clipping_colors.available})
    *flag = false;
  return s;
}

}  // namespace korvanta::test
