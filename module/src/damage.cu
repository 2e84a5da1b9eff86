// Film damage: dust, hairs and scratches laid over the picture from greyscale tiles of the marks.
//
// A launch draws a batch of up to six patches. Each patch is one tile placed on the frame: its
// centre at a normalized position, its axes `size_a` and `size_b` frame pixels per tile texel,
// turned by `rotation` about the centre, mirrored by the flips and distorted by the perspective
// matrix, which maps the tile's unit square onto the drawn quad (the pixel's place in the patch's
// square is taken back through its inverse). The drawn quad is clipped to the square three times
// the patch's size around it, which bounds the pixels a patch can reach, so that a pixel far from
// every patch costs one comparison per patch and is written exactly as it was read.
//
// The tile is read with filtering: bilinear samples at taps spread over the pixel (up to 4 x 4 of
// them where the patch is smaller than its tile), so thin hairs and scratches stay continuous and
// marks smaller than a pixel still darken it by their share at every render scale; outside the
// tile's square nothing is drawn. The tile's value
// is the mark's coverage, times the patch's opacity and the film-gate mask at the pixel.
//
// The marks are composited in linear light, one patch after another. Dirt on a print holds light
// back: a mark darkens the picture towards black by its coverage. A negative patch (dirt on the
// negative, printed through) lets more light through: it brightens towards white (1.0), and never
// darkens what is brighter. The chromaticity tints a mark the way dirt lodged in one dye layer
// does: each patch takes one of a few layer tints (picked from its position, so a frozen patch
// keeps its tint), mixed in by the chromaticity; at 0 the mark is neutral.

#include <korvanta/module/args/damage.h>
#include <korvanta/module/light.h>

using namespace korvanta::module;

namespace {

using Params = patch_overlay::Params;

// The drawn quad is clipped to [-clip, 1 + clip] of the patch's square.
constexpr float clip = 1.0f;
// Distance from the centre to a corner of the clipped square, in patch sizes: (0.5 + clip) sqrt 2.
constexpr float reach_factor = 2.1213204f;
// Bilinear samples per axis of the footprint, at most.
constexpr int max_taps = 4;

// Tints of unit luminance: a mark in the yellow, magenta or cyan layer, and a warm neutral.
__device__ __forceinline__ float3 layer_tint(unsigned int k) {
  switch (k & 3u) {
    case 0:
      return make_float3(1.05f, 1.05f, 0.55f);
    case 1:
      return make_float3(1.35f, 0.82f, 1.35f);
    case 2:
      return make_float3(0.55f, 1.12f, 1.2f);
    default:
      return make_float3(1.12f, 0.98f, 0.86f);
  }
}

// A texture's width and height as floats: the stand-in's views carry them converted.
template <class T>
__device__ __forceinline__ float extent_x(const T& t) {
#if defined(__CUDACC__)
  return static_cast<float>(t.width);
#else
  return t.fextent[0];
#endif
}
template <class T>
__device__ __forceinline__ float extent_y(const T& t) {
#if defined(__CUDACC__)
  return static_cast<float>(t.height);
#else
  return t.fextent[1];
#endif
}

// How far from a patch's centre, in x and in y, its drawn square (w x h frame pixels) reaches,
// with the pixel's own extent.
__device__ __forceinline__ float patch_reach(float w, float h) { return reach_factor * max(fabsf(w), fabsf(h)) + 1.0f; }

__device__ __forceinline__ unsigned int position_hash(const Params& p) {
  unsigned int h = __float_as_uint(p.position[0]) * 0x9e3779b1u ^ __float_as_uint(p.position[1]) * 0x85ebca77u;
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  return h;
}

// The composite of one pixel: the picture as read, and its linear light once a mark touches it.
template <class D, class M>
struct Pixel {
  float4 read;
  float4 light;
  bool touched;
  float px, py;  // the pixel's centre in frame pixels
  float fw, fh;  // the frame's size
  const D& frame;
  const M& mask;

  __device__ __forceinline__ Pixel(float4 c, int x, int y, const D& destination, const M& gate)
      : read(c), light(c), touched(false), px(static_cast<float>(x) + 0.5f), py(static_cast<float>(y) + 0.5f),
        fw(extent_x(destination)), fh(extent_y(destination)), frame(destination), mask(gate) {}

