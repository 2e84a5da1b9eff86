#pragma once
// The clipping monitor view of the post stage: pixels beyond a low and a high threshold marked
// ("kernel_clipping_colors").

#include <memory>
#include <string>

#include <korvanta/gpu/kernel.h>

namespace korvanta {

class ClippingColorsKernel : public Kernel {
 public:
  struct Options {
    float low = 0.0f;
    float high = 1.0f;
  };

  ClippingColorsKernel(const void* command_queue, const Options& options,
                       const std::shared_ptr<TextureHolder>& source, const std::shared_ptr<TextureHolder>& destination,
                       bool wait_until_completed = false, const std::string& library_path = "");
  ~ClippingColorsKernel() override;

  void set_options(const Options& options) { options_ = options; }
  const Options& get_options() const { return options_; }

  using Kernel::process;
  /// Arguments 2 and 3: the low and the high threshold.
  void setup(CommandEncoder& encoder) override;

 private:
  Options options_;
};

}  // namespace korvanta
