// The film gate around the picture, as a film scanner sees it.
//
// "kernel_korvanta_overscan" assembles the gate layer at the size of the fitted gate picture from
// its four pieces: the left and right strips (full height, carrying the corners) and the top and
// bottom bands of the middle columns; what no piece covers is the inside of the opening,
// transparent. Over the strips it lays the perforation strips (the left one from the left edge,
// the right one from `perforation_right_start`), each weighted by its side's weight. Gate and
// perforation pictures are RGBA, their alpha the opacity of the material; they are composited
// "over" with straight alpha. `exposure` (stops) scales the layer's light, in linear light. The
// mask written beside it is the light that the gate lets through: 1 inside the opening, 0 behind
// the gate material and the perforation holes, in every colour channel, alpha 1.
//
// "kernel_korvanta_overscan_overlay" lays an overlay over the source at a pixel offset (the host
// centres it), composited "over" by the overlay's alpha times `amount`; outside the overlay the
// source stays. Run in place (source and destination one texture, the mask run) the destination's
// content is not defined: it takes the overlay's values, and outside the overlay 1, the light of
// the picture that shows there in the gate run. The two mode flags change nothing here.
//
// "kernel_korvanta_overscan_framed_overlay" is the gate run and the mask run over the frame that
// "kernel_transformation" would draw from the source with the same scale and translation (angle
// 0), in one launch: the gate layer of "kernel_korvanta_overscan" (its pieces and options, a
// layer_width x layer_height picture) placed at `offset`, composited as the overlay kernel
// composites it over the source sampled as that kernel samples it, and only where the layer lets
// it show; into `mask` the layer's mask, 1 outside the layer.
//
// "kernel_korvanta_viewport_overlay" writes the overlay into the destination at `offset` and keeps
// the source outside it.

#include <korvanta/module/args/overscan.h>
#include <korvanta/module/light.h>

#include "transformed.h"

using namespace korvanta::module;
using korvanta::module::korvanta_overscan::Options;

namespace {

__device__ __forceinline__ float4 over(float4 top, float opacity, float4 bottom) {
  const float a = clamp01(top.w * opacity);
  return make_float4(bottom.x + (top.x - bottom.x) * a, bottom.y + (top.y - bottom.y) * a,
                     bottom.z + (top.z - bottom.z) * a, a + bottom.w * (1.0f - a));
}

// The texel of `t` at (x, y), or transparent outside it.
KORVANTA_TEXTURE_2D(V) __device__ __forceinline__ float4 texel_or_clear(const V& t, int x, int y) {
  return inside(t, x, y) ? read(t, x, y) : make_float4(0.0f, 0.0f, 0.0f, 0.0f);
}

}  // namespace

