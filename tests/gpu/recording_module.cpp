// A kernel module for tests: every kernel records its launch shape and the bytes of its parameters
// instead of computing. A texture parameter (a 2-D record) is recorded as its texture object
// (bytes 8 to 16 of the record).

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <korvanta/cuda_host/module_abi.h>
#include <korvanta/gpu/kernels/cuda/texture_record.h>

#include "recording_module.h"

namespace abi = korvanta::cuda_host::abi;

namespace {

// A parameter is taken for a texture by this size alone, so a plain parameter that happened to
// have the same size would also be cut down to its bytes 8 to 16.
constexpr std::size_t texture_bytes = sizeof(korvanta::cuda::device::Texture2DRecord);

// Held while a finished record is appended. recorded_launches hands out the vector without taking
// it, so tests must read the log when no launch is running.
std::mutex log_mutex;
std::vector<RecordedLaunch> launches;

// One instantiation stands for one kernel: the name and the parameter sizes are template
// arguments, so run needs no lookup to know which launch it is recording. Name must point to a
// named array with static storage, because a string literal cannot be a template argument. At
// least one size is needed, as the arrays below cannot be empty.
template <const char* Name, std::size_t... Sizes>
struct Recorder {
  static constexpr std::size_t sizes[] = {Sizes...};
  // A size of 8 or more is aligned to 8 and a smaller one to itself, so sizes below 8 have to be
  // powers of two. The list 4, 8, 4, 4, 64, 4, 2 of the encoded kernel gives 4, 8, 4, 4, 8, 4, 2.
  static constexpr std::size_t alignments[] = {(Sizes >= 8 ? 8 : Sizes)...};

  static void run(const abi::LaunchShape& shape, void* const* params, const unsigned long long*,
                  unsigned long long first, unsigned long long, unsigned, int*) {
    // Calls with a later start return before they touch the parameters or the log, so a launch
    // split into ranges still gives a single record as long as one range starts at zero.
    if (first != 0) return;  // one record per launch
    RecordedLaunch launch;
    launch.name = Name;
    for (int i = 0; i < 3; ++i) {
      launch.grid[i] = shape.grid[i];
      launch.block[i] = shape.block[i];
    }
    for (std::size_t i = 0; i < sizeof...(Sizes); ++i) {
      const auto* bytes = static_cast<const unsigned char*>(params[i]);
      // Skips to the texture object, then n limits the copy to 8 bytes, which is what
      // recorded_object reads back. Other parameters keep their full size, so a 4-byte one stays
      // readable through recorded.
      if (sizes[i] == texture_bytes) bytes += 8;
      const std::size_t n = sizes[i] == texture_bytes ? 8 : sizes[i];
      // The bytes are copied here, so the record stays valid after the caller's arguments are
      // gone.
      launch.params.emplace_back(bytes, bytes + n);
    }
    std::lock_guard lock(log_mutex);
    launches.push_back(std::move(launch));
  }