  // The mark's coverage of this pixel: the tile's filtered value where the pixel falls inside it.
  template <class T>
  __device__ __forceinline__ float coverage(const T& tile, const Params& p) const {
    // Most pixels lie far from a patch: the rows first, with as little as possible.
    const float w = extent_x(tile) * p.size_a;
    const float h = extent_y(tile) * p.size_b;
    const float reach = patch_reach(w, h);
    const float dy = py - p.position[1] * fh;
    if (!(fabsf(dy) <= reach)) {
      return 0.0f;
    }
    const float dx = px - p.position[0] * fw;
    // A placeholder tile (no tile could be had) or a patch of no size draws nothing.
    if (!(fabsf(dx) <= reach) || is_placeholder(tile) || !(w > 0.0f) || !(h > 0.0f)) {
      return 0.0f;
    }
    const float cr = cosf(p.rotation);
    const float sr = sinf(p.rotation);
    // The inverse of the perspective through its adjugate; m(i, j) = perspective[3 j + i].
    const float* m = p.perspective;
    const float a00 = m[4] * m[8] - m[7] * m[5], a01 = m[6] * m[5] - m[3] * m[8], a02 = m[3] * m[7] - m[6] * m[4];
    const float a10 = m[7] * m[2] - m[1] * m[8], a11 = m[0] * m[8] - m[6] * m[2], a12 = m[6] * m[1] - m[0] * m[7];
    const float a20 = m[1] * m[5] - m[4] * m[2], a21 = m[3] * m[2] - m[0] * m[5], a22 = m[0] * m[4] - m[3] * m[1];
    // Taps spread over the pixel, more where the patch is smaller than its tile (so that a mark
    // smaller than a pixel still darkens it by its share), each taken back into the tile.
    const int n = min(max_taps, max(1, static_cast<int>(ceilf(1.0f / min(p.size_a, p.size_b)))));
    const float step = 1.0f / static_cast<float>(n);
    float sum = 0.0f;
    for (int j = 0; j < n; ++j) {
      const float ty = dy + (static_cast<float>(j) + 0.5f) * step - 0.5f;
      for (int i = 0; i < n; ++i) {
        const float tx = dx + (static_cast<float>(i) + 0.5f) * step - 0.5f;
        const float qx = (cr * tx + sr * ty) / w + 0.5f;
        const float qy = (-sr * tx + cr * ty) / h + 0.5f;
        const bool clipped = qx < -clip || qx > 1.0f + clip || qy < -clip || qy > 1.0f + clip;
        const float hu = a00 * qx + a01 * qy + a02;
        const float hv = a10 * qx + a11 * qy + a12;
        const float hz = a20 * qx + a21 * qy + a22;
        const bool defined = fabsf(hz) > 1.0e-12f;
        float u = defined ? hu / hz : -1.0f;
        float v = defined ? hv / hz : -1.0f;
        u = p.flip_a != 0 ? 1.0f - u : u;
        v = p.flip_b != 0 ? 1.0f - v : v;
        const bool inside = !clipped && u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f;
        sum += inside ? luminance(sample(tile, u, v)) : 0.0f;
      }
    }
    const float value = clamp01(sum * step * step);
    return value * clamp01(p.opacity) * gate_weight(mask, px / fw, py / fh);
  }

  template <class T>
  __device__ __forceinline__ void lay(const T& tile, const Params* params) {
    const Params& p = *params;
    const float a = coverage(tile, p);
    if (!(a > 0.0f)) {
      return;
    }
    if (!touched) {
      light = decode(read);
      touched = true;
    }
    const float3 t = layer_tint(position_hash(p));
    const float k = clamp01(p.chromaticity);
    const float ar = min(a * (1.0f + (t.x - 1.0f) * k), 1.0f);
    const float ag = min(a * (1.0f + (t.y - 1.0f) * k), 1.0f);
    const float ab = min(a * (1.0f + (t.z - 1.0f) * k), 1.0f);
    if (p.negative != 0) {
      light = make_float4(light.x + (max(light.x, 1.0f) - light.x) * ar, light.y + (max(light.y, 1.0f) - light.y) * ag,
                          light.z + (max(light.z, 1.0f) - light.z) * ab, light.w);
    } else {
      light = make_float4(light.x * (1.0f - ar), light.y * (1.0f - ag), light.z * (1.0f - ab), light.w);
    }
  }

