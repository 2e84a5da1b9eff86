#pragma once
// Where the halation's spread light lies in its texture: the light of a working image reduced
// `pack` times in both directions, in two regions (A: red and the neutral light; B: the blue and
// green light beyond the neutral), each `band` texels from the texture's edges and twice that from
// the other, so that the blurs of one never reach the other or the texture's mirrored edges. A
// working image too small for that keeps its light at its own size in one region.

#if defined(__CUDACC__)
#define KORVANTA_HALATION_HD __host__ __device__ __forceinline__
#else
#define KORVANTA_HALATION_HD inline
#endif

namespace korvanta::module::halation_layout {

constexpr int pack = 8;
constexpr int band = 48;

struct Layout {
  int step;           // working pixels per region texel
  int width, height;  // region size in texels
  int ax, ay;         // region A
  int bx, by;         // region B; region A when there is one region
  int texture_width, texture_height;  // the spread texture it needs
};

/// The layout for a working image of w x h pixels.
KORVANTA_HALATION_HD Layout of(int w, int h) {
  const int rw = (w + pack - 1) / pack;
  const int rh = (h + pack - 1) / pack;
  const bool packed = 2 * rw + 4 * band <= w && rh + 2 * band <= h;
  Layout l{};
  l.step = packed ? pack : 1;
  l.width = packed ? rw : w;
  l.height = packed ? rh : h;
  l.ax = packed ? band : 0;
  l.ay = packed ? band : 0;
  l.bx = packed ? 3 * band + rw : 0;
  l.by = l.ay;
  l.texture_width = packed ? 2 * rw + 4 * band : w;
  l.texture_height = packed ? rh + 2 * band : h;
  return l;
}

}  // namespace korvanta::module::halation_layout

#undef KORVANTA_HALATION_HD