  // The entry refers to the static arrays and to run, so it is usable for as long as the module
  // stays loaded.
  static constexpr abi::KernelEntry entry() {
    return {Name, sizeof...(Sizes), sizes, alignments, &run};
  }
};

// Each constant serves as the template argument and as the recorded launch name. Tests that print
// a trace see it without the part up to the first underscore: kernel_box_average becomes
// box_average.
constexpr char pass[] = "kernel_korvanta_pass";
constexpr char bilinear[] = "kernel_bilinear";
constexpr char box_average[] = "kernel_box_average";
constexpr char item_a[] = "kernel_item_a";
constexpr char item_b[] = "kernel_item_b";
constexpr char item_c[] = "kernel_item_c";
constexpr char destination_only[] = "kernel_destination_only";
constexpr char scalars[] = "kernel_scalars";
constexpr char texture_scalars[] = "kernel_texture_scalars";
constexpr char encoded[] = "kernel_encoded";
// This name and the next have no kernel_ prefix, so a trace shows image_to_one_channel as
// to_one_channel and one_channel_to_image as channel_to_image.
constexpr char split[] = "image_to_one_channel";
constexpr char merge[] = "one_channel_to_image";
constexpr char channels_split[] = "kernel_channels_split";
constexpr char channels_merge[] = "kernel_channels_merge";
constexpr char horizontal[] = "kernel_convolve_horizontal";
constexpr char vertical[] = "kernel_convolve_vertical";
constexpr char dilate[] = "kernel_dilate";
constexpr char erode[] = "kernel_erode";
constexpr char saturation_average[] = "kernel_saturation_average";
constexpr char convolve2_line[] = "kernel_convolve2_line";
// The row kernel lists the texture first and the 8-byte parameter second, the column kernel the
// reverse, so a test must pick the parameter index by kernel name.
constexpr char recursive_rows[] = "kernel_recursive_gaussian_rows";
constexpr char recursive_columns[] = "kernel_recursive_gaussian_columns";
constexpr char derivative_edges[] = "kernel_derivative_edges";
constexpr char ca_reduction_overlay[] = "kernel_ca_reduction_overlay";
constexpr char ca_reduction[] = "kernel_ca_reduction";
constexpr char blend[] = "kernel_blend";
constexpr char halation_base[] = "kernel_halation_base";
constexpr char halation_smooth[] = "kernel_halation_smooth";
constexpr char halation_rows[] = "kernel_halation_rows";
constexpr char halation_sums[] = "kernel_halation_sums";
constexpr char halation_spread[] = "kernel_halation_spread";
constexpr char halation_mask[] = "kernel_halation_mask";
constexpr char halation_contrast[] = "kernel_halation_contrast";
constexpr char halation_layer[] = "kernel_halation_layer";
constexpr char mixer[] = "kernel_halation_bloom_mixer";
constexpr char output_blend[] = "kernel_korvanta_output_blend";
constexpr char glow_upper_threshold[] = "kernel_glowUpperThreshold";
constexpr char glow_reversed_edges[] = "kernel_glowReveresedEdges";
constexpr char glow_brightness[] = "kernel_glowBrightness";
constexpr char glow_blend_inverse_mask[] = "kernel_glowBlendInverseMask";
constexpr char glow_mask_blender[] = "kernel_glowMaskBlender";
constexpr char glow_blender[] = "kernel_glowBlender";
constexpr char grain_generator[] = "kernel_film_grain_generator";
constexpr char grain_generator_8bit[] = "kernel_film_grain_generator_8bit";
constexpr char grain_resampler[] = "kernel_film_grain_resampler";
constexpr char grain_resampler_8bit[] = "kernel_film_grain_resampler_8bit";
constexpr char scan_grain[] = "kernel_scan_grain";
// A patch kernel for n patches takes 2n + 3 parameters: 5 for patch01 and 15 for patch06. The mask
// is the last one, so its index moves with n.
constexpr char patch01[] = "kernel_korvanta_patch01_overlay";
constexpr char patch02[] = "kernel_korvanta_patch02_overlay";
constexpr char patch03[] = "kernel_korvanta_patch03_overlay";
constexpr char patch04[] = "kernel_korvanta_patch04_overlay";
constexpr char patch05[] = "kernel_korvanta_patch05_overlay";
constexpr char patch06[] = "kernel_korvanta_patch06_overlay";
constexpr char crop[] = "kernel_crop";
constexpr char rotate90[] = "kernel_rotate90";
constexpr char transformation[] = "kernel_transformation";
constexpr char overscan[] = "kernel_korvanta_overscan";
constexpr char overscan_overlay[] = "kernel_korvanta_overscan_overlay";
constexpr char overscan_framed_overlay[] = "kernel_korvanta_overscan_framed_overlay";
constexpr char linear_light[] = "kernel_linear_light";
constexpr char overlay_image[] = "kernel_overlay_image";
constexpr char false_color[] = "kernel_falseColor";
constexpr char false_color_legend[] = "kernel_korvanta_false_color_legend";
constexpr std::size_t t = texture_bytes;

// Each row is a kernel's parameter list in order, given as byte sizes. run trusts the row when it
// copies, so a size that is too large reads past the argument and one that is too small drops
// bytes. A changed kernel signature therefore needs its row changed too, and a new kernel needs a
// name above and a row here.
const abi::KernelEntry kernels[] = {
    Recorder<pass, texture_bytes, texture_bytes>::entry(),
    Recorder<bilinear, texture_bytes, texture_bytes>::entry(),
    Recorder<box_average, texture_bytes, texture_bytes>::entry(),
    Recorder<item_a, texture_bytes, texture_bytes>::entry(),
    Recorder<item_b, texture_bytes, texture_bytes>::entry(),
    Recorder<item_c, texture_bytes, texture_bytes>::entry(),
    Recorder<destination_only, texture_bytes>::entry(),
    Recorder<scalars, 4, 4, 4>::entry(),
    Recorder<texture_scalars, texture_bytes, 4, 4>::entry(),
    Recorder<encoded, 4, 8, 4, 4, 64, 4, 2>::entry(),
    Recorder<split, texture_bytes, 8, 4, 4, 4, 4, 4, 4, 4, 4>::entry(),
    Recorder<merge, texture_bytes, texture_bytes, 8, 4, 4, 4, 4, 4, 4, 4, 4>::entry(),
    Recorder<channels_split, texture_bytes, 8, 8, 8, 8, 16, 16, 16, 16, 4, 4, 8, 8, 8, 8, 16>::entry(),
    Recorder<channels_merge, texture_bytes, texture_bytes, 8, 8, 8, 8, 16, 16, 16, 16, 16, 4, 4, 8, 8, 8, 8,
             16>::entry(),
    Recorder<horizontal, 8, 8, 4, 4, 8, 4, 4, 4>::entry(),
    Recorder<vertical, 8, 8, 4, 4, 8, 4, 4, 4>::entry(),
    Recorder<dilate, texture_bytes, texture_bytes, 4, 8>::entry(),
    Recorder<erode, texture_bytes, texture_bytes, 4, 8>::entry(),
    Recorder<saturation_average, texture_bytes, texture_bytes, 4, 8>::entry(),
    Recorder<convolve2_line, texture_bytes, texture_bytes, 8, 8, 4, 8>::entry(),
    Recorder<recursive_rows, texture_bytes, 8, 4, 4, 16>::entry(),
    Recorder<recursive_columns, 8, texture_bytes, 4, 4, 16>::entry(),
    Recorder<derivative_edges, texture_bytes, texture_bytes, 4, 4>::entry(),
    Recorder<ca_reduction_overlay, texture_bytes, texture_bytes, texture_bytes, texture_bytes, 4, 4>::entry(),
    Recorder<ca_reduction, texture_bytes, texture_bytes, texture_bytes, texture_bytes>::entry(),
    Recorder<blend, texture_bytes, texture_bytes, texture_bytes, 1, 4, 4, 4, texture_bytes>::entry(),
    Recorder<halation_base, texture_bytes, texture_bytes>::entry(),
    Recorder<halation_smooth, texture_bytes, texture_bytes, 4>::entry(),
    Recorder<halation_rows, texture_bytes, 8, texture_bytes, 4, 4>::entry(),
    Recorder<halation_sums, texture_bytes, 8, 4, 4, 4, 4, 4, 4, 4>::entry(),
    Recorder<halation_spread, 8, texture_bytes, 4, 4>::entry(),
    Recorder<halation_mask, texture_bytes, texture_bytes, 4, 4>::entry(),
    Recorder<halation_contrast, texture_bytes, texture_bytes, 4, 4>::entry(),
    Recorder<halation_layer, texture_bytes, texture_bytes, texture_bytes, 8, texture_bytes, 1, 4, 4, 4, 4, 4, 4, 4, 4,
             texture_bytes, 4, 4>::entry(),
    Recorder<mixer, texture_bytes, texture_bytes, texture_bytes, texture_bytes, 1, 1, 1, 1>::entry(),
    Recorder<output_blend, texture_bytes, texture_bytes, texture_bytes, 4>::entry(),
    Recorder<glow_upper_threshold, texture_bytes, texture_bytes, 4, 4>::entry(),
    Recorder<glow_reversed_edges, texture_bytes, texture_bytes, 1>::entry(),
    Recorder<glow_brightness, texture_bytes, texture_bytes, 4>::entry(),
    Recorder<glow_blend_inverse_mask, texture_bytes, texture_bytes, texture_bytes>::entry(),
    Recorder<glow_mask_blender, texture_bytes, texture_bytes, texture_bytes>::entry(),
    Recorder<glow_blender, texture_bytes, texture_bytes, texture_bytes, texture_bytes, 1, 4, 4, 4, texture_bytes>::entry(),
    Recorder<grain_generator, texture_bytes, texture_bytes, 4, 4, 4, 4, 4, 4, 4>::entry(),
    Recorder<grain_generator_8bit, texture_bytes, texture_bytes, 4, 4, 4, 4, 4, 4, 4>::entry(),
    Recorder<grain_resampler, texture_bytes, texture_bytes, texture_bytes, 4, 4, 4, 4, 4, texture_bytes>::entry(),
    Recorder<grain_resampler_8bit, texture_bytes, texture_bytes, texture_bytes, 4, 4, 4, 4, 4, texture_bytes>::entry(),
    Recorder<scan_grain, texture_bytes, texture_bytes, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4>::entry(),
    // The patch kernels: source, destination, (tile, parameter block) per patch, the mask.
    Recorder<patch01, t, t, t, 8, t>::entry(),
    Recorder<patch02, t, t, t, 8, t, 8, t>::entry(),
    Recorder<patch03, t, t, t, 8, t, 8, t, 8, t>::entry(),
    Recorder<patch04, t, t, t, 8, t, 8, t, 8, t, 8, t>::entry(),
    Recorder<patch05, t, t, t, 8, t, 8, t, 8, t, 8, t, 8, t>::entry(),
    Recorder<patch06, t, t, t, 8, t, 8, t, 8, t, 8, t, 8, t, 8, t>::entry(),
    // The overscan: the gate pictures are cut, the frame turned, moved and framed, the mask drawn.
    Recorder<crop, t, t, 4, 4>::entry(),
    Recorder<rotate90, t, t, 4>::entry(),
    Recorder<transformation, t, t, 4, 4, 4, 4, 4>::entry(),
    Recorder<overscan, t, t, t, t, t, t, t, t, t, 8>::entry(),
    Recorder<overscan_overlay, t, t, t, 4, 1, 1, 8>::entry(),
    Recorder<linear_light, t, 8>::entry(),
    Recorder<overscan_framed_overlay, t, t, t, t, t, t, t, t, t, 8, 4, 4, 8, 4, 4, 4, 4, 4>::entry(),
    // The false colours and their legend's pictures.
    Recorder<overlay_image, t, t, t, 4, 1, 1, 8>::entry(),
    Recorder<false_color, t, t, 8, 4>::entry(),
    Recorder<false_color_legend, t, t, 8, 4, t, 8, t, 8, 4, 1>::entry(),
};

// The count is computed from the array, so a new row is picked up without further edits. The table
// points into kernels, which lives as long as the module is loaded.
const abi::ModuleTable table{abi::module_magic, abi::module_version, sizeof kernels / sizeof kernels[0], kernels};

}  // namespace

// C linkage keeps the symbol name unmangled for lookup by string, and default visibility exports
// it even when the module is built with hidden symbols.
extern "C" __attribute__((visibility("default"))) const abi::ModuleTable* kvch_module_table() { return &table; }

// Looked up by this exact name in take_launches, which moves the records out and then clears the
// vector. The caller gets the live log, not a copy, so the pointer is valid only while the module
// is loaded, and both sides must be built with the same RecordedLaunch layout.
extern "C" __attribute__((visibility("default"))) std::vector<RecordedLaunch>* recorded_launches() {
  return &launches;
}
