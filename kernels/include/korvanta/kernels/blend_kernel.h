#pragma once
// Mixes an overlay into the source by an opacity weighted by a mask ("kernel_blend").

#include <memory>
#include <string>

#include <korvanta/gpu/kernel.h>

namespace korvanta {

class BlendKernel : public Kernel {
 public:
  /// Without a mask a 1 x 1 white float texture stands in for it. `first_option` 0 mixes in
  /// linear light, any other value mixes stored values; `second_option` 0 ignores the mask.
  BlendKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
              const std::shared_ptr<TextureHolder>& destination, const std::shared_ptr<TextureHolder>& overlay,
              const std::shared_ptr<TextureHolder>& mask, float opacity, int first_option, int second_option,
              bool wait_until_completed = false, const std::string& library_path = "");

  void set_opacity(float opacity);
  void set_overlay(const std::shared_ptr<TextureHolder>& overlay);

  /// Without an overlay there is nothing to mix in: the source is copied.
  void process() override;
  using Kernel::process;
  void setup(CommandEncoder& encoder) override;

 private:
  std::shared_ptr<TextureHolder> overlay_;
  std::shared_ptr<TextureHolder> mask_;
  float opacity_;
  int first_option_;
  int second_option_;
};

}  // namespace korvanta
