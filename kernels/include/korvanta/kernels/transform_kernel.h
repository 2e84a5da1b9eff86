#pragma once
// Redraws a texture moved and scaled ("kernel_transformation"): the overscan kernel places the
// frame inside the film gate with it. It may run in place.

#include <memory>
#include <string>

#include <korvanta/gpu/kernel.h>

namespace korvanta {

class MemoryHolder;

/// The texels of `texture` in linear light, a plane of its width x height float4 values row after
/// row ("kernel_linear_light"), for the kernels that mix the texels of a frame from it.
std::shared_ptr<MemoryHolder> linear_light(const std::shared_ptr<TextureHolder>& texture,
                                           bool wait_until_completed = false, const std::string& library_path = "");

class TransformKernel : public Kernel {
 public:
  /// Translations in fractions of the texture's width and height; the picture is drawn scaled by
  /// (scale_x, scale_y) about the centre and moved by -(translate_x, translate_y). `angle` turns it
  /// (radians); every caller passes 0.
  struct Options {
    float translate_x = 0.0f;
    float translate_y = 0.0f;
    float angle = 0.0f;
    float scale_x = 1.0f;
    float scale_y = 1.0f;
  };

  TransformKernel(const void* command_queue, const Options& options, const std::shared_ptr<TextureHolder>& source,
                  const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                  const std::string& library_path = "");
  ~TransformKernel() override;

  /// Without a destination nothing runs. In place the transform renders into an intermediate of
  /// the destination's description and copies it back; otherwise straight into the destination.
  void process() override;
  using Kernel::process;

  const Options& get_options() const { return options_; }

 private:
  Options options_;
};

}  // namespace korvanta