namespace {

// The exposure's factor of the layer's light (stops of linear light, in the 2.2 encoding); 1, with
// no power taken, without exposure.
__device__ __forceinline__ float exposure_gain(const Options* options) {
  return options->exposure != 0.0f ? exp2f(options->exposure / 2.2f) : 1.0f;
}

// The layer's pixel (x, y) of a w x h layer, with the exposure's `gain` (applied where `exposed`),
// and in `open` the light the gate lets through there.
// The gate picture's texel at (x, y) of a w x h layer: from the piece that covers it, transparent
// in the opening.
KORVANTA_TEXTURE_2D(V)
__device__ __forceinline__ float4 gate_texel(int x, int y, int w, int h, const V& left, const V& right, const V& top,
                                             const V& bottom) {
  const int left_w = static_cast<int>(left.width);
  const int right_x = w - static_cast<int>(right.width);
  const int bottom_y = h - static_cast<int>(bottom.height);
  float4 gate = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
  if (x < left_w) {
    gate = texel_or_clear(left, x, y);
  } else if (x >= right_x) {
    gate = texel_or_clear(right, x - right_x, y);
  } else if (y < static_cast<int>(top.height)) {
    gate = texel_or_clear(top, x - left_w, y);
  } else if (y >= bottom_y) {
    gate = texel_or_clear(bottom, x - left_w, y - bottom_y);
  }
  return gate;
}

__device__ __forceinline__ int perforation_start(const Options* options, int w) {
  return static_cast<int>(options->perforation_right_start * static_cast<float>(w) + 0.5f);
}

KORVANTA_TEXTURE_2D(V)
__device__ __forceinline__ float4 gate_layer(int x, int y, int w, int h, const V& left, const V& right, const V& top,
                                             const V& bottom, const V& perforation_left, const V& perforation_right,
                                             const Options* options, bool exposed, float gain, float& open) {
  const float4 gate = gate_texel(x, y, w, h, left, right, top, bottom);
  const int perforation_x = perforation_start(options, w);
  const float4 p_left = texel_or_clear(perforation_left, x, y);
  const float4 p_right = texel_or_clear(perforation_right, x - perforation_x, y);
  const float a_left = clamp01(p_left.w * options->perforation_left_weight);
  const float a_right = clamp01(p_right.w * options->perforation_right_weight);
  float4 layer = over(p_left, options->perforation_left_weight, gate);
  layer = over(p_right, options->perforation_right_weight, layer);
  layer = exposed ? make_float4(layer.x * gain, layer.y * gain, layer.z * gain, layer.w) : layer;

  open = (1.0f - clamp01(gate.w)) * (1.0f - a_left) * (1.0f - a_right);
  return layer;
}

#if !defined(__CUDACC__)
// gate_layer of the eight layer pixels lx of row y, by channel: texels fetched pixel by pixel, the
// composite in lanes.
KORVANTA_TEXTURE_2D(V)
__forceinline__ void gate_layers(const i32x8& lx, int y, int w, int h, const V& left, const V& right, const V& top,
                                 const V& bottom, const V& perforation_left, const V& perforation_right,
                                 const Options* options, bool exposed, float gain, f32x8 (&layer)[4], f32x8& open) {
  const int perforation_x = perforation_start(options, w);
  float4 g[8], l[8], r[8];
  for (int k = 0; k < 8; ++k) {
    g[k] = gate_texel(lx[k], y, w, h, left, right, top, bottom);
    l[k] = texel_or_clear(perforation_left, lx[k], y);
    r[k] = texel_or_clear(perforation_right, lx[k] - perforation_x, y);
  }
  const lanes::Channels gate = lanes::split(g), p_left = lanes::split(l), p_right = lanes::split(r);
  const f32x8 a_left = lanes::clamp01(p_left.c[3] * options->perforation_left_weight);
  const f32x8 a_right = lanes::clamp01(p_right.c[3] * options->perforation_right_weight);
  for (int c = 0; c < 3; ++c) {
    const f32x8 under = gate.c[c] + (p_left.c[c] - gate.c[c]) * a_left;
    const f32x8 v = under + (p_right.c[c] - under) * a_right;
    layer[c] = exposed ? v * gain : v;
  }
  const f32x8 under = a_left + gate.c[3] * (1.0f - a_left);
  layer[3] = a_right + under * (1.0f - a_right);
  open = (1.0f - lanes::clamp01(gate.c[3])) * (1.0f - a_left) * (1.0f - a_right);
}
#endif

}  // namespace

KORVANTA_KERNEL_ROWS(kernel_korvanta_overscan, Texture2D /*source*/, Texture2D destination, Texture2D left,
                     Texture2D right, Texture2D top, Texture2D bottom, Texture2D perforation_left,
                     Texture2D perforation_right, Texture2D mask, const Options* options) {
  KORVANTA_PER_PIXEL(destination);
  float open;
  const float4 layer = gate_layer(x, y, static_cast<int>(destination.width), static_cast<int>(destination.height),
                                  left, right, top, bottom, perforation_left, perforation_right, options,
                                  options->exposure != 0.0f, exposure_gain(options), open);
  write(destination, x, y, layer);
  write(mask, x, y, make_float4(open, open, open, 1.0f));
}

#if !defined(__CUDACC__)
// Eight pixels in lanes, the exposure's power once per row.
KORVANTA_ROWS(kernel_korvanta_overscan, Texture2D /*source*/, Texture2D destination, Texture2D left, Texture2D right,
              Texture2D top, Texture2D bottom, Texture2D perforation_left, Texture2D perforation_right, Texture2D mask,
              const Options* options) {
  const bool exposed = options->exposure != 0.0f;
  const float gain = exposure_gain(options);
  const int w = static_cast<int>(destination.width);
  const int h = static_cast<int>(destination.height);
  for (int x0 = run.x_begin; x0 < run.x_end; x0 += 8) {
    f32x8 layer[4], open;
    gate_layers(lane_indices(x0, run.x_end), run.y, w, h, left, right, top, bottom, perforation_left,
                perforation_right, options, exposed, gain, layer, open);
    float4 p[8], m[8];
    join(layer, p);
    const f32x8 light[4] = {open, open, open, f32x8{} + 1.0f};
    join(light, m);
    const int n = run.x_end - x0 < 8 ? run.x_end - x0 : 8;
    for (int i = 0; i < n; ++i) {
      write(destination, x0 + i, run.y, p[i]);
      write(mask, x0 + i, run.y, m[i]);
    }
  }
}
#endif