  __device__ __forceinline__ float4 result() const { return touched ? encode(light) : read; }
};

template <class P>
__device__ __forceinline__ void lay_all(P&) {}

template <class P, class T, class... Rest>
__device__ __forceinline__ void lay_all(P& pixel, const T& tile, const Params* params, const Rest&... rest) {
  pixel.lay(tile, params);
  lay_all(pixel, rest...);
}

// The pixel with every patch of the batch laid over it, in order: (tile, parameters) pairs.
template <class S, class D, class M, class... Patches>
__device__ __forceinline__ float4 overlay(const S& source, const D& destination, const M& mask, int x, int y,
                                          const Patches&... patches) {
  Pixel<D, M> pixel(fetch(source, destination, x, y), x, y, destination, mask);
  lay_all(pixel, patches...);
  return pixel.result();
}

#if !defined(__CUDACC__)
// The columns of row y that a patch may draw on: none, or [first, last], widened by two pixels
// past its reach so that every column outside them is one the body's test rejects.
struct Columns {
  int first;
  int last;
};

template <class D, class T>
__forceinline__ Columns patch_columns(const D& destination, const T& tile, const Params& p, RowRun run) {
  const float w = extent_x(tile) * p.size_a;
  const float h = extent_y(tile) * p.size_b;
  const float reach = patch_reach(w, h);
  const float dy = (static_cast<float>(run.y) + 0.5f) - p.position[1] * extent_y(destination);
  const float cx = p.position[0] * extent_x(destination);
  if (!(fabsf(dy) <= reach) || is_placeholder(tile) || !(w > 0.0f) || !(h > 0.0f)) {
    return {run.x_end, run.x_begin};  // the body draws nothing on this row
  }
  const float lo = cx - reach - 2.0f;
  const float hi = cx + reach + 2.0f;
  if (!(lo >= static_cast<float>(run.x_begin)) || !(hi <= static_cast<float>(run.x_end))) {
    // Past the row's ends (or not finite): the body tests every pixel of the part it may reach.
    return {lo >= static_cast<float>(run.x_begin) && lo < static_cast<float>(run.x_end) ? static_cast<int>(lo)
                                                                                          : run.x_begin,
            hi <= static_cast<float>(run.x_end) && hi >= static_cast<float>(run.x_begin) ? static_cast<int>(hi)
                                                                                          : run.x_end - 1};
  }
  return {static_cast<int>(lo), static_cast<int>(hi)};
}

template <class D, class T, class... Rest>
__forceinline__ void collect_columns(Columns* out, const D& destination, RowRun run, const T& tile,
                                     const Params* params, const Rest&... rest) {
  *out = patch_columns(destination, tile, *params, run);
  if constexpr (sizeof...(Rest) > 0) {
    collect_columns(out + 1, destination, run, rest...);
  }
}

// A row of a patch kernel: `per_pixel(x)` (the body) where a patch may draw, the picture as read
// everywhere else, which is what the body writes there.
template <class S, class D, class F, class... Patches>
__forceinline__ void overlay_row(RowRun run, const S& source, const D& destination, F&& per_pixel,
                                 const Patches&... patches) {
  constexpr int n = static_cast<int>(sizeof...(Patches)) / 2;
  Columns columns[n];
  collect_columns(columns, destination, run, patches...);
  for (int x = run.x_begin; x < run.x_end; ++x) {
    bool near = false;
    for (int k = 0; k < n; ++k) {
      near = near || (x >= columns[k].first && x <= columns[k].last);
    }
    if (near) {
      per_pixel(x);
    } else {
      write(destination, x, run.y, fetch(source, destination, x, run.y));
    }
  }
}
#endif

}  // namespace

// The patch kernels: N patches over the source into the destination, in place from the second
// batch of a frame on.
KORVANTA_KERNEL_ROWS(kernel_korvanta_patch01_overlay, Texture2D source, Texture2D destination, Texture2D patch0,
                const Params* params0, Texture2D mask) {
  KORVANTA_PER_PIXEL(destination);
  const float4 result = overlay(source, destination, mask, x, y, patch0, params0);
  write(destination, x, y, result);
}

KORVANTA_KERNEL_ROWS(kernel_korvanta_patch02_overlay, Texture2D source, Texture2D destination, Texture2D patch0,
                const Params* params0, Texture2D patch1, const Params* params1, Texture2D mask) {
  KORVANTA_PER_PIXEL(destination);
  const float4 result = overlay(source, destination, mask, x, y, patch0, params0, patch1, params1);
  write(destination, x, y, result);
}

KORVANTA_KERNEL_ROWS(kernel_korvanta_patch03_overlay, Texture2D source, Texture2D destination, Texture2D patch0,
                const Params* params0, Texture2D patch1, const Params* params1, Texture2D patch2,
                const Params* params2, Texture2D mask) {
  KORVANTA_PER_PIXEL(destination);
  const float4 result = overlay(source, destination, mask, x, y, patch0, params0, patch1, params1, patch2, params2);
  write(destination, x, y, result);
}

KORVANTA_KERNEL_ROWS(kernel_korvanta_patch04_overlay, Texture2D source, Texture2D destination, Texture2D patch0,
                const Params* params0, Texture2D patch1, const Params* params1, Texture2D patch2,
                const Params* params2, Texture2D patch3, const Params* params3, Texture2D mask) {
  KORVANTA_PER_PIXEL(destination);
  const float4 result = overlay(source, destination, mask, x, y,
                                patch0, params0, patch1, params1, patch2, params2, patch3, params3);
  write(destination, x, y, result);
}

