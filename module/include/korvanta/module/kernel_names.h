/*
 * Expands one list of rows twice, first into a named character array per row and then into a
 * constexpr array of string views, so a row added or removed changes both together. The array's
 * length is deduced from the rows, and its order is theirs: all[0] views "kernel_korvanta_pass"
 * and all[5] views "kernel_crop", so a row inserted in the middle shifts the index of those after
 * it. The views refer to string literals, which live as long as the program. Both results are
 * inline constexpr, so many sources can include the header and share one definition of each.
 */
#pragma once
// The kernels of the module, the one table through which host classes name them: a kernel class
// passes `module::names::crop`, never the string itself. The module's tests check that the built
// module defines every kernel of this table.

#include <array>
#include <string_view>

// X(constant, kernel): the constant's name in module::names, and the kernel's name in the module.
#define KORVANTA_MODULE_KERNELS(X)                          \
  X(pass, kernel_korvanta_pass)                             \
  X(bilinear, kernel_bilinear)                              \
  X(bicubic, kernel_bicubic)                                \
  X(smooth_bicubic, kernel_smooth_bicubic)                  \
  X(box_average, kernel_box_average)                        \
  X(crop, kernel_crop)                                      \
  X(flip, kernel_flip)                                      \
  X(rotate90, kernel_rotate90)                              \
  X(buffer_to_texture, kernel_buffer_to_texture)            \
  X(texture_to_buffer, kernel_texture_to_buffer)            \
  X(rows_to_texture, kernel_rows_to_texture)                \
  X(texture_to_rows, kernel_texture_to_rows)                \
  X(make_1d_lut, kernel_make1DLut)                          \
  X(make_2d_lut, kernel_make2DLut)                          \
  X(make_3d_lut, kernel_make3DLut)                          \
  X(resample_3d_lut, kernel_resample3DLut_to_3DLut)         \
  X(resample_2d_lut, kernel_resample2DLut_to_2DLut)         \
  X(convert_1d_lut_to_2d, kernel_convert1DLut_to_2DLut)     \
  X(convert_1d_lut_to_3d, kernel_convert1DLut_to_3DLut)     \
  X(convert_2d_lut_to_1d, kernel_convert2DLut_to_1DLut)     \
  X(convert_2d_lut_to_3d, kernel_convert2DLut_to_3DLut)     \
  X(convert_3d_lut_to_1d, kernel_convert3DLut_to_1DLut)     \
  X(convert_3d_lut_to_2d, kernel_convert3DLut_to_2DLut)     \
  X(color_checker, kernel_color_checker)                    \
  X(image_to_one_channel, image_to_one_channel)             \
  X(one_channel_to_image, one_channel_to_image)             \
  X(convolve_horizontal, kernel_convolve_horizontal)        \
  X(convolve_vertical, kernel_convolve_vertical)            \
  X(dilate, kernel_dilate)                                  \
  X(erode, kernel_erode)                                    \
  X(saturation_average, kernel_saturation_average)          \
  X(stream_transform, kernel_stream_transform_ext)          \
  X(film_compression, kernel_korvanta_film_compression)     \
  X(source_boost, kernel_korvanta_source_boost)             \
  X(white_balance, kernel_white_balance)                    \
  X(camera_profile, kernel_korvanta_camera_profile)         \
  X(film_profile, kernel_korvanta_film_profile)             \
  X(clut_normalize, kernel_korvanta_clut_normalize)         \
  X(film_expand, kernel_film_expand)                        \
  X(film_print_lut, kernel_film_print_lut)                  \
  X(film_print, kernel_film_print)                          \
  X(film_saturation, kernel_film_saturation)                \
  X(color_head, kernel_color_head)                          \
  X(convolve2_line, kernel_convolve2_line)                  \
  X(derivative_edges, kernel_derivative_edges)              \
  X(blend, kernel_blend)                                    \
  X(output_blend, kernel_korvanta_output_blend)             \
  X(halation_mask, kernel_halation_mask)                    \
  X(halation_contrast, kernel_halation_contrast)            \
  X(halation_layer, kernel_halation_layer)                  \
  X(halation_bloom_mixer, kernel_halation_bloom_mixer)      \
  X(glow_upper_threshold, kernel_glowUpperThreshold)        \
  X(glow_reversed_edges, kernel_glowReveresedEdges)         \
  X(glow_brightness, kernel_glowBrightness)                 \
  X(glow_blend_inverse_mask, kernel_glowBlendInverseMask)   \
  X(glow_mask_blender, kernel_glowMaskBlender)              \
  X(glow_blender, kernel_glowBlender)                       \
  X(ca_reduction_overlay, kernel_ca_reduction_overlay)      \
  X(ca_reduction, kernel_ca_reduction)                      \
  X(film_grain_generator, kernel_film_grain_generator)      \
  X(film_grain_generator_8bit, kernel_film_grain_generator_8bit) \
  X(film_grain_resampler, kernel_film_grain_resampler)      \
  X(film_grain_resampler_8bit, kernel_film_grain_resampler_8bit) \
  X(scan_grain, kernel_scan_grain)                          \
  X(recursive_gaussian_rows, kernel_recursive_gaussian_rows) \
  X(recursive_gaussian_columns, kernel_recursive_gaussian_columns) \
  X(channels_split, kernel_channels_split)                   \
  X(channels_merge, kernel_channels_merge)                   \
  X(transformation, kernel_transformation)                  \
  X(gate_weave, kernel_gate_weave)                          \
  X(linear_light, kernel_linear_light)                      \
  X(overscan, kernel_korvanta_overscan)                     \
  X(overscan_overlay, kernel_korvanta_overscan_overlay)     \
  X(overscan_framed_overlay, kernel_korvanta_overscan_framed_overlay) \
  X(viewport_overlay, kernel_korvanta_viewport_overlay)     \
  X(halation_base, kernel_halation_base)                    \
  X(halation_smooth, kernel_halation_smooth)                \
  X(halation_sums, kernel_halation_sums)                    \
  X(halation_spread, kernel_halation_spread)                \
  X(halation_rows, kernel_halation_rows)                    \
  X(false_color, kernel_falseColor)                          \
  X(false_color_legend, kernel_korvanta_false_color_legend) \
  X(clipping_colors, kernel_clipping_colors)                \
  X(vignette, kernel_vignette)                              \
  X(patch01_overlay, kernel_korvanta_patch01_overlay)       \
  X(patch02_overlay, kernel_korvanta_patch02_overlay)       \
  X(patch03_overlay, kernel_korvanta_patch03_overlay)       \
  X(patch04_overlay, kernel_korvanta_patch04_overlay)       \
  X(patch05_overlay, kernel_korvanta_patch05_overlay)       \
  X(patch06_overlay, kernel_korvanta_patch06_overlay)       \
  X(overlay_image, kernel_overlay_image)