KORVANTA_KERNEL(kernel_korvanta_overscan_overlay, Texture2D source, Texture2D destination, Texture2D overlay,
                float amount, bool /*is_mode_999*/, bool /*is_mode_1000*/, float2 offset) {
  KORVANTA_PER_PIXEL(destination);
  const int ox = x - static_cast<int>(floorf(offset.x));
  const int oy = y - static_cast<int>(floorf(offset.y));
  const bool covered = inside(overlay, ox, oy);
  const float4 top = covered ? read(overlay, ox, oy) : make_float4(0.0f, 0.0f, 0.0f, 0.0f);
  const bool in_place = source.surface == destination.surface;
  const float opacity = clamp01(top.w * amount);
  // The source is read only where it shows, so an undefined one never reaches the result.
  const bool shows = !in_place && opacity < 1.0f;
  const float4 below = shows ? read(source, x, y) : make_float4(1.0f, 1.0f, 1.0f, 1.0f);
  const float4 result = in_place ? (covered ? top : below) : (opacity >= 1.0f ? top : over(top, amount, below));
  write(destination, x, y, result);
}

KORVANTA_KERNEL_ROWS(kernel_korvanta_overscan_framed_overlay, Texture2D source, Texture2D destination, Texture2D mask,
                     Texture2D left, Texture2D right, Texture2D top, Texture2D bottom, Texture2D perforation_left,
                     Texture2D perforation_right, const Options* options, int layer_width, int layer_height,
                     float2 offset, float amount, float scale_x, float scale_y, float translate_x, float translate_y) {
  KORVANTA_PER_PIXEL(destination);
  const int lx = x - static_cast<int>(floorf(offset.x));
  const int ly = y - static_cast<int>(floorf(offset.y));
  float open = 1.0f;
  float4 layer = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
  if (lx >= 0 && lx < layer_width && ly >= 0 && ly < layer_height) {
    layer = gate_layer(lx, ly, layer_width, layer_height, left, right, top, bottom, perforation_left,
                       perforation_right, options, options->exposure != 0.0f, exposure_gain(options), open);
  }
  const float opacity = clamp01(layer.w * amount);
  float4 below = make_float4(1.0f, 1.0f, 1.0f, 1.0f);
  if (opacity < 1.0f) {  // a branch, so that the gate material costs no sample
    below = transformed(DecodedTexels<Texture2D>{source}, static_cast<float>(destination.width),
                        static_cast<float>(destination.height), x, y, scale_x, scale_y, translate_x, translate_y, 0.0f);
  }
  write(destination, x, y, opacity >= 1.0f ? layer : over(layer, amount, below));
  write(mask, x, y, make_float4(open, open, open, 1.0f));
}

