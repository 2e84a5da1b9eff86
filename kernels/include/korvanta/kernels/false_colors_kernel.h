#pragma once
// The false-colour monitor view of the post stage: each pixel's brightness shown as one of the
// 16 zones of the shared palette ("kernel_falseColor").

#include <cstddef>
#include <memory>
#include <string>

#include <korvanta/gpu/kernel.h>

namespace korvanta {

class MemoryHolder;

class FalseColorsKernel : public Kernel {
 public:
  struct Options {
    bool scale_enabled = true;  ///< draw the legend beside the picture
  };

  /// Uploads the palette on the queue.
  FalseColorsKernel(const void* command_queue, const Options& options, const std::shared_ptr<TextureHolder>& source,
                    const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                    const std::string& library_path = "");
  ~FalseColorsKernel() override;

  void set_options(const Options& options) { options_ = options; }
  const Options& get_options() const { return options_; }

  using Kernel::process;
  /// Arguments 2 and 3: the palette and its number of entries.
  void setup(CommandEncoder& encoder) override;

 private:
  std::shared_ptr<MemoryHolder> palette_buffer_;
  std::size_t palette_size_;
  Options options_;
};

}  // namespace korvanta