namespace korvanta::module::names {

// The # operator quotes the second column exactly as the row spells it, so X(crop, kernel_crop)
// becomes a constant crop holding "kernel_crop", 12 chars with the terminating zero. No prefix is
// added: image_to_one_channel has none, so a row must give the kernel's whole name. The compiler
// sees that name only as text, and a misspelt one still compiles. The first column becomes an
// identifier, so it must be unique in the namespace and cannot be all, which the array below
// takes. The semicolon belongs to the macro because the list puts nothing between its rows.
#define KORVANTA_MODULE_KERNEL_NAME(constant, kernel) inline constexpr char constant[] = #kernel;
// The macro's name is passed without parentheses, so it stays unexpanded until the list places it
// before each row's arguments. The expansion happens here, inside the namespace, which is why the
// helper can be undefined right after this line but not before it. Each constant keeps its array
// type, so sizeof gives the length of the name plus one, and it converts to a C string or a string
// view where one is needed. Compare a constant with an entry of the array below by content, not by
// address: the two come from separate expansions and need not share storage.
KORVANTA_MODULE_KERNELS(KORVANTA_MODULE_KERNEL_NAME)
#undef KORVANTA_MODULE_KERNEL_NAME

/// Every kernel of the table, in table order.
inline constexpr std::array all{
#define KORVANTA_MODULE_KERNEL_ENTRY(constant, kernel) std::string_view{#kernel},
    KORVANTA_MODULE_KERNELS(KORVANTA_MODULE_KERNEL_ENTRY)
#undef KORVANTA_MODULE_KERNEL_ENTRY
};

}  // namespace korvanta::module::names
