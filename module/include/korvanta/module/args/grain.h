#pragma once
// The argument slots of the grain kernels (module/src/grain.cu).

namespace korvanta::module::film_grain_generator {
enum Arg : unsigned { source, destination, cluster_flag, cluster_size, scale, color_flag, color, rotation, phase, count };
}

/// The 8-bit generator takes the same arguments.
namespace korvanta::module::film_grain_generator_8bit {
using namespace film_grain_generator;
}

namespace korvanta::module::film_grain_resampler {
enum Arg : unsigned { source, destination, grain, size, amount, shadows, midtones, highlights, gate, count };
}

/// The 8-bit resampler takes the same arguments.
namespace korvanta::module::film_grain_resampler_8bit {
using namespace film_grain_resampler;
}

namespace korvanta::module::scan_grain {
enum Arg : unsigned {
  source,
  destination,
  size,
  amount,
  shadows,
  midtones,
  highlights,
  cluster_size,
  color_flag,
  color,
  rotation,
  phase,
  count
};
}
