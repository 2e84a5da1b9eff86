// Moving the picture: the transform that places the frame inside a film gate, and gate weave.
//
// Both redraw their source under a similarity transform about the frame's centre: a translation
// in fractions of the frame's width and height, a rotation in radians (turned in pixels, so that
// it keeps shapes at any aspect), and a scale. The frame geometry is
// thus expressed in fractions of the frame, and a 1080p and a 4K render move a frame alike.
//
// "kernel_transformation": the picture is drawn scaled by (scale_x, scale_y) about the centre and
// moved by -(translate_x, translate_y); the overscan kernel passes the negated gate-centre shift
// and the inverse lens zoom. "kernel_gate_weave": the picture is moved by (translate_x,
// translate_y), turned by `angle` and sampled with coordinates scaled by `scale` about the centre
// (the time curves give scale < 1 to enlarge the frame so its weave never uncovers an edge).
//
// Sampling is bilinear in linear light (the working encoding's 2.2 power decoded, mixed, encoded
// again), with a fast power function accurate to about 2e-6 relative. "kernel_gate_weave" mixes
// the snapshot's texels from `linear`, a plane of them decoded beforehand.
//
// "kernel_linear_light" decodes each texel of `source` into linear light (alpha as it is) into
// the plane `linear` of the source's width x height texels, row after row, once per frame for the
// kernels that mix its texels several times. Where a destination pixel
// lands exactly on a source texel the texel is copied unchanged, so an identity transform is an
// exact copy. Outside the source's footprint the destination is transparent black.

#include "transformed.h"

using namespace korvanta::module;

KORVANTA_KERNEL(kernel_transformation, Texture2D source, Texture2D destination, float scale_x, float scale_y,
                float translate_x, float translate_y, float angle) {
  KORVANTA_PER_PIXEL(destination);
  const float4 v = transformed(DecodedTexels<Texture2D>{source}, static_cast<float>(destination.width),
                               static_cast<float>(destination.height), x, y, scale_x, scale_y, translate_x,
                               translate_y, angle);
  write(destination, x, y, v);
}

KORVANTA_KERNEL_ROWS(kernel_gate_weave, Texture2D snapshot, Texture2D destination, float scale, float translate_x,
                     float translate_y, float angle, const float4* linear) {
  KORVANTA_PER_PIXEL(destination);
  const float zoom = scale != 0.0f ? 1.0f / scale : 0.0f;
  const float4 v = transformed(PlaneTexels<Texture2D>{snapshot, linear}, static_cast<float>(destination.width),
                               static_cast<float>(destination.height), x, y, zoom, zoom, -translate_x, -translate_y,
                               -angle);
  write(destination, x, y, v);
}

#if !defined(__CUDACC__)
// Eight pixels in lanes, the turn's sine and cosine once per row.
KORVANTA_ROWS(kernel_gate_weave, Texture2D snapshot, Texture2D destination, float scale, float translate_x,
              float translate_y, float angle, const float4* linear) {
  const float zoom = scale != 0.0f ? 1.0f / scale : 0.0f;
  const PlaneTexels<Texture2D> texels{snapshot, linear};
  const float w = static_cast<float>(destination.width);
  const float h = static_cast<float>(destination.height);
  const float c = cosf(-angle);
  const float s = sinf(-angle);
  const float sw = static_cast<float>(snapshot.width);
  const float sh = static_cast<float>(snapshot.height);
  for (int x0 = run.x_begin; x0 < run.x_end; x0 += 8) {
    f32x8 xs, ys;
    source_position(lane_columns(x0, run.x_end), run.y, w, h, sw, sh, zoom, zoom, -translate_x, -translate_y, c, s,
                    xs, ys);
    f32x8 v[4];
    i32x8 mixed, covered;
    mixed_lights(texels, sw, sh, xs, ys, v, mixed, covered);
    encoded_lights(v, mixed, covered);
    float4 p[8];
    join(v, p);
    const int n = run.x_end - x0 < 8 ? run.x_end - x0 : 8;
    for (int i = 0; i < n; ++i) write(destination, x0 + i, run.y, p[i]);
  }
}
#endif

KORVANTA_KERNEL_ROWS(kernel_linear_light, Texture2D source, float4* linear) {
  const int width = static_cast<int>(source.width);
  KORVANTA_PER_ELEMENT(width, static_cast<int>(source.height));
  linear[static_cast<size_t>(y) * width + x] = linear_texel(read(source, x, y));
}

#if !defined(__CUDACC__)
// Eight texels in lanes.
KORVANTA_ROWS(kernel_linear_light, Texture2D source, float4* linear) {
  float4* row = linear + static_cast<size_t>(run.y) * source.width;
  int x = run.x_begin;
  for (; x + 8 <= run.x_end; x += 8) {
    float4 t[8];
    for (int k = 0; k < 8; ++k) t[k] = read(source, x + k, run.y);
    linear_texels(t, row + x);
  }
  for (; x < run.x_end; ++x) row[x] = linear_texel(read(source, x, run.y));
}
#endif