#if !defined(__CUDACC__)
// Chunks of a row: the layer of eight pixels at once where the gate leaves the opening clear, the
// source's texels under the chunk decoded once (RowTexels), then eight pixels sampled, encoded and
// composited in lanes; eight pixels of gate material take no sample.
KORVANTA_ROWS(kernel_korvanta_overscan_framed_overlay, Texture2D source, Texture2D destination, Texture2D mask,
              Texture2D left, Texture2D right, Texture2D top, Texture2D bottom, Texture2D perforation_left,
              Texture2D perforation_right, const Options* options, int layer_width, int layer_height, float2 offset,
              float amount, float scale_x, float scale_y, float translate_x, float translate_y) {
  constexpr int chunk = 128;
  constexpr int groups = chunk / 8;
  const bool exposed = options->exposure != 0.0f;
  const float gain = exposure_gain(options);
  const int ox = static_cast<int>(floorf(offset.x));
  const int ly = run.y - static_cast<int>(floorf(offset.y));
  const bool row_in_layer = ly >= 0 && ly < layer_height;
  // Layer columns where no gate piece and no perforation strip lies in this row: the layer is clear.
  const int left_w = static_cast<int>(left.width);
  const int right_x = layer_width - static_cast<int>(right.width);
  const bool middle_rows = ly >= static_cast<int>(top.height) && ly < layer_height - static_cast<int>(bottom.height);
  const int perforation_x = perforation_start(options, layer_width);
  const int left_holes = ly < static_cast<int>(perforation_left.height) ? static_cast<int>(perforation_left.width) : 0;
  const bool right_holes = ly < static_cast<int>(perforation_right.height);
  const int right_end = perforation_x + static_cast<int>(perforation_right.width);
  const float clear = 0.0f * gain;  // the clear layer's light, exposed as gate_layer exposes it
  const f32x8 opening[4] = {f32x8{} + (exposed ? clear : 0.0f), f32x8{} + (exposed ? clear : 0.0f),
                            f32x8{} + (exposed ? clear : 0.0f), f32x8{}};

  const float w = static_cast<float>(destination.width);
  const float h = static_cast<float>(destination.height);
  const float sw = static_cast<float>(source.width);
  const float sh = static_cast<float>(source.height);
  RowTexels<Texture2D> texels{source};
  for (int c0 = run.x_begin; c0 < run.x_end; c0 += chunk) {
    f32x8 layer[groups][4], open[groups], xs[groups], ys[groups];
    bool sampled[groups];
    // The texels the chunk's samples reach: columns lowest .. highest + 1 of row j (and j + 1).
    i32x8 lowest = i32x8{} + 0x7fffffff, highest = i32x8{} - 0x7fffffff, same_row = i32x8{} - 1, below_row = {};
    int j = 0;
    bool any = false;
    for (int g = 0; g < groups; ++g) {
      const int x0 = c0 + 8 * g;
      sampled[g] = false;
      if (x0 >= run.x_end) continue;
      const i32x8 lx = lane_indices(x0, run.x_end) - ox;
      const i32x8 covered = (lx >= 0) & (lx < layer_width) & (row_in_layer ? -1 : 0);
      const i32x8 no_right_holes = right_holes ? (lx < perforation_x) | (lx >= right_end) : i32x8{} - 1;
      const i32x8 open_gate =
          (lx >= left_w) & (lx < right_x) & (middle_rows ? -1 : 0) & (lx >= left_holes) & no_right_holes;
      bool uniform = true;
      for (int i = 0; i < 8; ++i) uniform = uniform && (covered[i] == 0 || open_gate[i] != 0);
      if (uniform) {
        for (int c = 0; c < 4; ++c) layer[g][c] = covered ? opening[c] : f32x8{};
        open[g] = f32x8{} + 1.0f;
      } else {
        f32x8 drawn[4], light;
        gate_layers(lx, ly, layer_width, layer_height, left, right, top, bottom, perforation_left, perforation_right,
                    options, exposed, gain, drawn, light);
        for (int c = 0; c < 4; ++c) layer[g][c] = covered ? drawn[c] : f32x8{};
        open[g] = covered ? light : f32x8{} + 1.0f;
      }
      const i32x8 opaque = lanes::clamp01(layer[g][3] * amount) >= 1.0f;
      for (int i = 0; i < 8; ++i) sampled[g] = sampled[g] || opaque[i] == 0;
      if (!sampled[g]) continue;
      source_position(lane_columns(x0, run.x_end), run.y, w, h, sw, sh, scale_x, scale_y, translate_x, translate_y,
                      1.0f, 0.0f, xs[g], ys[g]);
      const Footing f = footing(sw, sh, xs[g], ys[g]);
      if (!any) j = f.j[0];
      any = true;
      lowest = f.i < lowest ? f.i : lowest;
      highest = f.i > highest ? f.i : highest;
      same_row = same_row & (f.j == j);
      below_row = below_row | (f.b != 0.0f);
    }
    int first = lowest[0], last = highest[0];
    bool one_row = true, two_rows = false;
    for (int i = 0; i < 8; ++i) {
      first = min(first, lowest[i]);
      last = max(last, highest[i]);
      one_row = one_row && same_row[i] != 0;
      two_rows = two_rows || below_row[i] != 0;
    }
    texels.count = 0;
    if (any && one_row) texels.decode(j, first, last - first + 2, two_rows);
    for (int g = 0; g < groups; ++g) {
      const int x0 = c0 + 8 * g;
      if (x0 >= run.x_end) break;
      f32x8 below[4] = {f32x8{} + 1.0f, f32x8{} + 1.0f, f32x8{} + 1.0f, f32x8{} + 1.0f};
      const f32x8 opacity = lanes::clamp01(layer[g][3] * amount);
      if (sampled[g]) {
        i32x8 mixed, covered;
        mixed_lights(texels, sw, sh, xs[g], ys[g], below, mixed, covered);
        encoded_lights(below, mixed, covered);
      }
      // over(layer, amount, below), or the layer itself where it is opaque
      const i32x8 opaque = opacity >= 1.0f;
      f32x8 out[4];
      for (int c = 0; c < 3; ++c) out[c] = opaque ? layer[g][c] : below[c] + (layer[g][c] - below[c]) * opacity;
      out[3] = opaque ? layer[g][3] : opacity + below[3] * (1.0f - opacity);
      float4 p[8], m[8];
      join(out, p);
      const f32x8 light[4] = {open[g], open[g], open[g], f32x8{} + 1.0f};
      join(light, m);
      const int n = run.x_end - x0 < 8 ? run.x_end - x0 : 8;
      for (int i = 0; i < n; ++i) {
        write(destination, x0 + i, run.y, p[i]);
        write(mask, x0 + i, run.y, m[i]);
      }
    }
  }
}
#endif

KORVANTA_KERNEL(kernel_korvanta_viewport_overlay, Texture2D source, Texture2D destination, Texture2D overlay,
                float2 offset) {
  KORVANTA_PER_PIXEL(destination);
  const int ox = x - static_cast<int>(floorf(offset.x));
  const int oy = y - static_cast<int>(floorf(offset.y));
  const bool covered = inside(overlay, ox, oy);
  const float4 v = covered ? read(overlay, ox, oy) : read(source, x, y);
  write(destination, x, y, v);
}