KORVANTA_KERNEL_ROWS(kernel_korvanta_patch05_overlay, Texture2D source, Texture2D destination, Texture2D patch0,
                const Params* params0, Texture2D patch1, const Params* params1, Texture2D patch2,
                const Params* params2, Texture2D patch3, const Params* params3, Texture2D patch4,
                const Params* params4, Texture2D mask) {
  KORVANTA_PER_PIXEL(destination);
  const float4 result = overlay(source, destination, mask, x, y,
                                patch0, params0, patch1, params1, patch2, params2, patch3, params3, patch4, params4);
  write(destination, x, y, result);
}

KORVANTA_KERNEL_ROWS(kernel_korvanta_patch06_overlay, Texture2D source, Texture2D destination, Texture2D patch0,
                const Params* params0, Texture2D patch1, const Params* params1, Texture2D patch2,
                const Params* params2, Texture2D patch3, const Params* params3, Texture2D patch4,
                const Params* params4, Texture2D patch5, const Params* params5, Texture2D mask) {
  KORVANTA_PER_PIXEL(destination);
  const float4 result = overlay(source, destination, mask, x, y,
                                patch0, params0, patch1, params1, patch2, params2, patch3, params3, patch4, params4,
                                patch5, params5);
  write(destination, x, y, result);
}

#if !defined(__CUDACC__)
// The rows: the body only where a patch may draw.
KORVANTA_ROWS(kernel_korvanta_patch01_overlay, Texture2D source, Texture2D destination, Texture2D patch0,
              const Params* params0, Texture2D mask) {
  const auto per_pixel = [&](int x) {
    body(Thread{x, run.y, run.z, nullptr}, source, destination, patch0, params0, mask);
  };
  overlay_row(run, source, destination, per_pixel, patch0, params0);
}

KORVANTA_ROWS(kernel_korvanta_patch02_overlay, Texture2D source, Texture2D destination, Texture2D patch0,
              const Params* params0, Texture2D patch1, const Params* params1, Texture2D mask) {
  const auto per_pixel = [&](int x) {
    body(Thread{x, run.y, run.z, nullptr}, source, destination, patch0, params0, patch1, params1, mask);
  };
  overlay_row(run, source, destination, per_pixel, patch0, params0, patch1, params1);
}

KORVANTA_ROWS(kernel_korvanta_patch03_overlay, Texture2D source, Texture2D destination, Texture2D patch0,
              const Params* params0, Texture2D patch1, const Params* params1, Texture2D patch2, const Params* params2,
              Texture2D mask) {
  const auto per_pixel = [&](int x) {
    body(Thread{x, run.y, run.z, nullptr}, source, destination, patch0, params0, patch1, params1, patch2, params2,
         mask);
  };
  overlay_row(run, source, destination, per_pixel, patch0, params0, patch1, params1, patch2, params2);
}

KORVANTA_ROWS(kernel_korvanta_patch04_overlay, Texture2D source, Texture2D destination, Texture2D patch0,
              const Params* params0, Texture2D patch1, const Params* params1, Texture2D patch2, const Params* params2,
              Texture2D patch3, const Params* params3, Texture2D mask) {
  const auto per_pixel = [&](int x) {
    body(Thread{x, run.y, run.z, nullptr}, source, destination, patch0, params0, patch1, params1, patch2, params2,
         patch3, params3, mask);
  };
  overlay_row(run, source, destination, per_pixel, patch0, params0, patch1, params1, patch2, params2, patch3, params3);
}

KORVANTA_ROWS(kernel_korvanta_patch05_overlay, Texture2D source, Texture2D destination, Texture2D patch0,
              const Params* params0, Texture2D patch1, const Params* params1, Texture2D patch2, const Params* params2,
              Texture2D patch3, const Params* params3, Texture2D patch4, const Params* params4, Texture2D mask) {
  const auto per_pixel = [&](int x) {
    body(Thread{x, run.y, run.z, nullptr}, source, destination, patch0, params0, patch1, params1, patch2, params2,
         patch3, params3, patch4, params4, mask);
  };
  overlay_row(run, source, destination, per_pixel, patch0, params0, patch1, params1, patch2, params2, patch3, params3,
              patch4, params4);
}

KORVANTA_ROWS(kernel_korvanta_patch06_overlay, Texture2D source, Texture2D destination, Texture2D patch0,
              const Params* params0, Texture2D patch1, const Params* params1, Texture2D patch2, const Params* params2,
              Texture2D patch3, const Params* params3, Texture2D patch4, const Params* params4, Texture2D patch5,
              const Params* params5, Texture2D mask) {
  const auto per_pixel = [&](int x) {
    body(Thread{x, run.y, run.z, nullptr}, source, destination, patch0, params0, patch1, params1, patch2, params2,
         patch3, params3, patch4, params4, patch5, params5, mask);
  };
  overlay_row(run, source, destination, per_pixel, patch0, params0, patch1, params1, patch2, params2, patch3, params3,
              patch4, params4, patch5, params5);
}
#endif
