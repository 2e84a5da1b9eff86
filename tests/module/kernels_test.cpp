/*
 * Checks the module's kernels from two sides: their interface (names, argument counts and sizes)
 * and the values they write. The value tests upload a generated picture or fill a plane, launch a
 * kernel through ModuleTest and compare the result with a reference computed on the CPU, or bit by
 * bit with the result of another launch. Tests that compare row forms with per-pixel bodies switch
 * shuffle_blocks in the cuda_host configuration between launches and set it back to false at the
 * end. The interface tests tie three things together: the table names::all, the counts in the
 * argument headers and the functions found in the loaded module.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <korvanta/module/args/blend.h>
#include <korvanta/module/args/damage.h>
#include <korvanta/module/args/overlay.h>
#include <korvanta/module/args/bloom.h>
#include <korvanta/module/args/ca_reduction.h>
#include <korvanta/module/args/camera.h>
#include <korvanta/module/args/channels.h>
#include <korvanta/module/args/color_checker.h>
#include <korvanta/module/args/convert.h>
#include <korvanta/module/args/edges.h>
#include <korvanta/module/args/fast_blur.h>
#include <korvanta/module/args/film.h>
#include <korvanta/module/args/film_compression.h>
#include <korvanta/module/args/geometry.h>
#include <korvanta/module/args/grain.h>
#include <korvanta/module/args/halation.h>
#include <korvanta/module/args/lut.h>
#include <korvanta/module/args/mixer.h>
#include <korvanta/module/args/monitor.h>
#include <korvanta/module/args/morphology.h>
#include <korvanta/module/args/output_blend.h>
#include <korvanta/module/args/overscan.h>
#include <korvanta/module/args/pass.h>
#include <korvanta/module/args/print.h>
#include <korvanta/module/args/resample.h>
#include <korvanta/module/args/stream_transform.h>
#include <korvanta/module/args/transform.h>
#include <korvanta/module/args/vignette.h>
#include <korvanta/module/kernel_names.h>

#include "fixture.h"

namespace korvanta::module::testing {
namespace {

// Stops at the first pixel that is off, but the ASSERT returns only from this helper, so the
// calling test goes on. A tolerance of 0 asks for equal values, yet still lets 0 match -0, which
// the memcmp comparisons in other tests do not.
void expect_near(const std::vector<float4>& actual, const std::vector<float4>& expected, float tolerance) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    ASSERT_NEAR(actual[i].x, expected[i].x, tolerance) << "pixel " << i;
    ASSERT_NEAR(actual[i].y, expected[i].y, tolerance) << "pixel " << i;
    ASSERT_NEAR(actual[i].z, expected[i].z, tolerance) << "pixel " << i;
    ASSERT_NEAR(actual[i].w, expected[i].w, tolerance) << "pixel " << i;
  }
}

// Overloads the fixture's function for one pixel and calls it for each element. Nesting two calls,
// as in stored(stored(p, from), to), models a value that is stored twice in different formats.
std::vector<float4> stored(const std::vector<float4>& pixels, Format f) {
  std::vector<float4> out;
  for (const float4& p : pixels) {
    out.push_back(stored(p, f));
  }
  return out;
}

// The image whose pixel (x, y) is f(x, y).
std::vector<float4> image(int w, int h, const std::function<float4(int, int)>& f) {
  std::vector<float4> out;
  for (int y = 0; y < h; ++y) {
    // x runs fastest, which gives the y * width + x order that test_image uses and upload and
    // download expect.
    for (int x = 0; x < w; ++x) {
      out.push_back(f(x, y));
    }
  }
  return out;
}

// Reflects an index about the outer edges of the texels, so the edge texel repeats: -1 becomes 0
// and n becomes n - 1. An index far outside needs several turns: with n = 3, -5 becomes 4, then 2
// * 3 - 1 - 4 = 1. n must be at least 1, or the loop does not end.
int mirror(int i, int n) {
  while (i < 0 || i >= n) {
    i = i < 0 ? -1 - i : 2 * n - 1 - i;
  }
  return i;
}

// Bilinear reference at destination pixel centres, mirror addressing; float sources use the
// texture unit's 8-bit weights.
std::vector<float4> bilinear(const std::vector<float4>& src, int sw, int sh, int dw, int dh, bool quantized) {
  auto at = [&](int x, int y) { return src[mirror(y, sh) * sw + mirror(x, sw)]; };
  return image(dw, dh, [&](int x, int y) {
    // The half-pixel shifts put samples at pixel centres. From 9 to 20 columns, x = 0 gives 0.5 /
    // 20 * 9 - 0.5 = -0.275, left of the first texel's centre.
    const float fx = (x + 0.5f) / dw * sw - 0.5f, fy = (y + 0.5f) / dh * sh - 0.5f;
    // floor, not a plain cast: -0.275 must give i = -1 and a weight of 0.725. A cast would cut it
    // to 0 and leave a negative weight.
    const int i = static_cast<int>(std::floor(fx)), j = static_cast<int>(std::floor(fy));
    float a = fx - i, b = fy - j;
    if (quantized) {
      // Rounds the weight to a multiple of 1/256: 0.725 * 256 = 185.6 becomes 186/256, about
      // 0.7266. A weight just under 1 can round up to 1, which then takes the right-hand texel
      // alone.
      a = std::round(a * 256) / 256;
      b = std::round(b * 256) / 256;
    }
    auto lerp = [](float4 p, float4 q, float w) {
      return make_float4(p.x + w * (q.x - p.x), p.y + w * (q.y - p.y), p.z + w * (q.z - p.z), p.w + w * (q.w - p.w));
    };
    return lerp(lerp(at(i, j), at(i + 1, j), a), lerp(at(i, j + 1), at(i + 1, j + 1), a), b);
  });
}

// Compares the byte size of each kernel parameter with a table written out by hand, so a parameter
// that changes its type to one of another size, or moves among parameters of other sizes, shows up
// even when the count stays the same.
TEST_F(ModuleTest, KernelsTakeTheArgumentsTheLayerEncodes) {
  const size_t texture = sizeof(cuda::device::Texture2DRecord);
  const struct {
    const char* name;
    // One entry per parameter, in order. Records are passed by value, so they count with their
    // full size. Going by the launches below, the 8 of the buffer converters is a pointer, the 4s
    // of kernel_crop are ints and the 1s of kernel_flip are bools.
    std::vector<size_t> sizes;
  } kernels[] = {
      {"kernel_korvanta_pass", {texture, texture}},
      {"kernel_bilinear", {texture, texture}},
      {"kernel_bicubic", {texture, texture}},
      {"kernel_smooth_bicubic", {texture, texture}},
      {"kernel_box_average", {texture, texture}},
      {"kernel_crop", {texture, texture, 4, 4}},
      {"kernel_flip", {texture, texture, 1, 1}},
      {"kernel_rotate90", {texture, texture, 4}},
      {"kernel_buffer_to_texture", {8, texture}},
      {"kernel_texture_to_buffer", {texture, 8}},
      {"kernel_rows_to_texture", {8, texture, 4, 4}},
      {"kernel_texture_to_rows", {texture, 8, 4, 4}},
      {"kernel_blend", {texture, texture, texture, 1, 4, 4, 4, texture}},
      {"kernel_korvanta_output_blend", {texture, texture, texture, 4}},
      {"kernel_halation_mask", {texture, texture, 4, 4}},
      {"kernel_halation_contrast", {texture, texture, 4, 4}},
      {"kernel_halation_rows", {texture, 8, texture, 4, 4}},
      {"kernel_halation_sums", {texture, 8, 4, 4, 4, 4, 4, 4, 4}},
      {"kernel_halation_spread", {8, texture, 4, 4}},
      {"kernel_halation_layer", {texture, texture, texture, 8, texture, 1, 4, 4, 4, 4, 4, 4, 4, 4, texture, 4, 4}},
      {"kernel_halation_bloom_mixer", {texture, texture, texture, texture, 1, 1, 1, 1}},
      {"kernel_glowUpperThreshold", {texture, texture, 4, 4}},
      {"kernel_glowReveresedEdges", {texture, texture, 1}},
      {"kernel_glowBrightness", {texture, texture, 4}},
      {"kernel_glowBlendInverseMask", {texture, texture, texture}},
      {"kernel_glowMaskBlender", {texture, texture, texture}},
      {"kernel_glowBlender", {texture, texture, texture, texture, 1, 4, 4, 4, texture}},
      {"kernel_vignette", {texture, texture, 8, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}},
  };
  for (const auto& k : kernels) {
    SCOPED_TRACE(k.name);
    const CUfunction f = function(k.name);
    size_t offset = 0, size = 0;
    for (size_t i = 0; i < k.sizes.size(); ++i) {
      // ASSERT ends the whole test here: when a parameter is missing, size would still hold the
      // value of the one before it.
      ASSERT_EQ(cuFuncGetParamInfo(f, i, &offset, &size), CUDA_SUCCESS);
      EXPECT_EQ(size, k.sizes[i]) << i;
    }
    // Asks for one index past the end, which must fail; otherwise a parameter added to the kernel
    // would go unnoticed. For kernel_crop, indices 0 to 3 answer and 4 must not.
    EXPECT_EQ(cuFuncGetParamInfo(f, k.sizes.size(), &offset, &size), CUDA_ERROR_INVALID_VALUE);
  }
}

TEST_F(ModuleTest, EveryKernelTakesTheSlotsItsArgumentHeaderNames) {
  // Pairs each kernel name with the slot count that its argument header declares. A new kernel in
  // names::all needs a row here too, or the test stops at the lookup below.
  const struct {
    std::string_view name;
    unsigned count;
  } kernels[] = {
      {"kernel_korvanta_pass", korvanta_pass::count},
      {"kernel_bilinear", bilinear::count},
      {"kernel_bicubic", bicubic::count},
      {"kernel_smooth_bicubic", smooth_bicubic::count},
      {"kernel_box_average", box_average::count},
      {"kernel_crop", crop::count},
      {"kernel_flip", flip::count},
      {"kernel_rotate90", rotate90::count},
      {"kernel_buffer_to_texture", buffer_to_texture::count},
      {"kernel_texture_to_buffer", texture_to_buffer::count},
      {"kernel_rows_to_texture", rows_to_texture::count},
      {"kernel_texture_to_rows", texture_to_rows::count},
      {"kernel_make1DLut", make1DLut::count},
      {"kernel_make2DLut", make2DLut::count},
      {"kernel_make3DLut", make3DLut::count},
      {"kernel_resample3DLut_to_3DLut", resample3DLut_to_3DLut::count},
      {"kernel_resample2DLut_to_2DLut", resample2DLut_to_2DLut::count},
      {"kernel_convert1DLut_to_2DLut", convert1DLut_to_2DLut::count},
      {"kernel_convert1DLut_to_3DLut", convert1DLut_to_3DLut::count},
      {"kernel_convert2DLut_to_1DLut", convert2DLut_to_1DLut::count},
      {"kernel_convert2DLut_to_3DLut", convert2DLut_to_3DLut::count},
      {"kernel_convert3DLut_to_1DLut", convert3DLut_to_1DLut::count},
      {"kernel_convert3DLut_to_2DLut", convert3DLut_to_2DLut::count},
      {"kernel_color_checker", color_checker::count},
      {"image_to_one_channel", image_to_one_channel::count},
      {"one_channel_to_image", one_channel_to_image::count},
      {"kernel_convolve_horizontal", convolve_horizontal::count},
      {"kernel_convolve_vertical", convolve_vertical::count},
      {"kernel_dilate", dilate::count},
      {"kernel_erode", erode::count},
      {"kernel_saturation_average", saturation_average::count},
      {"kernel_stream_transform_ext", stream_transform_ext::count},
      {"kernel_korvanta_film_compression", korvanta_film_compression::count},
      {"kernel_korvanta_source_boost", korvanta_source_boost::count},
      {"kernel_white_balance", white_balance::count},
      {"kernel_korvanta_camera_profile", korvanta_camera_profile::count},
      {"kernel_korvanta_film_profile", korvanta_film_profile::count},
      {"kernel_korvanta_clut_normalize", korvanta_clut_normalize::count},
      {"kernel_film_expand", film_expand::count},
      {"kernel_film_print_lut", film_print_lut::count},
      {"kernel_film_print", film_print::count},
      {"kernel_film_saturation", film_saturation::count},
      {"kernel_color_head", color_head::count},
      {"kernel_convolve2_line", convolve2_line::count},
      {"kernel_derivative_edges", derivative_edges::count},
      {"kernel_blend", blend::count},
      {"kernel_korvanta_output_blend", korvanta_output_blend::count},
      {"kernel_halation_mask", halation_mask::count},
      {"kernel_halation_contrast", halation_contrast::count},
      {"kernel_halation_layer", halation_layer::count},
      {"kernel_halation_bloom_mixer", halation_bloom_mixer::count},
      {"kernel_glowUpperThreshold", glowUpperThreshold::count},
      {"kernel_glowReveresedEdges", glowReveresedEdges::count},
      {"kernel_glowBrightness", glowBrightness::count},
      {"kernel_glowBlendInverseMask", glowBlendInverseMask::count},
      {"kernel_glowMaskBlender", glowMaskBlender::count},
      {"kernel_glowBlender", glowBlender::count},
      {"kernel_ca_reduction_overlay", ca_reduction_overlay::count},
      {"kernel_ca_reduction", ca_reduction::count},
      {"kernel_film_grain_generator", film_grain_generator::count},
      {"kernel_film_grain_generator_8bit", film_grain_generator_8bit::count},
      {"kernel_film_grain_resampler", film_grain_resampler::count},
      {"kernel_film_grain_resampler_8bit", film_grain_resampler_8bit::count},
      {"kernel_scan_grain", scan_grain::count},
      {"kernel_transformation", transformation::count},
      {"kernel_gate_weave", gate_weave::count},
      {"kernel_linear_light", linear_light::count},
      {"kernel_korvanta_overscan", korvanta_overscan::count},
      {"kernel_korvanta_overscan_overlay", korvanta_overscan_overlay::count},
      {"kernel_korvanta_overscan_framed_overlay", korvanta_overscan_framed_overlay::count},
      {"kernel_korvanta_viewport_overlay", korvanta_viewport_overlay::count},
      {"kernel_recursive_gaussian_rows", recursive_gaussian_rows::count},
      {"kernel_recursive_gaussian_columns", recursive_gaussian_columns::count},
      {"kernel_channels_split", channels_split::count},
      {"kernel_channels_merge", channels_merge::count},
      {"kernel_halation_base", halation_base::count},
      {"kernel_halation_smooth", halation_smooth::count},
      {"kernel_halation_sums", halation_sums::count},
      {"kernel_halation_spread", halation_spread::count},
      {"kernel_korvanta_patch01_overlay", patch_overlay::count(1)},
      {"kernel_korvanta_patch02_overlay", patch_overlay::count(2)},
      {"kernel_korvanta_patch03_overlay", patch_overlay::count(3)},
      {"kernel_korvanta_patch04_overlay", patch_overlay::count(4)},
      {"kernel_korvanta_patch05_overlay", patch_overlay::count(5)},
      {"kernel_korvanta_patch06_overlay", patch_overlay::count(6)},
      {"kernel_overlay_image", overlay_image::count},
      {"kernel_halation_rows", halation_rows::count},
      {"kernel_falseColor", false_color::count},
      {"kernel_korvanta_false_color_legend", korvanta_false_color_legend::count},
      {"kernel_clipping_colors", clipping_colors::count},
      {"kernel_vignette", vignette::count},
  };
  // Walks the name table rather than the rows above, so a kernel without a row fails. A row whose
  // name is not in names::all is not looked at.
  for (const std::string_view name : names::all) {
    SCOPED_TRACE(name);
    const auto row = std::find_if(std::begin(kernels), std::end(kernels), [&](const auto& k) { return k.name == name; });
    ASSERT_NE(row, std::end(kernels)) << "no argument header names this kernel's slots";
    // A string_view need not end in a null character, which the C interface requires, so the name
    // goes through a std::string.
    const CUfunction f = function(std::string(name).c_str());
    size_t offset = 0, size = 0;
    // Two probes pin the count exactly: the last slot must exist and the next must not. For a
    // kernel with two parameters, index 1 answers and index 2 is refused. count must be at least
    // 1, since it is unsigned and 0 - 1 would wrap.
    EXPECT_EQ(cuFuncGetParamInfo(f, row->count - 1, &offset, &size), CUDA_SUCCESS);
    EXPECT_EQ(cuFuncGetParamInfo(f, row->count, &offset, &size), CUDA_ERROR_INVALID_VALUE);
  }
}

// One split and one merge for all channels give the bits of one split and one merge per channel.
TEST_F(ModuleTest, SplittingAndMergingAllChannelsAtOnceMatchesOneChannelAtATime) {
  const int w = 20, h = 12;
  // A width of 0 marks a channel without a plane. The loops skip it and its plane pointer stays
  // null, so the kernels for all channels are also run with one channel missing. Plane 1 has half
  // the size of the picture, 10 x 6.
  const int widths[4] = {w, w / 2, 0, w}, heights[4] = {h, h / 2, 0, h};
  // The kernels for one channel take these values one at a time, those for all channels take them
  // as the vectors below. Both sets must hold the same numbers, or the comparison means nothing.
  const float a[4] = {1.5f, 0.5f, 0.0f, 2.0f}, b[4] = {1.0f, 0.75f, 1.0f, 0.5f};
  const int k[4] = {1, 1, 0, 1};
  int4 widths4 = make_int4(w, w / 2, 0, w), heights4 = make_int4(h, h / 2, 0, h);
  float4 a4 = make_float4(1.5f, 0.5f, 0.0f, 2.0f), b4 = make_float4(1.0f, 0.75f, 1.0f, 0.5f);
  int4 k4 = make_int4(1, 1, 0, 1);
  // The splits get into = 0 and the merges get back = 1 in the slot just before mode; mode is 0
  // for all of them.
  int mode = 0, into = 0, back = 1;
  for (const Format f : {Format::Float, Format::Half}) {
    SCOPED_TRACE(name(f));
    Texture source(w, h, f);
    source.upload(test_image(w, h));
    std::vector<float> one[4], all[4];
    float* one_planes[4] = {};
    float* all_planes[4] = {};
    for (int c = 0; c < 4; ++c) {
      if (widths[c] == 0) continue;
      // The two sets of planes start from different values, -1 and -2. A value that neither kernel
      // writes therefore differs between them and fails the comparison, instead of passing because
      // both were left alone.
      one[c].assign(static_cast<size_t>(widths[c] * heights[c]), -1.0f);
      all[c].assign(one[c].size(), -2.0f);
      one_planes[c] = one[c].data();
      all_planes[c] = all[c].data();
      // launch takes the address of each argument as a plain void*, so the constant array entries
      // are copied into variables first.
      int channel = c, cw = widths[c], ch = heights[c];
      float ca = a[c], cb = b[c];
      int ck = k[c];
      // Launched over the plane's own size, which for channel 1 is 10 x 6, whereas the split of
      // all channels below runs once over the full 20 x 12.
      ASSERT_EQ(launch("image_to_one_channel",
                       {source.record(), &one_planes[c], &cw, &ch, &channel, &ca, &cb, &ck, &into, &mode}, cw, ch),
                CUDA_SUCCESS);
    }
    // Null taps with counts of 0 ask the split and the merge for no convolution, which leaves the
    // bare splitting and merging to compare. The next test covers the taps.
    const float* no_taps = nullptr;
    int4 no_counts = make_int4(0, 0, 0, 0);
    ASSERT_EQ(launch("kernel_channels_split",
                     {source.record(), &all_planes[0], &all_planes[1], &all_planes[2], &all_planes[3], &widths4,
                      &heights4, &a4, &k4, &into, &mode, &no_taps, &no_taps, &no_taps, &no_taps, &no_counts},
                     w, h),
              CUDA_SUCCESS);
    // Compares the values exactly. Channel 2 has no plane, so both of its vectors are empty and
    // equal.
    for (int c = 0; c < 4; ++c) EXPECT_EQ(one[c], all[c]) << "plane " << c;

    // Blur stand-in: change the planes, then merge them back into two copies of a picture.
    for (int c = 0; c < 4; ++c)
      for (float& v : all[c]) v = v * 0.5f + 0.125f;
    // Both targets start from the same picture, so whatever a merge keeps of its base, such as the
    // channel without a plane, is alike in both.
    Texture by_one(w, h, f), by_all(w, h, f);
    by_one.upload(test_image(w, h));
    by_all.upload(test_image(w, h));
    for (int c = 0; c < 4; ++c) {
      if (widths[c] == 0) continue;
      int channel = c, cw = widths[c], ch = heights[c];
      float ca = a[c], cb = b[c];
      int ck = k[c];
      const float* plane = all[c].data();
      // Base and target are the same texture. Each launch merges one channel, and working in place
      // lets the next launch build on what the earlier ones wrote. The planes come from all, as
      // they do for the single merge below, so both paths read the same input.
      ASSERT_EQ(launch("one_channel_to_image",
                       {by_one.record(), by_one.record(), &plane, &cw, &ch, &channel, &ca, &cb, &ck, &back, &mode}, w,
                       h),
                CUDA_SUCCESS);
    }
    float* none = nullptr;
    // One launch merges the three planes. The third plane slot gets a null pointer, in keeping
    // with the width and height of 0 for that channel.
    ASSERT_EQ(launch("kernel_channels_merge",
                     {by_all.record(), by_all.record(), &all_planes[0], &all_planes[1], &none, &all_planes[3],
                      &widths4, &heights4, &a4, &b4, &k4, &back, &mode, &no_taps, &no_taps, &no_taps, &no_taps,
                      &no_counts},
                     w, h),
              CUDA_SUCCESS);
    const std::vector<float4> x = by_one.download(), y = by_all.download();
    ASSERT_EQ(x.size(), y.size());
    // Compares bytes, not values, so even a different sign of zero or a difference in the last bit
    // counts.
    EXPECT_EQ(std::memcmp(x.data(), y.data(), x.size() * sizeof(float4)), 0);
  }
}

// A split that convolves the rows of its planes and a merge that convolves their columns give the
// bits of a split, the row and column passes and a merge, in the launch order (the row forms) and
// in the shuffled block order (the bodies). Planes at full size and smaller, transformed and not,
// taps in one direction or both, odd and even counts, rows shorter than the taps, rows cut into
// pieces, rows longer than the row forms' tiles, half texels, frames written around the caches,
// planes of exactly half the size and of other sizes.
TEST_F(ModuleTest, ConvolvingSplitAndMergeGiveTheBitsOfTheSeparatePasses) {
  // Entry 0 is empty and stands for no pass in that direction. The others hold 3, 7, 2 and 11
  // weights, and each of them adds up to 1.
  const std::vector<float> taps[] = {{},
                                     {0.25f, 0.5f, 0.25f},
                                     {0.1f, 0.2f, 0.3f, 0.25f, 0.15f, 0.05f, -0.05f},
                                     {0.6f, 0.4f},
                                     {0.05f, 0.05f, 0.1f, 0.1f, 0.1f, 0.2f, 0.1f, 0.1f, 0.1f, 0.05f, 0.05f}};
  // One picture with its planes and passes. In the first case channel 1 has an 18 x 10 plane with
  // 11 taps along rows and 7 along columns, channel 2 has no plane, and channel 3 is convolved
  // along rows only, with 3 taps.
  const struct Case {
    int w, h;
    Format format;
    int4 widths, heights;
    int rows[4], columns[4];  // taps[] of each channel's passes
    float4 a, b;
    int4 k;
  } cases[] = {
      {37, 21, Format::Float, make_int4(37, 18, 0, 37), make_int4(21, 10, 0, 21), {2, 4, 0, 1}, {4, 2, 0, 0},
       make_float4(1.5f, 0.5f, 0, 2.0f), make_float4(1, 0.75f, 1, 0.5f), make_int4(1, 1, 0, 1)},
      {36, 20, Format::Half, make_int4(36, 18, 0, 36), make_int4(20, 10, 0, 20), {2, 4, 0, 1}, {4, 0, 0, 0},
       make_float4(1.5f, 0.5f, 0, 2.0f), make_float4(1, 0.75f, 1, 0.5f), make_int4(1, 1, 0, 1)},
      {9, 5, Format::Float, make_int4(9, 9, 9, 9), make_int4(5, 5, 5, 5), {4, 3, 0, 2}, {0, 3, 4, 2},
       make_float4(0, 0, 0, 0), make_float4(1, 1, 1, 1), make_int4(0, 0, 0, 0)},
      {1100, 3, Format::Float, make_int4(1100, 550, 1100, 0), make_int4(3, 1, 3, 0), {4, 2, 1, 0}, {2, 4, 3, 0},
       make_float4(3.0f, 1.0f, 0.5f, 0), make_float4(1, 1, 1, 1), make_int4(1, 0, 1, 0)},
      {1024, 520, Format::Float, make_int4(1024, 512, 0, 0), make_int4(520, 260, 0, 0), {4, 4, 0, 0}, {4, 0, 0, 0},
       make_float4(6.0f, 4.0f, 0, 0), make_float4(1, 1, 1, 1), make_int4(1, 1, 0, 0)},
  };
  auto at = [](const int4& v, int c) { return c == 0 ? v.x : c == 1 ? v.y : c == 2 ? v.z : v.w; };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " " << name(c.format));
    // Every channel varies along rows and columns.
    const std::vector<float4> pixels = image(c.w, c.h, [](int x, int y) {
      // test_image would not do here: its w is 1 everywhere, and weights that add up to 1 turn a
      // constant into itself, so a pass left out on that plane would not show. z also goes below
      // zero.
      const float t = 0.37f * static_cast<float>(x) + 0.71f * static_cast<float>(y);
      return make_float4(0.5f + 0.5f * std::sin(t), 0.4f + 0.3f * std::cos(1.3f * t), 0.2f * std::sin(0.1f * t + y),
                         0.6f + 0.4f * std::sin(2.1f * t));
    });
    Texture source(c.w, c.h, c.format);
    source.upload(pixels);
    float4 a = c.a, b = c.b;
    int4 widths = c.widths, heights = c.heights, k = c.k, none = make_int4(0, 0, 0, 0);
    int mode = 0, into = 0, back = 1, param = 0;
    // The separate passes work from one buffer into the other: rows go from plane to scratch,
    // columns from scratch back to plane. The result thus ends up in plane, where the merge reads
    // it.
    std::vector<float> plane[4], scratch[4];
    float* planes[4] = {};
    float* scratches[4] = {};
    const float* row_taps[4] = {};
    const float* column_taps[4] = {};
    int4 row_counts = none, column_counts = none;
    // Pointers to the components of the two count vectors, so that the loop below can fill them by
    // channel number. They point into row_counts and column_counts, which must outlive them.
    int* row_count[4] = {&row_counts.x, &row_counts.y, &row_counts.z, &row_counts.w};
    int* column_count[4] = {&column_counts.x, &column_counts.y, &column_counts.z, &column_counts.w};
    for (int i = 0; i < 4; ++i) {
      if (at(widths, i) == 0) continue;
      plane[i].assign(static_cast<size_t>(at(widths, i) * at(heights, i)), -1.0f);
      scratch[i] = plane[i];
      planes[i] = plane[i].data();
      scratches[i] = scratch[i].data();
      const std::vector<float>& r = taps[c.rows[i]];
      const std::vector<float>& l = taps[c.columns[i]];
      // Passes null for an empty list, because data() of an empty vector may return any pointer.
      // The count of 0 goes with it.
      row_taps[i] = r.empty() ? nullptr : r.data();
      column_taps[i] = l.empty() ? nullptr : l.data();
      *row_count[i] = static_cast<int>(r.size());
      *column_count[i] = static_cast<int>(l.size());
    }
    const float* no_taps[4] = {};
    // Changes a single setting and keeps the rest of the current configuration. It holds for every
    // later launch, not just the next one, so each part of the test sets it before it launches.
    auto shuffle = [](bool shuffled) {
      cuda_host::Config config = cuda_host::current_config();
      config.shuffle_blocks = shuffled;
      cuda_host::configure(config);
    };
    // The split writes all planes in one launch, so the launch has to cover the widest and the
    // tallest of them.
    const int largest_w = std::max(std::max(widths.x, widths.y), std::max(widths.z, widths.w));
    const int largest_h = std::max(std::max(heights.x, heights.y), std::max(heights.z, heights.w));
    // A failed ASSERT leaves only this lambda, and the test goes on. The pointers are copied into
    // t because launch needs the address of a variable for each argument. n is passed by value,
    // and its address stays valid for the length of the launch.
    auto split = [&](const float* const (&taps_of)[4], int4 n) {
      const float* t[4] = {taps_of[0], taps_of[1], taps_of[2], taps_of[3]};
      ASSERT_EQ(launch("kernel_channels_split",
                       {source.record(), &planes[0], &planes[1], &planes[2], &planes[3], &widths, &heights, &a, &k,
                        &into, &mode, &t[0], &t[1], &t[2], &t[3], &n},
                       largest_w, largest_h),
                CUDA_SUCCESS);
    };
    // Takes base and target separately: the reference merges a texture into itself, while the
    // combined form reads source and writes a different texture.
    auto merge = [&](Texture& base, Texture& target, const float* const (&taps_of)[4], int4 n) {
      const float* t[4] = {taps_of[0], taps_of[1], taps_of[2], taps_of[3]};
      ASSERT_EQ(launch("kernel_channels_merge",
                       {base.record(), target.record(), &planes[0], &planes[1], &planes[2], &planes[3], &widths,
                        &heights, &a, &b, &k, &back, &mode, &t[0], &t[1], &t[2], &t[3], &n},
                       c.w, c.h),
                CUDA_SUCCESS);
    };

    // The separate passes, in launch order: split, rows into the scratch, columns back, merge in place.
    shuffle(false);
    // Splits without taps, so the planes hold the plain channels that the two passes below
    // convolve.
    split(no_taps, none);
    for (int i = 0; i < 4; ++i) {
      if (!planes[i]) continue;
      int pw = at(widths, i), ph = at(heights, i), channel = i;
      // The order of the two entries matters: the column pass reads the scratch plane that the row
      // pass has just filled, and leaves its result in the plane that the merge takes.
      for (const auto& [name, t, n, from, to] :
           {std::tuple{"kernel_convolve_horizontal", row_taps[i], *row_count[i], planes[i], scratches[i]},
            std::tuple{"kernel_convolve_vertical", column_taps[i], *column_count[i], scratches[i], planes[i]}}) {
        const float* in = from;
        float* out = to;
        const float* weights = t;
        int count = n;
        if (count == 0) {
          // A pass without taps still has to move the data on to the other buffer. In the first
          // case channel 3 has no column taps; without the copy its row result would stay in
          // scratch, and the merge would read the plane as it was before the row pass.
          std::copy(from, from + pw * ph, to);
          continue;
        }
        ASSERT_EQ(launch(name, {&in, &out, &pw, &ph, &weights, &count, &param, &channel}, pw, ph), CUDA_SUCCESS);
      }
    }
    // Starts as a copy of the picture because it serves as base and target at once. The combined
    // merge below uses source as its base, which holds the same pixels, so the two results can be
    // compared.
    Texture expected(c.w, c.h, c.format);
    expected.upload(pixels);
    merge(expected, expected, no_taps, none);
    const std::vector<float4> separate = expected.download();
    // Both block orders are compared with the same reference, which was made once in the launch
    // order. If only one trace fails, the fault lies with that form and not with the reference.
    for (bool shuffled : {false, true}) {
      SCOPED_TRACE(shuffled ? "bodies" : "row forms");
      shuffle(shuffled);
      // Wipes the planes between runs, so that results of the reference or of the previous run
      // cannot stand in for values the split fails to write. For channels without a plane there is
      // nothing to fill.
      for (int i = 0; i < 4; ++i) std::fill(plane[i].begin(), plane[i].end(), -3.0f);
      // The split takes the row taps and the merge takes the column taps. Between the two the
      // planes hold values convolved along rows only, which is why the test compares the merged
      // picture and not the planes.
      split(row_taps, row_counts);
      Texture target(c.w, c.h, c.format);
      // Fills the target with a value that differs from the picture, so the match also shows that
      // the merge writes every pixel and takes what it keeps from base, not from the target's old
      // contents.
      target.upload(std::vector<float4>(pixels.size(), make_float4(9, 9, 9, 9)));
      merge(source, target, column_taps, column_counts);
      const std::vector<float4> fused = target.download();
      EXPECT_EQ(std::memcmp(fused.data(), separate.data(), fused.size() * sizeof(float4)), 0);
    }
  }
  // The loop ends with shuffled blocks; this brings back the launch order.
  cuda_host::Config config = cuda_host::current_config();
  config.shuffle_blocks = false;
  cuda_host::configure(config);
}

TEST_F(ModuleTest, PlaneConvolutionsGiveTheSameValuesInRowsAsPixelByPixel) {
  // The launch order convolves eight values per vector, four vectors at once where the row allows,
  // away from a line's ends; the shuffled block order runs the per-value body. Rows long enough for
  // four vectors, widths that leave every count of values for a row's last vector,
  // lines shorter and longer than the taps, an even and an odd count of taps.
  const std::vector<float> taps[] = {{0.25f, 0.5f, 0.25f}, {0.1f, 0.2f, 0.3f, 0.25f, 0.15f, 0.05f, -0.05f}, {0.6f, 0.4f}};
  // The same sizes serve both directions. The 5 x 3 plane is shorter than 7 taps both ways, so
  // every value there depends on how the ends of a line are handled, while 300 x 70 leaves long
  // stretches away from the ends.
  const std::pair<int, int> sizes[] = {{37, 21}, {64, 9}, {13, 40}, {5, 3}, {300, 70}};
  for (const auto& weights_of : taps)
    for (const auto& [w, h] : sizes)
      for (const char* name : {"kernel_convolve_horizontal", "kernel_convolve_vertical"}) {
        SCOPED_TRACE(::testing::Message() << name << " " << w << "x" << h << " " << weights_of.size());
        std::vector<float> input(static_cast<size_t>(w * h));
        // The slow ramp on top of the sine keeps rows from repeating, so a value taken from the
        // wrong row changes the result.
        for (size_t i = 0; i < input.size(); ++i) input[i] = std::sin(0.37f * static_cast<float>(i)) + 0.01f * i;
        auto convolve = [&](bool shuffled) {
          cuda_host::Config config = cuda_host::current_config();
          config.shuffle_blocks = shuffled;
          cuda_host::configure(config);
          std::vector<float> output(input.size(), -7.0f);
          const float* in = input.data();
          float* out = output.data();
          const float* weights = weights_of.data();
          int width = w, height = h, count = static_cast<int>(weights_of.size()), param = 0, channel = 0;
          // EXPECT, because the lambda returns a vector: ASSERT needs a function that returns
          // nothing.
          EXPECT_EQ(launch(name, {&in, &out, &width, &height, &weights, &count, &param, &channel}, w, h), CUDA_SUCCESS);
          return output;
        };
        const std::vector<float> rows = convolve(false), values = convolve(true);
        // Float addition depends on its order, so equal bytes mean that the vectors and the
        // per-value body round alike, not merely that they come close.
        EXPECT_EQ(std::memcmp(rows.data(), values.data(), rows.size() * sizeof(float)), 0);
      }
  cuda_host::Config config = cuda_host::current_config();
  config.shuffle_blocks = false;
  cuda_host::configure(config);
}

// Every kernel that the effect kernels launch by name, as the plug-in's effects name them.
TEST_F(ModuleTest, TheModuleHoldsEveryKernelTheEffectsLaunch) {
  // The list is written out by hand and not taken from names::all. A kernel that vanished from
  // both the name table and the module would pass the test after this one, but fails here.
  const struct {
    std::string_view name;
  } kernels[] = {
      {"kernel_halation_mask"}, {"kernel_halation_contrast"}, {"kernel_halation_layer"}, {"kernel_blend"},
      {"kernel_vignette"}, {"kernel_glowMaskBlender"}, {"kernel_glowBlender"},
      {"kernel_glowUpperThreshold"}, {"kernel_glowReveresedEdges"}, {"kernel_glowBrightness"},
      {"kernel_glowBlendInverseMask"}, {"kernel_derivative_edges"}, {"kernel_dilate"}, {"kernel_erode"},
      {"kernel_saturation_average"}, {"kernel_rotate90"}, {"kernel_korvanta_overscan"},
      {"kernel_korvanta_overscan_overlay"}, {"kernel_korvanta_overscan_framed_overlay"},
      {"kernel_korvanta_viewport_overlay"}, {"kernel_transformation"},
      {"kernel_gate_weave"}, {"kernel_linear_light"}, {"kernel_film_grain_resampler"}, {"kernel_film_grain_resampler_8bit"},
      {"kernel_scan_grain"}, {"kernel_film_grain_generator"}, {"kernel_film_grain_generator_8bit"},
      {"kernel_korvanta_patch01_overlay"}, {"kernel_korvanta_patch02_overlay"}, {"kernel_korvanta_patch03_overlay"},
      {"kernel_korvanta_patch04_overlay"}, {"kernel_korvanta_patch05_overlay"}, {"kernel_korvanta_patch06_overlay"},
      {"kernel_overlay_image"}, {"kernel_falseColor"}, {"kernel_korvanta_false_color_legend"},
      {"kernel_clipping_colors"},
      {"kernel_korvanta_film_profile"}, {"kernel_film_print_lut"}, {"kernel_film_print"},
      {"kernel_film_saturation"}, {"kernel_color_head"}, {"kernel_stream_transform_ext"}, {"kernel_film_expand"},
      {"kernel_korvanta_clut_normalize"}, {"kernel_korvanta_output_blend"},
      // The pipeline's own: conversions, resampling, tables, charts, blurs, input and film stages.
      {"kernel_korvanta_pass"}, {"kernel_bilinear"}, {"kernel_bicubic"}, {"kernel_smooth_bicubic"},
      {"kernel_box_average"}, {"kernel_crop"}, {"kernel_flip"}, {"kernel_buffer_to_texture"},
      {"kernel_texture_to_buffer"}, {"kernel_make1DLut"}, {"kernel_make2DLut"}, {"kernel_make3DLut"},
      {"kernel_resample3DLut_to_3DLut"}, {"kernel_resample2DLut_to_2DLut"}, {"kernel_convert1DLut_to_2DLut"},
      {"kernel_convert1DLut_to_3DLut"}, {"kernel_convert2DLut_to_1DLut"}, {"kernel_convert2DLut_to_3DLut"},
      {"kernel_convert3DLut_to_1DLut"}, {"kernel_convert3DLut_to_2DLut"}, {"kernel_color_checker"},
      {"image_to_one_channel"}, {"one_channel_to_image"}, {"kernel_convolve_horizontal"},
      {"kernel_convolve_vertical"}, {"kernel_convolve2_line"}, {"kernel_korvanta_film_compression"},
      {"kernel_korvanta_source_boost"}, {"kernel_white_balance"}, {"kernel_korvanta_camera_profile"},
      {"kernel_halation_bloom_mixer"}, {"kernel_ca_reduction_overlay"}, {"kernel_ca_reduction"},
  };
  for (const auto& k : kernels) {
    SCOPED_TRACE(k.name);
    // Looks the name up in both places before it reports, so a failure tells whether the table,
    // the module or both lack the kernel. A missing name does not stop the loop, and one run lists
    // them all.
    const bool named = std::find(names::all.begin(), names::all.end(), k.name) != names::all.end();
    CUfunction f = nullptr;
    const bool defined = cuModuleGetFunction(&f, module_, std::string(k.name).c_str()) == CUDA_SUCCESS;
    EXPECT_TRUE(named) << "missing from the name table";
    EXPECT_TRUE(defined) << "missing from the module";
  }
}

// Goes from the table to the module, and so also covers names that the list above does not
// mention.
TEST_F(ModuleTest, TheModuleDefinesEveryKernelOfTheNameTable) {
  for (const std::string_view name : names::all) {
    CUfunction f = nullptr;
    EXPECT_EQ(cuModuleGetFunction(&f, module_, std::string(name).c_str()), CUDA_SUCCESS) << name;
  }
}

TEST_F(ModuleTest, PassCopiesAndConvertsEveryFormat) {
  const Format formats[] = {Format::Float, Format::Half, Format::Unorm16, Format::Unorm8};
  // Neither side is a multiple of 16: the launch runs 2 x 1 blocks, or 32 x 16 positions, for 19 x
  // 11 pixels. The kernel thus also meets positions outside both textures.
  const auto pixels = test_image(19, 11);
  for (const Format from : formats) {
    for (const Format to : formats) {
      SCOPED_TRACE(std::string(name(from)) + " -> " + name(to));
      Texture src(19, 11, from), dst(19, 11, to);
      src.upload(pixels);
      ASSERT_EQ(launch("kernel_korvanta_pass", {src.record(), dst.record()}, 19, 11), CUDA_SUCCESS);
      // The value is rounded twice, once when the upload stores it in the source format and once
      // when the kernel writes it to the target. A float target keeps whatever an 8-bit source has
      // left. With a tolerance of 0, the kernel has to convert exactly as the fixture does.
      expect_near(dst.download(), stored(stored(pixels, from), to), 0.0f);
    }
  }
}

TEST_F(ModuleTest, PassBetweenSizesSamplesBilinearlyAtPixelCentres) {
  // Enlarges the width and reduces the height, so one launch covers both directions.
  const int sw = 9, sh = 7, dw = 20, dh = 5;
  const auto pixels = test_image(sw, sh);
  for (const Format f : {Format::Float, Format::Half}) {
    SCOPED_TRACE(name(f));
    // The target is float for both sources, so that storing the result adds no rounding of its own
    // to the comparison.
    Texture src(sw, sh, f), dst(dw, dh, Format::Float);
    src.upload(pixels);
    ASSERT_EQ(launch("kernel_korvanta_pass", {src.record(), dst.record()}, dw, dh), CUDA_SUCCESS);
    // The reference starts from the source as its format stores it and uses 8-bit weights for the
    // half floats too. The small tolerance leaves room for a different order of the arithmetic.
    expect_near(dst.download(), bilinear(stored(pixels, f), sw, sh, dw, dh, true), 1e-5f);
  }
}

TEST_F(ModuleTest, BilinearResampleDoesNotDependOnThePrecision) {
  const int sw = 24, sh = 16, dw = 11, dh = 13;
  const auto pixels = test_image(sw, sh);
  Texture half(sw, sh, Format::Half), full(sw, sh, Format::Float);
  Texture from_half(dw, dh, Format::Float), from_full(dw, dh, Format::Float);
  half.upload(pixels);
  full.upload(pixels);
  ASSERT_EQ(launch("kernel_bilinear", {half.record(), from_half.record()}, dw, dh), CUDA_SUCCESS);
  ASSERT_EQ(launch("kernel_bilinear", {full.record(), from_full.record()}, dw, dh), CUDA_SUCCESS);
  // Both follow the texture unit's rule (8-bit weights); only the half floats' precision separates
  // them.
  expect_near(from_full.download(), bilinear(pixels, sw, sh, dw, dh, true), 1e-5f);
  expect_near(from_half.download(), from_full.download(), 1.0f / 1024);
}

TEST_F(ModuleTest, BilinearResampleGivesTheSameValuesInRowsAsPixelByPixel) {
  // The launch order samples eight pixels in lanes where their footprints lie inside the source
  // and pixel by pixel near its edges; the shuffled block order runs the body. Enlarged and
  // reduced, widths that leave every count of pixels for a row's last vector.
  const struct {
    // Source size, then destination size. The 17 x 9 case keeps its size, so every destination
    // centre falls on the centre of a source texel.
    int sw, sh, dw, dh;
  } sizes[] = {{24, 16, 75, 37}, {90, 40, 37, 19}, {17, 9, 17, 9}, {300, 8, 133, 5}};
  for (const auto& c : sizes)
    for (const Format f : {Format::Float, Format::Half}) {
      SCOPED_TRACE(::testing::Message() << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh << " " << name(f));
      Texture src(c.sw, c.sh, f);
      src.upload(test_image(c.sw, c.sh));
      // Makes a new destination for each run and downloads it before the texture is destroyed, so
      // the two results share no memory. The float destination keeps every bit for the memcmp
      // below.
      auto resample = [&](bool shuffled) {
        cuda_host::Config config = cuda_host::current_config();
        config.shuffle_blocks = shuffled;
        cuda_host::configure(config);
        Texture dst(c.dw, c.dh, Format::Float);
        EXPECT_EQ(launch("kernel_bilinear", {src.record(), dst.record()}, c.dw, c.dh), CUDA_SUCCESS);
        return dst.download();
      };
      const auto rows = resample(false), pixels = resample(true);
      ASSERT_EQ(rows.size(), pixels.size());
      EXPECT_EQ(std::memcmp(rows.data(), pixels.data(), rows.size() * sizeof(rows[0])), 0);
    }
  // The last run used shuffled blocks, so the launch order is put back.
  cuda_host::Config config = cuda_host::current_config();
  config.shuffle_blocks = false;
  cuda_host::configure(config);
}

TEST_F(ModuleTest, CubicResamplersKeepConstantsAndRamps) {
  const int sw = 12, sh = 10, dw = 17, dh = 23;
  Texture src(sw, sh, Format::Float), dst(dw, dh, Format::Float);
  const float4 grey = make_float4(0.25f, 0.5f, 0.75f, 1.0f);
  // A constant picture comes back unchanged only if the weights add up to 1 at every position, and
  // that holds at the mirrored edges as well, so all pixels are checked.
  src.upload(image(sw, sh, [&](int, int) { return grey; }));
  for (const char* kernel : {"kernel_bicubic", "kernel_smooth_bicubic"}) {
    SCOPED_TRACE(kernel);
    ASSERT_EQ(launch(kernel, {src.record(), dst.record()}, dw, dh), CUDA_SUCCESS);
    expect_near(dst.download(), image(dw, dh, [&](int, int) { return grey; }), 1e-5f);
  }
  // Both cubics reproduce a linear ramp away from the mirrored edges.
  src.upload(image(sw, sh, [](int x, int) { return make_float4(static_cast<float>(x), 0, 0, 0); }));
  for (const char* kernel : {"kernel_bicubic", "kernel_smooth_bicubic"}) {
    SCOPED_TRACE(kernel);
    ASSERT_EQ(launch(kernel, {src.record(), dst.record()}, dw, dh), CUDA_SUCCESS);
    const auto out = dst.download();
    // Four columns at each side are left out. At x = 4 the sample lies at 4.5 / 17 * 12 - 0.5 =
    // 2.68 and at x = 12 at 8.32, so the four texels around each sample are real ones and not
    // reflections, which would bend the ramp.
    for (int x = 4; x < dw - 4; ++x) {
      // The ramp does not change with y, so a single row is enough. Its value equals the column
      // number, so the expected result is simply the sample's position in the source.
      EXPECT_NEAR(out[5 * dw + x].x, (x + 0.5f) / dw * sw - 0.5f, 1e-4f) << x;
    }
  }
}

TEST_F(ModuleTest, BoxAverageWeighsTexelsByCoveredArea) {
  const int sw = 6, sh = 4;
  const auto pixels = test_image(sw, sh);
  Texture src(sw, sh, Format::Float), half_size(3, 2, Format::Float), odd(4, 3, Format::Float);
  src.upload(pixels);
  auto at = [&](int x, int y) { return pixels[y * sw + x]; };
  // Half the size each way: every destination pixel covers exactly 2 x 2 texels, so the result is
  // their plain mean.
  ASSERT_EQ(launch("kernel_box_average", {src.record(), half_size.record()}, 3, 2), CUDA_SUCCESS);
  expect_near(half_size.download(), image(3, 2, [&](int x, int y) {
                const float4 a = at(2 * x, 2 * y), b = at(2 * x + 1, 2 * y), c = at(2 * x, 2 * y + 1),
                             d = at(2 * x + 1, 2 * y + 1);
                return make_float4((a.x + b.x + c.x + d.x) / 4, (a.y + b.y + c.y + d.y) / 4,
                                   (a.z + b.z + c.z + d.z) / 4, (a.w + b.w + c.w + d.w) / 4);
              }),
              1e-6f);
  // 6 -> 4 columns: each destination pixel covers 1.5 source texels.
  ASSERT_EQ(launch("kernel_box_average", {src.record(), odd.record()}, 4, 3), CUDA_SUCCESS);
  const auto out = odd.download();
  // Height of a destination pixel in source rows. Columns 0 and 1 hold 0 and 1/64 and get the
  // weights 1 and 0.5, so the expected value for pixel 0 is (0.5 / 64) / 1.5, about 0.0052. The
  // row weights cancel out, as x does not vary with y.
  const float sy = 4.0f / 3.0f;
  // Row 0 covers source rows [0, 4/3): row 0 fully, row 1 by a third.
  const float expected = ((at(0, 0).x + 0.5f * at(1, 0).x) * 1.0f + (at(0, 1).x + 0.5f * at(1, 1).x) * (sy - 1.0f)) /
                         (1.5f * sy);
  EXPECT_NEAR(out[0].x, expected, 1e-6f);
}

TEST_F(ModuleTest, CropFlipAndRotate) {
  const int w = 7, h = 5;
  const auto pixels = test_image(w, h);
  auto at = [&](int x, int y) { return pixels[y * w + x]; };
  Texture src(w, h, Format::Float);
  src.upload(pixels);

  Texture cropped(4, 2, Format::Float);
  // The 4 x 2 window starts at column 2 and row 3 and so ends in the last row of the 7 x 5 source.
  // The two offsets differ, so swapping them would show.
  int left = 2, top = 3;
  ASSERT_EQ(launch("kernel_crop", {src.record(), cropped.record(), &left, &top}, 4, 2), CUDA_SUCCESS);
  expect_near(cropped.download(), image(4, 2, [&](int x, int y) { return at(x + 2, y + 3); }), 0.0f);

  // The first entry sets neither flag and must give a plain copy.
  const struct {
    bool horizontal, vertical;
  } flips[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const auto& f : flips) {
    SCOPED_TRACE(std::to_string(f.horizontal) + std::to_string(f.vertical));
    Texture flipped(w, h, Format::Float);
    bool horizontal = f.horizontal, vertical = f.vertical;
    ASSERT_EQ(launch("kernel_flip", {src.record(), flipped.record(), &horizontal, &vertical}, w, h), CUDA_SUCCESS);
    // A flip maps x to w - 1 - x: with w = 7, column 0 reads column 6 and the middle column 3
    // stays in place.
    expect_near(flipped.download(), image(w, h, [&](int x, int y) {
                  return at(f.horizontal ? w - 1 - x : x, f.vertical ? h - 1 - y : y);
                }),
                0.0f);
  }

  // Mode 1 turns clockwise: the left column becomes the top row, read bottom to top.
  Texture turned(h, w, Format::Float), back(w, h, Format::Float), kept(w, h, Format::Float);
  int mode = 1;
  // The target has the sides swapped, 5 x 7, and the launch follows the target's size. Its pixel
  // (0, 0) reads source pixel (0, 4), the bottom left corner, and (4, 0) reads (0, 0).
  ASSERT_EQ(launch("kernel_rotate90", {src.record(), turned.record(), &mode}, h, w), CUDA_SUCCESS);
  expect_near(turned.download(), image(h, w, [&](int x, int y) { return at(y, h - 1 - x); }), 0.0f);
  mode = 2;
  // Mode 2 has to undo mode 1, so it is checked by turning the result back and comparing it with
  // the original picture.
  ASSERT_EQ(launch("kernel_rotate90", {turned.record(), back.record(), &mode}, w, h), CUDA_SUCCESS);
  expect_near(back.download(), pixels, 0.0f);
  mode = 0;
  // Mode 0 copies without turning, so here the target keeps the source's width and height.
  ASSERT_EQ(launch("kernel_rotate90", {src.record(), kept.record(), &mode}, w, h), CUDA_SUCCESS);
  expect_near(kept.download(), pixels, 0.0f);
}

TEST_F(ModuleTest, BufferAndTextureConvertersRoundTrip) {
  // A small image, and one large enough that its buffer is written around the caches.
  for (const auto& [w, h] : {std::pair{13, 6}, std::pair{1024, 520}}) {
    SCOPED_TRACE(w);
    auto pixels = test_image(w, h);
    // 65504 is the largest finite half float, and 1e-6 falls into the range where half floats lose
    // precision. Together with -2.5, 65504 also lies outside the 0 to 1 that the integer formats
    // hold.
    pixels[5] = make_float4(1.0f / 3.0f, 65504.0f, -2.5f, 1e-6f);  // not exact in half
    const size_t bytes = pixels.size() * sizeof(float4);
    void* in = nullptr;
    void* out = nullptr;
    ASSERT_EQ(cudaMalloc(&in, bytes), cudaSuccess);
    ASSERT_EQ(cudaMalloc(&out, bytes), cudaSuccess);
    ASSERT_EQ(cudaMemcpyAsync(in, pixels.data(), bytes, cudaMemcpyHostToDevice, nullptr), cudaSuccess);
    for (const Format f : {Format::Float, Format::Half, Format::Unorm16, Format::Unorm8}) {
      SCOPED_TRACE(name(f));
      Texture t(w, h, f);
      // A buffer argument is the device pointer itself, so launch gets the address of the variable
      // that holds it.
      ASSERT_EQ(launch("kernel_buffer_to_texture", {&in, t.record()}, w, h), CUDA_SUCCESS);
      expect_near(t.download(), stored(pixels, f), 0.0f);
      ASSERT_EQ(launch("kernel_texture_to_buffer", {t.record(), &out}, w, h), CUDA_SUCCESS);
      std::vector<float4> back(pixels.size());
      ASSERT_EQ(cudaMemcpyAsync(back.data(), out, bytes, cudaMemcpyDeviceToHost, nullptr), cudaSuccess);
      // Reading the texture back must not add a second loss: the expected values are those of
      // storing the pixels once, just as for the texture itself.
      expect_near(back, stored(pixels, f), 0.0f);
    }
    EXPECT_EQ(cudaFree(in), cudaSuccess);
    EXPECT_EQ(cudaFree(out), cudaSuccess);
  }
}

TEST_F(ModuleTest, LaunchWithTooFewArgumentsFails) {
  Texture src(4, 4, Format::Float);
  // The null that launch appends falls on the first argument left out: the second texture here,
  // and the left offset in the kernel_crop call below. The launch has to report this as an invalid
  // value.
  EXPECT_EQ(launch("kernel_korvanta_pass", {src.record()}, 4, 4), CUDA_ERROR_INVALID_VALUE);
  EXPECT_EQ(launch("kernel_crop", {src.record(), src.record()}, 4, 4), CUDA_ERROR_INVALID_VALUE);
}

}  // namespace
}  // namespace korvanta::module::testing
